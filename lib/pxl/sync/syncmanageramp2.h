#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>
#include <functional>

#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/sync/livesyncer.h"
#include "pxl/sync/syncmanagerbase.h"

namespace Pxa {
class ModelLimits;
class SubmitPresetRequest;
} // namespace Pxa

namespace Pxl {

class GlobalPresetContext;

// Keeps a second-generation amplifier and the application in step: the
// preset running in the amplifier (a live model that a live syncer keeps in
// step while it runs), the stored user and crossover presets, the device
// data and name, and the runtime counters the device reports.
class SyncManagerAmp2 : public SyncManagerBase
{
    Q_OBJECT
public:
    using Index = Pxa::PresetInfoList::Index;

    struct Runtimes
    {
        qint64 current = 0; // seconds
        qint64 total = 0;   // seconds
    };

    // The live preset stays the caller's; it gets the manager's context.
    SyncManagerAmp2(Pxa::DPreset *preset, Pxa::Device *device, const Pxa::ModelLimits *modelLimits,
                    QObject *parent = nullptr);
    ~SyncManagerAmp2() override;

    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override;
    const Pxa::PresetDescription *presetDescription() const override;
    QVector<int> syncCategories() const override;
    QString newUserPresetName() const override;
    Pxa::AbstractRequest *saveAsUserPreset(const QString &name) override;
    Pxa::AbstractRequest *submitUserPreset(Pxa::DPreset *userPreset, bool owned) override;
    Pxa::AbstractRequest *submitPreset(const QVector<QByteArray> &images, const Index &hint) override;
    Pxa::AbstractRequest *setUserInput(int input) override;
    Pxa::AbstractRequest *recallPreset(const Index &index) override;
    void monitoringDemandChanged() override;
    void reloadPresetList() override;
    void reloadDeviceData() override;
    void reloadXoverPresetList() override;

    // Writes the device name; throws IllegalDeviceName, before any request
    // is made, for a name the device does not take.
    void submitDeviceName(const QString &name);
    // Makes the live model the preset the device runs.
    Pxa::AbstractRequest *submitLivePreset();
    // Stores the preset (owned) as a user preset and recalls it.
    Pxa::AbstractRequest *uploadAndActivatePreset(Pxa::DPreset *preset);
    void eraseXoverPresets(const QList<Index> &indexes, std::function<void()> onSuccess,
                           std::function<void()> onFailure);
    // The device's runtime counters, running on while the device is online.
    Runtimes runtimes() const;

    void beginPresetResync();
    void endPresetResync(bool unreadable);
    // The state the preset category has by the flags and the live syncer.
    LinkState presetLinkState() const;

    Pxa::DPreset *livePreset() const { return m_livePreset.data(); }
    LiveSyncer *liveSyncer() const { return m_liveSyncer; }
    Pxa::PresetListSyncerAmp2 *syncer() const { return m_syncer.data(); }
    QSharedPointer<GlobalPresetContext> context() const { return m_context; }
    bool isResyncing() const { return m_resyncing; }
    bool isUnreadable() const { return m_unreadable; }
    bool isAwaitingRecall() const { return m_awaitingRecall; }
    // The requests this manager follows (null when none runs).
    Pxa::AbstractRequest *resyncRequest() const { return m_resyncRequest.data(); }
    Pxa::AbstractRequest *presetSubmitRequest() const { return m_presetSubmitRequest.data(); }
    Pxa::AbstractRequest *recallRequest() const { return m_recallRequest.data(); }
    int xoverEraseRequestCount() const { return m_xoverEraseRequests.size(); }

public slots:
    void storeLivePresetToActivePreset();

signals:
    void xoverPresetInfoListChanged();

protected:
    void deviceDestroyed() override;

private:
    struct Callbacks
    {
        std::function<void()> onSuccess;
        std::function<void()> onFailure;
        // Succeeds only when the preset is in step once the read has ended.
        bool followPresetState = false;
    };

    void onOnlineStateChanged();
    void onDeviceDataChanged();
    void onReceivedDeviceData();
    void onActivePresetChanged();
    void onXoverListSyncStateChanged();
    void onLiveSyncStateChanged(LiveSyncer::State state, LiveSyncer::Reason reason);

    void applyPresetState();
    void onResyncFinished(Pxa::AbstractRequest *request);
    void onResyncFailed(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason);
    void finishResyncWaiters(bool succeeded);
    void finishSubmitWaiters(bool succeeded);
    void watchPresetStore(Pxa::SubmitPresetRequest *request);
    // Disconnects a request from the manager and cancels it.
    void dropPresetRequests();
    // A step that raised: logs it and leaves the preset out of step.
    void presetStepFailed(const char *step, const std::exception &e);
    void xoverEraseFailed(const Index &index, Pxa::AbstractRequest *request,
                          Pxa::AbstractRequest::FailureReason reason, std::function<void()> onFailure);
    void updateContextIdentity();

    QPointer<Pxa::Device> m_device;
    QPointer<Pxa::PresetListSyncerAmp2> m_syncer;
    QPointer<Pxa::DPreset> m_livePreset;
    LiveSyncer *m_liveSyncer = nullptr;
    QSharedPointer<GlobalPresetContext> m_context;
    QPointer<Pxa::AbstractRequest> m_nameRequest;
    QPointer<Pxa::AbstractRequest> m_deviceDataRequest;
    QPointer<Pxa::AbstractRequest> m_presetSubmitRequest;
    QPointer<Pxa::AbstractRequest> m_resyncRequest;
    QList<QPointer<Pxa::AbstractRequest>> m_xoverEraseRequests;
    QPointer<Pxa::AbstractRequest> m_recallRequest;
    QPointer<Pxa::AbstractRequest> m_presetListRequest;
    qint64 m_currentRuntime = 0;
    qint64 m_totalRuntime = 0;
    QElapsedTimer m_sinceReport;
    QElapsedTimer m_offlineSince;
    bool m_resyncing = false;
    bool m_unreadable = false;
    bool m_awaitingRecall = false;
    QVector<Callbacks> m_resyncWaiters;
    QVector<Callbacks> m_submitWaiters;
};

// Runs a caller's callback at a slot boundary: nothing it throws leaves.
void runSyncCallback(const std::function<void()> &callback);
// The name of a request's state for the logs ("Init", "Queued", "Sent",
// "Finished"); "(none)" for a request that is not a basic request.
QString requestStateName(const Pxa::AbstractRequest *request);
// The runtime record (type 9) of device-data extension bytes: false when
// there is none, else current and total seconds.
bool readRuntimeRecord(const QByteArray &extensions, qint64 *current, qint64 *total);

} // namespace Pxl
