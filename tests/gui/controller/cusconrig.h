#pragma once

#include <QSharedPointer>
#include <QtTest/QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/devicewatcher.h"
#include "pxl/cuscon/manager.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/cusconstore.h"

// One demo second-generation amplifier with a custom controller stored on
// it, found by a device manager, its live preset in step, and the custom-
// controller manager with the watcher of the device, as a controller window
// has them. The controller is given as a definition with its values; build()
// stores both, adds the device and waits until preset and values are loaded.
class CusConRig
{
public:
    explicit CusConRig(Pxl::DCRUniversal *registry)
        : deviceManager(std::make_unique<Pxl::DeviceManager>(registry, QHostAddress::LocalHost, nullptr, 9))
    {
        Pxl::MockDeviceBuilder builder(registry);
        builder.setDeviceTypeId(176);
        device = builder.build();
        device->setResponseDelay(1);
    }

    ~CusConRig()
    {
        watcher.reset();
        cusManager.reset();
        deviceManager->onAboutToQuit();
        deviceManager.reset();
        device.reset();
    }

    CusConRig(const CusConRig &) = delete;
    CusConRig &operator=(const CusConRig &) = delete;

    // Stores the controller (if any), starts the managers and waits (at most
    // 10 s each) for the live preset and the controller's values.
    bool build(const QSharedPointer<Pxa::CusConDefinition> &definition, const Pxa::CusConValues &values)
    {
        if (definition && (!storeCusConDefinition(device.get(), definition)
                           || !storeCusConValues(device.get(), *definition, values)))
            return false;
        cusManager = std::make_unique<Pxl::Cus::Manager>(deviceManager.get());
        deviceManager->addDevice(device.get());
        watcher = std::make_unique<Pxl::Cus::DeviceWatcher>(cusManager.get(), device.get());
        sync = qobject_cast<Pxl::SyncManagerAmp2 *>(deviceManager->syncManager(device.get()));
        if (!sync)
            return false;
        sync->addCategoryDemand({3, 4, 5});
        if (!QTest::qWaitFor(
                [this] { return sync->combinedSyncState() == Pxl::AbstractSyncManager::InSync; }, 10000))
            return false;
        if (!definition)
            return true;
        return QTest::qWaitFor(
            [this, &definition] {
                Pxl::Cus::DeviceSyncer *s = cusManager->syncerByName(definition->id());
                return s && s->definitionState() == Pxl::Cus::Complete && s->valueState() == Pxl::Cus::InSync;
            },
            10000);
    }

    Pxa::DPreset *live() const { return sync ? sync->livePreset() : nullptr; }
    Pxl::Amp2MockDevice *amp() const { return static_cast<Pxl::Amp2MockDevice *>(device.get()); }
    Pxl::Cus::DeviceSyncer *syncer(const QByteArray &id) const { return cusManager->syncerByName(id); }

    // Changes the running preset in the device itself and lets the sync
    // manager read it again, as after the device announced a change; true
    // once the live preset shows the value at the address.
    bool changeOnDevice(const std::function<void(Pxa::DPreset &)> &change, const Pxa::TIAddr &address)
    {
        std::unique_ptr<Pxa::DPreset> running(amp()->livePreset()->clone());
        change(*running);
        amp()->setLivePreset(*running);
        sync->resyncCategory(Pxl::AbstractSyncManager::Preset);
        return QTest::qWaitFor(
            [&] { return live()->exists(address) && live()->value(address) == running->value(address); }, 10000);
    }
    bool changeOnDevice(const Pxa::TIAddr &address, const QVariant &value)
    {
        return changeOnDevice([&](Pxa::DPreset &p) { p.setValue(address, value); }, address);
    }

    std::unique_ptr<Pxl::DeviceManager> deviceManager;
    std::unique_ptr<Pxa::MockDevice> device;
    std::unique_ptr<Pxl::Cus::Manager> cusManager;
    std::unique_ptr<Pxl::Cus::DeviceWatcher> watcher;
    Pxl::SyncManagerAmp2 *sync = nullptr;
};
