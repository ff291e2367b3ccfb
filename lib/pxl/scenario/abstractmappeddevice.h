#pragma once

#include <QBitArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

#include "pxl/core/orv.h"

namespace Pxa {
class Device;
class DPreset;
class PresetListSyncer;
} // namespace Pxa

namespace Pxl {

class AbstractSyncManager;
class DeviceObject;
class UserPresetListModel;

// What a mapped device asks of the mapping that made it: the found device
// that belongs to an object, and the sync manager and user preset list of a
// found device.
class MappedDeviceHost
{
public:
    virtual ~MappedDeviceHost();
    // The first found device whose unique id is the object's; null when none.
    virtual Pxa::Device *availableDeviceFor(DeviceObject *object) const = 0;
    virtual AbstractSyncManager *syncManagerForDevice(Pxa::Device *device) const = 0;
    virtual UserPresetListModel *userPresetListModelFor(Pxa::Device *device) const = 0;
};

// A scenario device object mapped onto a found device, with the state of the
// one against the other (Orv::SyncState): it follows the device's online
// state, device data and active preset and its sync manager's link state,
// and brings the two sides in step when asked. The mapping deletes it when it
// ends, so others hold it through guarded pointers.
class AbstractMappedDevice : public QObject
{
    Q_OBJECT
public:
    // Starts Offline when the object has a unique id, else Unmapped.
    AbstractMappedDevice(DeviceObject *object, MappedDeviceHost *host, QObject *parent = nullptr);
    ~AbstractMappedDevice() override;

    virtual int syncState() const { return m_state; }
    Orv::SyncState state() const { return m_state; }
    // Logs every call; emits only a change.
    void setState(Orv::SyncState state);
    // The object's name with the device's name in parentheses (or
    // " (Offline)"); empty once the object is gone. For log lines.
    QString name() const;

    // Binds the found device (done by the mapping).
    void bindDevice(Pxa::Device *device);
    // Drops the device and its sync manager: Unmapped.
    void unmap();

    Pxa::Device *device() const;
    AbstractSyncManager *syncManager() const;
    // The scenario object while it exists.
    DeviceObject *dbDevice() const;
    // The scenario object's working preset; null without object or preset.
    Pxa::DPreset *scenarioPreset() const;
    // The bound device's preset-list syncer; null without one.
    Pxa::PresetListSyncer *presetListSyncer() const;
    // A syncer with a non-empty list that every component shares.
    bool hasConsistentPresetList() const;
    UserPresetListModel *userPresetListModel() const;

    bool allAspectsInSync();
    QBitArray aspectBits();

    // Writes the scenario to the device unless they are in step.
    void reevaluateState();
    // Before the sync dialog opens: reads the device's state again. When
    // another controller holds the device's connection, confirmTakeOver
    // decides whether to take it over; false when it was declined.
    bool fetchState(const std::function<bool(Pxa::Device *)> &confirmTakeOver);

    // Writes the scenario to the device.
    virtual void sync() = 0;
    virtual int aspectCount() const = 0;
    // True when the aspect agrees on both sides.
    virtual bool checkDirty(int aspect) = 0;

signals:
    void stateChanged(Pxl::Orv::SyncState state);
    void deviceMappingChanged();
    void syncProgressed(double fraction);
    void phDevPresetStateChanged();
    void phDevDataChanged();
    void linkStateChanged();

protected:
    // Makes the names of the object and the device equal: the device's name
    // into the object (fromDevice), else the object's name sent through
    // submit; a refused name is logged.
    void exchangeName(DeviceObject *object, bool fromDevice, const std::function<void(const QString &)> &submit);

    virtual void onDeviceDataChanged() = 0;
    virtual void onActivePresetChanged() = 0;
    virtual void onSyncerStateChanged() = 0;
    virtual void onObjectValueChanged(const QString &key) = 0;
    virtual void disableSync() = 0;
    // Accepts a manager of the kind's class and places the kind's demand.
    virtual bool attachSyncManager(AbstractSyncManager *manager) = 0;
    // The manager was in step already: InSync or ReadyToSync.
    virtual void evaluateSyncedState() = 0;

    // The scenario preset was replaced: an InSync object is out of step.
    void onScenarioPresetChanged();
    // After an operation that set Syncing: with the manager in step and
    // nothing of this device pending, the state is derived again at once.
    void settleIfNothingSent();
    // Whether a request of this device that the kind started still runs.
    virtual bool hasPendingRequest() const { return false; }
    bool isSyncingOrInSync() const { return m_state == Orv::Syncing || m_state == Orv::InSync; }

    // While set, the object ignores the echoes of its own writes.
    bool m_suppress = false;
    // Sets m_suppress for a scope and clears it on every way out.
    class Suppress
    {
    public:
        explicit Suppress(AbstractMappedDevice *device) : m_device(device) { m_device->m_suppress = true; }
        ~Suppress()
        {
            if (m_device)
                m_device->m_suppress = false;
        }
        Suppress(const Suppress &) = delete;
        Suppress &operator=(const Suppress &) = delete;

    private:
        QPointer<AbstractMappedDevice> m_device;
    };

    MappedDeviceHost *host() const { return m_host; }

private:
    void onObjectKeyChanged(const QString &key);
    void onDeviceOnlineStateChanged();
    void onDeviceDataChangedInternal();
    void connectDevice(Pxa::Device *device);
    void disconnectAll();

    Orv::SyncState m_state = Orv::Unmapped;
    MappedDeviceHost *m_host;
    QPointer<Pxa::Device> m_device;
    QPointer<DeviceObject> m_object;
    QPointer<AbstractSyncManager> m_syncManager;
    QVector<QMetaObject::Connection> m_deviceConnections;
    QVector<QMetaObject::Connection> m_managerConnections;
};

} // namespace Pxl
