#pragma once

#include <QPointer>
#include <QString>
#include <QVector>

#include "pxl/mapping/mappedpresetdevice.h"

namespace Pxa {
class TIAddr;
}

namespace Pxl {

class AmplifierObject;
class SyncManagerAmp;

// The mapped device of a first-generation amplifier: name, running preset
// (a user preset over one of the device's base presets), user input and
// master gain of the device against the scenario object. Scenario edits go
// to the device at once while the two are in step; the device's edits come
// back into the scenario.
class MappedAmplifier : public MappedPresetDevice
{
    Q_OBJECT
public:
    enum Aspect { NameAspect = 0, PresetAspect = 1, UserInputAspect = 2, MasterGainAspect = 3 };

    MappedAmplifier(AmplifierObject *object, MappedDeviceHost *host, QObject *parent = nullptr);
    ~MappedAmplifier() override;

    void sync() override;
    int aspectCount() const override { return 4; }

    // The sync dialog's decisions: each flag true lets the device's value win.
    void applySyncDialogResult(bool nameFromDevice, bool presetFromDevice, bool inputFromDevice,
                               bool gainFromDevice);
    SyncManagerAmp *ampManager() const;
    // The input kinds of the amplifier (one byte each) for the input editor:
    // the bound device's, else those of its definition's demo device.
    QVector<quint8> availableInputs() const;
    bool isPresetCheckPending() const { return m_pendingPresetCheck; }

protected:
    void onDeviceDataChanged() override;
    void onActivePresetChanged() override;
    void onSyncerStateChanged() override;
    void onObjectValueChanged(const QString &key) override;
    void disableSync() override;
    bool attachSyncManager(AbstractSyncManager *manager) override;
    // The running preset must keep the structure of its base preset.
    void evaluateSyncedState() override;
    bool hasPendingRequest() const override;
    bool otherAspectAgrees(int aspect) const override;
    Pxa::DPreset *livePreset() const override;
    void submitDeviceName(const QString &name) override;

private:
    void onScenarioValueChanged(const Pxa::TIAddr &address) override;
    // Recalls the scenario's base preset when another one runs; false (and
    // Inconsistent) when the device does not hold it.
    bool switchToScenarioBasePreset();
    void finishPresetCheck();
    void checkStructure();
    void sendUserInput(bool fromDevice);
    void sendMasterGain(bool fromDevice);
    bool managerInStep() const;

    bool m_pendingPresetCheck = false;
    QPointer<AmplifierObject> m_amplifier;
    QPointer<SyncManagerAmp> m_ampManager;
};

} // namespace Pxl
