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
    : PresetSyncManager(preset, device, device ? device->presetListSyncer : nullptr, Index(0, false, 0), parent)
    , m_identity(Pxa::deviceIdentityOf(device))
{
    if (preset)
        connect(preset, &Pxa::DPreset::valueChanged, this, &SyncManagerSpeaker::onPresetValueChanged);
    if (device)
        connect(device, &Pxa::Device::deviceDataChanged, this, &SyncManagerSpeaker::onDeviceDataChanged);
    if (m_listSyncer) {
        connect(m_listSyncer, &Pxa::PresetListSyncer::activePresetChanged, this,
                &SyncManagerSpeaker::onActivePresetChanged);
        connect(m_listSyncer, &Pxa::PresetListSyncer::presetListRetrievalFailed, this,
                [this]() { setCategorySyncState(PresetList, OutOfSync); });
        connect(m_listSyncer, &Pxa::PresetListSyncer::retrievedPresetList, this,
                [this]() { setCategorySyncState(PresetList, InSync); });
    }
}

SyncManagerSpeaker::~SyncManagerSpeaker()
{
    disconnectRequests({&m_nameRequest, &m_deviceDataRequest, &m_userInputRequest, &m_presetSubmitRequest,
                        &m_resyncRequest, &m_recallRequest, &m_presetListRequest});
    finishWaiters(m_resyncWaiters, false);
    finishWaiters(m_submitWaiters, false);
}

QVector<int> SyncManagerSpeaker::syncCategories() const
{
    return {Connection, DeviceData, PresetList, Preset, Monitoring};
}

void SyncManagerSpeaker::resync(std::function<void()> onSuccess, std::function<void()> onFailure)
{
    if (waitForRunningPresetRequest(onSuccess, onFailure))
        return;
    Pxa::RetrievePresetRequest *request = nullptr;
    try {
        if (!m_listSyncer || !m_livePreset)
            throw std::runtime_error("no preset list syncer or live preset");
        request = m_listSyncer->retrieveLivePreset();
        if (!request)
            throw std::runtime_error("the device is gone");
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Reading the running preset failed:" << e.what();
        setCategorySyncState(Preset, OutOfSync);
        runSyncCallback(onFailure);
        return;
    }
    setCategorySyncState(Preset, Syncing);
    followPresetRead(request, std::move(onSuccess), std::move(onFailure));
}

void SyncManagerSpeaker::takeOverReadPreset(const Pxa::DPreset &read)
{
    // Taking over the read preset is no edit of the model.
    disconnect(m_livePreset, &Pxa::DPreset::valueChanged, this, &SyncManagerSpeaker::onPresetValueChanged);
    m_livePreset->copyFrom(read, false);
    connect(m_livePreset, &Pxa::DPreset::valueChanged, this, &SyncManagerSpeaker::onPresetValueChanged);
}

void SyncManagerSpeaker::presetReadEnded(ReadOutcome outcome)
{
    setCategorySyncState(Preset, outcome == TakenOver ? InSync : outcome == ReadFailed ? OutOfSync : Unreadable);
}

int SyncManagerSpeaker::presetImageCategory(const Index &) const
{
    return PresetList;
}

void SyncManagerSpeaker::onPresetValueChanged(const Pxa::TIAddr &address)
{
    if (address == nameAddress())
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
    QString failure;
    Pxa::SubmitPresetRequest *request = startLivePresetUpload(false, &failure);
    if (!request) {
        qCWarning(lcSync).noquote() << "Submitting the running preset failed:" << failure;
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
        if (!m_listSyncer || !m_livePreset)
            throw std::runtime_error("no preset list syncer or live preset");
        m_livePreset->setValue(nameAddress(), name);
        request = m_listSyncer->uploadPreset(m_livePreset, Index(0, false, 0), false);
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
        if (!m_awaitingRecall || !m_listSyncer)
            return;
        m_awaitingRecall = false;
        try {
            m_recallRequest = m_listSyncer->recallPreset(request->idx(), 1);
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

Pxa::AbstractRequest *SyncManagerSpeaker::setUserInput(int input)
{
    qCDebug(lcSync) << "A speaker takes no one-byte user input" << input;
    return nullptr;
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
    if (Pxa::AbstractRequest *request = startPresetListRead())
        connect(request, &Pxa::AbstractRequest::finished, this, [this]() { setCategorySyncState(PresetList, InSync); });
}

void SyncManagerSpeaker::deviceNameWritten()
{
    settleDeviceData();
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
