#pragma once

// A working scenario for the preset library tests: a scenario file of the
// current version without devices and presets (the virtual matrix and its
// preset stay), opened read-write, with helpers that store presets under
// names and device profiles.

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "support/scenariofiles.h"

class PresetLibraryFixture
{
public:
    // The libraries are not owned and may be null.
    explicit PresetLibraryFixture(Pxl::DCRUniversal *registry, const QStringList &extraStatements = {},
                                  Pxl::ScenarioDspLibrary *dspLibrary = nullptr,
                                  Pxl::ScenarioSpeakerLibrary *speakerLibrary = nullptr)
        : m_registry(registry)
        , m_makersBefore(Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({})))
        , m_configuration(std::make_unique<Pxl::ScenarioConfiguration>(registry, QString(), QString()))
    {
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.dspLibrary = dspLibrary;
        libraries.speakerLibraryModel = speakerLibrary;
        m_configuration->setLibraries(libraries);
        const QString path = m_folder.filePath(QStringLiteral("working.db"));
        QStringList edits{QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM routing;"),
                          QStringLiteral("DELETE FROM line_array_component;"),
                          QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                          QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
                          QStringLiteral("DELETE FROM preset WHERE id <> 1;"),
                          QStringLiteral("DELETE FROM preset_device_spec_component;"),
                          QStringLiteral("DELETE FROM preset_device_spec;")};
        edits << extraStatements;
        QString error;
        if (!ScenarioFiles::makeScenarioFile(path, 17, edits, &error)) {
            qWarning().noquote() << error;
            return;
        }
        manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
        if (manager && manager->loadState() != Pxl::ScenarioDbManager::Ready)
            manager.reset();
    }

    // The statements of a second-generation amplifier (type 176, vendor 4,
    // model 1) holding the default preset as its working preset.
    static QStringList amplifier2Rows(const QByteArray &storedPreset, const QString &name = QStringLiteral("Amp2"))
    {
        return {QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset) "
                               "VALUES (3, 176, 4, 1, X'%1');")
                    .arg(QString::fromLatin1(storedPreset.toHex())),
                QStringLiteral("INSERT INTO device VALUES (4, 4, '%1', 3);").arg(name)};
    }

    ~PresetLibraryFixture()
    {
        manager.reset();
        Pxl::ScenarioModelRegistry::setMakers(m_makersBefore);
    }

    bool isReady() const { return bool(manager); }
    Pxl::ScenarioConfiguration *configuration() const { return m_configuration.get(); }

    Pxl::PresetsSystemModel *presets() const
    {
        return manager ? qobject_cast<Pxl::PresetsSystemModel *>(manager->presetsModel()) : nullptr;
    }

    // An amplifier profile (category 0) of the vendor, type and model.
    static Pxl::PresetDeviceSpec amplifierSpec(quint8 vendor, int deviceTypeId, quint16 modelId)
    {
        Pxl::PresetDeviceSpec spec;
        spec.category = 0;
        spec.vendorId = vendor;
        spec.deviceTypeId = deviceTypeId;
        spec.modelId = modelId;
        return spec;
    }

    // Stores a default preset under the name and profile; null when it was
    // not stored.
    Pxl::PresetObject *addPreset(const QString &name, const Pxl::PresetDeviceSpec &spec)
    {
        std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
        preset->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/name")), name);
        const int id = presets()->addPreset(*preset, spec);
        if (id < 0)
            return nullptr;
        return presets()->presetObjectAt(presets()->rowOfId(id));
    }

private:
    Pxl::DCRUniversal *m_registry;
    Pxl::ScenarioModelRegistry::Makers m_makersBefore;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    QTemporaryDir m_folder;

public:
    Pxl::ScenarioDbManager::Handle manager;
};
