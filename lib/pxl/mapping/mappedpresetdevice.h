#pragma once

#include <QMetaObject>
#include <QPointer>
#include <type_traits>

#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/scenario/abstractmappeddevice.h"
#include "pxl/sync/abstractsyncmanager.h"
#include "pxl/sync/presetsyncmanager.h"

namespace Pxa {
class DPreset;
class TIAddr;
} // namespace Pxa

namespace Pxl {

// What the mapped amplifiers and the mapped speaker share: the name of the
// object against the device's, the scenario preset against the live preset
// the device's sync manager keeps, the manager's preset demand and the way
// the live preset's edits come back into the scenario.
class MappedPresetDevice : public AbstractMappedDevice
{
    Q_OBJECT
public:
    // The aspects every kind has first.
    enum CommonAspect { NameAspect = 0, PresetAspect = 1 };

    MappedPresetDevice(DeviceObject *object, MappedDeviceHost *host, QObject *parent);
    ~MappedPresetDevice() override;

    // Name and preset here; a kind's further aspects in otherAspectAgrees.
    bool checkDirty(int aspect) override;

protected:
    // The live preset of the attached manager; null without one.
    virtual Pxa::DPreset *livePreset() const;
    // Whether the live preset may be compared with the scenario's yet.
    virtual bool presetComparable() const { return true; }
    virtual bool otherAspectAgrees(int aspect) const;
    // Sends the name to the device through the attached manager.
    virtual void submitDeviceName(const QString &name);

    // An edit of the scenario preset; unless the kind sends it on, it counts
    // as a replaced preset.
    virtual void onScenarioValueChanged(const Pxa::TIAddr &address);
    // The device's name into the object while the two are syncing or in step.
    void onDeviceDataChanged() override;
    void onActivePresetChanged() override;
    void evaluateSyncedState() override;

    // Places the manager's preset demand; followLive: the live preset's edits
    // come back into the scenario.
    void demandPreset(AbstractSyncManager *manager, bool followLive);
    // Drops the demand and the live preset's connection (also when this object
    // goes, after cutting the manager's connections to it).
    void releasePresetDemand();
    // Takes a manager of the kind's class into slot and places its demand.
    template <class Manager>
    bool attachManager(AbstractSyncManager *manager, QPointer<Manager> &slot, bool followLive)
    {
        auto *typed = qobject_cast<Manager *>(manager);
        if (!typed)
            return false;
        slot = typed;
        if constexpr (std::is_base_of_v<PresetSyncManager, Manager>)
            m_presetManager = typed;
        demandPreset(typed, followLive);
        return true;
    }
    // Drops the manager in slot and its demand; false when there was none.
    template <class Manager>
    bool releaseManager(QPointer<Manager> &slot)
    {
        if (!slot)
            return false;
        releasePresetDemand();
        slot = nullptr;
        m_presetManager = nullptr;
        return true;
    }
    // Makes the names of object and device equal (see exchangeName).
    void sendName(bool fromDevice);
    // A scenario value that the live preset has goes into it.
    void copyScenarioValue(const Pxa::TIAddr &address);
    // The state by the manager's link state once the mapped device is neither
    // syncing nor in step; whenUnreadable: the state of an unreadable preset.
    void followLinkState(AbstractSyncManager::LinkState link, Orv::SyncState whenUnreadable);

    // Set while the live preset's edit is copied into the scenario.
    bool m_echo = false;

private:
    void onLiveValueChanged(const Pxa::TIAddr &address);

    QPointer<DeviceObject> m_object;
    // The attached manager where it reads and writes the live preset as a whole.
    QPointer<PresetSyncManager> m_presetManager;
    SyncCategoryDemand m_demand;
    QMetaObject::Connection m_liveConnection;
};

} // namespace Pxl
