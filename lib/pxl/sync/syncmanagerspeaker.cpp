#include "pxl/sync/syncmanagerspeaker.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/basicrequest.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/userpresets/userpresetnames.h"

namespace Pxl {

namespace {

const Pxa::TIAddr &syncManagerSpeakerNameAddress()
{
    static const Pxa::TIAddr address{"device", "name"};
    return address;
}

} // namespace

QByteArray SyncManagerSpeaker::userInputEntry(const QVector<QByteArray> &entries)
{
    QByteArray entry(UserInputEntrySize, '\0');
    entry[0] = char(8);
    entry[1] = char(UserInputEntrySize);
    for (int i = 0; i < qMin(UserInputSlots, entries.size()); ++i) {
        const QByteArray slot = entries.at(i).left(UserInputSlotSize);
        entry.replace(2 + i * UserInputSlotSize, slot.size(), slot);
    }
    return entry;
}

SyncManagerSpeaker::SyncManagerSpeaker(Pxa::DPreset *preset, Pxa::Device *device, QObject *parent)
    : SyncManagerBase(device, parent)
    , m_device(device)
    , m_syncer(device ? device->presetListSyncer : nullptr)
    , m_livePreset(preset)
    , m_identity(Pxa::deviceIdentityOf(device))
{
    if (preset)
        connect(preset, &Pxa::DPreset::valueChanged, this, &SyncManagerSpeaker::onPresetValueChanged);
    if (device)
        connect(device, &Pxa::Device::deviceDataChanged, this, &SyncManagerSpeaker::onDeviceDataChanged);
    if (m_syncer) {
        connect(m_syncer, &Pxa::PresetListSyncer::activePresetChanged, this,
                &SyncManagerSpeaker::onActivePresetChanged);
        connect(m_syncer, &Pxa::PresetListSyncer::presetListRetrievalFailed, this,
                [this]() { setCategorySyncState(PresetList, OutOfSync); });
        connect(m_syncer, &Pxa::PresetListSyncer::retrievedPresetList, this,
                [this]() { setCategorySyncState(PresetList, InSync); });
    }
}

SyncManagerSpeaker::~SyncManagerSpeaker()
{
    for (QPointer<Pxa::AbstractRequest> *request :
         {&m_nameRequest, &m_deviceDataRequest, &m_userInputRequest, &m_presetSubmitRequest, &m_resyncRequest,
          &m_recallRequest, &m_presetListRequest}) {
        if (*request)
            (*request)->disconnect(this);
    }
    finishWaiters(m_resyncWaiters, false);
    finishWaiters(m_submitWaiters, false);
}

const Pxa::PresetDescription *SyncManagerSpeaker::presetDescription() const
{
    return m_livePreset ? m_livePreset->description() : nullptr;
}

QVector<int> SyncManagerSpeaker::syncCategories() const
{
    return {Connection, DeviceData, PresetList, Preset, Monitoring};
}

QString SyncManagerSpeaker::newUserPresetName() const
{
    return Pup::defaultUserPresetName();
}

void SyncManagerSpeaker::dropPresetRequests()
{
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

void SyncManagerSpeaker::finishWaiters(QVector<Callbacks> &waiters, bool succeeded)
{
    const QVector<Callbacks> taken = std::exchange(waiters, {});
    for (const Callbacks &c : taken) {
        const bool ok = succeeded && (!c.followPresetState || categorySyncState(Preset) == InSync);
        runSyncCallback(ok ? c.onSuccess : c.onFailure);
    }
}

void SyncManagerSpeaker::resync(std::function<void()> onSuccess, std::function<void()> onFailure)
{
    if (m_resyncRequest && !m_resyncRequest->isFinished()) {
        qCDebug(lcSync).noquote() << "resyncPreset is ongoing in state" << requestStateName(m_resyncRequest);
        m_resyncWaiters.append({std::move(onSuccess), std::move(onFailure), true});
        return;
    }
    if (m_presetSubmitRequest && !m_presetSubmitRequest->isFinished()) {
        qCDebug(lcSync).noquote() << "presetSubmit is ongoing in state" << requestStateName(m_presetSubmitRequest);
        m_submitWaiters.append({std::move(onSuccess), std::move(onFailure), false});
        return;
    }
    Pxa::RetrievePresetRequest *request = nullptr;
    try {
        if (!m_syncer || !m_livePreset)
            throw std::runtime_error("no preset list syncer or live preset");
        request = m_syncer->retrieveLivePreset();
        if (!request)
            throw std::runtime_error("the device is gone");
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Reading the running preset failed:" << e.what();
        setCategorySyncState(Preset, OutOfSync);
        runSyncCallback(onFailure);
        return;
    }
    setCategorySyncState(Preset, Syncing);
    m_resyncWaiters.append({std::move(onSuccess), std::move(onFailure), false});
    m_resyncRequest = request;
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request]() { onResyncFinished(request); });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request](Pxa::AbstractRequest::FailureReason reason) {
                m_resyncRequest.clear();
                const Pxa::DeviceErrorCode error = request->errorCode();
                qCDebug(lcSync).noquote() << "Failed resync, reason:" << int(reason) << error.toString();
                const bool unreadable = (reason == Pxa::AbstractRequest::Rejected
                                         && error.code == Pxa::DeviceErrorCode::UnknownResource)
                    || reason == Pxa::AbstractRequest::ApplicationError;
                setCategorySyncState(Preset, unreadable ? Unreadable : OutOfSync);
                finishWaiters(m_resyncWaiters, false);
            });
    trackRequestProgress(request, 1.0);
}

void SyncManagerSpeaker::onResyncFinished(Pxa::AbstractRequest *request)
{
    m_resyncRequest.clear();
    auto *read = static_cast<Pxa::RetrievePresetRequest *>(request);
    bool succeeded = false;
    try {
        if (!read->preset())
            throw std::runtime_error("the read gave no preset");
        if (!m_livePreset)
            throw std::runtime_error("the live preset is gone");
        // Taking over the read preset is no edit of the model.
        disconnect(m_livePreset, &Pxa::DPreset::valueChanged, this, &SyncManagerSpeaker::onPresetValueChanged);
        m_livePreset->copyFrom(*read->preset(), false);
        connect(m_livePreset, &Pxa::DPreset::valueChanged, this, &SyncManagerSpeaker::onPresetValueChanged);
        const int expected = m_device ? globalPresetTypeIdForDeviceType(int(m_device->deviceTypeId())) : -1;
        if (m_livePreset->presetTypeId() == expected) {
            setCategorySyncState(Preset, InSync);
            succeeded = true;
        } else {
            qCDebug(lcSync) << "Got Preset PTI" << m_livePreset->presetTypeId() << ", expected" << expected;
            setCategorySyncState(Preset, Unreadable);
        }
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Taking over the running preset failed:" << e.what();
        setCategorySyncState(Preset, Unreadable);
    }
    QVector<Callbacks> waiters = std::exchange(m_resyncWaiters, {});
    finishWaiters(waiters, succeeded);
}

void SyncManagerSpeaker::onPresetValueChanged(const Pxa::TIAddr &address)
{
    if (address == syncManagerSpeakerNameAddress())
        return;
    setCategorySyncState(Preset, OutOfSync);
}

void SyncManagerSpeaker::onActivePresetChanged()
{
    m_awaitingRecall = false;
    dropPresetRequests();
    if (isCategoryDemanded(Preset))
        resync([]() {}, []() {});
    else
        setCategorySyncState(Preset, OutOfSync);
}

Pxa::AbstractRequest *SyncManagerSpeaker::submitLivePreset()
{
    dropPresetRequests();
    Pxa::SubmitPresetRequest *request = nullptr;
    try {
        if (!m_syncer || !m_livePreset)
            throw std::runtime_error("no preset list syncer or live preset");
        request = m_syncer->uploadLivePreset(m_livePreset, false);
        if (!request)
            throw std::runtime_error("the device is gone");
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Submitting the running preset failed:" << e.what();
        setCategorySyncState(Preset, OutOfSync);
        return nullptr;
    }
    setCategorySyncState(Preset, Syncing);
    connect(request, &Pxa::AbstractRequest::finished, this, [this]() {
        m_presetSubmitRequest.clear();
        if (categorySyncState(Preset) == Syncing)
            setCategorySyncState(Preset, InSync);
        finishWaiters(m_submitWaiters, true);
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this]() {
        m_presetSubmitRequest.clear();
        setCategorySyncState(Preset, OutOfSync);
        finishWaiters(m_submitWaiters, false);
    });
    trackRequestProgress(request, 1.0);
    m_presetSubmitRequest = request;
    return request;
}

Pxa::AbstractRequest *SyncManagerSpeaker::saveAsUserPreset(const QString &name)
{
    setCategorySyncState(PresetList, Syncing);
    Pxa::SubmitPresetRequest *request = nullptr;
    try {
        if (!m_syncer || !m_livePreset)
            throw std::runtime_error("no preset list syncer or live preset");
        m_livePreset->setValue(syncManagerSpeakerNameAddress(), name);
        request = m_syncer->uploadPreset(m_livePreset, Index(0, false, 0), false);
        if (!request)
            throw std::runtime_error("the device is gone");
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Saving the running preset as user preset failed on"
                                    << (m_device ? m_device->toString() : QString()) << ":" << e.what();
        setCategorySyncState(PresetList, OutOfSync);
        return nullptr;
    }
    m_awaitingRecall = true;
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request]() {
        if (!m_awaitingRecall || !m_syncer)
            return;
        m_awaitingRecall = false;
        try {
            m_recallRequest = m_syncer->recallPreset(request->idx(), 1);
        } catch (const std::exception &e) {
            qCWarning(lcSync).noquote() << "Recalling the stored preset failed:" << e.what();
            setCategorySyncState(Preset, OutOfSync);
        }
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        qCDebug(lcSync).noquote() << "Failed uploading preset to" << (m_device ? m_device->toString() : QString())
                                  << ":" << int(reason);
        m_awaitingRecall = false;
        setCategorySyncState(Preset, OutOfSync);
    });
    trackRequestProgress(request, 1.0);
    return request;
}

Pxa::AbstractRequest *SyncManagerSpeaker::submitUserPreset(Pxa::DPreset *userPreset, bool owned)
{
    return uploadUserPreset(m_syncer, userPreset, owned, Index(0, false, 0));
}

Pxa::AbstractRequest *SyncManagerSpeaker::submitPreset(const QVector<QByteArray> &images, const Index &hint)
{
    setCategorySyncState(PresetList, Syncing);
    try {
        if (!m_syncer)
            throw std::runtime_error("no preset list syncer");
        Pxa::AbstractRequest *request = m_syncer->submitPresetImage(images, hint);
        if (request)
            trackRequestProgress(request, 1.0);
        return request;
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Submitting a preset failed:" << e.what();
        setCategorySyncState(PresetList, OutOfSync);
        return nullptr;
    }
}

Pxa::AbstractRequest *SyncManagerSpeaker::recallPreset(const Index &index)
{
    setCategorySyncState(Preset, Syncing);
    Pxa::SimpleCommandRequest *request = nullptr;
    try {
        if (!m_syncer)
            throw std::runtime_error("no preset list syncer");
        request = m_syncer->recallPreset(index, 0);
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

Pxa::AbstractRequest *SyncManagerSpeaker::setUserInput(int input)
{
    qCDebug(lcSync) << "A speaker takes no one-byte user input" << input;
    return nullptr;
}

Pxa::AbstractRequest *SyncManagerSpeaker::submitDeviceDataOf(const Pxa::DeviceData &data, const QByteArray &extra,
                                                             bool rawOnly)
{
    if (!m_device)
        return nullptr;
    if (auto *direct = qobject_cast<Pxa::DirectlyConnectedDevice *>(m_device.data()))
        return rawOnly ? direct->submitDeviceDataBytes(extra, 255) : direct->submitDeviceData(data, 0);
    return m_device->createSubmitDeviceDataRequest(data, extra, rawOnly, rawOnly ? 255 : 0);
}

Pxa::AbstractRequest *SyncManagerSpeaker::setUserInputEntries(const QVector<QByteArray> &entries)
{
    dropRequest(m_userInputRequest);
    Pxa::AbstractRequest *request = nullptr;
    try {
        request = submitDeviceDataOf(m_device ? m_device->deviceData() : Pxa::DeviceData(), userInputEntry(entries),
                                     true);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Submitting the user input failed:" << e.what();
    }
    if (!request) {
        setCategorySyncState(DeviceData, OutOfSync);
        return nullptr;
    }
    m_userInputRequest = request;
    setCategorySyncState(DeviceData, Syncing);
    connect(request, &Pxa::AbstractRequest::finished, this, [this]() {
        m_userInputRequest.clear();
        settleDeviceData();
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        m_userInputRequest.clear();
        qCDebug(lcSync).noquote() << "submitUserInput failed:" << Pxa::AbstractRequest::failureReasonText(reason);
        setCategorySyncState(DeviceData, OutOfSync);
    });
    return request;
}

void SyncManagerSpeaker::submitDeviceName(const QString &name)
{
    dropRequest(m_nameRequest);
    dropRequest(m_deviceDataRequest);
    if (!m_device)
        return;
    Pxa::DeviceData data = m_device->deviceData();
    data.setName(name); // throws IllegalDeviceName
    Pxa::AbstractRequest *request = submitDeviceDataOf(data, QByteArray(), false);
    if (!request) {
        setCategorySyncState(DeviceData, OutOfSync);
        return;
    }
    setCategorySyncState(DeviceData, Syncing);
    m_nameRequest = request;
    connect(request, &Pxa::AbstractRequest::finished, this, [this]() {
        m_nameRequest.clear();
        settleDeviceData();
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        m_nameRequest.clear();
        qCDebug(lcSync).noquote() << "submitName failed:" << Pxa::AbstractRequest::failureReasonText(reason);
        setCategorySyncState(DeviceData, OutOfSync);
    });
}

void SyncManagerSpeaker::settleDeviceData()
{
    if (categorySyncState(DeviceData) == OutOfSync)
        return;
    for (const QPointer<Pxa::AbstractRequest> &request : {m_nameRequest, m_userInputRequest, m_deviceDataRequest}) {
        if (request && !request->isFinished())
            return;
    }
    setCategorySyncState(DeviceData, InSync);
}

void SyncManagerSpeaker::onDeviceDataChanged()
{
    Pxa::DeviceIdentity now;
    try {
        now = Pxa::deviceIdentityOf(m_device);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Taking over the device data failed:" << e.what();
        setCategorySyncState(DeviceData, OutOfSync);
        return;
    }
    if (now != m_identity) {
        m_identity = now;
        const auto *pending = qobject_cast<const Pxa::BasicRequest *>(m_presetListRequest.data());
        const bool notSentYet = pending
            && (pending->state() == Pxa::BasicRequest::Init || pending->state() == Pxa::BasicRequest::Queued);
        if (!notSentYet) {
            try {
                reloadPresetList();
            } catch (const std::exception &e) {
                qCWarning(lcSync).noquote() << "Reading the preset list failed:" << e.what();
                setCategorySyncState(PresetList, OutOfSync);
            }
        }
    }
    settleDeviceData();
}

void SyncManagerSpeaker::reloadPresetList()
{
    dropRequest(m_presetListRequest);
    if (!m_syncer) {
        setCategorySyncState(PresetList, OutOfSync);
        return;
    }
    setCategorySyncState(PresetList, Syncing);
    Pxa::AbstractRequest *request = m_syncer->retrievePresetList();
    if (!request) {
        setCategorySyncState(PresetList, OutOfSync);
        return;
    }
    m_presetListRequest = request;
    connect(request, &Pxa::AbstractRequest::finished, this, [this]() { setCategorySyncState(PresetList, InSync); });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this]() { setCategorySyncState(PresetList, OutOfSync); });
}

void SyncManagerSpeaker::reloadDeviceData()
{
    auto *direct = qobject_cast<Pxa::DirectlyConnectedDevice *>(m_device.data());
    if (!direct) {
        qCDebug(lcSync).noquote() << "Omitting device data reload for"
                                  << (m_device ? m_device->displayName() : QString());
        setCategorySyncState(DeviceData, InSync);
        return;
    }
    if (categorySyncState(DeviceData) == Syncing) {
        qCDebug(lcSync) << "Ignoring resyncDeviceData sync is ongoing:" << m_deviceDataRequest.data()
                        << m_nameRequest.data() << m_userInputRequest.data();
        return;
    }
    setCategorySyncState(DeviceData, Syncing);
    Pxa::AbstractRequest *request = direct->retrieveDeviceData();
    connect(request, &Pxa::AbstractRequest::failed, this, [this]() { setCategorySyncState(DeviceData, OutOfSync); });
    m_deviceDataRequest = request;
}

void SyncManagerSpeaker::deviceDestroyed()
{
    for (QPointer<Pxa::AbstractRequest> *request :
         {&m_nameRequest, &m_deviceDataRequest, &m_userInputRequest, &m_recallRequest, &m_presetListRequest})
        dropRequest(*request);
    dropPresetRequests();
    m_awaitingRecall = false;
    SyncManagerBase::deviceDestroyed();
}

} // namespace Pxl
