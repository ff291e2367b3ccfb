/*
 * Sets up what a mapping test works on and takes it down in a fixed order: a registry, a scenario
 * configuration and a device manager on the local host, then demo amplifiers and a scenario
 * database on demand. A test makes amplifiers, opens a database whose rows may carry their unique
 * ids and hands the amplifiers to the manager, before or after the opening. The rows and the
 * amplifiers start from the same default preset, so a bound pair can come into step without a
 * transfer of settings. Models and mappers take raw pointers to the members here, so they must be
 * destroyed before the rig.
 */
#pragma once

#include <QDir>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/preset/dpreset.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/linktimingguard.h"
#include "support/scenariofiles.h"

// A working scenario and a device manager over demo second-generation
// amplifiers (type 176, vendor 4) added to it as the program adds demo
// devices: real sync managers, no network. The scenario's amplifiers are rows
// of the dsp and device tables; an amplifier's unique id is that of a
// demo device or none.
class MappingRig
{
public:
    MappingRig()
        : timing(Pxa::LinkTiming::shrunk(10))
        , registry(std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax")))
        , configuration(std::make_unique<Pxl::ScenarioConfiguration>(registry.get(), QString(), QString()))
        , manager(std::make_unique<Pxl::DeviceManager>(registry.get(), QHostAddress::LocalHost, nullptr, 9))
    {
        // The makers are shared by the whole process, so the set replaced here is kept for the
        // destructor to put back. This happens before open() loads any model.
        m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
    }
    ~MappingRig()
    {
        // The scenario closes while its configuration and registry still exist. The manager goes
        // before the amplifiers, because addDevice() gave it raw pointers to them.
        scenario.reset();
        manager->onAboutToQuit();
        manager.reset();
        devices.clear();
        Pxl::ScenarioModelRegistry::setMakers(m_before);
    }
    MappingRig(const MappingRig &) = delete;
    MappingRig &operator=(const MappingRig &) = delete;

    // A demo amplifier named name; not yet known to the manager.
    Pxa::MockDevice *makeAmp2(const QString &name)
    {
        Pxl::MockDeviceBuilder builder(registry.get());
        builder.setDeviceTypeId(176);
        builder.setVendorId(4);
        builder.setFirmwareVersion(1, 2, 0, 0);
        builder.setName(name);
        // The vector owns the amplifier. It may move its unique_ptrs when it grows, but the
        // amplifiers stay in place, so pointers returned earlier remain valid.
        devices.push_back(builder.build());
        devices.back()->setResponseDelay(1);
        // The cast is unchecked and relies on the type 176 set above.
        static_cast<Pxl::Amp2MockDevice *>(devices.back().get())
            ->setLivePreset(*Pxl::createDefaultAmp2GlobalPreset(*registry));
        return devices.back().get();
    }
    void find(Pxa::Device *device) { manager->addDevice(device); }

    // The default preset as the demo amplifiers run it (their image).
    std::unique_ptr<Pxa::DPreset> runningPreset() const
    {
        const std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*registry);
        const Pxa::BinaryConverter *converter = registry->binaryConverter();
        // The round trip through the binary form leaves the values as that form can hold them, so
        // the stored preset does not differ from a device's by rounding alone.
        return std::unique_ptr<Pxa::DPreset>(converter->presetFromBinary(converter->binaryFromPreset(*preset)));
    }

    // The rows of a second-generation amplifier with the default preset; a
    // unique id of 0 stores none.
    QStringList amp2Rows(int deviceId, const QString &name, quint32 uniqueId) const
    {
        const std::unique_ptr<Pxa::DPreset> preset = runningPreset();
        const QString uid = uniqueId ? QString::number(uniqueId) : QStringLiteral("NULL");
        // The dsp row comes first because the device row names it by id: device 4 uses dsp 104,
        // device 5 uses dsp 105.
        return {QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, unique_id, user_preset) "
                               "VALUES (%1, 176, 4, 1, %2, X'%3');")
                    .arg(deviceId + 100)
                    .arg(uid, QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex())),
                QStringLiteral("INSERT INTO device VALUES (%1, 4, '%2', %3);").arg(deviceId).arg(name).arg(deviceId + 100)};
    }

    bool open(const QStringList &rows)
    {
        const QString path = m_folder.filePath(QStringLiteral("working.db"));
        // Rows that refer to devices go first, then the devices except row 1, then the dsp rows.
        // The test's own rows follow, so their ids meet no leftovers.
        QStringList edits{QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
                          QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                          QStringLiteral("DELETE FROM device_group_devices;"),
                          QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;")};
        edits << rows;
        QString error;
        if (!ScenarioFiles::makeScenarioFile(path, 17, edits, &error)) {
            qWarning().noquote() << error;
            return false;
        }
        scenario = Pxl::ScenarioDbManager::openStateDatabase(*configuration, path);
        // A null handle and a state other than Ready both count as failure.
        return scenario && scenario->loadState() == Pxl::ScenarioDbManager::Ready;
    }

    LinkTimingGuard timing;
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> configuration;
    std::unique_ptr<Pxl::DeviceManager> manager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> devices;
    Pxl::ScenarioDbManager::Handle scenario;

private:
    // Members are destroyed in reverse order, so the folder would go before the scenario; the
    // reset in the destructor closes the database first.
    QTemporaryDir m_folder;
    Pxl::ScenarioModelRegistry::Makers m_before;
};
