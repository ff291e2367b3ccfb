#pragma once

#include <QPointer>
#include <QString>

#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/scenario/abstractmappeddevice.h"

namespace Pxa {
class AbstractRequest;
class TIAddr;
} // namespace Pxa

namespace Pxl {

class Amplifier2Object;
class ScenarioConfiguration;
class SyncManagerAmp2;

// The mapped device of a second-generation amplifier: its name, running
// preset and preset library against the scenario. Syncing brings, in this
// order, the device's preset library up to the scenario's definition, the
// crossover presets the scenario uses and the device lacks, and the live
// preset. While the library upload runs the state stays as it is.
class MappedAmplifier2 : public AbstractMappedDevice
{
    Q_OBJECT
public:
    enum Aspect { NameAspect = 0, PresetAspect = 1, PresetLibraryAspect = 2 };
    // The weight of a library upload in the manager's progress.
    static constexpr double LibraryUploadWeight = 10.0;

    MappedAmplifier2(Amplifier2Object *object, ScenarioConfiguration *configuration, MappedDeviceHost *host,
                     QObject *parent = nullptr);
    ~MappedAmplifier2() override;

    void sync() override;
    int aspectCount() const override { return 3; }
    bool checkDirty(int aspect) override;

    void applySyncDialogResult(bool nameFromDevice, bool presetFromDevice);
    bool presetLibraryOk() const;
    // 1 while the device's preset is not in step (or there is none), else 0
    // when the installed definitions hold every speaker preset the live
    // preset's inputs name, else 2.
    int speakerPresetState() const;
    QString scenarioLibraryVersionText() const;
    QString deviceLibraryVersionText() const;
    SyncManagerAmp2 *amp2Manager() const;
    Pxa::AbstractRequest *libraryUpload() const;

protected:
    void onDeviceDataChanged() override;
    void onActivePresetChanged() override;
    void onSyncerStateChanged() override;
    void onObjectValueChanged(const QString &key) override;
    void disableSync() override;
    bool attachSyncManager(AbstractSyncManager *manager) override;
    void evaluateSyncedState() override;
    bool hasPendingRequest() const override;

private:
    void onScenarioValueChanged(const Pxa::TIAddr &address);
    void onLiveValueChanged(const Pxa::TIAddr &address);
    void uploadPresetLibraryIfNeeded();
    void uploadScenarioPreset();
    void sendName(bool fromDevice);
    bool isLibraryUploadRunning() const;

    bool m_echo = false;
    QPointer<Amplifier2Object> m_amplifier;
    QPointer<Pxa::AbstractRequest> m_libraryUpload;
    QPointer<ScenarioConfiguration> m_configuration;
    QPointer<SyncManagerAmp2> m_amp2Manager;
    SyncCategoryDemand m_demand;
    QMetaObject::Connection m_liveConnection;
};

} // namespace Pxl
