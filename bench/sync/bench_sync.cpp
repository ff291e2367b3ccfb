#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <algorithm>
#include <memory>
#include <vector>

#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/identity/devicedata.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/emulateddevice.h"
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

// The device data of a second-generation amplifier (device type 176,
// firmware 1.2.0.0), as its first entry reports it.
DeviceData amplifierData()
{
    QByteArray entry(DeviceData::EntrySize, '\0');
    entry[0] = char(176);
    entry[6] = char(2);
    entry[7] = char(1);
    DeviceData data;
    data.append(entry);
    data.setName(QStringLiteral("Bench"));
    return data;
}

} // namespace

// From the first discovery message until every one of `devices` emulated
// second-generation amplifiers (127.0.0.2 onwards, in an emulator thread of
// their own) has been initialised as the device manager does it (device data
// read, preset-list syncer, sync manager) and every category of every sync
// manager is in step, with the default timing: discovery every 2 s, pulses
// every 3 s. Every category runs its real step over the wire: the keep-alive,
// the device data, the crossover and preset lists and the running preset (a
// block transfer of the amplifier's global preset). Counters: when the last
// device was found, when the last device data had arrived and when the last
// manager was in step (ms after the first discovery), and for each category
// when it was last to come in step on its slowest device.
static void BM_Discover100EmulatedDevicesUntilEveryCategoryInSync(benchmark::State &state)
{
    const int count = int(state.range(0));
    LinkTiming::setCurrent(LinkTiming::defaults());
    Pxl::registerMetaTypes();
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    const DeviceData data = amplifierData();
    const QByteArray deviceDataAnswer = QByteArray(2, '\0') + QByteArray(data.firstEntry(), DeviceData::EntrySize);
    const std::unique_ptr<DPreset> running = Pxl::createDefaultAmp2GlobalPreset(registry);
    const QByteArray image = registry.binaryConverter()->binaryFromPreset(*running);
    double lastFound = 0.0;
    double lastInitialised = 0.0;
    double lastInSync = 0.0;
    // Per category: when the slowest device had it in step for the first time.
    std::vector<double> categoryInSync(6, 0.0);
    for (auto _ : state) {
        state.PauseTiming();
        Emu::UdpEmulator emu;
        emu.runInOwnThread();
        for (int n = 2; n < 2 + count; ++n) {
            Emu::EmulatedDevice *device = emu.addDevice(n, 0xE0000000u + quint32(n));
            emu.run([&] {
                device->setAnswerPayload(0x02, deviceDataAnswer);
                device->setReadData(0x03, QByteArray(4, '\0')); // empty preset and crossover lists
                device->setReadData(0x06, image);
            });
        }
        IpDataExchanger ex(QHostAddress::LocalHost, 1, nullptr, emu.port());
        ex.setWatchlist(emu.addresses());
        std::vector<std::unique_ptr<DirectlyConnectedDevice>> devices;
        std::vector<std::unique_ptr<DPreset>> presets;
        std::vector<std::unique_ptr<Pxl::SyncManagerAmp2>> managers;
        // First time in step, per manager and category (-1: not yet).
        std::vector<std::vector<double>> firstInSync;
        int found = 0;
        QElapsedTimer clock;
        QObject::connect(&ex, &IpDataExchanger::newProtocolStarted, [&](QHostAddress a, uint uid, int version) {
            devices.push_back(std::make_unique<DirectlyConnectedDevice>(&ex, ConnectionInfo(a), uid, version));
            DirectlyConnectedDevice *device = devices.back().get();
            if (++found == count)
                lastFound = double(clock.elapsed());
            // The device manager's initialisation: read the device data, then
            // give the device its syncer and its sync manager.
            auto *read = new RetrieveDeviceDataRequest(device);
            QObject::connect(read, &AbstractRequest::finished, device, [&, device, read] {
                device->init(read->deviceData(), registry.binaryConverter(),
                             registry.presetPreprocessorForDeviceType(int(read->deviceData().deviceTypeId())), 1,
                             read->deviceDataExtensions(), new PresetListSyncerAmp2(device));
                presets.emplace_back(registry.createPreset(4001));
                auto manager = std::make_unique<Pxl::SyncManagerAmp2>(presets.back().get(), device,
                                                                      registry.modelLimits());
                const size_t slot = firstInSync.size();
                firstInSync.emplace_back(6, -1.0);
                Pxl::SyncManagerAmp2 *m = manager.get();
                QObject::connect(m, &Pxl::AbstractSyncManager::linkStateChanged, m, [&, m, slot] {
                    for (int c = 0; c < 6; ++c) {
                        if (firstInSync[slot][size_t(c)] < 0
                            && m->categorySyncState(c) == Pxl::AbstractSyncManager::InSync)
                            firstInSync[slot][size_t(c)] = double(clock.elapsed());
                    }
                });
                manager->addCategoryDemand({0, 1, 2, 3, 4, 5});
                managers.push_back(std::move(manager));
                if (int(managers.size()) == count)
                    lastInitialised = double(clock.elapsed());
            });
            read->send();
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
        for (int c = 0; c < 6; ++c) {
            categoryInSync[size_t(c)] = 0.0;
            for (const auto &times : firstInSync)
                categoryInSync[size_t(c)] = std::max(categoryInSync[size_t(c)], times[size_t(c)]);
        }
        for (const auto &m : managers)
            m->stopPulsing();
        ex.stopSendingPing();
        runUntil([] { return false; }, 50);
        managers.clear();
        presets.clear();
        devices.clear();
        state.ResumeTiming();
    }
    state.counters["devices"] = count;
    state.counters["last_found_ms"] = lastFound;
    state.counters["last_initialised_ms"] = lastInitialised;
    state.counters["last_in_sync_ms"] = lastInSync;
    const char *const names[] = {"connection_ms", "preset_list_ms", "device_data_ms",
                                 "xover_list_ms", "preset_ms", "monitoring_ms"};
    for (int c = 0; c < 6; ++c)
        state.counters[names[c]] = categoryInSync[size_t(c)];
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
