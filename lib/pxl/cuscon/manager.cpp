/*
 * Tracks which custom controllers are stored on which devices. A capable device is asked for its
 * list when it is found, when it comes online and when it reports a possible change; the answer
 * ends in onListReceived() or onListFailed(). The former creates syncers for new ids, tells
 * syncers of gained and lost devices and then publishes the list; the latter counts retryable
 * failures, which a repeating timer takes up in retry(). m_syncers and m_namesOnDevice must stay
 * in step, so onSyncerDestroyed() clears an id from both before it is announced as removed.
 */
#include "pxl/cuscon/manager.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/deviceerrorcode.h"
#include "pxa/link/linktiming.h"
#include "pxa/request/retrievecusconlistrequest.h"
#include "pxl/core/logcategories.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/devicecapabilities.h"

namespace Pxl {
namespace Cus {

namespace {
constexpr int IdOffset = 7;
constexpr int IdBytes = 23;
} // namespace

Manager::Manager(DeviceManager *deviceManager, QObject *parent)
    : QObject(parent)
    , m_deviceManager(deviceManager)
    , m_retryTimer(new QTimer(this))
{
    if (m_deviceManager)
        connect(m_deviceManager, &DeviceManager::deviceFound, this, &Manager::onDeviceFound);
    m_retryTimer->setInterval(Pxa::LinkTiming::current().cusConListRetryMs);
    connect(m_retryTimer, &QTimer::timeout, this, &Manager::retry);
    // The timer keeps running for the manager's whole life; a tick with no counted failures sends
    // nothing.
    m_retryTimer->start();
}

Manager::~Manager()
{
    // The syncers go with the manager; their end is no removal of a controller.
    for (DeviceSyncer *syncer : qAsConst(m_syncers))
        disconnect(syncer, nullptr, this, nullptr);
}

// An id that fills its field has no zero byte and is taken whole, all 23 bytes. An entry too short
// for the field gives a shorter id, and one of 7 bytes or fewer an empty one.
QByteArray Manager::idOfListEntry(const QByteArray &entry)
{
    const QByteArray field = entry.mid(IdOffset, IdBytes);
    const int end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

bool Manager::supportsCusCons(const Pxa::Device *device)
{
    return device && isDaOrType154WithMinFirmware(device->deviceData());
}

DeviceSyncer *Manager::syncerByName(const QByteArray &id) const
{
    return m_syncers.value(id);
}

QList<QByteArray> Manager::cusConNamesOfDevice(Pxa::Device *device) const
{
    return m_namesOnDevice.value(device);
}

QList<QByteArray> Manager::allCusConNames() const
{
    QList<QByteArray> names;
    for (const QList<QByteArray> &list : m_namesOnDevice)
        names.append(list);
    // Sorting brings equal ids together, which std::unique needs because it drops only adjacent
    // repeats: b, a and b become a, b, b and then a, b.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Follows the hash, so the order is unspecified, and a name that two controllers share appears
// twice.
QStringList Manager::cusConDisplayNames() const
{
    QStringList names;
    for (const DeviceSyncer *syncer : m_syncers)
        names.append(syncer->displayName());
    return names;
}

void Manager::onDeviceFound(Pxa::Device *device)
{
    if (!supportsCusCons(device))
        return;
    // A device found again (after a move) is followed once.
    if (!m_devices.contains(device)) {
        m_devices.insert(device);
        connect(device, &Pxa::Device::cusConListChangePossible, this, [this, device]() { requestCusConList(device); });
        connect(device, &Pxa::Device::onlineStateChanged, this, [this](Pxa::Device *changed) {
            if (changed->isOnline())
                requestCusConList(changed);
        });
        // The captured pointer serves only as a hash key afterwards; the device is already being
        // destroyed and must not be dereferenced.
        connect(device, &QObject::destroyed, this, [this, device]() { onDeviceDestroyed(device); });
    }
    requestCusConList(device);
}

void Manager::onDeviceDestroyed(Pxa::Device *device)
{
    m_devices.remove(device);
    m_retryCounts.remove(device);
    m_namesOnDevice.remove(device);
}

void Manager::requestCusConList(Pxa::Device *device)
{
    auto *request = new Pxa::RetrieveCusconListRequest(device);
    // The device may be deleted before the answer arrives. The guard then reads null and the
    // outcome is dropped.
    const QPointer<Pxa::Device> guard(device);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request, guard]() {
        if (guard)
            onListReceived(request, guard.data());
    });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request, guard](Pxa::AbstractRequest::FailureReason reason) {
                if (guard)
                    onListFailed(guard.data(), reason, request->errorCode().code);
            });
    // Sent after both connections are made, so that an outcome reported during the call is not
    // missed.
    request->send();
}

void Manager::requestCusConLists(const QSet<Pxa::Device *> &devices)
{
    for (Pxa::Device *device : devices)
        requestCusConList(device);
}

// With A and B stored before and a new list of B and C, C gets a syncer, B and C are told of the
// device and A's syncer loses it. An inconsistent answer leaves the stored list as it was.
void Manager::onListReceived(Pxa::RetrieveCusconListRequest *request, Pxa::Device *device)
{
    // An answer ends the row of failures, even when its pages turn out to disagree, so the timer
    // does not repeat the request in that case.
    m_retryCounts.remove(device);
    if (!request->pagesAgree()) {
        qCWarning(lcCusCon).noquote() << "Got inconsistent CusCon from" << device->toString();
        return;
    }
    QList<QByteArray> ids;
    const QList<QByteArray> entries = request->pages().value(0);
    for (const QByteArray &entry : entries) {
        const QByteArray id = idOfListEntry(entry);
        DeviceSyncer *syncer = m_syncers.value(id);
        if (!syncer) {
            syncer = new DeviceSyncer(entry, m_deviceManager, this);
            m_syncers.insert(id, syncer);
            connect(syncer, &QObject::destroyed, this, [this, id]() { onSyncerDestroyed(id); });
            // The syncer must be in m_syncers before this signal, because receivers look it up by
            // id. It does not know the device yet at this point.
            emit cusConFound(id);
        }
        ids.append(id);
        syncer->addDevice(device);
    }
    // A copy, because a syncer that ends during the loop would make onSyncerDestroyed() change the
    // stored lists.
    const QList<QByteArray> previous = m_namesOnDevice.value(device);
    for (const QByteArray &id : previous) {
        if (ids.contains(id))
            continue;
        if (DeviceSyncer *syncer = m_syncers.value(id))
            syncer->removeDevice(device);
    }
    // Stored before the signal: DeviceWatcher::refresh() reads the list back through
    // cusConNamesOfDevice().
    m_namesOnDevice.insert(device, ids);
    emit receivedListFromDevice(device);
}

void Manager::onListFailed(Pxa::Device *device, Pxa::AbstractRequest::FailureReason reason, int errorCode)
{
    qCWarning(lcCusCon).noquote() << "CusConListRequest to" << device->toString() << "failed:"
                                  << Pxa::AbstractRequest::failureReasonText(reason);
    const bool retryable = reason == Pxa::AbstractRequest::TimedOut
                           || (reason == Pxa::AbstractRequest::Rejected && errorCode == Pxa::DeviceErrorCode::Busy);
    if (!retryable) {
        m_retryCounts.remove(device);
        return;
    }
    // A new entry starts at 0, so the first failure makes it 1. The tenth in a row removes the
    // entry, which stops the timer's requests after the first attempt and nine retries; a later
    // failure would start again at 1.
    int &count = m_retryCounts[device];
    ++count;
    if (count >= MaxListRetries)
        m_retryCounts.remove(device);
}

void Manager::retry()
{
    // The keys are copied, since a request that fails while it is being sent would change the hash
    // under the loop. Offline devices are passed over but keep their count.
    const QList<Pxa::Device *> devices = m_retryCounts.keys();
    for (Pxa::Device *device : devices)
        if (device->isOnline())
            requestCusConList(device);
}

void Manager::forceRescan()
{
    QSet<Pxa::Device *> devices;
    // Devices that are offline now need no request here; they are asked when they come online.
    for (Pxa::Device *device : qAsConst(m_devices))
        if (device->isOnline())
            devices.insert(device);
    requestCusConLists(devices);
}

// Both maps forget the id before the signal, so receivers that query the manager no longer find
// the controller.
void Manager::onSyncerDestroyed(const QByteArray &id)
{
    m_syncers.remove(id);
    for (QList<QByteArray> &names : m_namesOnDevice)
        names.removeAll(id);
    emit cusConRemoved(id);
}

} // namespace Cus
} // namespace Pxl
