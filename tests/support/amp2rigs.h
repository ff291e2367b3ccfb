#pragma once

#include <QtTest>

#include <functional>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"

// A second-generation amplifier (type 176) whose running preset the test
// writes first, with its sync manager and the live preset that the windows
// edit: a demo device in-process, or emulated over UDP on loopback.
//   DemoAmp2 rig(registry, [](Pxa::DPreset &p) { ... });
//   QVERIFY(rig.inStep());
// A null shaping leaves the default global preset of four channels and
// four outputs.
using Amp2PresetShaping = std::function<void(Pxa::DPreset &)>;

inline std::unique_ptr<Pxa::DPreset> shapedAmp2Preset(const Pxl::DCRUniversal &registry,
                                                      const Amp2PresetShaping &shaping)
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(registry);
    if (shaping)
        shaping(*preset);
    return preset;
}

struct DemoAmp2
{
    LinkTimingGuard timing{Pxa::LinkTiming::shrunk(10)};
    std::unique_ptr<Pxa::MockDevice> device;
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<Pxl::SyncManagerAmp2> manager;

    DemoAmp2(Pxl::DCRUniversal *registry, const Amp2PresetShaping &shaping)
    {
        Pxl::MockDeviceBuilder builder(registry);
        builder.setDeviceTypeId(176);
        builder.setFirmwareVersion(1, 2, 0, 0);
        device = builder.build();
        device->setResponseDelay(1);
        amp()->setLivePreset(*shapedAmp2Preset(*registry, shaping));
        live.reset(registry->createPreset(4001));
        manager = std::make_unique<Pxl::SyncManagerAmp2>(live.get(), device.get(), registry->modelLimits());
        manager->addCategoryDemand({Pxl::AbstractSyncManager::Preset});
    }
    ~DemoAmp2()
    {
        manager.reset();
        live.reset();
    }

    Pxl::Amp2MockDevice *amp() const { return static_cast<Pxl::Amp2MockDevice *>(device.get()); }
    bool inStep(int ms = 5000) const
    {
        return QTest::qWaitFor(
            [this] {
                return manager->categorySyncState(Pxl::AbstractSyncManager::Preset)
                    == Pxl::AbstractSyncManager::InSync;
            },
            ms);
    }
};

struct EmulatedAmp2
{
    static constexpr quint32 Uid = 0x5A110177;
    Emu::EmulatedDeviceLink link;
    std::unique_ptr<Pxa::DPreset> live;
    std::unique_ptr<Pxl::SyncManagerAmp2> manager;
    bool started = false;

    // beforeStart may give the emulated device more to hold before it is found.
    EmulatedAmp2(Pxl::DCRUniversal *registry, const Amp2PresetShaping &shaping,
                 const std::function<void(Emu::EmulatedDevice &)> &beforeStart = {},
                 const Pxa::LinkTiming &timing = Emu::EmulatedDeviceLink::quickTiming())
        : link(Uid, timing)
    {
        // Empty preset and crossover lists, and the preset the amplifier runs.
        link.emulated->setReadData(0x03, QByteArray(4, '\0'));
        link.emulated->setReadData(0x06, registry->binaryConverter()->binaryFromPreset(
                                             *shapedAmp2Preset(*registry, shaping)));
        if (beforeStart)
            beforeStart(*link.emulated);
        started = link.start();
        if (!started)
            return;
        const Pxa::DeviceData data = ::device(176, "1.2.0.0");
        link.emulated->setAnswerPayload(
            0x02, QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
        link.device->init(data, registry->binaryConverter(), registry->presetPreprocessorForDeviceType(176), 1, {},
                          new Pxa::PresetListSyncerAmp2(link.device));
        live.reset(registry->createPreset(4001));
        manager = std::make_unique<Pxl::SyncManagerAmp2>(live.get(), link.device, registry->modelLimits());
        manager->addCategoryDemand({Pxl::AbstractSyncManager::Preset});
    }
    ~EmulatedAmp2()
    {
        if (manager)
            manager->stopPulsing();
        manager.reset();
        live.reset();
    }

    bool inStep(int ms = 10000) const
    {
        return started && QTest::qWaitFor(
                   [this] {
                       return manager->categorySyncState(Pxl::AbstractSyncManager::Preset)
                           == Pxl::AbstractSyncManager::InSync;
                   },
                   ms);
    }
};
