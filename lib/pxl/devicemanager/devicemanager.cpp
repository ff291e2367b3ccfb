/*
 * Takes devices reported on the network or read over a serial port from first contact to full use,
 * and keeps what belongs to each of them. A new network id goes through prepareDevice into
 * m_uninitializedDevices and is asked for its data; onDeviceDataRead then moves it to m_devices,
 * and createSyncManager equips it and emits deviceFound. A known id has only its address or online
 * state updated and its data read again. The serial path starts at queryDeviceDataOnSerialPort and
 * ends in the same createSyncManager. onDeviceDestroyed clears a device out of the maps, which are
 * keyed by its pointer or its id.
 */
#include "pxl/devicemanager/devicemanager.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <QtDebug>

#include "pxa/converter/binaryconverter.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/link/linktiming.h"
#include "pxa/link/slipdataexchanger.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/devices/devicenotificationprocuniversal.h"
#include "pxl/dspresources/deviceresourcestate.h"
#include "pxl/libraries/userpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/sync/syncmanageramp.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/sync/syncmanagerbase.h"
#include "pxl/sync/syncmanagerspeaker.h"

namespace Pxl {

namespace {

// Only version 2 (index 1) devices are handled on the network.
constexpr int SupportedVersionIndex = 1;

// Lower-case hex without padding: 255 gives 0xff.
QString hexId(quint32 id)
{
    return QStringLiteral("0x%1").arg(id, 0, 16);
}

} // namespace

// The serial command factory starts with an empty connection, which queryDeviceDataOnSerialPort
// fills in for each query. Network traffic is not started here but by initIpPolling.
DeviceManager::DeviceManager(DCRUniversal *repository, const QHostAddress &localAddress, QObject *parent,
                             quint16 devicePort)
    : QObject(parent)
    , m_repository(repository)
    , m_binaryConverter(std::make_unique<Pxa::BinaryConverter>(repository))
    , m_serialCommandFactory(
          std::make_unique<Pxa::V2DeviceCommandFactory>(Pxa::ConnectionInfo(), 1, SerialFirstSequenceNumber))
    , m_slipExchanger(new Pxa::SlipDataExchanger(this))
    , m_ipExchanger(new Pxa::IpDataExchanger(localAddress, SupportedVersionIndex, this, devicePort))
{
}

DeviceManager::~DeviceManager()
{
    // Demands go before the managers they were made on.
    m_categoryDemands.clear();
    // These timers are created without a parent, so the ones still waiting have to be deleted by
    // hand.
    for (QTimer *timer : qAsConst(m_retryTimers))
        delete timer;
    m_retryTimers.clear();
}

// The signals are connected before init(), so that a device reported during it is not missed. The
// unique connections keep a second call from making each report arrive twice.
void DeviceManager::initIpPolling()
{
    qCInfo(lcDevices) << "Init IP polling...";
    connect(m_ipExchanger, &Pxa::IpDataExchanger::onlineStateChanged, this, &DeviceManager::onlineStateChanged,
            Qt::UniqueConnection);
    connect(m_ipExchanger, &Pxa::IpDataExchanger::newProtocolStarted, this, &DeviceManager::registerNewProtocol,
            Qt::UniqueConnection);
    m_ipExchanger->setParent(this);
    m_ipExchanger->init();
}

void DeviceManager::registerNewProtocol(const QHostAddress &address, uint uniqueId, int versionIndex)
{
    if (versionIndex != SupportedVersionIndex) {
        qCWarning(lcDevices) << "registerNewProtocol: Ignoring unsupported pv#" << versionIndex;
        return;
    }
    // m_devices holds devices whose data has been read. An id still waiting for its data is not in
    // it and goes through prepareDevice again, which reuses the waiting object.
    if (m_devices.contains(uniqueId))
        moveDevice(address, uniqueId);
    else
        prepareDevice(address, uniqueId);
}

void DeviceManager::onlineStateChanged(const QHostAddress &address, uint uniqueId, int versionIndex, bool online)
{
    if (versionIndex != SupportedVersionIndex) {
        qCWarning(lcDevices) << "onlineStateChanged: Ignoring unsupported pv#" << versionIndex;
        return;
    }
    if (Pxa::Device *known = m_devices.value(uniqueId)) {
        // Addresses matter only for directly connected devices; for another kind of device the
        // report is ignored.
        auto *device = qobject_cast<Pxa::DirectlyConnectedDevice *>(known);
        if (!device)
            return;
        const QHostAddress current = device->connectionInfo().address;
        // A report for the address in use sets the online state. One for another address means a
        // move if it says online.
        if (current == address) {
            device->setOnline(online);
            if (online) {
                device->retrieveDeviceData();
                resyncStandingDemand(device);
            }
        } else if (online) {
            moveDevice(address, uniqueId);
        } else {
            qCDebug(lcDevices).noquote() << "Device " + hexId(uniqueId) << "has been reported to go offline from IP"
                                         << address.toString() << ", but it is also found under"
                                         << device->connectionInfo().toString();
            // An offline report for an address the device no longer uses leaves its online state
            // alone. Only the remembered address is dropped, and only if it is this one: a device
            // on a serial line can have an IP address noted here that differs from its connection.
            if (m_ipAddresses.value(device) == address)
                m_ipAddresses.remove(device);
        }
        return;
    }
    if (online) {
        prepareDevice(address, uniqueId);
        return;
    }
    qCDebug(lcDevices).noquote() << "onlineStateChange to offline for uninitialized device" << hexId(uniqueId) << ","
                                 << address.toString();
    // The device stays in the uninitialized list, so the next online report finds the same object
    // and prepareDevice asks it again.
    if (Pxa::DirectlyConnectedDevice *device = m_uninitializedDevices.value(uniqueId)) {
        m_ipAddresses.remove(device);
        device->setOnline(false);
    } else {
        qCCritical(lcDevices).noquote() << "onlineStateChange to offline for uninitialized device" << hexId(uniqueId)
                                        << "not found in uninitialized list.";
    }
}

void DeviceManager::moveDevice(const QHostAddress &address, quint32 uniqueId)
{
    auto *device = qobject_cast<Pxa::DirectlyConnectedDevice *>(m_devices.value(uniqueId));
    if (!device)
        return;
    // Noted even if the device stays on its serial line below, so the address it was also found
    // under is known.
    m_ipAddresses[device] = address;
    const Pxa::ConnectionInfo current = device->connectionInfo();
    // A working serial connection takes precedence over the network. A device that is offline on
    // its serial port does move.
    if (device->isOnline() && current.isSerial()) {
        qCDebug(lcDevices).noquote() << "Device" << hexId(uniqueId) << "connected to" << current.toString()
                                     << "now also found under" << address.toString();
        return;
    }
    qCDebug(lcDevices).noquote() << "Device" << hexId(uniqueId) << "moved:" << current.toString() << "->"
                                 << address.toString();
    // The device may have used the serial exchanger until now, so the exchanger is changed along
    // with the address. Both have to be in place before the device is set online and asked for
    // data, or the query would go out over the old connection.
    device->setCommunicator(m_ipExchanger);
    device->updateConnection(Pxa::ConnectionInfo(address), SupportedVersionIndex);
    device->setOnline(true);
    device->retrieveDeviceData();
    resyncStandingDemand(device);
}

void DeviceManager::resyncStandingDemand(Pxa::Device *device)
{
    // A device that was away left its categories out of step; nothing else
    // asks for them again while the demand stands.
    if (SyncManagerBase *manager = m_syncManagers.value(device))
        manager->resyncDemandedCategories(false);
}

void DeviceManager::prepareDevice(const QHostAddress &address, quint32 uniqueId)
{
    Pxa::DirectlyConnectedDevice *device = m_uninitializedDevices.value(uniqueId);
    if (device) {
        qCDebug(lcDevices).noquote() << "Moving uninitialized device: uniqueId" << hexId(uniqueId) << ", IP"
                                     << address.toString();
        // The same object, now at the address it was last reported under. It
        // is reported present again: one that went offline before its device
        // data arrived would otherwise never be asked again.
        if (device->connectionInfo().address != address)
            device->updateConnection(Pxa::ConnectionInfo(address), SupportedVersionIndex);
        device->setOnline(true);
    } else {
        qCDebug(lcDevices).noquote() << "Preparing device: uniqueId" << hexId(uniqueId) << ", IP"
                                     << address.toString();
        device = new Pxa::DirectlyConnectedDevice(m_ipExchanger, Pxa::ConnectionInfo(address), uniqueId,
                                                  SupportedVersionIndex, this);
        // Listed before the query is sent, because the answer is matched to the device through
        // this list by its unique id.
        m_uninitializedDevices.insert(uniqueId, device);
    }
    m_ipAddresses[device] = address;
    queryDeviceData(device);
}

void DeviceManager::queryDeviceData(Pxa::DirectlyConnectedDevice *device)
{
    // An offline device is not queried and no retry is planned. The next online report starts
    // again through prepareDevice.
    if (!device->isOnline()) {
        qCWarning(lcDevices).noquote() << "Wanted queryDeviceData, but device (last seen under"
                                       << device->connectionInfo().toString() << ") isn't found online.";
        return;
    }
    auto *request = new Pxa::RetrieveDeviceDataRequest(device);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request] { onDeviceDataRead(request); });
    connect(request, &Pxa::AbstractRequest::failed, this, [this, request] { onDeviceInitFailed(request); });
    request->send();
}

void DeviceManager::onDeviceDataRead(Pxa::RetrieveDeviceDataRequest *request)
{
    const quint32 uniqueId = request->uniqueId();
    Pxa::DirectlyConnectedDevice *device = m_uninitializedDevices.value(uniqueId);
    // This also happens when two queries for one device were under way, as each report of an
    // address starts one: the first answer takes the device off the list and the second finds
    // nothing.
    if (!device) {
        qCWarning(lcDevices).noquote() << "Unique ID confusion? Received" << hexId(uniqueId);
        return;
    }
    m_uninitializedDevices.remove(uniqueId);
    if (Pxa::Device *existing = m_devices.value(uniqueId)) {
        qCWarning(lcDevices) << "Device" << hexId(uniqueId) << "is already initialized:" << existing << device;
        return;
    }
    int components = m_repository->ddeCount(request->deviceData());
    if (components < 1) {
        qCCritical(lcDevices).noquote() << "Device" << hexId(uniqueId) << "claims to have" << components
                                        << "components! Assuming 1 and trying to continue...";
        components = 1;
    }
    initDevice(device, request, components);
    // From here on, network reports treat the id as known and no longer prepare it. The device is
    // initialized first, so the map does not give out one without data.
    m_devices.insert(uniqueId, device);
    device->setNotificationProcessor(new DeviceNotificationProcUniversal);
    // Comes last because it emits deviceFound, and receivers should find the device with its data
    // and notification processor in place.
    createSyncManager(device);
}

void DeviceManager::initDevice(Pxa::DirectlyConnectedDevice *device, const Pxa::RetrieveDeviceDataRequest *request,
                               int componentCount)
{
    const Pxa::DeviceData &data = request->deviceData();
    Pxa::PresetListSyncer *syncer = nullptr;
    // The preset list syncer depends on the user preset kind read from the new data: kind 2 gets
    // the Amp2 one, any other kind the user-base one.
    if (userPresetKind(data) == 2)
        syncer = new Pxa::PresetListSyncerAmp2(device);
    else
        syncer = new Pxa::PresetListSyncerUserBase(device);
    // One binary converter serves all devices and stays owned by the manager, hence the plain
    // pointer.
    device->init(data, m_binaryConverter.get(), m_repository->presetPreprocessorForDeviceType(Pxa::deviceTypeIdOf(data)),
                 componentCount, request->deviceDataExtensions(), syncer);
}

// Plans another query after the retry time. As long as the device stays online and its queries
// fail, this repeats without a limit; queryDeviceData breaks the chain once the device is offline.
void DeviceManager::onDeviceInitFailed(Pxa::RetrieveDeviceDataRequest *request)
{
    const int retryMs = Pxa::LinkTiming::current().deviceInitRetryMs;
    qCDebug(lcDevices).noquote() << "Failed to initialize device on" << request->targetAddress().toString()
                                 << ". Retry in" << retryMs / 1000.0 << "seconds.";
    const quint32 uniqueId = request->uniqueId();
    Pxa::DirectlyConnectedDevice *device = m_uninitializedDevices.value(uniqueId);
    if (!device) {
        qCWarning(lcDevices).noquote() << "Failed request for unknown uniqueId" << hexId(uniqueId);
        return;
    }
    // One timer per device: a further failure during the wait starts the wait anew instead of
    // adding a second query.
    if (QTimer *timer = m_retryTimers.value(device)) {
        timer->start(retryMs);
        return;
    }
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    QPointer<Pxa::DirectlyConnectedDevice> guarded(device);
    // Two pointers are captured for a reason: the guarded one is used to reach the device, while
    // the plain one is only the key for the map, which the guarded one could no longer give after
    // the device was destroyed.
    connect(timer, &QTimer::timeout, this, [this, timer, guarded, device] {
        m_retryTimers.remove(device);
        // The timer is in the middle of its own timeout signal here, so it is deleted later and
        // not at once.
        timer->deleteLater();
        if (guarded && !guarded->connectionInfo().address.isNull())
            queryDeviceData(guarded);
    });
    m_retryTimers.insert(device, timer);
    timer->start(retryMs);
}

// Serial queries share one command factory, so its connection is set to the port before the
// request is made. Unlike on the network, a failure is not retried: it is passed on with the port
// by deviceInitFailed. The request is returned so that the caller can follow it.
Pxa::RetrieveDeviceDataRequest *DeviceManager::queryDeviceDataOnSerialPort(const QSerialPortInfo &port)
{
    m_serialCommandFactory->setConnectionInfo(Pxa::ConnectionInfo(port));
    auto *request = new Pxa::RetrieveDeviceDataRequest(m_serialCommandFactory.get(), m_slipExchanger);
    connect(request, &Pxa::AbstractRequest::failed, this, [this, port] { emit deviceInitFailed(port); });
    connect(request, &Pxa::AbstractRequest::finished, this,
            [this, request, port] { onSerialDeviceDataRead(request, port); });
    request->send();
    return request;
}

void DeviceManager::onSerialDeviceDataRead(Pxa::RetrieveDeviceDataRequest *request, const QSerialPortInfo &port)
{
    const quint32 uniqueId = request->uniqueId();
    auto *device = qobject_cast<Pxa::DirectlyConnectedDevice *>(m_devices.value(uniqueId));
    // A device already known, for example from the network, keeps its object and is switched over
    // to the serial line, so pointers held elsewhere stay valid.
    if (device) {
        device->setCommunicator(m_slipExchanger);
        device->updateConnection(Pxa::ConnectionInfo(port), SupportedVersionIndex);
    } else {
        // A new serial device skips the uninitialized list, since its data has already arrived
        // with this request.
        device = new Pxa::DirectlyConnectedDevice(m_slipExchanger, Pxa::ConnectionInfo(port), uniqueId,
                                                  SupportedVersionIndex, this);
        m_devices.insert(uniqueId, device);
    }
    initDevice(device, request, m_repository->ddeCount(request->deviceData()));
    device->setOnline(true);
    m_serialPorts[device] = port;
    device->setNotificationProcessor(new DeviceNotificationProcUniversal);
    createSyncManager(device);
}

QList<Pxa::Device *> DeviceManager::knownDevicesById() const
{
    // The set has no fixed order, so the list is sorted by unique id to come out the same on each
    // call.
    QList<Pxa::Device *> devices = m_knownDevices.values();
    std::sort(devices.begin(), devices.end(),
              [](const Pxa::Device *a, const Pxa::Device *b) { return a->uniqueId() < b->uniqueId(); });
    return devices;
}

// For devices created elsewhere. They are not entered in m_devices, so network reports about their
// id do not reach them.
void DeviceManager::addDevice(Pxa::Device *device)
{
    createSyncManager(device);
}

// May run again for the same device, as when a network device is read over serial: the manager,
// the demand and the resource state are kept if they exist, but deviceFound is emitted each time.
void DeviceManager::createSyncManager(Pxa::Device *device)
{
    // Connected after the device's own watchers (the sync manager's among
    // them) so that those have seen it go before what they belong to goes.
    connect(device, &QObject::destroyed, this, &DeviceManager::onDeviceDestroyed, Qt::UniqueConnection);
    // The cast has to be made now. During the destroyed signal the object is no more than a
    // QObject, and qobject_cast would give null.
    m_watchedDevices.insert(device, {device, qobject_cast<Pxa::DirectlyConnectedDevice *>(device)});
    m_knownDevices.insert(device);
    if (!m_syncManagers.contains(device)) {
        SyncManagerBase *manager = createFamilySyncManager(device);
        if (manager) {
            m_syncManagers.insert(device, manager);
            // Held in m_categoryDemands until the manager goes, so these three categories stay
            // demanded for the manager's whole life.
            m_categoryDemands.push_back(std::make_unique<SyncCategoryDemand>(
                manager, QSet<int>{AbstractSyncManager::Connection, AbstractSyncManager::PresetList,
                                   AbstractSyncManager::DeviceData}));
        }
    }
    // Devices that do not pass this test get no resource state, and resourceState gives null for
    // them.
    if (!m_resourceStates.contains(device) && isDaOrType154WithMinFirmware(device->deviceData()))
        m_resourceStates.insert(device, new DeviceResourceState(device, this));
    emit deviceFound(device);
}

void DeviceManager::onDeviceDestroyed(QObject *object)
{
    // Only the QObject part is left: it is looked up by that address, and the
    // pointers taken while it was whole serve only as keys (never cast,
    // never dereferenced).
    const WatchedDevice watched = m_watchedDevices.take(object);
    Pxa::Device *device = watched.device;
    // A null device means that the object was not being watched.
    if (!device)
        return;
    m_knownDevices.remove(device);
    // Searched by value, because the map is keyed by unique id and a destroyed device can no
    // longer be asked for it. erase() returns the next position, so the loop advances only where
    // nothing is erased.
    for (auto it = m_devices.begin(); it != m_devices.end();)
        it = it.value() == device ? m_devices.erase(it) : std::next(it);
    for (auto it = m_uninitializedDevices.begin(); it != m_uninitializedDevices.end();)
        it = watched.direct && it.value() == watched.direct ? m_uninitializedDevices.erase(it) : std::next(it);
    // take() gives null for a device without an entry, and deleting null does nothing, so no check
    // is needed here or in the deletes below.
    delete m_retryTimers.take(device);
    m_serialPorts.remove(device);
    m_ipAddresses.remove(device);
    // The list model was built on the sync manager, so it goes before the manager is deleted at
    // the end.
    delete m_userPresetListModels.take(device);
    delete m_resourceStates.take(device);
    if (SyncManagerBase *manager = m_syncManagers.take(device)) {
        // The standing demand goes before the manager it was made on.
        for (auto it = m_categoryDemands.begin(); it != m_categoryDemands.end();)
            it = (*it)->manager() == manager ? m_categoryDemands.erase(it) : std::next(it);
        delete manager;
    }
}

// Goes from the device type to its preset type and from there to the live preset type: 6500 gives
// 6501, 4000 gives 4001, and 251 and 252 stay as they are. Any other type gets no manager, which
// callers of syncManager have to expect as null.
SyncManagerBase *DeviceManager::createFamilySyncManager(Pxa::Device *device)
{
    const int presetType = presetTypeIdForDeviceType(int(device->deviceData().deviceTypeId()));
    int livePresetType = 0;
    if (presetType == 6500)
        livePresetType = 6501;
    else if (presetType == 251 || presetType == 252)
        livePresetType = presetType;
    else if (presetType == 4000)
        livePresetType = 4001;
    else
        return nullptr;
    // Each manager gets a live preset of its own, which goes with the manager.
    Pxa::DPreset *preset = m_repository->createPreset(livePresetType);
    if (!preset) {
        qCWarning(lcDevices).noquote() << "No preset of type" << livePresetType << "for device"
                                       << hexId(device->uniqueId()) << "; it gets no sync manager.";
        return nullptr;
    }
    SyncManagerBase *manager = nullptr;
    if (presetType == 6500) {
        auto *amp = new SyncManagerAmp(preset, device, this);
        // The signal does not carry the device, so it is added here before the failure is passed
        // on.
        connect(amp, &SyncManagerAmp::syncFailed, this,
                [this, device](SyncFail fail, Pxa::AbstractRequest::FailureReason reason) {
                    emit syncFailed(device, fail, reason);
                });
        manager = amp;
    } else if (presetType == 4000) {
        manager = new SyncManagerAmp2(preset, device, m_repository->modelLimits(), this);
    } else {
        // What is left here are the preset types 251 and 252, as others have returned above.
        manager = new SyncManagerSpeaker(preset, device, this);
    }
    preset->setParent(manager);
    return manager;
}

SyncManagerBase *DeviceManager::syncManager(Pxa::Device *device) const
{
    return m_syncManagers.value(device);
}

DeviceResourceState *DeviceManager::resourceState(Pxa::Device *device) const
{
    return m_resourceStates.value(device);
}

// The model is built at the first request and then shared by later callers. Without a sync manager
// the result is null and nothing is stored, so a call made after the device got one succeeds.
UserPresetListModel *DeviceManager::userPresetListModel(Pxa::Device *device)
{
    if (UserPresetListModel *model = m_userPresetListModels.value(device))
        return model;
    SyncManagerBase *manager = m_syncManagers.value(device);
    if (!manager)
        return nullptr;
    auto *model = new UserPresetListModel(manager, m_repository, this);
    m_userPresetListModels.insert(device, model);
    return model;
}

// The question goes to the exchanger that serves the kind of connection; one that is neither
// serial nor IP counts as not busy.
bool DeviceManager::isPortBusy(const Pxa::ConnectionInfo &connection) const
{
    if (connection.isSerial())
        return m_slipExchanger->isPortBusy(connection.serialPort);
    if (connection.isIp())
        return m_ipExchanger->isIpBusy(connection.address);
    return false;
}

void DeviceManager::onAboutToQuit()
{
    for (SyncManagerBase *manager : qAsConst(m_syncManagers))
        manager->stopPulsing();
    // Lets pending events be handled once more before the program ends, so that what stopPulsing
    // set going has a chance to get out. User input is held back, so no click can start new work
    // at this point.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace Pxl
