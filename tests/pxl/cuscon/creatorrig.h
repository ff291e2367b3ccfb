#pragma once

#include <QHostAddress>
#include <QtTest>

#include <memory>
#include <vector>

#include "pxa/devices/mockdevice.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/devicemodels.h"
#include "pxl/cuscon/manager.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/cusconstore.h"

// The devices a custom controller is designed over: two demo
// second-generation amplifiers (amp2a, amp2b) and one demo
// first-generation amplifier (amp1), found by one device manager, with the
// custom-controller manager and the creator's device selection over them.
// Each amplifier's live preset is set up by the case; the preset category's
// link state is set directly, so that no preset read runs behind a case.
struct CreatorRig
{
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::DeviceManager> deviceManager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> devices;
    std::unique_ptr<Pxl::Cus::Manager> manager;
    std::unique_ptr<Pxl::Cus::DeviceSelectionModel> selection;

    CreatorRig()
    {
        Pxl::registerMetaTypes();
        registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
        deviceManager = std::make_unique<Pxl::DeviceManager>(registry.get(), QHostAddress::LocalHost, nullptr, 9);
        // The manager asks each device for its controllers when it is found.
        manager = std::make_unique<Pxl::Cus::Manager>(deviceManager.get());
        devices = demoAmplifiers(registry.get(), deviceManager.get(), 2);
        Pxl::MockDeviceBuilder builder(registry.get());
        builder.setDeviceTypeId(154);
        builder.setFirmwareVersion(0, 103, 0, 0);
        devices.push_back(builder.build());
        devices.back()->setResponseDelay(1);
        deviceManager->addDevice(devices.back().get());
        selection = std::make_unique<Pxl::Cus::DeviceSelectionModel>(deviceManager.get());
    }

    ~CreatorRig()
    {
        selection.reset();
        manager.reset();
        deviceManager->onAboutToQuit();
        deviceManager.reset();
        devices.clear();
    }

    Pxa::MockDevice *amp2a() const { return devices.at(0).get(); }
    Pxa::MockDevice *amp2b() const { return devices.at(1).get(); }
    Pxa::MockDevice *amp1() const { return devices.at(2).get(); }

    Pxl::SyncManagerBase *syncOf(Pxa::Device *device) const { return deviceManager->syncManager(device); }

    // The amplifier's live preset as its device holds it, with the listed
    // inputs each feeding the output of the same number and no other input
    // feeding any output.
    Pxa::DPreset *routeAmp2(Pxa::MockDevice *device, const QList<int> &activeInputs) const
    {
        auto *sync = qobject_cast<Pxl::SyncManagerAmp2 *>(syncOf(device));
        Pxa::DPreset *preset = sync ? sync->livePreset() : nullptr;
        if (!preset)
            return nullptr;
        preset->copyFrom(*static_cast<Pxl::Amp2MockDevice *>(device)->livePreset(), true);
        const Pxa::TIAddr top{"device"};
        preset->setChildCount(top, QStringLiteral("input"), 4);
        preset->setChildCount(top, QStringLiteral("output"), 4);
        for (int o = 0; o < 4; ++o)
            preset->setValue(Pxa::TIAddr{"device", "output", o}.child(QStringLiteral("input-ref")), 255);
        for (int i : activeInputs)
            preset->setValue(Pxa::TIAddr{"device", "output", i}.child(QStringLiteral("input-ref")), i);
        return preset;
    }

    // The first-generation amplifier's live preset with two outputs, the
    // first active, the second not.
    Pxa::DPreset *setUpAmp1() const
    {
        auto *sync = qobject_cast<Pxl::SyncManagerAmp *>(syncOf(amp1()));
        Pxa::DPreset *preset = sync ? sync->livePreset() : nullptr;
        if (!preset)
            return nullptr;
        preset->setChildCount(Pxa::TIAddr{"device"}, QStringLiteral("output"), 2);
        preset->setValue(Pxa::TIAddr{"device", "output", 0}.child(QStringLiteral("active")), true);
        preset->setValue(Pxa::TIAddr{"device", "output", 1}.child(QStringLiteral("active")), false);
        return preset;
    }

    // Leaves the channel exactly this many EQ slots for custom controllers.
    static void leaveFreeEqs(Pxa::DPreset *preset, const Pxa::TIAddr &channel, int free)
    {
        const int max = preset->description()->maxChildCount(channel.lastTag(), QStringLiteral("eq"));
        preset->setChildCount(channel, QStringLiteral("eq"), max - free);
    }

    void setPresetState(Pxa::Device *device, Pxl::AbstractSyncManager::LinkState state) const
    {
        syncOf(device)->setCategorySyncState(Pxl::AbstractSyncManager::Preset, state);
    }
};
