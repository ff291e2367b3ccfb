// Opening a scenario of 1000 second-generation amplifiers while 1000
// demo amplifiers of the same unique ids are known: the device mapper's
// rebuild of its mapped devices and the binding of each to its device (the
// mapper made over the loaded scenario). The same with 2000 of each runs in
// the same benchmark as the scaling check. Thread CPU time. Goals: under
// 100 ms for 1000 ("own_ms_1000"), and 2000 under 2.5 times that
// ("x_1000", the 2000 time over the 1000 time).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "pxa/devices/mockdevice.h"
#include "pxa/preset/dpreset.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenarioschema.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "threadtime.h"

namespace {

void quietMapperBench(QtMsgType, const QMessageLogContext &, const QString &) {}

// The scenario, the device manager and the demo devices of one size.
struct MapperBenchSetup
{
    // The demo devices are built and handed to the manager first, because the rows written below
    // take their unique ids from them. The registry is made before the manager, which receives a
    // raw pointer to it; the member order decides this.
    explicit MapperBenchSetup(int count)
        : registry(std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax")))
        , manager(std::make_unique<Pxl::DeviceManager>(registry.get(), QHostAddress::LocalHost, nullptr, 9))
    {
        // Type 176 and vendor 4 are repeated as literals in the dsp INSERT below, so a change here
        // has to be made there as well.
        Pxl::MockDeviceBuilder builder(registry.get());
        builder.setDeviceTypeId(176);
        builder.setVendorId(4);
        for (int i = 0; i < count; ++i) {
            devices.push_back(builder.build());
            // The manager gets a plain pointer while the vector keeps ownership. Growth of the
            // vector moves only the unique_ptrs, so pointers handed out earlier stay valid.
            manager->addDevice(devices.back().get());
        }
        const QString path = folder.filePath(QStringLiteral("mapper.scenario"));
        // The count keeps the connection names apart, since setups of both sizes are alive at
        // once: bench_mapper_rows_1000 and bench_mapper_rows_2000.
        const QString connection = QStringLiteral("bench_mapper_rows_%1").arg(count);
        {
            // The inner block ends the writing side before the same path is opened again as the
            // scenario. Declared after maker, the database and query objects are destroyed ahead
            // of it.
            Pxl::ScenarioDbManager::Handle maker(
                new Pxl::ScenarioDbManager(connection, registry.get(), nullptr, nullptr));
            QSqlDatabase db = maker->database();
            db.setDatabaseName(path);
            db.open();
            maker->applyPragmas();
            maker->createTables();
            maker->ensureDefaultRows();
            // Encoded once and bound to every dsp row, so all amplifiers carry the same stored
            // preset.
            const QByteArray stored = Pxl::encodeStoredPresetXml(*Pxl::createDefaultAmp2GlobalPreset(*registry));
            // One transaction around the loop; without it each of the two inserts per amplifier
            // would be a commit of its own.
            db.transaction();
            QSqlQuery dsp(db), device(db);
            dsp.prepare(QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, unique_id, "
                                       "user_preset) VALUES (?, 176, 4, 1, ?, ?);"));
            device.prepare(QStringLiteral("INSERT INTO device (id, category, name, dsp_id) VALUES (?, 4, ?, ?);"));
            // Row i links device 10 + i to dsp 100 + i: for i = 5, device 15 is "Amp 5" with
            // dsp_id 105. Values are bound in the order of the placeholders, and binding starts
            // over after each exec.
            for (int i = 0; i < count; ++i) {
                dsp.addBindValue(100 + i);
                dsp.addBindValue(qint64(devices.at(size_t(i))->uniqueId()));
                dsp.addBindValue(stored);
                dsp.exec();
                device.addBindValue(10 + i);
                device.addBindValue(QStringLiteral("Amp %1").arg(i));
                device.addBindValue(100 + i);
                device.exec();
            }
            db.commit();
        }
        configuration = std::make_unique<Pxl::ScenarioConfiguration>(registry.get(), QString(), QString());
        scenario = Pxl::ScenarioDbManager::openStateDatabase(*configuration, path);
    }
    // The manager has to go before the devices, as it holds raw pointers to them. Implicit
    // destruction would run the other way round, because devices is declared after manager.
    ~MapperBenchSetup()
    {
        scenario.reset();
        manager->onAboutToQuit();
        manager.reset();
        devices.clear();
    }

    // Declared first and so destroyed last, which removes the folder only after the scenario
    // stored in it has been released.
    QTemporaryDir folder;
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::DeviceManager> manager;
    std::unique_ptr<Pxl::ScenarioConfiguration> configuration;
    std::vector<std::unique_ptr<Pxa::MockDevice>> devices;
    Pxl::ScenarioDbManager::Handle scenario;
};

// Thread CPU milliseconds of making the mapper over the loaded scenario,
// the mean of rounds; bound counts the objects bound in the last round.
double mapperBenchMs(MapperBenchSetup &setup, int rounds, int *bound)
{
    double seconds = 0.0;
    for (int r = 0; r < rounds; ++r) {
        const double start = threadSeconds();
        auto mapper = std::make_unique<Pxl::DeviceMapper>(setup.manager.get(), setup.scenario.get(), nullptr);
        // Only the mapper's construction is timed; counting the bound objects, destroying the
        // mapper and processing events fall outside the span.
        seconds += threadSeconds() - start;
        *bound = 0;
        // A scenario that did not load gives 0.0 with a bound count of 0, so check the bound
        // counters before trusting a fast time.
        if (!setup.scenario || !setup.scenario->devicesModel())
            return 0.0;
        for (Pxl::Amplifier2Object *object : setup.scenario->devicesModel()->amplifier2Objects())
            *bound += mapper->onlineDeviceFor(object) ? 1 : 0;
        mapper.reset();
        QCoreApplication::processEvents();
    }
    return seconds * 1e3 / double(rounds);
}

void BM_MapperBindsThousandAmplifiersToThousandDevices(benchmark::State &state)
{
    // The previous makers are kept and put back at the end; the new ones are set before either
    // setup opens its scenario.
    const Pxl::ScenarioModelRegistry::Makers before =
        Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
    MapperBenchSetup thousand(1000);
    MapperBenchSetup twoThousand(2000);
    int bound1000 = 0;
    int bound2000 = 0;
    double ms1000 = 0.0;
    double ms2000 = 0.0;
    for (auto _ : state) {
        const double a = mapperBenchMs(thousand, 1, &bound1000);
        const double b = mapperBenchMs(twoThousand, 1, &bound2000);
        ms1000 += a;
        ms2000 += b;
        // Only the 1000 size feeds the reported time, converted from milliseconds to seconds: 25
        // ms becomes 0.025. The 2000 size shows up in the counters alone.
        state.SetIterationTime(a / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["own_ms_1000"] = ms1000 / n;
    state.counters["goal_ms"] = 100.0;
    state.counters["own_ms_2000"] = ms2000 / n;
    // The iteration count cancels out, so the sums can be divided directly: 180 ms over 90 ms
    // gives 2.0. The goal counters are only reported, not enforced.
    state.counters["x_1000"] = ms2000 / ms1000;
    state.counters["goal_x"] = 2.5;
    state.counters["bound_1000"] = bound1000;
    state.counters["bound_2000"] = bound2000;
    Pxl::ScenarioModelRegistry::setMakers(before);
}

} // namespace

BENCHMARK(BM_MapperBindsThousandAmplifiersToThousandDevices)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler(quietMapperBench);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
