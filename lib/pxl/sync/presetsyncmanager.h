#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVector>
#include <functional>
#include <utility>

#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/sync/syncmanagerbase.h"

namespace Pxa {
class DeviceData;
class RetrievePresetRequest;
class TIAddr;
}

namespace Pxl {

// The part the sync managers of the second-generation amplifier and the
// active loudspeaker share: the live preset read from and written to the
// device as a whole, the requests they follow, the callers waiting for a
// read or a write of the running preset, recalls, preset image writes, the
// device name and the device data read.
class PresetSyncManager : public SyncManagerBase
{
    Q_OBJECT
public:
    using Index = Pxa::PresetInfoList::Index;

    // The manager hears no more of the requests that still run (they run on,
    // reporting to nobody), and the callers waiting for a read or a write of
    // the running preset hear of its failure in a later turn of the event
    // loop, when the manager is gone.
    ~PresetSyncManager() override;

    const Pxa::PresetDescription *presetDescription() const override;
    QString newUserPresetName() const override;
    void reloadDeviceData() override;
    Pxa::AbstractRequest *recallPreset(const Index &index) override;
    Pxa::AbstractRequest *submitPreset(const QVector<QByteArray> &images, const Index &hint) override;
    Pxa::AbstractRequest *submitUserPreset(Pxa::DPreset *userPreset, bool owned) override;

    // Writes the device name; throws IllegalDeviceName, before any request
    // is made, for a name the device does not take.
    void submitDeviceName(const QString &name);

    Pxa::DPreset *livePreset() const override { return m_livePreset.data(); }
    bool isAwaitingRecall() const { return m_awaitingRecall; }
    // The requests this manager follows (null when none runs).
    Pxa::AbstractRequest *resyncRequest() const { return m_resyncRequest.data(); }
    Pxa::AbstractRequest *presetSubmitRequest() const { return m_presetSubmitRequest.data(); }
    Pxa::AbstractRequest *recallRequest() const { return m_recallRequest.data(); }
    Pxa::AbstractRequest *presetListRequest() const { return m_presetListRequest.data(); }

protected:
    // How a read of the running preset ended.
    enum ReadOutcome { TakenOver, ReadFailed, ReadUnreadable, TakeOverFailed };
    // How far a write of the live preset as the running one has come.
    enum WriteStep { WriteNotStarted, WriteStarted, WriteSucceeded, WriteFailed };

    // The live preset stays the caller's; syncer: the device's preset list
    // syncer as the manager uses it; userPresetPlace: where a user preset is stored.
    PresetSyncManager(Pxa::DPreset *preset, Pxa::Device *device, Pxa::PresetListSyncer *syncer,
                      const Index &userPresetPlace, QObject *parent);

    // The "device"/"name" address: a name edit of the live preset is no preset edit.
    static const Pxa::TIAddr &nameAddress();

    // Called when a name write has finished.
    virtual void deviceNameWritten() = 0;
    // The category a preset image write to the hinted place keeps syncing.
    virtual int presetImageCategory(const Index &hint) const = 0;
    // The read preset becomes the live preset.
    virtual void takeOverReadPreset(const Pxa::DPreset &read) = 0;
    // Unreadable: the read was refused as unknown or gave a preset of
    // another type.
    virtual void presetReadEnded(ReadOutcome outcome) = 0;
    // Each step of a write of the live preset (writeLivePreset); failure:
    // why the write did not start. Whoever waits for the write hears of its
    // end after this.
    virtual void livePresetWriteStep(WriteStep step, const QString &failure) = 0;

    // The device's preset list syncer as the manager uses it (null without one).
    Pxa::PresetListSyncer *listSyncer() const { return m_listSyncer.data(); }
    // The device for the logs; empty when it is gone.
    QString deviceText() const;
    // Starts a read of the preset list; a read that cannot start or fails
    // leaves the list out of step. Null when none started.
    Pxa::AbstractRequest *startPresetListRead();
    // Drops the running preset requests and writes the live preset as the
    // running one, telling livePresetWriteStep how far it came; null when it
    // cannot start (no syncer or live preset, the device gone, a step that
    // raised).
    Pxa::AbstractRequest *writeLivePreset(bool keepModified);

    // A stored preset is recalled once its store has finished, unless the
    // device's active preset changes first: expectRecallAfterStore() when the
    // store starts, takeRecallAfterStore() when it has finished (true when the
    // recall is still due; it is due no longer), cancelRecallAfterStore() when
    // it failed, keepRecallRequest() for the recall.
    void expectRecallAfterStore() { m_awaitingRecall = true; }
    bool takeRecallAfterStore() { return std::exchange(m_awaitingRecall, false); }
    void cancelRecallAfterStore() { m_awaitingRecall = false; }
    void keepRecallRequest(Pxa::AbstractRequest *recall) { m_recallRequest = recall; }
    // The device runs another preset: no recall after a store is due any
    // more, and the running read and write of the preset are dropped.
    void activePresetReplaced();

    // The running name write, null when none runs.
    Pxa::AbstractRequest *runningNameWrite() const;
    // Whether a name write or a device-data read still runs.
    bool isDeviceDataRequestRunning() const;

    // Follows a read of the running preset: the callbacks learn its outcome.
    void followPresetRead(Pxa::RetrievePresetRequest *request, std::function<void()> onSuccess,
                          std::function<void()> onFailure);

    // Called when the device object is destroyed: ends every request the
    // manager follows; whoever waited for the running preset hears of the
    // failure.
    void dropDeviceRequests();
    // While a read or a write of the running preset runs, a resynchronisation
    // waits for it: true when the callbacks were queued behind it.
    bool waitForRunningPresetRequest(std::function<void()> &onSuccess, std::function<void()> &onFailure);
    // Whether a failed read of the running preset means the device cannot
    // give it (an unknown resource, an application error); logs the failure.
    static bool readFailureIsUnreadable(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason);
    // The preset type the device runs by its device type (-1 without a device).
    int expectedPresetTypeId() const;

    // A device-data write: raw extension bytes only, or the device data.
    Pxa::AbstractRequest *submitDeviceDataOf(const Pxa::DeviceData &data, const QByteArray &extra, bool rawOnly);

private:
    struct Callbacks
    {
        std::function<void()> onSuccess;
        std::function<void()> onFailure;
        // Succeeds only when the preset is in step once the read has ended.
        bool followPresetState = false;
    };

    void onPresetReadFinished(Pxa::RetrievePresetRequest *request);
    // Forgets the running preset read and write; whoever waited for them
    // learns that they did not succeed.
    void dropPresetRequests();
    // Tells the waiters the outcome; a waiter that follows the preset state
    // succeeds only when the preset is in step.
    void finishWaiters(QVector<Callbacks> &waiters, bool succeeded);

    QPointer<Pxa::PresetListSyncer> m_listSyncer;
    QPointer<Pxa::DPreset> m_livePreset;
    QPointer<Pxa::AbstractRequest> m_nameRequest;
    QPointer<Pxa::AbstractRequest> m_deviceDataRequest;
    QPointer<Pxa::AbstractRequest> m_presetSubmitRequest;
    QPointer<Pxa::AbstractRequest> m_resyncRequest;
    QPointer<Pxa::AbstractRequest> m_recallRequest;
    QPointer<Pxa::AbstractRequest> m_presetListRequest;
    bool m_awaitingRecall = false;
    QVector<Callbacks> m_resyncWaiters;
    QVector<Callbacks> m_submitWaiters;
    Index m_userPresetPlace;
};

// Runs a caller's callback at a slot boundary: nothing it throws leaves.
void runSyncCallback(const std::function<void()> &callback);
// The name of a request's state for the logs ("Init", "Queued", "Sent",
// "Finished"); "(none)" for a request that is not a basic request.
QString requestStateName(const Pxa::AbstractRequest *request);

} // namespace Pxl
