#include "support/emulateddevicelink.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/identity/devicedata.h"
#include "pxa/link/ipdataexchanger.h"
#include "support/emulateddevice.h"
#include "support/loopback.h"
#include "support/udpemulator.h"

namespace Emu {

namespace {

// Runs the event loop (the emulator answers in it) until done() holds or the
// time is up; the look every 10 ms is the polling of QTRY_*.
bool spin(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    return done();
}

} // namespace

EmulatedDeviceLink::EmulatedDeviceLink(quint32 uniqueId, const Pxa::LinkTiming &timing)
    : EmulatedDeviceLink(uniqueId, Setup(), timing)
{
}

EmulatedDeviceLink::EmulatedDeviceLink(quint32 uniqueId, const Setup &setup, const Pxa::LinkTiming &timing)
    : m_uniqueId(uniqueId), m_setup(setup), m_timing(timing), m_emulator(std::make_unique<UdpEmulator>())
{
    emulated = m_emulator->addDevice(setup.hostNumber, uniqueId, setup.protocolVersionIndex);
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

Pxa::LinkTiming EmulatedDeviceLink::patientTiming()
{
    Pxa::LinkTiming timing = quickTiming();
    const Pxa::LinkTiming defaults = Pxa::LinkTiming::defaults();
    timing.commandTimeoutMs = defaults.commandTimeoutMs;
    timing.blockTimeoutMs = defaults.blockTimeoutMs;
    timing.v2AttemptTimeoutMs = defaults.v2AttemptTimeoutMs;
    return timing;
}

Pxa::LinkTiming EmulatedDeviceLink::steadyTiming()
{
    Pxa::LinkTiming timing = patientTiming();
    timing.connectionTimeoutMs = Pxa::LinkTiming::defaults().connectionTimeoutMs;
    return timing;
}

bool EmulatedDeviceLink::start(int timeoutMs)
{
    if (!emulated || m_exchanger)
        return false;
    m_exchanger = std::make_unique<Pxa::IpDataExchanger>(localAddress(), m_setup.protocolVersionIndex,
                                                         nullptr, m_emulator->port());
    exchanger = m_exchanger.get();
    exchanger->setWatchlist({address()});
    exchanger->init();
    if (!spin([this] { return exchanger->engineFor(address()) != nullptr; }, timeoutMs))
        return false;
    m_device = std::make_unique<Pxa::DirectlyConnectedDevice>(exchanger, Pxa::ConnectionInfo(address()), m_uniqueId,
                                                              m_setup.protocolVersionIndex);
    device = m_device.get();
    // What the device manager would do for a device that went away and came back.
    Pxa::DirectlyConnectedDevice *d = device;
    QObject::connect(emulated, &EmulatedDevice::wentOffline, d, [d] { d->setOnline(false); });
    QObject::connect(emulated, &EmulatedDevice::cameBack, d, [d] {
        d->setOnline(true);
        emit d->deviceDataChanged(d);
    });
    return true;
}

bool EmulatedDeviceLink::initDevice(const Pxa::DeviceData &data, int components, int timeoutMs)
{
    if (!device || !data.isValid())
        return false;
    // A version-2 device-data answer: the two-byte flags word, then the entry.
    emulated->setAnswerPayload(0x02, QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
    if (components <= 1) {
        device->init(data, nullptr, nullptr, components, {}, nullptr);
        return true;
    }
    // The device reads the data of every component again.
    bool read = false;
    const QMetaObject::Connection c =
        QObject::connect(device, &Pxa::Device::deviceDataChanged, [&read] { read = true; });
    device->init(data, nullptr, nullptr, components, {}, nullptr);
    const bool ok = spin([&read] { return read; }, timeoutMs);
    QObject::disconnect(c);
    return ok && device->deviceData().count() == components;
}

QHostAddress EmulatedDeviceLink::address() const
{
    return UdpEmulator::address(m_setup.hostNumber);
}

QHostAddress EmulatedDeviceLink::localAddress()
{
    return TestLoopback::address(1);
}

} // namespace Emu
