#pragma once

// A working scenario with one beam-steering loudspeaker system "Beam"
// (device 5, DSP type 273 of vendor 1, model 0x42) of the given components,
// over a speaker library the test supplies (see support/beamfakelibrary.h).
// The system's beam preset has the given number of outputs.

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "support/scenariofiles.h"

class BeamScenarioFixture
{
public:
    // The library is not owned and must outlive the fixture.
    explicit BeamScenarioFixture(Pxl::ScenarioSpeakerLibrary *library,
                                 const QStringList &components = {QStringLiteral("BS.top"), QStringLiteral("BS.mod"),
                                                                  QStringLiteral("BS.mod")},
                                 int outputs = 1, const QStringList &extraRows = {})
        : registry(std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax"))))
        , m_makersBefore(Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({})))
        , m_configuration(std::make_unique<Pxl::ScenarioConfiguration>(registry.get(), QString(), QString()))
    {
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.speakerLibraryModel = library;
        m_configuration->setLibraries(libraries);
        std::unique_ptr<Pxa::DPreset> preset(registry->createPreset(252));
        preset->deviceItem()->setChildCount(QStringLiteral("output"), outputs);
        QStringList rows{
            QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
            QStringLiteral("DELETE FROM device_loudspeaker_system;"), QStringLiteral("DELETE FROM device_group_devices;"),
            QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                           "VALUES (9, 273, 1, 66, X'%1', 1);")
                .arg(QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex())),
            QStringLiteral("INSERT INTO device VALUES (5, 1, 'Beam', 9);"),
            QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                           "VALUES (5, 'BS', 1, 2, 6, 0, 0, 0, 0, NULL);")};
        for (int i = 0; i < components.size(); ++i)
            rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, 5, '%2', 0, 0, 0);")
                        .arg(10 + i)
                        .arg(components.at(i));
        rows << extraRows;
        QString error;
        if (!ScenarioFiles::makeScenarioFile(m_folder.filePath(QStringLiteral("beam.db")), 17, rows, &error)) {
            qWarning().noquote() << error;
            return;
        }
        manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, m_folder.filePath(QStringLiteral("beam.db")));
        if (!manager || manager->loadState() != Pxl::ScenarioDbManager::Ready) {
            manager.reset();
            return;
        }
        Pxl::DevicesModel *devices = manager->devicesModel();
        const int row = devices->rowOfId(5);
        system = row < 0 ? nullptr : qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(devices->deviceObjectAt(row));
    }
    ~BeamScenarioFixture()
    {
        manager.reset();
        Pxl::ScenarioModelRegistry::setMakers(m_makersBefore);
    }
    BeamScenarioFixture(const BeamScenarioFixture &) = delete;
    BeamScenarioFixture &operator=(const BeamScenarioFixture &) = delete;

    bool isReady() const { return system != nullptr; }

    std::unique_ptr<Pxl::DCRUniversal> registry;

private:
    Pxl::ScenarioModelRegistry::Makers m_makersBefore;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    QTemporaryDir m_folder;

public:
    Pxl::ScenarioDbManager::Handle manager;
    QPointer<Pxl::BeamLoudspeakerSystemObject> system;
};
