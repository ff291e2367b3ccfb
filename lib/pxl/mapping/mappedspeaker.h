#pragma once

#include <QPointer>

#include "pxl/mapping/mappedpresetdevice.h"

namespace Pxl {

class DeviceObject;
class SyncManagerSpeaker;

// The mapped device of a loudspeaker system with its own DSP (a
// beam-steering system): its name and its running preset against the
// scenario object's. Scenario edits wait for the next sync.
class MappedSpeaker : public MappedPresetDevice
{
    Q_OBJECT
public:
    enum Aspect { NameAspect = 0, PresetAspect = 1 };

    MappedSpeaker(DeviceObject *system, MappedDeviceHost *host, QObject *parent = nullptr);
    ~MappedSpeaker() override;

    void sync() override;
    int aspectCount() const override { return 2; }

    void applySyncDialogResult(bool nameFromDevice, bool presetFromDevice);
    bool isNameInSync() { return checkDirty(NameAspect); }
    bool isPresetInSync() { return checkDirty(PresetAspect); }
    // Whether the scenario may take the device's preset: it is readable and
    // fits the system's beam configuration.
    bool canTakeScenarioPreset();
    SyncManagerSpeaker *speakerManager() const;

protected:
    void onSyncerStateChanged() override;
    void onObjectValueChanged(const QString &key) override;
    void disableSync() override;
    bool attachSyncManager(AbstractSyncManager *manager) override;
    bool presetComparable() const override;

private:
    QPointer<DeviceObject> m_system;
    QPointer<SyncManagerSpeaker> m_speakerManager;
};

} // namespace Pxl
