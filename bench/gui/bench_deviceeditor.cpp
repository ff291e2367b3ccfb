// Switching the device editor between two second-generation amplifiers whose
// global presets route all four inputs (each shown with its page, rows and EQ
// table): one iteration shows the other amplifier (CPU time of this thread),
// the events that follow are reported beside it ("events_ms"). The anchor, in
// the same run, clones the same two presets once each. The goal is a switch
// under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"
#include "scenario/device/deviceeditor.h"
#include "threadtime.h"
#include "pxl/mapping/mappingrig.h"

namespace {

void settleDeviceEditor()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

Pxl::DeviceObject *shapedAmplifier(MappingRig &rig, int id)
{
    Pxl::DevicesModel *devices = rig.scenario->devicesModel();
    Pxl::DeviceObject *amp = devices->deviceObjectAt(devices->rowOfId(id));
    if (!amp || !amp->activePreset())
        return nullptr;
    Pxa::DPreset *preset = amp->activePreset();
    for (int i = 0; i < 4; ++i) {
        Pxl::assignOutputsToInput(*preset, i, {i}, false);
        preset->setValue(Pxa::TIAddr{"device", "input", i, "name"}, QStringLiteral("Input %1").arg(i + 1));
    }
    return amp;
}

void BM_DeviceEditorSwitch_TwoFullAmplifiers(benchmark::State &state)
{
    MappingRig rig;
    if (!rig.open(rig.amp2Rows(4, QStringLiteral("Left amp"), 0) + rig.amp2Rows(5, QStringLiteral("Right amp"), 0))) {
        state.SkipWithError("scenario did not open");
        return;
    }
    Pxl::DeviceObject *amps[2] = {shapedAmplifier(rig, 4), shapedAmplifier(rig, 5)};
    if (!amps[0] || !amps[1]) {
        state.SkipWithError("amplifiers missing");
        return;
    }
    DeviceEditor editor(rig.scenario.get(), nullptr, nullptr, nullptr, nullptr, {}, false);
    editor.resize(402, 800);
    editor.show();
    settleDeviceEditor();
    double anchorCpu = 0, switchCpu = 0, eventsCpu = 0;
    int next = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        {
            std::unique_ptr<Pxa::DPreset> first(amps[0]->activePreset()->clone());
            std::unique_ptr<Pxa::DPreset> second(amps[1]->activePreset()->clone());
            benchmark::DoNotOptimize(first.get());
            benchmark::DoNotOptimize(second.get());
        }
        anchorCpu += threadSeconds() - start;

        start = threadSeconds();
        editor.selectObject(amps[next]);
        const double spent = threadSeconds() - start;
        switchCpu += spent;
        state.SetIterationTime(spent);
        next = 1 - next;
        start = threadSeconds();
        settleDeviceEditor();
        eventsCpu += threadSeconds() - start;
    }
    state.counters["anchor_ms"] = benchmark::Counter(anchorCpu * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["events_ms"] = benchmark::Counter(eventsCpu * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = benchmark::Counter(anchorCpu > 0 ? switchCpu / anchorCpu : 0.0);
}
BENCHMARK(BM_DeviceEditorSwitch_TwoFullAmplifiers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scenario files of the test support are made from its SQL scripts.
    if (qEnvironmentVariableIsEmpty("HALCYRA_SOURCE_DIR"))
        qputenv("HALCYRA_SOURCE_DIR", DEVICE_EDITOR_BENCH_SOURCE_DIR);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    QApplication app(argc, argv);
    Pxl::registerMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
