#pragma once

#include <QTemporaryDir>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "support/beamfakelibrary.h"
#include "support/scenariofiles.h"

namespace HalcyraTest {

// A scenario with the beam system "Beam" (device 5, category 3 of the beam
// library) whose fresh preset does not hold its definition's filters yet,
// beside the virtual matrix (device 1); its DSP's stored filter state is
// filterState, and extra rows follow. With category 4 the system is a
// beam-steering cluster.
class BeamScenarioRig
{
public:
    explicit BeamScenarioRig(int filterState = 1, const QStringList &extraRows = {}, int category = 3)
    {
        m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
        m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
        m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
        Pxl::ScenarioConfiguration::Libraries libraries;
        m_library.listsSystem = true;
        m_library.category = category;
        libraries.speakerLibraryModel = &m_library;
        m_configuration->setLibraries(libraries);

        std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
        preset->deviceItem()->setChildCount(QStringLiteral("output"), 1);
        const QString hex = QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex());
        QStringList rows{
            QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
            QStringLiteral("DELETE FROM device_loudspeaker_system;"),
            QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM device WHERE id <> 1;"),
            QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                           "VALUES (9, 273, 1, 66, X'%1', %2);")
                .arg(hex)
                .arg(filterState),
            QStringLiteral("INSERT INTO device VALUES (5, 1, 'Beam', 9);"),
            QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                           "VALUES (5, 'BS', 1, 2, 6, 0, 0, 0, 0, NULL);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (10, 5, 'BS.top', 0, 0, 0);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (11, 5, 'BS.mod', 0, 0, 0);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (12, 5, 'BS.mod', 2, 0, 0);")};
        rows += extraRows;
        const QString path = m_folder.filePath(QStringLiteral("beam.db"));
        QString error;
        if (!ScenarioFiles::makeScenarioFile(path, 17, rows, &error)) {
            qWarning().noquote() << error;
            return;
        }
        m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    }
    ~BeamScenarioRig()
    {
        m_manager.reset();
        m_configuration.reset();
        Pxl::ScenarioModelRegistry::setMakers(m_before);
    }
    BeamScenarioRig(const BeamScenarioRig &) = delete;
    BeamScenarioRig &operator=(const BeamScenarioRig &) = delete;

    Pxl::ScenarioDbManager *manager() const { return m_manager.get(); }
    HalcyraTest::BeamFakeLibrary &library() { return m_library; }
    Pxl::DeviceObject *device(int id) const
    {
        if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
            return nullptr;
        Pxl::DevicesModel *devices = m_manager->devicesModel();
        return devices->deviceObjectAt(devices->rowOfId(id));
    }

private:
    HalcyraTest::BeamFakeLibrary m_library;
    QTemporaryDir m_folder;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
};


} // namespace HalcyraTest
