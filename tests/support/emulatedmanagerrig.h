#pragma once

#include <QHostAddress>
#include <QList>
#include <QVector>
#include <QObject>
#include <QtTest>
#include <functional>
#include <memory>

#include "pxa/deviceinterface/device.h"
#include "pxa/identity/devicedata.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/sync/syncmanagerbase.h"
#include "support/conditionwait.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/udpemulator.h"

// Emulated second-generation amplifiers (type 176) on UdpEmulator::address(2)
// onwards, served from the emulator's own thread and found by a real device
// manager listening on address 1 of the process's own loopback block, under
// the shortened timing profile. Each device
// answers with its device data and an empty preset list; setup changes a
// device (in the emulator's thread) before the manager starts, its preset
// list included; the protocol version indexes (0: version 1), one per device
// in order, default to 1. The link's attempts and its connection check wait
// as long as with the devices' defaults (EmulatedDeviceLink::steadyTiming):
// nothing is lost on the way, and a busy machine must neither make the rig's
// devices resend nor let their connections time out.
//   EmulatedManagerRig rig(registry, 2, [](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *d) { ... });
//   QVERIFY(rig.waitForDevices());
class EmulatedManagerRig
{
public:
    static constexpr quint32 FirstUid = 0xD0000000u;
    using Setup = std::function<void(int n, Pxa::DeviceData &data, Emu::EmulatedDevice *device)>;

    EmulatedManagerRig(Pxl::DCRUniversal *registry, int count, const Setup &setup = {},
                       const QVector<int> &protocolVersionIndexes = {})
        : m_timing(Emu::EmulatedDeviceLink::steadyTiming()), emulator(std::make_unique<Emu::UdpEmulator>())
    {
        if (!emulator->runInOwnThread())
            return;
        bool added = true;
        emulator->run([&] {
            for (int n = 2; n < 2 + count; ++n) {
                Emu::EmulatedDevice *d =
                    emulator->addDevice(n, FirstUid + quint32(n), protocolVersionIndexes.value(n - 2, 1));
                if (!d) {
                    added = false;
                    continue;
                }
                Pxa::DeviceData data = amplifierData(n);
                d->setReadData(0x03, QByteArray(4, '\0'));
                if (setup)
                    setup(n, data, d);
                d->setAnswerPayload(0x02, QByteArray(2, '\0')
                                              + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
            }
        });
        if (!added)
            return;
        manager = std::make_unique<Pxl::DeviceManager>(registry, Emu::EmulatedDeviceLink::localAddress(), nullptr,
                                                       emulator->port());
        QObject::connect(manager.get(), &Pxl::DeviceManager::deviceFound, manager.get(),
                         [this](Pxa::Device *d) { found.append(d); });
        manager->ipExchanger()->setWatchlist(emulator->addresses());
        manager->initIpPolling();
    }

    ~EmulatedManagerRig()
    {
        if (manager)
            manager->onAboutToQuit();
        manager.reset();
        emulator.reset();
    }

    EmulatedManagerRig(const EmulatedManagerRig &) = delete;
    EmulatedManagerRig &operator=(const EmulatedManagerRig &) = delete;

    // A type-176 amplifier named "Amp <n>" with firmware 1.2.0.0 and one component.
    static Pxa::DeviceData amplifierData(int n)
    {
        QByteArray entry(Pxa::DeviceData::EntrySize, '\0');
        entry[0] = char(176);
        entry[4] = 0; // build
        entry[5] = 0; // patch
        entry[6] = 2; // minor
        entry[7] = 1; // major
        entry[27] = 1; // components
        entry[65] = 1; // vendor
        Pxa::DeviceData data;
        data.append(entry);
        data.setName(QStringLiteral("Amp %1").arg(n));
        return data;
    }

    // Waits until every device is found and its manager is in step.
    // An idle machine needs a second or two; the budget holds on a loaded
    // two-core machine.
    bool waitForDevices(int count, int ms = 60000)
    {
        return manager && HalcyraTest::waitUntil([&] { return found.size() >= count && allInSync(); }, ms);
    }

    bool allInSync() const
    {
        for (Pxa::Device *d : found) {
            const Pxl::SyncManagerBase *m = manager->syncManager(d);
            if (!m || m->combinedSyncState() != Pxl::AbstractSyncManager::InSync)
                return false;
        }
        return true;
    }

    // The device found for UdpEmulator::address(n), or null.
    Pxa::Device *device(int n) const
    {
        return manager ? manager->devices().value(FirstUid + quint32(n)) : nullptr;
    }

    // Runs f on the emulated device of UdpEmulator::address(n) in the emulator's thread.
    void onEmulated(int n, const std::function<void(Emu::EmulatedDevice *)> &f)
    {
        emulator->run([&] { f(emulator->device(n)); });
    }

    template<typename T>
    T readEmulated(int n, const std::function<T(Emu::EmulatedDevice *)> &f)
    {
        T value{};
        emulator->run([&] { value = f(emulator->device(n)); });
        return value;
    }

private:
    LinkTimingGuard m_timing;

public:
    std::unique_ptr<Emu::UdpEmulator> emulator;
    std::unique_ptr<Pxl::DeviceManager> manager;
    QList<Pxa::Device *> found;
};
