#pragma once

#include <QPointer>
#include <QSharedPointer>
#include <QVector>
#include <functional>
#include <memory>

#include "pxa/request/abstractrequest.h"
#include "pxl/sync/livesyncer.h"
#include "pxl/sync/syncmanagerbase.h"

class QTimer;

namespace Pxa {
class DPreset;
class PresetListSyncer;
} // namespace Pxa

namespace Pxl {

class SubmitUserPresetRequest;
class UserPresetContext;

// What a failed synchronisation step of a first-generation amplifier tried.
enum class SyncFail {
    UserInput = 0,
    DeviceName = 1,
    MasterGain = 2,
    UploadUserPreset = 4,
    ObtainBasePreset = 5,
    Recall = 6,
};

// The sync manager of a first-generation amplifier. The amplifier runs a
// user preset laid over one of its stored base presets; the manager reads
// both, rebuilds the application's live preset model as a user preset whose
// context holds the base preset, and then lets its live syncer send every
// edit of the model to the device. It also writes the device name, the user
// input and the master gain into the device data, recalls presets, stores the
// running preset as a new user preset, submits user presets and uploads the
// live preset as a whole. Neither the live preset model nor the device is
// owned.
class SyncManagerAmp : public SyncManagerBase
{
    Q_OBJECT
public:
    using Index = Pxa::PresetInfoList::Index;

    SyncManagerAmp(Pxa::DPreset *livePreset, Pxa::Device *device, QObject *parent = nullptr);
    ~SyncManagerAmp() override;

    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override;
    const Pxa::PresetDescription *presetDescription() const override;
    QVector<int> syncCategories() const override;
    QString newUserPresetName() const override;
    // Throws SchedulePresetIdxFailed when the device has no free user-preset
    // place; the preset list is then out of step.
    Pxa::AbstractRequest *saveAsUserPreset(const QString &name) override;
    // A preset that is not owned is copied. Throws like saveAsUserPreset.
    Pxa::AbstractRequest *submitUserPreset(Pxa::DPreset *userPreset, bool owned) override;
    Pxa::AbstractRequest *submitPreset(const QVector<QByteArray> &images, const Index &hint) override;
    // The input is the one-byte user input of this family (0 to 255).
    Pxa::AbstractRequest *setUserInput(int input) override;
    Pxa::AbstractRequest *recallPreset(const Index &index) override;
    void reloadPresetList() override;
    void reloadDeviceData() override;

    // Throws IllegalDeviceName for a name the device cannot hold.
    void setDeviceName(const QString &name);
    // The write leaves one master-gain delay after the first change of a
    // burst and carries the last values.
    void setMasterGain(double gain, bool flag);
    Pxa::AbstractRequest *uploadLivePreset();

    LiveSyncer *liveSyncer() const { return m_liveSyncer; }
    Pxa::DPreset *livePreset() const override;
    int amplifierGeneration() const override { return 1; }
    QSharedPointer<UserPresetContext> userPresetContext() const { return m_userPresetContext; }
    bool isPresetSyncActive() const { return m_presetSyncActive; }
    double masterGain() const { return m_masterGain; }
    bool masterGainFlag() const { return m_masterGainFlag; }
    quint8 userInput() const { return m_userInput; }
    bool isMasterGainWritePending() const;

signals:
    void userInputChanged(quint8 input);
    void masterGainChanged(double gain, bool flag);
    void syncFailed(Pxl::SyncFail fail, Pxa::AbstractRequest::FailureReason reason);

public slots:
    void readDeviceSettings();

protected:
    void deviceDestroyed() override;

private:
    struct ResyncRun;

    void beginPresetSync();
    void endPresetSync(bool success);
    void followLiveSyncer();
    void onLiveSyncStateChanged(LiveSyncer::State state);
    void onActivePresetChanged();
    void onActivePresetQueryFailed();
    void onSaveUploadFinished(Pxa::AbstractRequest *upload);
    void onUserPresetSubmissionFailed(int phase, Pxa::AbstractRequest::FailureReason reason);
    void checkDeviceDataDone();
    void writeMasterGain();
    void onBasePresetRead(const std::shared_ptr<ResyncRun> &run);
    void onRunningPresetRead(const std::shared_ptr<ResyncRun> &run);
    void failResync(const std::shared_ptr<ResyncRun> &run);
    void updateFromLivePreset(std::unique_ptr<Pxa::DPreset> base, const Pxa::DPreset &live, const Index &index);
    // Replaces the request of one kind: the running one is disconnected from
    // this manager and then cancelled.
    void replaceRequest(QPointer<Pxa::AbstractRequest> &slot, Pxa::AbstractRequest *next);
    // Remembers a request so that a vanished device ends it.
    void keep(Pxa::AbstractRequest *request);
    QString deviceText() const;

    QPointer<Pxa::PresetListSyncer> m_syncer;
    QPointer<Pxa::DPreset> m_livePreset;
    QSharedPointer<UserPresetContext> m_userPresetContext;
    LiveSyncer *m_liveSyncer = nullptr;
    QTimer *m_masterGainTimer = nullptr;
    bool m_presetSyncActive = false;
    bool m_recallAfterSave = false;
    double m_masterGain = 0.0;
    bool m_masterGainFlag = true;
    quint8 m_userInput = 0;
    QPointer<Pxa::AbstractRequest> m_deviceNameRequest;
    QPointer<Pxa::AbstractRequest> m_userInputRequest;
    QPointer<Pxa::AbstractRequest> m_masterGainRequest;
    QPointer<Pxa::AbstractRequest> m_recallRequest;
    QPointer<Pxa::AbstractRequest> m_presetListRequest;
    QPointer<Pxa::AbstractRequest> m_deviceDataRequest;
    QVector<QPointer<Pxa::AbstractRequest>> m_running;
};

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::SyncFail)
