#pragma once

#include <QHostAddress>
#include <memory>

#include "pxa/link/linktiming.h"
#include "support/linktimingguard.h"

namespace Pxa {
class DeviceData;
class DirectlyConnectedDevice;
class IpDataExchanger;
} // namespace Pxa

namespace Emu {

class EmulatedDevice;
class UdpEmulator;

// One emulated device on UdpEmulator::address(2), the IP exchanger that
// watches it (listening on localAddress(), address 1 of the process's own
// loopback block) and the library's device object that talks to it, under a
// shrunken timing profile: the rig of the end-to-end tests.
//   EmulatedDeviceLink link(uid);
//   link.emulated->setReadData(...);   // what the device holds, before it is found
//   QVERIFY(link.start());
// It takes everything down in the reverse order and puts the timing profile
// back when it goes.
//
// The device object goes offline and online as the emulated device does
// (wentOffline, cameBack); coming back it also reports changed device data,
// as the device manager does for a device that restarted.
class EmulatedDeviceLink
{
public:
    struct Setup
    {
        int protocolVersionIndex = 1; // 0: a version-1 device
        int hostNumber = 2;           // the device answers on UdpEmulator::address(hostNumber)
    };

    explicit EmulatedDeviceLink(quint32 uniqueId, const Pxa::LinkTiming &timing = quickTiming());
    EmulatedDeviceLink(quint32 uniqueId, const Setup &setup, const Pxa::LinkTiming &timing = quickTiming());
    ~EmulatedDeviceLink();

    EmulatedDeviceLink(const EmulatedDeviceLink &) = delete;
    EmulatedDeviceLink &operator=(const EmulatedDeviceLink &) = delete;

    // Every duration a tenth of the default, and version-2 attempts of 40 ms
    // so that a lost packet is sent again at once.
    static Pxa::LinkTiming quickTiming();
    // quickTiming, but each attempt of a command waits for its answer as long
    // as the devices' defaults allow: for tests that lose no packet and only
    // need devices found and in step. On a loaded machine the emulator's
    // thread or the receiving one may wait longer than 40 ms for a processor;
    // the command is then sent again and answered twice: the link follows the
    // first answer, but a test that counts the commands a device took, or
    // that needs its answers within the attempts, wants this profile.
    static Pxa::LinkTiming patientTiming();
    // patientTiming, and a device is kept online as long as the defaults keep
    // a real one: for tests whose device answers everything and must not be
    // taken for gone while a loaded machine handles its answers late (the
    // connection's time-out counts wall time, a stalled test thread's too).
    static Pxa::LinkTiming steadyTiming();

    // Starts the exchanger, waits up to timeoutMs until it runs an engine for
    // the emulated device and creates the device object. False when the
    // emulated device could not be bound or no engine came in time.
    bool start(int timeoutMs = 10000);

    // After start(): gives the device object its data with this many
    // components (the emulated device answers a device-data read with the
    // first entry) and waits up to timeoutMs until the device has read it.
    bool initDevice(const Pxa::DeviceData &data, int components, int timeoutMs = 10000);

    QHostAddress address() const;
    // Where the program's side listens and its packets leave from.
    static QHostAddress localAddress();

    EmulatedDevice *emulated = nullptr;          // owned by the emulator
    Pxa::IpDataExchanger *exchanger = nullptr;   // after start()
    Pxa::DirectlyConnectedDevice *device = nullptr; // after a successful start()

private:
    const quint32 m_uniqueId;
    const Setup m_setup;
    LinkTimingGuard m_timing;
    std::unique_ptr<UdpEmulator> m_emulator;
    std::unique_ptr<Pxa::IpDataExchanger> m_exchanger;
    std::unique_ptr<Pxa::DirectlyConnectedDevice> m_device;
};

} // namespace Emu
