#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVector>
#include <functional>
#include <initializer_list>

#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/sync/syncmanagerbase.h"

namespace Pxa {
class DeviceData;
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

    ~PresetSyncManager() override;

    const Pxa::PresetDescription *presetDescription() const override;
    QString newUserPresetName() const override;
    void reloadDeviceData() override;

    // Writes the device name; throws IllegalDeviceName, before any request
    // is made, for a name the device does not take.
    void submitDeviceName(const QString &name);

    Pxa::DPreset *livePreset() const { return m_livePreset.data(); }
    bool isAwaitingRecall() const { return m_awaitingRecall; }
    // The requests this manager follows (null when none runs).
    Pxa::AbstractRequest *resyncRequest() const { return m_resyncRequest.data(); }
    Pxa::AbstractRequest *presetSubmitRequest() const { return m_presetSubmitRequest.data(); }
    Pxa::AbstractRequest *recallRequest() const { return m_recallRequest.data(); }
    Pxa::AbstractRequest *presetListRequest() const { return m_presetListRequest.data(); }

protected:
    struct Callbacks
    {
        std::function<void()> onSuccess;
        std::function<void()> onFailure;
        // Succeeds only when the preset is in step once the read has ended.
        bool followPresetState = false;
    };

    // The live preset stays the caller's.
    PresetSyncManager(Pxa::DPreset *preset, Pxa::Device *device, QObject *parent);

    // The "device"/"name" address: a name edit of the live preset is no preset edit.
    static const Pxa::TIAddr &nameAddress();

    // Called when a name write has finished.
    virtual void deviceNameWritten() = 0;

    // Disconnects the manager from the requests that still run.
    void disconnectRequests(std::initializer_list<QPointer<Pxa::AbstractRequest> *> requests);
    // Forgets the running preset read and write; whoever waited for them
    // learns that they did not succeed.
    void dropPresetRequests();
    // Tells the waiters the outcome; a waiter that follows the preset state
    // succeeds only when the preset is in step.
    void finishWaiters(QVector<Callbacks> &waiters, bool succeeded);
    // While a read or a write of the running preset runs, a resynchronisation
    // waits for it: true when the callbacks were queued behind it.
    bool waitForRunningPresetRequest(std::function<void()> &onSuccess, std::function<void()> &onFailure);
    // Whether a failed read of the running preset means the device cannot
    // give it (an unknown resource, an application error); logs the failure.
    static bool readFailureIsUnreadable(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason);
    // The preset type the device runs by its device type (-1 without a device).
    int expectedPresetTypeId() const;

    // A recall of a stored preset; a recall that cannot start or fails
    // leaves the preset out of step.
    Pxa::AbstractRequest *recallPresetThrough(Pxa::PresetListSyncer *syncer, const Index &index);
    // Writes preset images through the syncer, the category syncing meanwhile.
    Pxa::AbstractRequest *submitPresetThrough(Pxa::PresetListSyncer *syncer, int category,
                                              const QVector<QByteArray> &images, const Index &hint);
    // A device-data write: raw extension bytes only, or the device data.
    Pxa::AbstractRequest *submitDeviceDataOf(const Pxa::DeviceData &data, const QByteArray &extra, bool rawOnly);

    QPointer<Pxa::Device> m_device;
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
};

// Runs a caller's callback at a slot boundary: nothing it throws leaves.
void runSyncCallback(const std::function<void()> &callback);
// The name of a request's state for the logs ("Init", "Queued", "Sent",
// "Finished"); "(none)" for a request that is not a basic request.
QString requestStateName(const Pxa::AbstractRequest *request);

} // namespace Pxl
