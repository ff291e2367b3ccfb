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
#include "pxl/sync/presetsyncmanager.h"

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
class SyncManagerAmp2 : public PresetSyncManager
{
    Q_OBJECT
public:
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
    QVector<int> syncCategories() const override;
    int amplifierGeneration() const override { return 2; }
    Pxa::AbstractRequest *saveAsUserPreset(const QString &name) override;
    Pxa::AbstractRequest *setUserInput(int input) override;
    void monitoringDemandChanged() override;
    void reloadPresetList() override;
    void reloadXoverPresetList() override;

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

    LiveSyncer *liveSyncer() const { return m_liveSyncer; }
    Pxa::PresetListSyncerAmp2 *syncer() const { return m_syncer.data(); }
    QSharedPointer<GlobalPresetContext> context() const { return m_context; }
    bool isResyncing() const { return m_resyncing; }
    bool isUnreadable() const { return m_unreadable; }
    int xoverEraseRequestCount() const { return m_xoverEraseRequests.size(); }

public slots:
    void storeLivePresetToActivePreset();

signals:
    void xoverPresetInfoListChanged();

protected:
    void deviceDestroyed() override;

private:
    void deviceNameWritten() override;
    // Preset images go to the user or the crossover list by the hint's index.
    int presetImageCategory(const Index &hint) const override;
    void takeOverReadPreset(const Pxa::DPreset &read) override;
    void presetReadEnded(ReadOutcome outcome) override;
    void livePresetWriteStep(WriteStep step, const QString &failure) override;
    void onOnlineStateChanged();
    void onDeviceDataChanged();
    void onReceivedDeviceData();
    void onActivePresetChanged();
    void onXoverListSyncStateChanged();
    void onLiveSyncStateChanged(LiveSyncer::State state, LiveSyncer::Reason reason);

    void applyPresetState();
    void watchPresetStore(Pxa::SubmitPresetRequest *request);
    // A step that raised: logs it and leaves the preset out of step.
    void presetStepFailed(const char *step, const std::exception &e);
    void xoverEraseFailed(const Index &index, Pxa::AbstractRequest *request,
                          Pxa::AbstractRequest::FailureReason reason, std::function<void()> onFailure);
    void updateContextIdentity();

    QPointer<Pxa::PresetListSyncerAmp2> m_syncer;
    LiveSyncer *m_liveSyncer = nullptr;
    QSharedPointer<GlobalPresetContext> m_context;
    QList<QPointer<Pxa::AbstractRequest>> m_xoverEraseRequests;
    qint64 m_currentRuntime = 0;
    qint64 m_totalRuntime = 0;
    QElapsedTimer m_sinceReport;
    QElapsedTimer m_offlineSince;
    bool m_resyncing = false;
    bool m_unreadable = false;
};

// The runtime record (type 9) of device-data extension bytes: false when
// there is none, else current and total seconds.
bool readRuntimeRecord(const QByteArray &extensions, qint64 *current, qint64 *total);

} // namespace Pxl
