// One change of the crossover type of a developer preset with the channel
// editors of six outputs alive and shown: six crossover FIR editors, five
// crossover controls and six limiter editors. The preset's rules and the
// editors' state functions run inside the write of "device/xover-type"; the
// iteration time is that write (CPU time of this thread). The repaint of the
// window that follows is reported beside it ("paint_ms", CPU time, the event
// loop turned until a turn paints nothing), and the wall time from the write
// to the end of that repaint ("edit_to_screen_wall_ms", goal one frame). The
// anchor, in the same run, is the same write on an identical preset without
// editors. The goal is under 5 ms for the write with the editors, so typing
// never lags.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

#include "designer/editors/crossovercontrol.h"
#include "designer/editors/crossoverfireditor.h"
#include "designer/editors/limitereditor.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "support/developerpresets.h"
#include "threadtime.h"

namespace {

constexpr int EditorBenchOutputs = 6;
constexpr int EditorBenchHardware = 136;
const Pxa::TIAddr editorBenchXoverType{"device", "xover-type"};

struct EditorBenchPreset
{
    explicit EditorBenchPreset(DeveloperPresets &presets) : context(QSharedPointer<TestPresetContext>::create())
    {
        context->setCharacteristic(EditorBenchHardware);
        context->setDeviceTypeId(EditorBenchHardware);
        preset = presets.make(6500, context);
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), EditorBenchOutputs);
    }

    // Alternates between the FIR crossover with speaker compensation and the
    // IIR crossover, the change that reaches the most rules and editors.
    void toggle()
    {
        value = value == 2 ? 3 : 2;
        preset->setValue(editorBenchXoverType, value);
    }

    QSharedPointer<TestPresetContext> context;
    std::unique_ptr<Pxa::DPreset> preset;
    int value = 3;
};

// The editors of the six outputs in one shown window of 1200 x 900 pixels,
// in a scroll area as the designer's pages hold their output sections (the
// editors together are about 21,000 pixels high).
struct EditorBenchWindow
{
    EditorBenchWindow(DeveloperPresets &presets, Pxa::DPreset *preset) : hardware(EditorBenchHardware)
    {
        auto *scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        for (int o = 0; o < EditorBenchOutputs; ++o) {
            auto *fir = new CrossoverFirEditor(&presets.registry(), nullptr, preset, o, content);
            layout->addWidget(fir);
            firEditors.push_back(fir);
            auto *limiter = new LimiterEditor(&hardware, preset, o, content);
            layout->addWidget(limiter);
        }
        for (int lock = 0; lock < EditorBenchOutputs - 1; ++lock)
            layout->addWidget(new CrossoverControl(preset, lock, content));
        scroll->setWidget(content);
        (new QVBoxLayout(&window))->addWidget(scroll);
        window.resize(1200, 900);
        window.show();
        for (CrossoverFirEditor *fir : firEditors)
            fir->refresh();
        QCoreApplication::processEvents();
    }

    Pxa::AmplifierCharacteristic hardware;
    QWidget window;
    std::vector<CrossoverFirEditor *> firEditors;
};

// Counts the paint events of every widget.
struct EditorBenchPaintCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Turns the event loop until a turn paints nothing: the end of the repaint.
void turnUntilPainted(const EditorBenchPaintCounter &paints)
{
    for (int turn = 0; turn < 20; ++turn) {
        const int turnStart = paints.count;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (paints.count == turnStart)
            break;
    }
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Each iteration changes the type once on the preset without editors (the
// anchor) and once on the preset with them; the iteration time is the latter.
void BM_XoverTypeChange_SixOutputsEditors(benchmark::State &state)
{
    DeveloperPresets presets;
    EditorBenchPreset anchor(presets);
    EditorBenchPreset subject(presets);
    EditorBenchWindow editors(presets, subject.preset.get());
    settle();
    EditorBenchPaintCounter paints;
    qApp->installEventFilter(&paints);
    double anchorCpu = 0, withCpu = 0, paintCpu = 0, screenWall = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        anchor.toggle();
        anchorCpu += threadSeconds() - start;
        settle();

        QElapsedTimer timer;
        timer.start();
        start = threadSeconds();
        subject.toggle();
        const double spent = threadSeconds() - start;
        withCpu += spent;
        state.SetIterationTime(spent);
        start = threadSeconds();
        turnUntilPainted(paints);
        paintCpu += threadSeconds() - start;
        screenWall += timer.nsecsElapsed() * 1e-9;
    }
    qApp->removeEventFilter(&paints);
    const double screenMs = screenWall * 1e3 / double(state.iterations());
    state.counters["edit_to_screen_wall_ms"] = screenMs;
    state.counters["screen_goal_ms"] = 16.0;
    state.counters["screen_goal_met"] = screenMs < 16.0 ? 1.0 : 0.0;
    state.counters["anchor_ms"] = benchmark::Counter(anchorCpu * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["editors_add_ms"] =
        benchmark::Counter((withCpu - anchorCpu) * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paintCpu * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = benchmark::Counter(anchorCpu > 0 ? withCpu / anchorCpu : 0.0);
}
BENCHMARK(BM_XoverTypeChange_SixOutputsEditors)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// A value edit that changes no editor's layout: the low cut-off frequency of
// output 0's crossover FIR, with the FIR editors shown. Timed in wall and
// thread CPU time from the write to the end of the repaint (the event loop
// turns until a turn paints nothing); goal one frame (16 ms). "paints" is
// the number of widgets painted per edit.
void BM_FirFrequencyEdit_SixOutputsEditors_EditToScreen(benchmark::State &state)
{
    DeveloperPresets presets;
    EditorBenchPreset subject(presets);
    subject.toggle(); // the FIR crossover: the FIR editors show
    EditorBenchWindow editors(presets, subject.preset.get());
    settle();
    EditorBenchPaintCounter paints;
    qApp->installEventFilter(&paints);
    const Pxa::TIAddr frequency{"device", "output", 0, "crossover-fir", "frequency", 0};
    double frequencyHz = subject.preset->value(frequency).toDouble();
    const double other = frequencyHz * 1.25;
    double cpu = 0.0, wall = 0.0;
    int painted = 0;
    for (auto _ : state) {
        frequencyHz = frequencyHz == other ? other / 1.25 : other;
        QElapsedTimer timer;
        timer.start();
        const double start = threadSeconds();
        subject.preset->setValue(frequency, frequencyHz);
        const int before = paints.count;
        turnUntilPainted(paints);
        painted += paints.count - before;
        if (subject.preset->value(frequency).toDouble() != frequencyHz)
            state.SkipWithError("the edit did not take");
        cpu += threadSeconds() - start;
        const double spent = timer.nsecsElapsed() * 1e-9;
        wall += spent;
        state.SetIterationTime(spent);
    }
    qApp->removeEventFilter(&paints);
    const double n = double(state.iterations());
    state.counters["edit_to_screen_cpu_ms"] = cpu * 1e3 / n;
    state.counters["edit_to_screen_wall_ms"] = wall * 1e3 / n;
    state.counters["paints"] = double(painted) / n;
    state.counters["goal_ms"] = 16.0;
    state.counters["goal_met"] = wall * 1e3 / n < 16.0 ? 1.0 : 0.0;
}
BENCHMARK(BM_FirFrequencyEdit_SixOutputsEditors_EditToScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    QApplication app(argc, argv);
    Pxl::registerMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
