#pragma once

#include <QPointer>

#include "pxa/sync/connectionpulser.h"
#include "pxl/sync/abstractsyncmanager.h"

namespace Pxa {
class PresetListSyncer;
}

namespace Pxl {

// The part every device family's sync manager shares: the connection
// keep-alive of the device, the connection and monitoring categories and the
// dispatch of a resynchronisation by category. The device is not owned; the
// keep-alive is the device's child and goes with it.
class SyncManagerBase : public AbstractSyncManager
{
    Q_OBJECT
public:
    SyncManagerBase(Pxa::Device *device, QObject *parent = nullptr);
    ~SyncManagerBase() override;

    Pxa::PresetListSyncer *presetListSyncer() const;
    // In units of 10 ms: the monitoring period while Monitoring is demanded, else 0.
    int monitoringPeriod() const;
    Pxa::ConnectionPulser *pulser() const { return m_pulser.data(); }

    Pxa::Device *device() const override;
    bool mayTakeOver() const override;
    void stopPulsing() override;
    void updateMonitoringCategory() override;
    Pxa::AbstractRequest *takeOver() override;
    // A failing step (one that raises) leaves its category out of step, so
    // that a later resynchronisation starts it again.
    void resyncCategory(int category) override;
    virtual void monitoringDemandChanged();
    virtual void reloadPresetList() = 0;
    virtual void reloadDeviceData() = 0;
    virtual void reloadXoverPresetList();

public slots:
    void startPulsingIfOnline();
    void onConnectionStateChanged(Pxa::ConnectionPulser::ConnectionState state,
                                  Pxa::ConnectionPulser::ErrorCode error);

protected:
    // Called when the device object is destroyed; every category is out of step.
    virtual void deviceDestroyed();
    bool isDeviceGone() const { return m_deviceGone; }
    // Forgets a request of the manager and cancels it; while the device is
    // being destroyed the cancel waits for the next turn of the event loop.
    void dropRequest(QPointer<Pxa::AbstractRequest> &request);
    // Uploads a user preset through the syncer to its place with the preset
    // list syncing meanwhile; a failure to start leaves the list out of step
    // and gives null. An owned preset is deleted.
    Pxa::AbstractRequest *uploadUserPreset(Pxa::PresetListSyncer *syncer, Pxa::DPreset *userPreset, bool owned,
                                           const Pxa::PresetInfoList::Index &place);

private:
    void updateMonitoringState();

    QPointer<Pxa::Device> m_device;
    QPointer<Pxa::ConnectionPulser> m_pulser;
    bool m_deviceGone = false;
};

// The monitoring period asked of a device while monitoring is demanded, in the
// pulse's units of 10 ms, from the link timing profile.
quint8 demandedMonitoringPeriod();

} // namespace Pxl
