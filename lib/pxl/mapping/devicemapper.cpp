#include "pxl/mapping/devicemapper.h"

#include <algorithm>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/core/logcategories.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/mapping/mappedamplifier.h"
#include "pxl/mapping/mappedamplifier2.h"
#include "pxl/mapping/mappedspeaker.h"
#include "pxl/mapping/mappingservices.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/devicematch.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"

namespace Pxl {

DeviceMapper::DeviceMapper(DeviceManager *deviceManager, ScenarioDbManager *scenario,
                           ScenarioConfiguration *configuration, QObject *parent)
    : QObject(parent)
    , m_deviceManager(deviceManager)
    , m_devices(scenario ? scenario->devicesModel() : nullptr)
    , m_configuration(configuration)
{
    if (deviceManager)
        connect(deviceManager, &DeviceManager::deviceFound, this, &DeviceMapper::onDeviceFound);
    if (m_devices) {
        connect(m_devices, &QAbstractItemModel::rowsInserted, this, &DeviceMapper::onRowsInserted);
        connect(m_devices, &QAbstractItemModel::modelReset, this, &DeviceMapper::rebuildMappings);
    }
    // The devices the manager already knows are taken first, so that the
    // objects find theirs through the unique-id index as they are mapped
    // (one pass instead of a scan of every map per device).
    if (deviceManager) {
        for (Pxa::Device *device : deviceManager->devices())
            registerAvailable(device);
        for (Pxa::Device *device : deviceManager->knownDevices())
            registerAvailable(device);
    }
    m_additions = devicesModelAdditions(m_devices);
    rebuildMappings();
    if (!m_available.isEmpty())
        emit availableDevicesChanged();
}

DeviceMapper::DeviceAdditions DeviceMapper::devicesModelAdditions(DevicesModel *devicesModel)
{
    DeviceAdditions additions;
    if (!devicesModel)
        return additions;
    const QPointer<DevicesModel> devices(devicesModel);
    // The generic second-generation amplifier becomes a second-generation
    // amplifier object; every other identity a first-generation amplifier
    // based on the found device's active preset.
    additions.addAmplifier = [devices](int type, quint32 uid, quint16 modelId, quint8 vendor, const QString &name,
                                       const Pxa::PresetInfoList::Index &index) {
        if (devices)
            devices->addAmplifier2(type, uid, modelId, vendor, name, index);
    };
    additions.addDeviceAmplifier = [devices](int type, quint32 uid, quint16 modelId, quint8 vendor,
                                             const QString &name, const Pxa::PresetInfoList::Index &index) {
        if (devices)
            devices->addAmplifier(type, uid, modelId, vendor, name, index);
    };
    additions.addSpeakerSystem = [devices](const QString &systemType, const QString &clusterSetup,
                                           const QString &name, quint32 uid) {
        if (devices)
            devices->addLoudspeakerSystem(systemType, clusterSetup, name, uid);
    };
    return additions;
}

DeviceMapper::~DeviceMapper()
{
    for (Map &map : m_maps) {
        for (AbstractMappedDevice *mapped : qAsConst(map))
            delete mapped;
        map.clear();
    }
}

bool DeviceMapper::isBeamSystemObject(const QObject *object)
{
    return object && object->inherits("Pxl::BeamLoudspeakerSystemObject");
}

DeviceMapper::Kind DeviceMapper::kindOf(const QObject *object, bool *mapped)
{
    *mapped = true;
    if (qobject_cast<const AmplifierObject *>(object))
        return FirstGeneration;
    if (qobject_cast<const Amplifier2Object *>(object))
        return SecondGeneration;
    if (isBeamSystemObject(object))
        return BeamSystem;
    *mapped = false;
    return KindCount;
}

AbstractMappedDevice *DeviceMapper::mappedDeviceFor(DeviceObject *object) const
{
    bool mapped = false;
    const Kind kind = kindOf(object, &mapped);
    return mapped ? m_maps[kind].value(object, nullptr) : nullptr;
}

MappedAmplifier *DeviceMapper::mappedAmplifierFor(AmplifierObject *object) const
{
    return static_cast<MappedAmplifier *>(m_maps[FirstGeneration].value(object, nullptr));
}

Pxa::Device *DeviceMapper::onlineDeviceFor(DeviceObject *object) const
{
    const AbstractMappedDevice *mapped = mappedDeviceFor(object);
    return mapped ? mapped->device() : nullptr;
}

Orv::SyncState DeviceMapper::syncStateFor(DeviceObject *object) const
{
    const AbstractMappedDevice *mapped = mappedDeviceFor(object);
    return mapped ? mapped->state() : Orv::Unmapped;
}

AbstractSyncManager *DeviceMapper::syncManagerFor(DeviceObject *object) const
{
    return syncManagerForDevice(onlineDeviceFor(object));
}

AbstractSyncManager *DeviceMapper::syncManagerForDevice(Pxa::Device *device) const
{
    return m_deviceManager && device ? m_deviceManager->syncManager(device) : nullptr;
}

UserPresetListModel *DeviceMapper::userPresetListModelFor(Pxa::Device *device) const
{
    return m_deviceManager && device ? m_deviceManager->userPresetListModel(device) : nullptr;
}

bool DeviceMapper::hasAvailableDeviceFor(AmplifierGenericObject *object) const
{
    return std::any_of(m_available.cbegin(), m_available.cend(),
                       [object](Pxa::Device *device) { return deviceMatchesObject(device, object); });
}

Pxa::Device *DeviceMapper::availableDeviceFor(DeviceObject *object) const
{
    if (!object)
        return nullptr;
    const std::optional<quint32> uid = object->uniqueId();
    return uid ? m_availableByUid.value(*uid, nullptr) : nullptr;
}

DeviceObject *DeviceMapper::deviceObjectFor(Pxa::Device *device) const
{
    if (!device)
        return nullptr;
    for (Kind kind : {FirstGeneration, BeamSystem}) {
        for (auto it = m_maps[kind].cbegin(); it != m_maps[kind].cend(); ++it) {
            if (it.value()->device() == device)
                return it.value()->dbDevice();
        }
    }
    return nullptr;
}

DeviceObject *DeviceMapper::scenarioDeviceFor(const Pxa::Device *device) const
{
    if (!device)
        return nullptr;
    for (Kind kind : {FirstGeneration, SecondGeneration, BeamSystem}) {
        for (auto it = m_maps[kind].cbegin(); it != m_maps[kind].cend(); ++it) {
            if (it.value()->device() == device)
                return it.value()->dbDevice();
        }
    }
    return nullptr;
}

bool DeviceMapper::isDeviceBound(Pxa::Device *device) const
{
    if (!device)
        return false;
    for (const Map &map : m_maps) {
        for (const AbstractMappedDevice *mapped : map) {
            if (mapped->device() == device && mapped->dbDevice())
                return true;
        }
    }
    return false;
}

void DeviceMapper::onDeviceFound(Pxa::Device *device)
{
    if (!device || m_availableSet.contains(device))
        return;
    const quint32 uid = device->uniqueId();
    for (const Map &map : m_maps) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const std::optional<quint32> objectUid = it.key()->uniqueId();
            if (objectUid && *objectUid == uid) {
                it.value()->bindDevice(device);
                break;
            }
        }
    }
    registerAvailable(device);
    emit availableDevicesChanged();
}

void DeviceMapper::registerAvailable(Pxa::Device *device)
{
    if (!device || m_availableSet.contains(device))
        return;
    m_available.append(device);
    m_availableSet.insert(device);
    m_availableObjects.insert(device, device);
    const quint32 uid = device->uniqueId();
    if (!m_availableByUid.contains(uid))
        m_availableByUid.insert(uid, device);
    connect(device, &Pxa::Device::deviceDataChanged, this, &DeviceMapper::availableDevicesChanged);
    connect(device, &QObject::destroyed, this, &DeviceMapper::onAvailableDeviceDestroyed);
}

void DeviceMapper::onAvailableDeviceDestroyed(QObject *device)
{
    // The object is being destroyed: only the address it was registered
    // under is compared, it is never cast to the device it no longer is.
    Pxa::Device *gone = m_availableObjects.take(device);
    if (!gone)
        return;
    m_availableSet.remove(gone);
    m_available.removeAll(gone);
    for (auto it = m_availableByUid.begin(); it != m_availableByUid.end();) {
        if (it.value() == gone)
            it = m_availableByUid.erase(it);
        else
            ++it;
    }
    for (Pxa::Device *other : qAsConst(m_available)) {
        if (!m_availableByUid.contains(other->uniqueId()))
            m_availableByUid.insert(other->uniqueId(), other);
    }
    emit availableDevicesChanged();
}

void DeviceMapper::addMapped(Kind kind, DeviceObject *object)
{
    if (!object || object->dspId() < 0 || m_maps[kind].contains(object))
        return;
    AbstractMappedDevice *mapped = nullptr;
    switch (kind) {
    case FirstGeneration:
        mapped = new MappedAmplifier(static_cast<AmplifierObject *>(object), this, this);
        break;
    case SecondGeneration:
        mapped = new MappedAmplifier2(static_cast<Amplifier2Object *>(object), m_configuration, this, this);
        break;
    case BeamSystem:
        mapped = new MappedSpeaker(object, this, this);
        break;
    case KindCount:
        return;
    }
    if (kind != BeamSystem)
        connect(mapped, &AbstractMappedDevice::deviceMappingChanged, this, &DeviceMapper::availableDevicesChanged);
    connect(mapped, &AbstractMappedDevice::deviceMappingChanged, this, &DeviceMapper::mappingsChanged);
    connect(mapped, &AbstractMappedDevice::stateChanged, this, &DeviceMapper::mappingsChanged);
    if (Pxa::Device *device = availableDeviceFor(object))
        mapped->bindDevice(device);
    m_maps[kind].insert(object, mapped);
    // The key is kept from here: the destroyed object is only compared by address.
    connect(object, &QObject::destroyed, this, [this, kind, object] { onObjectDestroyed(kind, object); });
    if (!m_rebuilding)
        emit mappingsChanged();
}

void DeviceMapper::addObject(DeviceObject *object)
{
    bool mapped = false;
    const Kind kind = kindOf(object, &mapped);
    if (mapped)
        addMapped(kind, object);
}

void DeviceMapper::onObjectDestroyed(Kind kind, DeviceObject *object)
{
    Map &map = m_maps[kind];
    const auto it = map.find(object);
    if (it == map.end())
        return;
    AbstractMappedDevice *mapped = it.value();
    map.erase(it);
    mapped->deleteLater();
    mapped->unmap();
    emit mappingsChanged();
}

void DeviceMapper::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || !m_devices)
        return;
    for (int row = first; row <= last; ++row)
        addObject(m_devices->deviceObjectAt(row));
}

void DeviceMapper::clearMaps()
{
    for (Map &map : m_maps) {
        for (AbstractMappedDevice *mapped : qAsConst(map)) {
            mapped->disconnect(this);
            mapped->deleteLater();
        }
        map.clear();
    }
}

void DeviceMapper::rebuildMappings()
{
    clearMaps();
    if (!m_devices) {
        emit mappingsChanged();
        return;
    }
    // One change for the whole rebuild.
    m_rebuilding = true;
    for (AmplifierObject *object : m_devices->amplifierObjects())
        addMapped(FirstGeneration, object);
    for (Amplifier2Object *object : m_devices->amplifier2Objects())
        addMapped(SecondGeneration, object);
    for (DeviceObject *object : m_devices->deviceObjects()) {
        if (isBeamSystemObject(object))
            addMapped(BeamSystem, object);
    }
    m_rebuilding = false;
    emit mappingsChanged();
}

void DeviceMapper::assignDevice(Pxa::Device *device, DeviceObject *object)
{
    if (!object)
        return;
    object->setValue(QStringLiteral("dsp.unique_id"), device ? QVariant(device->uniqueId()) : QVariant());
}

void DeviceMapper::addDeviceAsAmplifier(Pxa::Device *device)
{
    if (!device)
        return;
    const Pxa::DeviceIdentity identity = Pxa::deviceIdentityOf(device);
    Pxa::PresetInfoList::Index index(255, false, 0);
    if (device->presetListSyncer && device->presetListSyncer->activeIdx())
        index = *device->presetListSyncer->activeIdx();
    const QString name = device->deviceData().name();
    const DeviceAdditions::AddAmplifier &add =
        isGenericAmp2Identity(identity) ? m_additions.addAmplifier : m_additions.addDeviceAmplifier;
    if (!add) {
        qCWarning(lcScenario).noquote() << "Cannot add" << device->toString() << "to the scenario";
        return;
    }
    add(identity.deviceTypeId, device->uniqueId(), identity.firstModelId(), identity.vendor, name, index);
}

void DeviceMapper::addDeviceAsSpeakerSystem(Pxa::Device *device, const PresetDeviceSpec &systemMatch)
{
    if (!device)
        return;
    if (!m_additions.addSpeakerSystem) {
        qCWarning(lcScenario).noquote() << "Cannot add" << device->toString() << "to the scenario";
        return;
    }
    m_additions.addSpeakerSystem(systemMatch.systemType, systemMatch.clusterSetup, device->displayName(),
                                 device->uniqueId());
}

} // namespace Pxl
