/*
 * Pairs a device object of the scenario with a physical device and tracks how far the two are in
 * sync. Binding connects the device's signals and then evaluates its online state. Once the device
 * is online and matches the object, a sync manager is obtained from the host, and its link state
 * decides between evaluating the pair at once and requesting a resync. A change of the object's
 * unique id ends the mapping or, when unmapped, starts a new one. State changes after construction
 * go through setState, which announces them.
 */
#include "pxl/scenario/abstractmappeddevice.h"

#include <QMetaEnum>

#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/devicematch.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/sync/abstractsyncmanager.h"

namespace Pxl {

namespace {

const char *mappedStateName(Orv::SyncState state)
{
    return QMetaEnum::fromType<Orv::SyncState>().valueToKey(state);
}

} // namespace

MappedDeviceHost::~MappedDeviceHost() = default;

AbstractMappedDevice::AbstractMappedDevice(DeviceObject *object, MappedDeviceHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_object(object)
{
    // Set directly, without stateChanged, as nothing can be connected to this object yet. Without
    // a unique id the initial state stays.
    if (object && object->uniqueId())
        m_state = Orv::Offline;
    if (object)
        connect(object, &DeviceObject::somethingChanged, this, &AbstractMappedDevice::onObjectKeyChanged);
}

AbstractMappedDevice::~AbstractMappedDevice() = default;

void AbstractMappedDevice::setState(Orv::SyncState state)
{
    // Logged before the comparison, so requests that change nothing show up too.
    qCDebug(lcScenario).noquote() << "setState on" << name() << ":" << mappedStateName(m_state) << "->"
                                  << mappedStateName(state);
    if (state == m_state)
        return;
    // Stored before the signal, so that slots asking for the state get the new one.
    m_state = state;
    emit stateChanged(state);
}

QString AbstractMappedDevice::name() const
{
    if (!m_object)
        return QString();
    const QString objectName = m_object->name();
    // The suffix depends on the binding, not on the state: object "A" bound to a device shown as
    // "B" gives "A(B)" even while that device is offline.
    if (m_device)
        return objectName + QStringLiteral("(") + m_device->displayName() + QStringLiteral(")");
    return objectName + tr(" (Offline)");
}

Pxa::Device *AbstractMappedDevice::device() const
{
    return m_device.data();
}

AbstractSyncManager *AbstractMappedDevice::syncManager() const
{
    return m_syncManager.data();
}

DeviceObject *AbstractMappedDevice::dbDevice() const
{
    return m_object.data();
}

Pxa::DPreset *AbstractMappedDevice::scenarioPreset() const
{
    return m_object ? m_object->activePreset() : nullptr;
}

Pxa::PresetListSyncer *AbstractMappedDevice::presetListSyncer() const
{
    return m_device ? m_device->presetListSyncer : nullptr;
}

bool AbstractMappedDevice::hasConsistentPresetList() const
{
    const Pxa::PresetListSyncer *syncer = presetListSyncer();
    // An empty list counts as not consistent, as does a missing device or syncer.
    return syncer && !syncer->presetList().entries().isEmpty() && syncer->presetList().isConsistent();
}

UserPresetListModel *AbstractMappedDevice::userPresetListModel() const
{
    return m_device && m_host ? m_host->userPresetListModelFor(m_device) : nullptr;
}

void AbstractMappedDevice::bindDevice(Pxa::Device *device)
{
    if (!device)
        return;
    // The old connections go first; otherwise a former device would still drive this state, and
    // binding the same device twice would deliver its signals twice.
    disconnectAll();
    m_device = device;
    connectDevice(device);
    // A device that is already online may send no further signal, so its state is evaluated once
    // by hand. This leads to a sync only if the state is Offline.
    onDeviceOnlineStateChanged();
    emit deviceMappingChanged();
}

void AbstractMappedDevice::connectDevice(Pxa::Device *device)
{
    // Each connection is recorded so that disconnectAll can cut exactly these. The device must not
    // be null here; bindDevice checks that.
    m_deviceConnections << connect(device, &Pxa::Device::onlineStateChanged, this,
                                   &AbstractMappedDevice::onDeviceOnlineStateChanged);
    m_deviceConnections << connect(device, &Pxa::Device::deviceDataChanged, this,
                                   &AbstractMappedDevice::onDeviceDataChangedInternal);
    if (Pxa::PresetListSyncer *syncer = device->presetListSyncer) {
        m_deviceConnections << connect(syncer, &Pxa::PresetListSyncer::activePresetReferenceChanged, this, [this] {
            onActivePresetChanged();
            emit phDevPresetStateChanged();
        });
        m_deviceConnections << connect(syncer, &Pxa::PresetListSyncer::retrievedPresetList, this,
                                       &AbstractMappedDevice::phDevPresetStateChanged);
    }
}

void AbstractMappedDevice::disconnectAll()
{
    for (const QMetaObject::Connection &c : qAsConst(m_deviceConnections))
        disconnect(c);
    for (const QMetaObject::Connection &c : qAsConst(m_managerConnections))
        disconnect(c);
    m_deviceConnections.clear();
    m_managerConnections.clear();
}

void AbstractMappedDevice::unmap()
{
    // Connections and pointers are cleared before the state changes, so slots reacting to Unmapped
    // already find neither device nor manager.
    disconnectAll();
    m_device = nullptr;
    m_syncManager = nullptr;
    disableSync();
    setState(Orv::Unmapped);
    emit deviceMappingChanged();
}

bool AbstractMappedDevice::allAspectsInSync()
{
    for (int i = 0; i < aspectCount(); ++i) {
        // A true result of checkDirty counts as in sync here. The first false ends the loop, so
        // later aspects are not checked, whereas aspectBits checks them all.
        if (!checkDirty(i))
            return false;
    }
    return true;
}

QBitArray AbstractMappedDevice::aspectBits()
{
    QBitArray bits(aspectCount());
    for (int i = 0; i < bits.size(); ++i)
        bits.setBit(i, checkDirty(i));
    return bits;
}

void AbstractMappedDevice::reevaluateState()
{
    if (syncState() != Orv::InSync)
        sync();
}

bool AbstractMappedDevice::fetchState(const std::function<bool(Pxa::Device *)> &confirmTakeOver)
{
    // The result is false only without a manager or when a needed takeover is not confirmed;
    // otherwise an evaluation, resync or takeover was started.
    AbstractSyncManager *manager = m_syncManager.data();
    if (!manager)
        return false;
    setState(Orv::FetchingState);
    const AbstractSyncManager::LinkState link = manager->combinedSyncState();
    if (link == AbstractSyncManager::OutOfSync && manager->mayTakeOver()) {
        // An empty callback counts as a refusal and ends in SyncLost. An out-of-sync link that may
        // not be taken over gets the plain resync below.
        if (confirmTakeOver && confirmTakeOver(m_device)) {
            manager->takeOverAndResync();
            return true;
        }
        setState(Orv::SyncLost);
        return false;
    }
    if (link != AbstractSyncManager::InSync) {
        manager->resyncDemandedCategories(false);
        return true;
    }
    evaluateSyncedState();
    return true;
}

void AbstractMappedDevice::onScenarioPresetChanged()
{
    // Only InSync falls back to ReadyToSync; in other states the change leaves the state alone.
    if (!m_suppress && m_state == Orv::InSync)
        setState(Orv::ReadyToSync);
}

void AbstractMappedDevice::settleIfNothingSent()
{
    if (m_state != Orv::Syncing || !m_syncManager || !m_object)
        return;
    // If nothing was sent, no link change may follow to end Syncing, so the end is detected here.
    // A pending request keeps the state.
    if (m_syncManager->combinedSyncState() == AbstractSyncManager::InSync && !hasPendingRequest())
        evaluateSyncedState();
}

void AbstractMappedDevice::onObjectKeyChanged(const QString &key)
{
    // Keys other than the unique id matter only while syncing or in sync.
    if (key != QLatin1String("dsp.unique_id")) {
        if (isSyncingOrInSync())
            onObjectValueChanged(key);
        return;
    }
    // A mapped object is only unmapped here; the new id is not looked up in the same call.
    if (m_state != Orv::Unmapped) {
        unmap();
        return;
    }
    if (!m_object || !m_object->uniqueId())
        return;
    // Offline has to be set before binding, because onDeviceOnlineStateChanged goes on to matching
    // and syncing only from that state.
    setState(Orv::Offline);
    if (Pxa::Device *device = m_host ? m_host->availableDeviceFor(m_object) : nullptr)
        bindDevice(device);
}

void AbstractMappedDevice::onDeviceOnlineStateChanged()
{
    if (!m_device)
        return;
    // In the other states only going offline matters. An Inconsistent device, for example, is
    // matched again only after it has been offline.
    if (m_state != Orv::Offline) {
        if (!m_device->isOnline())
            setState(Orv::Offline);
        return;
    }
    if (!m_device->isOnline())
        return;
    if (!deviceMatchesObject(m_device, m_object)) {
        setState(Orv::Inconsistent);
        return;
    }
    // The manager is kept while the device is offline, so coming back online neither attaches nor
    // connects it a second time.
    if (!m_syncManager) {
        AbstractSyncManager *manager = m_host ? m_host->syncManagerForDevice(m_device) : nullptr;
        if (!manager || !attachSyncManager(manager)) {
            qCCritical(lcScenario).noquote() << "Failed to obtain syncer for" << name();
            setState(Orv::Inconsistent);
            return;
        }
        // Stored only after attaching succeeded, so a failed attempt is repeated the next time the
        // device comes online from Offline.
        m_syncManager = manager;
        m_managerConnections << connect(manager, &AbstractSyncManager::linkStateChanged, this, [this] {
            onSyncerStateChanged();
            emit linkStateChanged();
        });
        m_managerConnections << connect(manager, &AbstractSyncManager::syncProgressed, this,
                                        &AbstractMappedDevice::syncProgressed);
    }
    setState(Orv::FetchingState);
    // A link already in sync may report no change, so it is evaluated directly instead of waiting
    // for linkStateChanged.
    if (m_syncManager->combinedSyncState() == AbstractSyncManager::InSync)
        evaluateSyncedState();
    else
        m_syncManager->resyncDemandedCategories(false);
}

void AbstractMappedDevice::onDeviceDataChangedInternal()
{
    if (!m_device)
        return;
    // A mismatch does not end the handling: the hook and the signal below still run, with the
    // state already Inconsistent.
    if (!deviceMatchesObject(m_device, m_object))
        setState(Orv::Inconsistent);
    onDeviceDataChanged();
    emit phDevDataChanged();
}

void AbstractMappedDevice::exchangeName(DeviceObject *object, bool fromDevice,
                                        const std::function<void(const QString &)> &submit)
{
    if (!device() || !object)
        return;
    const QString deviceName = device()->displayName();
    // Equal names end here, so neither a value change nor a request is caused.
    if (deviceName == object->name())
        return;
    if (fromDevice) {
        object->setValue(QStringLiteral("name"), deviceName);
        return;
    }
    // Submitting may throw; a Pxa::Exception ends as a warning and does not reach the caller.
    try {
        submit(object->name());
    } catch (const Pxa::Exception &e) {
        qCWarning(lcScenario).noquote() << "Cannot name" << name() << ":" << e.message();
    }
}

} // namespace Pxl
