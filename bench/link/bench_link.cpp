// Device link throughput and discovery against emulated devices on loopback.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "pxa/link/basicheader.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/linktiming.h"
#include "support/emulateddevice.h"
#include "support/udpemulator.h"

using namespace Pxa;

namespace {

// Runs the event loop until done() holds or the time is up.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

DeviceCommand writeCommand(const QHostAddress &to, quint16 seq, const QByteArray &data)
{
    auto h = QSharedPointer<BasicHeader>::create();
    h->setType(0x06);
    h->setFlag(BasicHeader::EXP);
    h->appendPayload(QByteArray(4, '\0'));
    h->setFlag(BasicHeader::BLS);
    h->insertPayloadWord(quint32(data.size()));
    h->setSeqNumber(seq);
    return DeviceCommand(ConnectionInfo(to), h, data);
}

// Short attempt time-outs, so that a lost packet costs milliseconds.
LinkTiming benchTiming()
{
    LinkTiming t = LinkTiming::shrunk(10);
    t.v2AttemptTimeoutMs = 10;
    return t;
}

} // namespace

static void BM_V2Write1MiBToEmulatedDeviceOverLoopback(benchmark::State &state)
{
    const double loss = double(state.range(0)) / 100.0;
    LinkTiming::setCurrent(benchTiming());
    Emu::UdpEmulator emu;
    Emu::EmulatedDevice *device = emu.addDevice(2, 0xBE0C);
    IpDataExchanger ex(QHostAddress::LocalHost, 1, nullptr, emu.port());
    ex.setWatchlist(emu.addresses());
    ex.init();
    if (!device || !spinUntil([&] { return ex.engineFor(Emu::UdpEmulator::address(2)) != nullptr; }, 5000)) {
        state.SkipWithError("emulated device not found");
        return;
    }
    device->faults().dropIncoming = loss;
    device->faults().dropOutgoing = loss;
    QByteArray data(1 << 20, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    int responses = 0;
    int failures = 0;
    QObject::connect(&ex, &DeviceCommunicator::receivedResponse, [&] { ++responses; });
    QObject::connect(&ex, &DeviceCommunicator::cmdTimedOut, [&] { ++failures; });
    quint16 seq = 0;
    for (auto _ : state) {
        const int before = responses;
        // A write that fails is written again, as a request would retry it.
        while (responses == before) {
            const int f = failures;
            ex.queueCmd(writeCommand(Emu::UdpEmulator::address(2), seq++, data));
            if (!spinUntil([&] { return responses > before || failures > f; }, 600000)) {
                state.SkipWithError("transfer stalled");
                return;
            }
        }
    }
    if (device->writtenData(0x06) != data)
        state.SkipWithError("device holds other bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
    state.counters["retries"] = failures;
    LinkTiming::setCurrent(LinkTiming::defaults());
}
BENCHMARK(BM_V2Write1MiBToEmulatedDeviceOverLoopback)->Arg(0)->Arg(5)->ArgName("loss_percent")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_DiscoverAndAnswer100EmulatedDevices(benchmark::State &state)
{
    const int count = int(state.range(0));
    LinkTiming::setCurrent(LinkTiming::defaults());
    for (auto _ : state) {
        state.PauseTiming();
        Emu::UdpEmulator emu;
        for (int n = 2; n < 2 + count; ++n)
            emu.addDevice(n, 0xD0000000u + quint32(n));
        IpDataExchanger ex(QHostAddress::LocalHost, 1, nullptr, emu.port());
        ex.setWatchlist(emu.addresses());
        int known = 0;
        QObject::connect(&ex, &IpDataExchanger::newProtocolStarted, [&] { ++known; });
        state.ResumeTiming();
        ex.init();
        if (!spinUntil([&] { return known == count; }, 10000)) {
            state.SkipWithError("not every device was found");
            return;
        }
        state.PauseTiming();
        ex.stopSendingPing();
        state.ResumeTiming();
    }
    state.counters["devices"] = count;
}
BENCHMARK(BM_DiscoverAndAnswer100EmulatedDevices)->Arg(100)->ArgName("devices")->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type >= QtCriticalMsg)
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
