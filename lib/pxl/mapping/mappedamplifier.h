#pragma once

#include <QPointer>
#include <QString>
#include <QVector>

#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/scenario/abstractmappeddevice.h"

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
class MappedAmplifier : public AbstractMappedDevice
{
    Q_OBJECT
public:
    enum Aspect { NameAspect = 0, PresetAspect = 1, UserInputAspect = 2, MasterGainAspect = 3 };

    MappedAmplifier(AmplifierObject *object, MappedDeviceHost *host, QObject *parent = nullptr);
    ~MappedAmplifier() override;

    void sync() override;
    int aspectCount() const override { return 4; }
    bool checkDirty(int aspect) override;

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
    void evaluateSyncedState() override;
    bool hasPendingRequest() const override;

private:
    void onScenarioValueChanged(const Pxa::TIAddr &address);
    void onLiveValueChanged(const Pxa::TIAddr &address);
    // Recalls the scenario's base preset when another one runs; false (and
    // Inconsistent) when the device does not hold it.
    bool switchToScenarioBasePreset();
    void finishPresetCheck();
    void checkStructure();
    void sendName(bool fromDevice);
    void sendUserInput(bool fromDevice);
    void sendMasterGain(bool fromDevice);
    bool managerInStep() const;

    bool m_pendingPresetCheck = false;
    bool m_echo = false;
    QPointer<AmplifierObject> m_amplifier;
    QPointer<SyncManagerAmp> m_ampManager;
    SyncCategoryDemand m_demand;
    QMetaObject::Connection m_liveConnection;
};

} // namespace Pxl
