// The scenario simulation's two costs a user feels:
//
// (1) A broadband SPL map of 200 x 200 points of a 146-element piston array
// (241 frequencies, 1/24 octave, with air absorption) as the simulation
// computes it for a view: the band form of the current model made, then the
// points mapped in blocks on the global pool, from the call to the last
// value. Wall clock on all cores; beside it the NumPy model of the same
// physics (bench/acoustics/spl_model.py) timed in the same run on a subset of
// the points, single-threaded, in CPU time. Printed: the per-core rate
// against the model ("x_numpy_per_core", goal at least 8) and the wall time
// (goal under 2.5 s on the project's 8-core machine); beside them the CPU
// time per element of one thread and of all the pool's threads, which a
// shared machine's other work does not inflate, and the pool's speed-up over
// one thread (wall clock; the one thread's map of a twentieth of the points is
// made in every iteration beside the pool's, the best of each kept) beside
// the machine's ceiling sampled after each iteration (goal: a ratio of at
// least 0.9).
//
// (2) The part of a rebuild that runs in the GUI thread, for a scenario of 50
// loudspeaker systems and 20 amplifiers: the copy of the scenario (wiring,
// systems, presets) and the DSP models built from it. Thread CPU time; goal
// under 16 ms, so that dragging a system stays smooth.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/acoustics/splmap.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/userpresets/pup.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/soundfield/audiosystembuild.h"
#include "pxl/soundfield/simulation.h"
#include "pxl/soundfield/splmapping.h"
#include "support/dspdefinitionfiles.h"
#include "support/scenariofiles.h"
#include "parallelceiling.h"
#include "threadtime.h"
#include "support/pythonoracle.h"

namespace {

constexpr int kSimPistons = 146;
constexpr int kSimSide = 200;
constexpr int kSimModelPoints = 40;

struct SimPiston
{
    Pxa::Point position;
    double theta;
};

std::vector<SimPiston> simArray()
{
    std::vector<SimPiston> pistons;
    for (int i = 0; i < kSimPistons; ++i)
        pistons.push_back({{0.002 * i * i / kSimPistons, 0.0, 2.0 + 0.05 * i}, -0.002 * i});
    return pistons;
}

Pxa::AudioSystem simSystem()
{
    Pxa::AudioSystem system;
    system.environment()->airAbsorption = true;
    system.environment()->setHumidity(50.0);
    std::vector<Pxa::CompositeRadiatorPtr> radiators;
    for (const SimPiston &p : simArray()) {
        auto piston = std::make_unique<Pxa::PistonRadiator>(0.04);
        piston->setPlacement(Pxa::Placement(p.theta, 0.0, 0.0, p.position, false));
        auto composite = std::make_shared<Pxa::CompositeRadiator>();
        composite->addRadiator(std::move(piston));
        radiators.push_back(composite);
    }
    system.addSpeaker(Pxa::AudioSystem::Speaker(radiators));
    return system;
}

QVector<Pxa::Point> simPoints()
{
    QVector<Pxa::Point> points;
    for (int r = 0; r < kSimSide; ++r)
        for (int c = 0; c < kSimSide; ++c)
            points.append({2.0 + 0.25 * r, -25.0 + 0.25 * c, 1.2 + 0.005 * r});
    return points;
}

// The NumPy model's CPU time per piston, frequency and point; 0 on failure.
double simNumpyNs(const Pxa::FractionalOctaveBands &band, const QVector<Pxa::Point> &points, QString *error)
{
    QJsonArray pistons, where, omegas;
    for (const SimPiston &p : simArray())
        pistons.append(QJsonObject{{"position", QJsonArray{p.position.x, p.position.y, p.position.z}},
                                   {"theta", p.theta}, {"phi", 0.0}, {"psi", 0.0}});
    for (int i = 0; i < kSimModelPoints; ++i) {
        const Pxa::Point &p = points[i * (points.size() / kSimModelPoints)];
        where.append(QJsonArray{p.x, p.y, p.z});
    }
    for (double w : band.frequencies)
        omegas.append(w);
    const QJsonObject input{{"radius", 0.04}, {"temperature", 20.0}, {"humidity", 50.0},
                            {"omegas", omegas}, {"pistons", pistons}, {"points", where}};
    const HalcyraTest::PythonOracleOutput run =
        HalcyraTest::runPythonOracle(QStringLiteral(SPL_MODEL_SCRIPT), QJsonDocument(input), {}, 600000);
    if (!run.error.isEmpty()) {
        *error = run.error;
        return 0.0;
    }
    return run.json.object().value("ns").toDouble();
}

void BM_SimulationBroadbandMap200x200Of146PistonsAllCores(benchmark::State &state)
{
    const Pxa::AudioSystem system = simSystem();
    const Pxa::FractionalOctaveBands band = *Pxl::Simulation::bandOfType(0, 0);
    const QVector<Pxa::Point> points = simPoints();
    QString error;
    const double numpyNs = simNumpyNs(band, points, &error);
    if (numpyNs <= 0.0) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    // The cores this process may use (taskset or a container may leave it
    // fewer than the pool's threads).
    const int threads = usableCores();
    // One thread maps every 20th point (the pool's baseline and the per-core
    // rate in thread CPU time, which a shared machine's wall clock would
    // inflate by the waits for a core), interleaved with the pool's maps: in
    // every iteration one map on one thread, then the whole map on the pool,
    // then a round of the machine's ceiling. Each figure is the best of the
    // iterations (the least disturbed by the machine's other work), so that
    // one noisy moment of the baseline does not make the speed-up.
    QVector<Pxa::Point> subset;
    for (int i = 0; i < points.size(); i += 20)
        subset.append(points[i]);
    const double subsetElements = double(kSimPistons) * double(band.frequencies.size()) * double(subset.size());
    const double elements = double(kSimPistons) * double(band.frequencies.size()) * double(points.size());
    const Pxa::PrecomputedBandAudioSystem oneForm(system, band);
    double oneWallNs = 0.0, cpuNs = 0.0;
    double wall = 0.0, cpu = 0.0;
    // The machine's ceiling for one equal task per core of the same total
    // work (the task length from the first iteration's thread), sampled after
    // each iteration.
    std::optional<InterleavedCeiling> ceiling;
    for (auto _ : state) {
        const double c0 = threadSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        const std::vector<double> subsetLevels =
            Pxa::splMap(oneForm, subset.constData(), subset.constData() + subset.size());
        const double oneWall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count() * 1e9 / subsetElements;
        const double oneCpu = (threadSeconds() - c0) * 1e9 / subsetElements;
        benchmark::DoNotOptimize(subsetLevels.data());
        oneWallNs = oneWallNs > 0.0 ? std::min(oneWallNs, oneWall) : oneWall;
        cpuNs = cpuNs > 0.0 ? std::min(cpuNs, oneCpu) : oneCpu;

        const double p0 = processSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        auto form = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(system, band);
        QFuture<double> map = Pxl::mapSplValues(form, points);
        map.waitForFinished();
        const double last = map.resultAt(points.size() - 1);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(last);
        const double w = std::chrono::duration<double>(t1 - t0).count();
        if (wall <= 0.0 || w < wall) {
            wall = w;
            cpu = processSeconds() - p0;
        }
        state.SetIterationTime(w);
        if (!ceiling)
            ceiling.emplace(QVector<double>(threads, oneWall * elements * 1e-9 / threads));
        ceiling->sample();
    }
    const double perCoreNs = wall * 1e9 * threads / elements;
    const double allCoresCpuNs = cpu * 1e9 / elements;
    state.counters["threads"] = threads;
    state.counters["wall_s"] = wall;
    state.counters["ns_per_element_per_core"] = perCoreNs;
    state.counters["numpy_ns"] = numpyNs;
    state.counters["x_numpy_per_core"] = numpyNs / perCoreNs;
    state.counters["one_thread_cpu_ns"] = cpuNs;
    state.counters["x_numpy_cpu"] = numpyNs / cpuNs;
    state.counters["all_cores_cpu_ns"] = allCoresCpuNs;
    state.counters["x_numpy_all_cores_cpu"] = numpyNs / allCoresCpuNs;
    std::printf("Broadband 200x200 map of 146 pistons on %d usable cores: %.3f s wall (goal < 2.5 s); %.2f ns per "
                "element per core (wall x threads) against the NumPy model's %.2f ns: %.1fx per core (goal >= 8); "
                "one thread in CPU time %.2f ns: %.1fx; all threads in CPU time %.2f ns: %.1fx\n",
                threads, wall, perCoreNs, numpyNs, numpyNs / perCoreNs, cpuNs, numpyNs / cpuNs, allCoresCpuNs,
                numpyNs / allCoresCpuNs);
    // The pool's speed-up over one thread (both wall clock) against the
    // machine's ceiling for one equal task per thread of the same total work.
    const double wallNsAtOnce = wall * 1e9 / elements;
    std::printf("  best of %d interleaved iterations each: one thread %.2f ns per element wall, the pool %.2f ns\n",
                int(state.iterations()), oneWallNs, wallNsAtOnce);
    reportAgainstCeiling(state, "SPL map on the pool", oneWallNs / wallNsAtOnce, ceiling ? ceiling->best() : 0.0);
}
BENCHMARK(BM_SimulationBroadbandMap200x200Of146PistonsAllCores)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void simQuiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The installed definition of the amplifiers (device type 0x8D).
class SimDspLibrary : public Pxl::ScenarioDspLibrary
{
public:
    FileCheck checkDefinitionFile(const QString &) override { return {}; }
    void setDevicesModel(Pxl::DevicesModel *) override {}
    Pxl::DbManager *definition(const QString &modelIdText) const override
    {
        return modelIdText == QLatin1String("0x04:008d:0007") ? installed.get() : nullptr;
    }
    std::unique_ptr<Pxl::DbManager> installed;
};

// 50 systems of four components, each fed by one of 20 amplifiers whose
// stored preset lies over the definition's first base preset.
QStringList simScenarioRows(const QByteArray &stored)
{
    QStringList rows{QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM routing;"),
                     QStringLiteral("DELETE FROM line_array_component;"),
                     QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                     QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;")};
    const QString hex = QString::fromLatin1(stored.toHex());
    for (int a = 0; a < 20; ++a) {
        rows << QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset) "
                               "VALUES (%1, 141, 4, 7, X'%2');")
                    .arg(10 + a)
                    .arg(hex)
             << QStringLiteral("INSERT INTO device VALUES (%1, 0, 'Amp %1', %2);").arg(100 + a).arg(10 + a);
    }
    for (int s = 0; s < 50; ++s) {
        const int id = 200 + s;
        rows << QStringLiteral("INSERT INTO device VALUES (%1, 1, 'LS %1', NULL);").arg(id)
             << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                               "dir_phi, gain, is_mute, is_solo) VALUES (%1, 'LA12', %2, 3, 8, 0, 0, 0, 0);")
                    .arg(id)
                    .arg(s * 0.5);
        for (int c = 0; c < 4; ++c)
            rows << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                                   "filter_setting) VALUES (%1, 'LA12.box', 1, 0, 0);")
                        .arg(id);
        rows << QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                               "connection_type) VALUES (%1, 'amp.%2', %3, 'component.0', 0);")
                    .arg(100 + s % 20)
                    .arg(s % 2)
                    .arg(id);
    }
    return rows;
}

void BM_SimulationRebuildGuiPart50Systems20Amplifiers(benchmark::State &state)
{
    QTemporaryDir folder;
    const QtMessageHandler previous =
        qEnvironmentVariableIsSet("SIM_BENCH_LOG") ? nullptr : qInstallMessageHandler(simQuiet);
    const auto done = [previous](benchmark::State &s, const char *error) {
        qInstallMessageHandler(previous);
        s.SkipWithError(error);
    };
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    SimDspLibrary dspLibrary;
    HalcyraTest::DspDefinitionSpec spec;
    spec.deviceType = 141;
    const QString definitionPath = folder.filePath(QStringLiteral("type141.ddd"));
    QString error;
    if (!HalcyraTest::writeDspDefinition(registry, definitionPath, spec, &error))
        return done(state, "the device definition could not be written");
    dspLibrary.installed = Pxl::DbManager::openReadOnly(&registry, definitionPath);
    if (!dspLibrary.installed || !dspLibrary.installed->presetModel())
        return done(state, "the device definition could not be read");
    std::unique_ptr<Pxa::DPreset> base = dspLibrary.installed->presetModel()->presetCopyAt(0, true);
    std::unique_ptr<Pxa::DPreset> user(registry.createPreset(6501));
    Pxl::Pup::adaptUserPresetToBasePreset(*user, *base);
    Pxl::Pup::setBasePreset(*user, base->value(Pxa::TIAddr::fromString(QStringLiteral("/device/name"))).toString(), 0);
    const QString path = folder.filePath(QStringLiteral("bench.scenario"));
    if (!ScenarioFiles::makeScenarioFile(path, 17, simScenarioRows(Pxl::encodeStoredPresetXml(qEnvironmentVariableIsSet("SIM_BENCH_BASE") ? *base : *user)), &error))
        return done(state, "the scenario could not be written");
    const auto before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
    Pxl::ScenarioDbManager::Handle manager = Pxl::ScenarioDbManager::openReadOnly(path, &registry, &dspLibrary, nullptr);
    if (!manager || manager->loadState() != Pxl::ScenarioDbManager::Ready || !manager->devicesModel()) {
        manager.reset();
        Pxl::ScenarioModelRegistry::setMakers(before);
        return done(state, "the scenario did not open");
    }
    const QList<Pxl::LoudspeakerSystemObject *> systems = manager->devicesModel()->loudspeakerSystems();
    int dsps = 0;
    double total = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        Pxl::AudioSystemBuildInput input = Pxl::takeBuildInput(manager.get(), systems, true, nullptr, {});
        const double t = threadSeconds() - t0;
        dsps = input.dspMap.size();
        benchmark::DoNotOptimize(input.speakers.data());
        state.SetIterationTime(t);
        total += t;
    }
    manager.reset();
    Pxl::ScenarioModelRegistry::setMakers(before);
    qInstallMessageHandler(previous);
    const double ms = total * 1e3 / double(state.iterations());
    state.counters["systems"] = systems.size();
    state.counters["dsp_models"] = dsps;
    state.counters["cpu_ms"] = ms;
    std::printf("GUI-thread part of a rebuild, %d systems and %d amplifier DSP models: %.2f ms thread CPU time "
                "(goal < 16 ms)\n",
                int(systems.size()), dsps, ms);
}
BENCHMARK(BM_SimulationRebuildGuiPart50Systems20Amplifiers)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HALCYRA_SOURCE_DIR", HALCYRA_SOURCE_ROOT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
