#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

#include "pxa/presetlist/presetinfolist.h"
#include "pxl/core/orv.h"
#include "pxl/scenario/abstractmappeddevice.h"
#include "pxl/scenario/presetdevicespec.h"

namespace Pxa {
class Device;
}

namespace Pxl {

class AbstractSyncManager;
class AmplifierGenericObject;
class AmplifierObject;
class DeviceManager;
class DeviceObject;
class DevicesModel;
class MappedAmplifier;
class ScenarioConfiguration;
class ScenarioDbManager;

// Joins the scenario to the devices found on the network: one mapped device
// per scenario object that stands for a physical device with its own DSP
// (first- and second-generation amplifiers, beam-steering loudspeaker
// systems), bound to the found device whose unique id the object stores, and
// the list of every device found so far (the available devices, in the order
// found; the list only grows).
class DeviceMapper : public QObject, public MappedDeviceHost
{
    Q_OBJECT
public:
    // How a found device is added to the scenario as a new object.
    struct DeviceAdditions
    {
        using AddAmplifier = std::function<void(int deviceTypeId, quint32 uniqueId, quint16 modelId, quint8 vendor,
                                                const QString &name, const Pxa::PresetInfoList::Index &index)>;
        // The generic second-generation amplifier.
        AddAmplifier addAmplifier;
        // Every other amplifier identity.
        AddAmplifier addDeviceAmplifier;
        std::function<void(const QString &systemType, const QString &clusterSetup, const QString &name,
                           quint32 uniqueId)>
            addSpeakerSystem;
    };

    // The devices model is the scenario's; the configuration goes to every
    // second-generation amplifier. Devices the manager knows are taken at once.
    DeviceMapper(DeviceManager *deviceManager, ScenarioDbManager *scenario, ScenarioConfiguration *configuration,
                 QObject *parent = nullptr);
    ~DeviceMapper() override;

    // The additions start as the scenario devices model's own add operations;
    // a caller may hand in others.
    void setDeviceAdditions(const DeviceAdditions &additions) { m_additions = additions; }
    static DeviceAdditions devicesModelAdditions(DevicesModel *devicesModel);

    AbstractMappedDevice *mappedDeviceFor(DeviceObject *object) const;
    AbstractMappedDevice *mappedDevice(DeviceObject *object) const { return mappedDeviceFor(object); }
    MappedAmplifier *mappedAmplifierFor(AmplifierObject *object) const;
    Pxa::Device *onlineDeviceFor(DeviceObject *object) const;
    Orv::SyncState syncStateFor(DeviceObject *object) const;
    AbstractSyncManager *syncManagerFor(DeviceObject *object) const;
    bool hasAvailableDeviceFor(AmplifierGenericObject *object) const;
    // The scenario object of a first-generation amplifier or beam-steering
    // system bound to the device (second-generation amplifiers are not
    // searched); null when none.
    DeviceObject *deviceObjectFor(Pxa::Device *device) const;
    // The scenario object bound to the device: amplifiers of both
    // generations first, then beam-steering systems; null when none.
    DeviceObject *scenarioDeviceFor(const Pxa::Device *device) const;
    // Whether any scenario object, of any kind, is bound to the device.
    bool isDeviceBound(Pxa::Device *device) const;
    const QList<Pxa::Device *> &availableDevices() const { return m_available; }

    // MappedDeviceHost
    Pxa::Device *availableDeviceFor(DeviceObject *object) const override;
    AbstractSyncManager *syncManagerForDevice(Pxa::Device *device) const override;
    UserPresetListModel *userPresetListModelFor(Pxa::Device *device) const override;

    // Sets (or, with null, clears) the object's stored unique id.
    void assignDevice(Pxa::Device *device, DeviceObject *object);
    void addDeviceAsAmplifier(Pxa::Device *device);
    void addDeviceAsSpeakerSystem(Pxa::Device *device, const PresetDeviceSpec &systemMatch);

    // Whether a scenario object is one of the beam-steering systems.
    static bool isBeamSystemObject(const QObject *object);

signals:
    void availableDevicesChanged();
    // An object was mapped or unmapped, or a mapped device's binding or sync
    // state changed.
    void mappingsChanged();

public slots:
    void onDeviceFound(Pxa::Device *device);
    void rebuildMappings();

private:
    enum Kind { FirstGeneration = 0, SecondGeneration = 1, BeamSystem = 2, KindCount = 3 };
    using Map = QMap<DeviceObject *, AbstractMappedDevice *>;

    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void addObject(DeviceObject *object);
    void addMapped(Kind kind, DeviceObject *object);
    void onObjectDestroyed(Kind kind, DeviceObject *object);
    void onAvailableDeviceDestroyed(QObject *device);
    // Adds a device to the available list without binding anything.
    void registerAvailable(Pxa::Device *device);
    void clearMaps();
    static Kind kindOf(const QObject *object, bool *mapped);

    QPointer<DeviceManager> m_deviceManager;
    QPointer<DevicesModel> m_devices;
    QPointer<ScenarioConfiguration> m_configuration;
    QList<Pxa::Device *> m_available;
    QSet<Pxa::Device *> m_availableSet;
    // Each available device under its QObject address, taken while it is
    // whole: a destroyed device is found by address, never cast.
    QHash<const QObject *, Pxa::Device *> m_availableObjects;
    // The first available device of each unique id.
    QHash<quint32, Pxa::Device *> m_availableByUid;
    Map m_maps[KindCount];
    DeviceAdditions m_additions;
    bool m_rebuilding = false;
};

} // namespace Pxl
