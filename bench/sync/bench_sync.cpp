#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <memory>
#include <vector>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/linktiming.h"
#include "pxl/core/metatypes.h"
#include "pxl/sync/syncmanagerbase.h"
#include "support/emulateddevice.h"
#include "support/syncmanagerrig.h"
#include "support/udpemulator.h"

using namespace Pxa;

namespace {

// Runs the event loop until done() or the time-out; false on time-out.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace

// From the first discovery message until every one of `devices` emulated
// devices (127.0.0.2 onwards, in an emulator thread of their own) has a sync
// manager with the standing demand {0, 1, 2} and monitoring, and every category
// of every manager is in step, with the default timing: discovery every 2 s,
// pulses every 3 s. The connection and monitoring categories run the real
// keep-alive over the wire; the preset-list and device-data steps are
// recorded and finish at once. Counters: when the last device was found and
// when the last manager was in step (ms after the first discovery).
static void BM_Discover100EmulatedDevicesUntilEveryCategoryInSync(benchmark::State &state)
{
    const int count = int(state.range(0));
    LinkTiming::setCurrent(LinkTiming::defaults());
    Pxl::registerMetaTypes();
    double lastFound = 0.0;
    double lastInSync = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Emu::UdpEmulator emu;
        emu.runInOwnThread();
        for (int n = 2; n < 2 + count; ++n)
            emu.addDevice(n, 0xE0000000u + quint32(n));
        IpDataExchanger ex(QHostAddress::LocalHost, 1, nullptr, emu.port());
        ex.setWatchlist(emu.addresses());
        std::vector<std::unique_ptr<DirectlyConnectedDevice>> devices;
        std::vector<std::unique_ptr<RecordingSyncManager>> managers;
        QElapsedTimer clock;
        QObject::connect(&ex, &IpDataExchanger::newProtocolStarted, [&](QHostAddress a, uint uid, int version) {
            devices.push_back(std::make_unique<DirectlyConnectedDevice>(&ex, ConnectionInfo(a), uid, version));
            auto manager = std::make_unique<RecordingSyncManager>(devices.back().get());
            for (int c : {Pxl::AbstractSyncManager::PresetList, Pxl::AbstractSyncManager::DeviceData})
                manager->actions.insert(c, finishStep());
            manager->addCategoryDemand({0, 1, 2, 5});
            managers.push_back(std::move(manager));
            if (int(managers.size()) == count)
                lastFound = double(clock.elapsed());
        });
        auto allInSync = [&] {
            if (int(managers.size()) < count)
                return false;
            for (const auto &m : managers) {
                if (m->combinedSyncState() != Pxl::AbstractSyncManager::InSync)
                    return false;
            }
            return true;
        };
        state.ResumeTiming();
        clock.start();
        ex.init();
        if (!runUntil(allInSync, 20000)) {
            state.SkipWithError("not every device came in step");
            return;
        }
        lastInSync = double(clock.elapsed());
        state.PauseTiming();
        for (const auto &m : managers)
            m->stopPulsing();
        ex.stopSendingPing();
        runUntil([] { return false; }, 50);
        managers.clear();
        devices.clear();
        state.ResumeTiming();
    }
    state.counters["devices"] = count;
    state.counters["last_found_ms"] = lastFound;
    state.counters["last_in_sync_ms"] = lastInSync;
}
BENCHMARK(BM_Discover100EmulatedDevicesUntilEveryCategoryInSync)->Arg(100)->ArgName("devices")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A hundred devices log every pulse; the log would dominate what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
