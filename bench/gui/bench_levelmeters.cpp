// 100 visible level meters in one window, redrawn at a 20 ms interval on the
// offscreen platform for 5 s, with a new level for every meter every 20 ms, as
// a controller window shows them during a show.
//
// The benchmark's time is the CPU time of the whole process over those 5 s
// (all threads). cpu_share_of_one_core is that CPU time over the wall time:
// the goal is below 0.10. ticks counts the shared redraw ticks that ran.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdlib>

#include "common/meters/levelmeter.h"
#include "common/meters/redrawticker.h"

namespace {

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void BM_HundredVisibleLevelMeters_20ms_5s_ProcessCpu(benchmark::State &state)
{
    LevelMeter::redrawIntervalMs = 20;
    QWidget window;
    auto *grid = new QGridLayout(&window);
    QList<LevelMeter *> meters;
    for (int i = 0; i < 100; ++i) {
        auto *meter = new LevelMeter(&window);
        meter->setRange(-60, 0);
        meters.append(meter);
        grid->addWidget(meter, i / 25, i % 25);
    }
    window.resize(25 * 14, 4 * 120);
    window.show();

    QRandomGenerator random(42);
    QTimer feed;
    feed.setInterval(20);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        for (LevelMeter *meter : meters)
            meter->setLevel(-60.0 + random.bounded(66.0));
    });
    int ticks = 0;
    QObject counter;
    PxaGui::RedrawTicker::forInterval(20)->subscribe(&counter, [&ticks] { ++ticks; });

    double cpuShare = 0.0;
    for (auto _ : state) {
        ticks = 0;
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        feed.start();
        QTimer::singleShot(5000, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        feed.stop();
        const double cpu = processCpuSeconds() - cpuBefore;
        cpuShare = cpu / (double(wall.nsecsElapsed()) * 1e-9);
        state.SetIterationTime(cpu);
    }
    PxaGui::RedrawTicker::forInterval(20)->unsubscribe(&counter);
    state.counters["cpu_share_of_one_core"] = cpuShare;
    state.counters["ticks"] = ticks;
}

BENCHMARK(BM_HundredVisibleLevelMeters_20ms_5s_ProcessCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
