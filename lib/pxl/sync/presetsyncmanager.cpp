/*
 * Runs the requests that keep the live preset, preset list, device name and device data in step
 * with a device, and moves the sync states as they start and end. A read of the running preset
 * goes from followPresetRead to onPresetReadFinished, which hands the result to the derived class;
 * a write goes through writeLivePreset and reports each step to that class. Callers that arrive
 * while either runs are queued by waitForRunningPresetRequest, and finishWaiters answers them
 * after the derived class has heard the outcome.
 */
#include "pxl/sync/presetsyncmanager.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QMetaObject>
#include <stdexcept>
#include <utility>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/request/basicrequest.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/userpresets/userpresetnames.h"

namespace Pxl {

void runSyncCallback(const std::function<void()> &callback)
{
    // An empty callback means that nobody wants to hear. Calling it would throw
    // std::bad_function_call and log a failure that no caller caused.
    if (!callback)
        return;
    try {
        callback();
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "A sync callback failed:" << e.what();
    }
}

QString requestStateName(const Pxa::AbstractRequest *request)
{
    const auto *basic = qobject_cast<const Pxa::BasicRequest *>(request);
    // A null request ends here too, since qobject_cast gives null for null.
    if (!basic)
        return QStringLiteral("(none)");
    return QString::fromLatin1(QMetaEnum::fromType<Pxa::BasicRequest::State>().valueToKey(basic->state()));
}

PresetSyncManager::PresetSyncManager(Pxa::DPreset *preset, Pxa::Device *device, Pxa::PresetListSyncer *syncer,
                                     const Index &userPresetPlace, QObject *parent)
    : SyncManagerBase(device, parent)
    , m_listSyncer(syncer)
    , m_livePreset(preset)
    , m_userPresetPlace(userPresetPlace)
{
}

PresetSyncManager::~PresetSyncManager()
{
    // The requests' connections call the steps a family defines. A family's
    // own part is already gone here, but nothing it holds makes a request
    // report while it is destroyed, so cutting the connections now is in time.
    for (const QPointer<Pxa::AbstractRequest> &request : {m_nameRequest, m_deviceDataRequest, m_presetSubmitRequest,
                                                           m_resyncRequest, m_recallRequest, m_presetListRequest}) {
        if (request)
            request->disconnect(this);
    }
    // A waiter's callback may ask the manager again, so it does not run
    // inside the manager's destruction but once the manager is gone.
    QVector<std::function<void()>> failures;
    for (QVector<Callbacks> *waiters : {&m_resyncWaiters, &m_submitWaiters}) {
        // Only the failure callbacks are moved out of the members, so what runs later needs
        // nothing of the manager.
        for (Callbacks &c : *waiters)
            failures.append(std::move(c.onFailure));
    }
    if (failures.isEmpty())
        return;
    // Captures the list by value and not this, because the queued call runs when the manager no
    // longer exists.
    const auto tell = [failures]() {
        for (const std::function<void()> &onFailure : failures)
            runSyncCallback(onFailure);
    };
    // The application object serves as the context of the queued call. Without one there is no
    // event loop to wait for, so the callbacks run at once.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, tell, Qt::QueuedConnection);
    else
        tell();
}

const Pxa::TIAddr &PresetSyncManager::nameAddress()
{
    static const Pxa::TIAddr address{"device", "name"};
    return address;
}

const Pxa::PresetDescription *PresetSyncManager::presetDescription() const
{
    return m_livePreset ? m_livePreset->description() : nullptr;
}

QString PresetSyncManager::newUserPresetName() const
{
    return Pup::defaultUserPresetName();
}

QString PresetSyncManager::deviceText() const
{
    Pxa::Device *dev = device();
    return dev ? dev->toString() : QString();
}

void PresetSyncManager::dropDeviceRequests()
{
    for (QPointer<Pxa::AbstractRequest> *request :
         {&m_nameRequest, &m_deviceDataRequest, &m_recallRequest, &m_presetListRequest})
        dropRequest(*request);
    // The preset requests go last because dropping them runs the waiters' callbacks; by then the
    // other four requests have already been dropped.
    dropPresetRequests();
    m_awaitingRecall = false;
}

void PresetSyncManager::activePresetReplaced()
{
    // Cleared before the drop, so that a waiter's callback that asks isAwaitingRecall() already
    // gets false.
    m_awaitingRecall = false;
    dropPresetRequests();
}

Pxa::AbstractRequest *PresetSyncManager::runningNameWrite() const
{
    return m_nameRequest && !m_nameRequest->isFinished() ? m_nameRequest.data() : nullptr;
}

bool PresetSyncManager::isDeviceDataRequestRunning() const
{
    return runningNameWrite() || (m_deviceDataRequest && !m_deviceDataRequest->isFinished());
}

void PresetSyncManager::dropPresetRequests()
{
    // Noted before the drops, while the pointers still tell whether there was a request to wait
    // for. Both requests are dropped before the first waiter hears, so a new request that a
    // callback starts is not dropped by the rest of this method.
    const bool hadResync = m_resyncRequest;
    const bool hadSubmit = m_presetSubmitRequest;
    dropRequest(m_presetSubmitRequest);
    dropRequest(m_resyncRequest);
    // Whoever waited for a replaced request learns that it did not succeed.
    if (hadResync)
        finishWaiters(m_resyncWaiters, false);
    if (hadSubmit)
        finishWaiters(m_submitWaiters, false);
}

void PresetSyncManager::finishWaiters(QVector<Callbacks> &waiters, bool succeeded)
{
    // The list is emptied before the first callback runs. A callback may ask for another resync
    // and append a waiter; that one belongs to the next request, and appending to the list being
    // walked would disturb the loop.
    const QVector<Callbacks> taken = std::exchange(waiters, {});
    for (const Callbacks &c : taken) {
        // The state is looked up anew for each waiter, as an earlier callback may have changed it.
        // Example: the read succeeded but the category is OutOfSync; a waiter with
        // followPresetState false gets onSuccess, one with true gets onFailure.
        const bool ok = succeeded && (!c.followPresetState || categorySyncState(Preset) == InSync);
        runSyncCallback(ok ? c.onSuccess : c.onFailure);
    }
}

// The callbacks are moved from only when the result is true. On false they are untouched, and the
// caller can still use them for a request of its own.
bool PresetSyncManager::waitForRunningPresetRequest(std::function<void()> &onSuccess,
                                                    std::function<void()> &onFailure)
{
    if (m_resyncRequest && !m_resyncRequest->isFinished()) {
        qCDebug(lcSync).noquote() << "resyncPreset is ongoing in state" << requestStateName(m_resyncRequest);
        // Queued behind a read, the caller also needs the preset to be in step at the end; queued
        // behind a write (below), the success of the write alone decides.
        m_resyncWaiters.append({std::move(onSuccess), std::move(onFailure), true});
        return true;
    }
    if (m_presetSubmitRequest && !m_presetSubmitRequest->isFinished()) {
        qCDebug(lcSync).noquote() << "presetSubmit is ongoing in state" << requestStateName(m_presetSubmitRequest);
        m_submitWaiters.append({std::move(onSuccess), std::move(onFailure), false});
        return true;
    }
    return false;
}

bool PresetSyncManager::readFailureIsUnreadable(Pxa::AbstractRequest *request,
                                                Pxa::AbstractRequest::FailureReason reason)
{
    const Pxa::DeviceErrorCode error = request->errorCode();
    qCDebug(lcSync).noquote() << "Failed resync, reason:" << int(reason) << error.toString();
    // A rejection with another error code than UnknownResource gives false, so followPresetRead
    // reports it as ReadFailed and not as ReadUnreadable.
    return (reason == Pxa::AbstractRequest::Rejected && error.code == Pxa::DeviceErrorCode::UnknownResource)
        || reason == Pxa::AbstractRequest::ApplicationError;
}

int PresetSyncManager::expectedPresetTypeId() const
{
    Pxa::Device *dev = device();
    return dev ? globalPresetTypeIdForDeviceType(int(dev->deviceTypeId())) : -1;
}

// Success is not handled here: the category stays Syncing until other code settles it. A missing
// syncer, an exception and a null request all end in the same OutOfSync branch.
Pxa::AbstractRequest *PresetSyncManager::recallPreset(const Index &index)
{
    Pxa::PresetListSyncer *syncer = m_listSyncer;
    setCategorySyncState(Preset, Syncing);
    Pxa::SimpleCommandRequest *request = nullptr;
    try {
        if (!syncer)
            throw std::runtime_error("no preset list syncer");
        request = syncer->recallPreset(index, 0);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Recalling a preset failed:" << e.what();
    }
    if (!request) {
        setCategorySyncState(Preset, OutOfSync);
        return nullptr;
    }
    connect(request, &Pxa::AbstractRequest::failed, this, [this]() { setCategorySyncState(Preset, OutOfSync); });
    return request;
}

Pxa::AbstractRequest *PresetSyncManager::submitPreset(const QVector<QByteArray> &images, const Index &hint)
{
    Pxa::PresetListSyncer *syncer = m_listSyncer;
    // The derived class chooses the category from the place. It is kept in a local so that the
    // catch branch resets the same category that was set to Syncing.
    const int category = presetImageCategory(hint);
    setCategorySyncState(category, Syncing);
    try {
        if (!syncer)
            throw std::runtime_error("no preset list syncer");
        Pxa::AbstractRequest *request = syncer->submitPresetImage(images, hint);
        if (request)
            trackRequestProgress(request, 1.0);
        return request;
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Submitting a preset failed:" << e.what();
        setCategorySyncState(category, OutOfSync);
        return nullptr;
    }
}

Pxa::AbstractRequest *PresetSyncManager::submitUserPreset(Pxa::DPreset *userPreset, bool owned)
{
    return uploadUserPreset(m_listSyncer, userPreset, owned, m_userPresetPlace);
}

Pxa::AbstractRequest *PresetSyncManager::startPresetListRead()
{
    // An earlier list read is dropped first, so the manager follows one at a time.
    dropRequest(m_presetListRequest);
    Pxa::AbstractRequest *request = nullptr;
    if (m_listSyncer) {
        setCategorySyncState(PresetList, Syncing);
        request = m_listSyncer->retrievePresetList();
    }
    m_presetListRequest = request;
    if (request)
        connect(request, &Pxa::AbstractRequest::failed, this,
                [this]() { setCategorySyncState(PresetList, OutOfSync); });
    else
        setCategorySyncState(PresetList, OutOfSync);
    return request;
}

Pxa::AbstractRequest *PresetSyncManager::writeLivePreset(bool keepModified)
{
    // Waiters of the replaced read or write hear of their failure here, before the new write is
    // attempted and even if it then cannot start.
    dropPresetRequests();
    Pxa::SubmitPresetRequest *request = nullptr;
    try {
        if (!m_listSyncer || !m_livePreset)
            throw std::runtime_error("no preset list syncer or live preset");
        request = m_listSyncer->uploadLivePreset(m_livePreset, keepModified);
        // A null request is turned into an exception so that every failed start takes one path,
        // with a text for the WriteNotStarted step.
        if (!request)
            throw std::runtime_error("the device is gone");
    } catch (const std::exception &e) {
        livePresetWriteStep(WriteNotStarted, QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
    // At this step presetSubmitRequest() does not give the new request yet; it is stored at the
    // end of the method.
    livePresetWriteStep(WriteStarted, QString());
    connect(request, &Pxa::AbstractRequest::finished, this, [this]() {
        // Cleared before anybody is told. A step or callback may start another write, which stores
        // its own request in this pointer; clearing afterwards would lose track of it. The failure
        // branch and the preset read keep the same order.
        m_presetSubmitRequest.clear();
        livePresetWriteStep(WriteSucceeded, QString());
        finishWaiters(m_submitWaiters, true);
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this]() {
        m_presetSubmitRequest.clear();
        livePresetWriteStep(WriteFailed, QString());
        finishWaiters(m_submitWaiters, false);
    });
    trackRequestProgress(request, 1.0);
    m_presetSubmitRequest = request;
    return request;
}

void PresetSyncManager::followPresetRead(Pxa::RetrievePresetRequest *request, std::function<void()> onSuccess,
                                         std::function<void()> onFailure)
{
    // The caller that starts the read does not follow the preset state: its answer depends on the
    // take-over itself. It must be queued before the later callers, as it is expected to be first
    // in the list.
    m_resyncWaiters.append({std::move(onSuccess), std::move(onFailure), false});
    m_resyncRequest = request;
    // Capturing the raw pointer works because the request itself emits the signal and so still
    // exists when the slot runs.
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request]() { onPresetReadFinished(request); });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request](Pxa::AbstractRequest::FailureReason reason) {
                m_resyncRequest.clear();
                presetReadEnded(readFailureIsUnreadable(request, reason) ? ReadUnreadable : ReadFailed);
                finishWaiters(m_resyncWaiters, false);
            });
    trackRequestProgress(request, 1.0);
}

// Passes through three checks: the read must hold a preset, the live preset must still exist, and
// after the take-over its type must match the device. The first two throw and end as
// TakeOverFailed, like an exception from the take-over; a wrong type ends as ReadUnreadable.
void PresetSyncManager::onPresetReadFinished(Pxa::RetrievePresetRequest *read)
{
    m_resyncRequest.clear();
    bool succeeded = false;
    try {
        if (!read->preset())
            throw std::runtime_error("the read gave no preset");
        if (!m_livePreset)
            throw std::runtime_error("the live preset is gone");
        takeOverReadPreset(*read->preset());
        const int expected = expectedPresetTypeId();
        // The type is compared on the live preset, so a preset of another type has already been
        // taken over when it is reported as unreadable. Without a device the expected type is -1.
        if (m_livePreset->presetTypeId() == expected) {
            presetReadEnded(TakenOver);
            // Set only after presetReadEnded has returned. If that step throws, the catch branch
            // reports TakeOverFailed in addition and the waiters hear of a failure.
            succeeded = true;
        } else {
            qCDebug(lcSync) << "Got Preset PTI" << m_livePreset->presetTypeId() << ", expected" << expected;
            presetReadEnded(ReadUnreadable);
        }
    } catch (const std::exception &e) {
        // A preset that cannot be taken over is one that cannot be read.
        qCWarning(lcSync).noquote() << "Taking over the running preset failed:" << e.what();
        presetReadEnded(TakeOverFailed);
    }
    // The first waiter is the caller that started the read: it learns whether
    // the preset was taken over; later callers whether the preset is in step.
    QVector<Callbacks> waiters = std::exchange(m_resyncWaiters, {});
    finishWaiters(waiters, succeeded);
}

Pxa::AbstractRequest *PresetSyncManager::submitDeviceDataOf(const Pxa::DeviceData &data, const QByteArray &extra,
                                                            bool rawOnly)
{
    Pxa::Device *dev = device();
    if (!dev)
        return nullptr;
    // A directly connected device gets either the raw bytes or the device data, and the other
    // argument is ignored; any other device is handed both, together with the flag.
    if (auto *direct = qobject_cast<Pxa::DirectlyConnectedDevice *>(dev))
        return rawOnly ? direct->submitDeviceDataBytes(extra, 255) : direct->submitDeviceData(data, 0);
    return dev->createSubmitDeviceDataRequest(data, extra, rawOnly, rawOnly ? 255 : 0);
}

void PresetSyncManager::submitDeviceName(const QString &name)
{
    // Both are dropped before the device is even looked up, so a running name write or device data
    // read ends also when no new write follows.
    dropRequest(m_nameRequest);
    dropRequest(m_deviceDataRequest);
    Pxa::Device *dev = device();
    if (!dev)
        return;
    Pxa::DeviceData data = dev->deviceData();
    data.setName(name); // throws IllegalDeviceName
    Pxa::AbstractRequest *request = submitDeviceDataOf(data, QByteArray(), false);
    if (!request) {
        setCategorySyncState(DeviceData, OutOfSync);
        return;
    }
    // Set only once a request exists; a write that could not be made has gone straight to
    // OutOfSync. After a success the state is left to deviceNameWritten() of the derived class.
    setCategorySyncState(DeviceData, Syncing);
    m_nameRequest = request;
    connect(request, &Pxa::AbstractRequest::finished, this, [this]() {
        m_nameRequest.clear();
        deviceNameWritten();
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        m_nameRequest.clear();
        qCDebug(lcSync).noquote() << "submitName failed:" << Pxa::AbstractRequest::failureReasonText(reason);
        setCategorySyncState(DeviceData, OutOfSync);
    });
}

void PresetSyncManager::reloadDeviceData()
{
    Pxa::Device *dev = device();
    auto *direct = qobject_cast<Pxa::DirectlyConnectedDevice *>(dev);
    // Also taken without a device, because the cast of null gives null; the log text therefore
    // checks dev. Nothing is read on this path and the category counts as in step.
    if (!direct) {
        qCDebug(lcSync).noquote() << "Omitting device data reload for" << (dev ? dev->displayName() : QString());
        setCategorySyncState(DeviceData, InSync);
        return;
    }
    // The test is on the category and not on the read request, so a name write in progress, which
    // sets the same category to Syncing, holds off a reload too.
    if (categorySyncState(DeviceData) == Syncing) {
        qCDebug(lcSync) << "Ignoring resyncDeviceData sync is ongoing:" << m_deviceDataRequest.data()
                        << m_nameRequest.data();
        return;
    }
    setCategorySyncState(DeviceData, Syncing);
    Pxa::AbstractRequest *request = direct->retrieveDeviceData();
    // Only the failure is connected here; moving the category on from Syncing after a successful
    // read is left to other code.
    connect(request, &Pxa::AbstractRequest::failed, this, [this]() { setCategorySyncState(DeviceData, OutOfSync); });
    m_deviceDataRequest = request;
}

} // namespace Pxl
