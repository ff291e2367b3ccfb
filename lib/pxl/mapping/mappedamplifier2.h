#pragma once

#include <QPointer>
#include <QString>

#include "pxl/mapping/mappedpresetdevice.h"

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
class MappedAmplifier2 : public MappedPresetDevice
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
    void onSyncerStateChanged() override;
    void onObjectValueChanged(const QString &key) override;
    void disableSync() override;
    bool attachSyncManager(AbstractSyncManager *manager) override;
    bool hasPendingRequest() const override;
    bool otherAspectAgrees(int aspect) const override;

private:
    void onScenarioValueChanged(const Pxa::TIAddr &address) override;
    void uploadPresetLibraryIfNeeded();
    void uploadScenarioPreset();
    bool isLibraryUploadRunning() const;

    QPointer<Amplifier2Object> m_amplifier;
    QPointer<Pxa::AbstractRequest> m_libraryUpload;
    QPointer<ScenarioConfiguration> m_configuration;
    QPointer<SyncManagerAmp2> m_amp2Manager;
};

} // namespace Pxl
