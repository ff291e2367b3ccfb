#include "support/emulateddevicelink.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/link/ipdataexchanger.h"
#include "support/emulateddevice.h"
#include "support/udpemulator.h"

namespace Emu {

namespace {
constexpr int HostNumber = 2;
constexpr int ProtocolVersionIndex = 1;
} // namespace

EmulatedDeviceLink::EmulatedDeviceLink(quint32 uniqueId, const Pxa::LinkTiming &timing)
    : m_uniqueId(uniqueId), m_timing(timing), m_emulator(std::make_unique<UdpEmulator>())
{
    emulated = m_emulator->addDevice(HostNumber, uniqueId, ProtocolVersionIndex);
}

EmulatedDeviceLink::~EmulatedDeviceLink()
{
    // The device before the exchanger it sends through, the exchanger before
    // the emulator it talks to; the timing profile goes back last.
    m_device.reset();
    m_exchanger.reset();
    m_emulator.reset();
}

Pxa::LinkTiming EmulatedDeviceLink::quickTiming()
{
    Pxa::LinkTiming timing = Pxa::LinkTiming::shrunk(10);
    timing.v2AttemptTimeoutMs = 40;
    return timing;
}

bool EmulatedDeviceLink::start(int timeoutMs)
{
    if (!emulated || m_exchanger)
        return false;
    m_exchanger = std::make_unique<Pxa::IpDataExchanger>(QHostAddress::LocalHost, ProtocolVersionIndex, nullptr,
                                                         m_emulator->port());
    exchanger = m_exchanger.get();
    exchanger->setWatchlist({address()});
    exchanger->init();
    // The event loop runs (the emulator answers in it) until the engine is
    // there or the time is up; the look every 10 ms is the polling of QTRY_*.
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (exchanger->engineFor(address()) || deadline.hasExpired())
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    if (!exchanger->engineFor(address()))
        return false;
    m_device = std::make_unique<Pxa::DirectlyConnectedDevice>(exchanger, Pxa::ConnectionInfo(address()), m_uniqueId,
                                                              ProtocolVersionIndex);
    device = m_device.get();
    return true;
}

QHostAddress EmulatedDeviceLink::address() const
{
    return UdpEmulator::address(HostNumber);
}

} // namespace Emu
