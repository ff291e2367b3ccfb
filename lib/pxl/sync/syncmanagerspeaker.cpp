/*
 * Keeps the sync state of each category in line with what happens to the live preset, the speaker
 * and its preset list. Signals connected in the constructor and the outcome of each request end in
 * setCategorySyncState, and every step that cannot start marks its category OutOfSync. Reads of
 * the running preset go from resync through followPresetRead to takeOverReadPreset and
 * presetReadEnded, writes report through livePresetWriteStep. User input and device data share the
 * DeviceData category, so settleDeviceData decides when both are done.
 */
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
    // The zero fill is the padding: missing entries and the tail of short ones stay zero, and the
    // result has 2 + 8 * 8 = 66 bytes whatever the input.
    QByteArray entry(UserInputEntrySize, '\0');
    entry[0] = char(8);
    entry[1] = char(UserInputEntrySize);
    for (int i = 0; i < qMin(UserInputSlots, entries.size()); ++i) {
        const QByteArray slot = entries.at(i).left(UserInputSlotSize);
        // Replacing exactly slot.size() bytes overwrites in place and keeps the length at 66.
        // Entry 1 starts at 2 + 1 * 8 = 10; with three bytes it fills 10 to 12 and leaves 13 to 17
        // zero.
        entry.replace(2 + i * UserInputSlotSize, slot.size(), slot);
    }
    return entry;
}

// Preset, device and syncer may each be null; the connections that need a missing one are then
// left out.
SyncManagerSpeaker::SyncManagerSpeaker(Pxa::DPreset *preset, Pxa::Device *device, QObject *parent)
    : PresetSyncManager(preset, device, device ? device->presetListSyncer : nullptr, Index(0, false, 0), parent)
    , m_identity(Pxa::deviceIdentityOf(device))
{
    if (preset)
        connect(preset, &Pxa::DPreset::valueChanged, this, &SyncManagerSpeaker::onPresetValueChanged);
    if (device)
        connect(device, &Pxa::Device::deviceDataChanged, this, &SyncManagerSpeaker::onDeviceDataChanged);
    if (Pxa::PresetListSyncer *syncer = listSyncer()) {
        connect(syncer, &Pxa::PresetListSyncer::activePresetChanged, this, &SyncManagerSpeaker::onActivePresetChanged);
        connect(syncer, &Pxa::PresetListSyncer::presetListRetrievalFailed, this,
                [this]() { setCategorySyncState(PresetList, OutOfSync); });
        connect(syncer, &Pxa::PresetListSyncer::retrievedPresetList, this,
                [this]() { setCategorySyncState(PresetList, InSync); });
    }
}

SyncManagerSpeaker::~SyncManagerSpeaker()
{
    // The request can outlive the manager. Cutting its signals here keeps its handlers from
    // running while the members they use are being destroyed.
    if (m_userInputRequest)
        m_userInputRequest->disconnect(this);
}

QVector<int> SyncManagerSpeaker::syncCategories() const
{
    return {Connection, DeviceData, PresetList, Preset, Monitoring};
}

void SyncManagerSpeaker::resync(std::function<void()> onSuccess, std::function<void()> onFailure)
{
    // The callbacks are passed without std::move because they are still needed below when no
    // request is running.
    if (waitForRunningPresetRequest(onSuccess, onFailure))
        return;
    Pxa::RetrievePresetRequest *request = nullptr;
    try {
        // Throwing here sends a missing syncer, a null request and an exception from the retrieval
        // down one failure path, which also runs onFailure.
        if (!listSyncer() || !livePreset())
            throw std::runtime_error("no preset list syncer or live preset");
        request = listSyncer()->retrieveLivePreset();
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
    Pxa::DPreset *live = livePreset();
    // copyFrom on a connected preset could reach onPresetValueChanged and mark the category
    // OutOfSync although model and device have just been matched. The connection must be restored
    // afterwards, or later edits would go unnoticed.
    disconnect(live, &Pxa::DPreset::valueChanged, this, &SyncManagerSpeaker::onPresetValueChanged);
    live->copyFrom(read, false);
    connect(live, &Pxa::DPreset::valueChanged, this, &SyncManagerSpeaker::onPresetValueChanged);
}

void SyncManagerSpeaker::presetReadEnded(ReadOutcome outcome)
{
    // An outcome that is neither TakenOver nor ReadFailed becomes Unreadable, which keeps it apart
    // from a read that merely failed.
    setCategorySyncState(Preset, outcome == TakenOver ? InSync : outcome == ReadFailed ? OutOfSync : Unreadable);
}

int SyncManagerSpeaker::presetImageCategory(const Index &) const
{
    return PresetList;
}

void SyncManagerSpeaker::onPresetValueChanged(const Pxa::TIAddr &address)
{
    // A new name does not count as an edit of the running preset. saveAsUserPreset relies on this,
    // since it writes the name into the live preset before uploading it.
    if (address == nameAddress())
        return;
    setCategorySyncState(Preset, OutOfSync);
}

// The model no longer matches what the speaker runs. It is read again at once only while Preset is
// demanded; otherwise the category is just marked. The callbacks are empty because no caller waits
// for this read.
void SyncManagerSpeaker::onActivePresetChanged()
{
    activePresetReplaced();
    if (isCategoryDemanded(Preset))
        resync([]() {}, []() {});
    else
        setCategorySyncState(Preset, OutOfSync);
}

Pxa::AbstractRequest *SyncManagerSpeaker::submitLivePreset()
{
    return writeLivePreset(false);
}

void SyncManagerSpeaker::livePresetWriteStep(WriteStep step, const QString &failure)
{
    switch (step) {
    case WriteNotStarted:
        qCWarning(lcSync).noquote() << "Submitting the running preset failed:" << failure;
        setCategorySyncState(Preset, OutOfSync);
        break;
    case WriteStarted:
        setCategorySyncState(Preset, Syncing);
        break;
    case WriteSucceeded:
        // An edit made during the write has already set OutOfSync through onPresetValueChanged.
        // The write carried the older values, so its success must not turn that state into InSync.
        if (categorySyncState(Preset) == Syncing)
            setCategorySyncState(Preset, InSync);
        break;
    case WriteFailed:
        setCategorySyncState(Preset, OutOfSync);
        break;
    }
}

// Stores the live preset under the given name and, once the upload has finished, recalls the
// stored preset on the device. PresetList is Syncing from the start and returns to InSync when the
// syncer signals retrievedPresetList. Returns null when the upload cannot start.
Pxa::AbstractRequest *SyncManagerSpeaker::saveAsUserPreset(const QString &name)
{
    setCategorySyncState(PresetList, Syncing);
    Pxa::SubmitPresetRequest *request = nullptr;
    try {
        if (!listSyncer() || !livePreset())
            throw std::runtime_error("no preset list syncer or live preset");
        // The name has to be in the live preset before uploadPreset is called, because that preset
        // is what gets uploaded.
        livePreset()->setValue(nameAddress(), name);
        request = listSyncer()->uploadPreset(livePreset(), Index(0, false, 0), false);
        if (!request)
            throw std::runtime_error("the device is gone");
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "Saving the running preset as user preset failed on"
                                    << deviceText() << ":" << e.what();
        setCategorySyncState(PresetList, OutOfSync);
        return nullptr;
    }
    expectRecallAfterStore();
    connect(request, &Pxa::AbstractRequest::finished, this, [this, request]() {
        // takeRecallAfterStore is asked only while a syncer exists; when it gives false, the
        // upload ends without a recall.
        if (!listSyncer() || !takeRecallAfterStore())
            return;
        try {
            // The index is asked of the finished request, not taken from the Index(0, false, 0)
            // that was passed to the upload.
            keepRecallRequest(listSyncer()->recallPreset(request->idx(), 1));
        } catch (const std::exception &e) {
            qCWarning(lcSync).noquote() << "Recalling the stored preset failed:" << e.what();
            setCategorySyncState(Preset, OutOfSync);
        }
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this](Pxa::AbstractRequest::FailureReason reason) {
        qCDebug(lcSync).noquote() << "Failed uploading preset to" << deviceText()
                                  << ":" << int(reason);
        // Without a stored preset there is nothing to recall, so the expectation set after the
        // upload started is withdrawn.
        cancelRecallAfterStore();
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
    // One user-input request is tracked at a time, so the earlier one is forgotten and cancelled
    // before the new one takes its place.
    dropRequest(m_userInputRequest);
    Pxa::AbstractRequest *request = nullptr;
    try {
        Pxa::Device *dev = device();
        // A missing device is passed on as empty device data. Whether the submit then throws or
        // gives null, the check below treats both as a failed start.
        request = submitDeviceDataOf(dev ? dev->deviceData() : Pxa::DeviceData(), userInputEntry(entries), true);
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
        // Cleared before settling, so that settleDeviceData does not count this request as still
        // running.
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

// Sets DeviceData to InSync only when nothing is left to wait for. If the user input finishes
// while another device-data request runs, the state stays as it is and the later end settles it.
// An OutOfSync state is kept, so a success elsewhere cannot hide a failed write.
void SyncManagerSpeaker::settleDeviceData()
{
    if (categorySyncState(DeviceData) == OutOfSync)
        return;
    if (isDeviceDataRequestRunning() || (m_userInputRequest && !m_userInputRequest->isFinished()))
        return;
    setCategorySyncState(DeviceData, InSync);
}

void SyncManagerSpeaker::onDeviceDataChanged()
{
    Pxa::DeviceIdentity now;
    try {
        now = Pxa::deviceIdentityOf(device());
    } catch (const std::exception &e) {
        // m_identity is left untouched here, so the next change is compared with the last identity
        // that could be read.
        qCWarning(lcSync).noquote() << "Taking over the device data failed:" << e.what();
        setCategorySyncState(DeviceData, OutOfSync);
        return;
    }
    if (now != m_identity) {
        // Stored before the list is read, so a failed read is not repeated by the next data change
        // with the same identity.
        m_identity = now;
        const auto *pending = qobject_cast<const Pxa::BasicRequest *>(presetListRequest());
        // A list request still in Init or Queued will be sent after the identity change and so
        // needs no restart. Without a pending request the cast gives null and the list is read.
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
    // A null request means no read was started, so there is no end to follow.
    if (Pxa::AbstractRequest *request = startPresetListRead())
        connect(request, &Pxa::AbstractRequest::finished, this, [this]() { setCategorySyncState(PresetList, InSync); });
}

void SyncManagerSpeaker::deviceNameWritten()
{
    settleDeviceData();
}

void SyncManagerSpeaker::deviceDestroyed()
{
    // The manager's own requests are dropped first; the base class then puts every category out of
    // step as the final state.
    dropRequest(m_userInputRequest);
    dropDeviceRequests();
    SyncManagerBase::deviceDestroyed();
}

} // namespace Pxl
