// The manager window, shown on the offscreen platform, while 100 emulated
// second-generation amplifiers appear on loopback with the program's own
// timing (discovery every 2 s, keep-alive pulses every 3 s) and then keep
// changing for 12 s:
//  - every device streams monitoring data at the monitoring period (100 ms),
//    with monitoring demanded from every device as a monitoring window does;
//  - every device reports a change of its running preset (a recall
//    notification that toggles the preset's modified mark) once a second;
//  - every 500 ms one more device stops answering; each stays silent for 7 s,
//    past the link's connection time-out, so it goes offline and comes back.
// The devices run in a process of their own (bench_manageremulator, started
// beside this executable and driven through its standard input), so that the
// figures are the window's own: in this process they took cores and memory
// traffic from the GUI thread.
//
// Counters, for each phase ("appear": from the first discovery until every row
// is online; "update": the 12 s of changes):
//  - *_gui_busy_fraction: CPU time of the GUI thread over the wall time; the
//    goal is below 0.20;
//  - *_longest_block_ms: the largest gap between two runs of a 1 ms precise
//    timer in the GUI thread less its interval, i.e. the longest time the
//    event loop could not take input; the goal is at most 16 ms;
//  - appear_ms, rows, online_at_end, silenced_devices, online_changes (online
//    state changes the table followed during the update) and fewest_online.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>

#include "common/style/applicationstyle.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/linktiming.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/sync/abstractsyncmanager.h"
#include "pxl/sync/syncmanagerbase.h"
#include "threadtime.h"

namespace {

constexpr int DeviceCount = 100;
constexpr int UpdateMs = 12000;

// Measures the GUI thread over one phase: its CPU time and the longest time
// the event loop did not run a 1 ms timer.
class GuiThreadProbe
{
public:
    GuiThreadProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadSeconds();
            if (now - m_last > m_longestGapNs) {
                m_longestGapNs = now - m_last;
                m_longestGapCpu = cpu - m_lastCpu;
            }
            m_longestCpuTurn = qMax(m_longestCpuTurn, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start()
    {
        m_cpu = threadSeconds();
        m_clock.start();
        m_last = 0;
        m_lastCpu = m_cpu;
        m_longestGapNs = 0;
        m_longestGapCpu = 0.0;
        m_longestCpuTurn = 0.0;
        m_tick.start();
    }
    void stop()
    {
        m_tick.stop();
        m_wallSeconds = double(m_clock.nsecsElapsed()) * 1e-9;
        m_cpu = threadSeconds() - m_cpu;
    }
    double busyFraction() const { return m_wallSeconds > 0 ? m_cpu / m_wallSeconds : 0.0; }
    double longestBlockMs() const { return qMax(0.0, double(m_longestGapNs) * 1e-6 - 1.0); }
    // The GUI thread's CPU time within the longest block: on a loaded machine
    // the rest of it is the wait for a core.
    double longestBlockCpuMs() const { return m_longestGapCpu * 1e3; }
    // The most CPU time the GUI thread spent between two ticks (the longest
    // block the window's own work would make on an idle core).
    double longestCpuTurnMs() const { return m_longestCpuTurn * 1e3; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestGapNs = 0;
    double m_lastCpu = 0.0;
    double m_longestGapCpu = 0.0;
    double m_longestCpuTurn = 0.0;
    double m_cpu = 0.0;
    double m_wallSeconds = 0.0;
};

// Runs the event loop (sleeping while there is nothing to do) until done() or
// the time-out; done() is checked every 20 ms.
void runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    check.start();
    if (!done())
        loop.exec();
}

void runEventsFor(int ms)
{
    runUntil([] { return false; }, ms);
}

// The emulated devices in their own process: bench_manageremulator beside
// this executable, driven through its standard input.
class EmulatorProcess
{
public:
    explicit EmulatorProcess(int devices)
    {
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_manageremulator"));
        m_process.setArguments({QString::number(devices)});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            m_error = "the emulator process does not start";
            return;
        }
        for (;;) {
            const QByteArray line = readLine(30000);
            if (line.isNull()) {
                m_error = "the emulator process did not get ready";
                return;
            }
            if (line.startsWith("port "))
                m_port = quint16(line.mid(5).toUInt());
            else if (line.startsWith("address "))
                m_addresses.append(QHostAddress(QString::fromLatin1(line.mid(8))));
            else if (line == "ready")
                break;
        }
        if (m_port == 0 || m_addresses.size() != devices)
            m_error = "the emulator process reported no port or too few devices";
    }
    ~EmulatorProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    const char *error() const { return m_error; }
    quint16 port() const { return m_port; }
    QList<QHostAddress> addresses() const { return m_addresses; }
    void startUpdates()
    {
        m_process.write("update\n");
        m_process.waitForBytesWritten(1000);
    }
    // Ends the changes; the number of devices silenced, -1 without answer.
    int stopUpdates()
    {
        m_process.write("stop\n");
        m_process.waitForBytesWritten(1000);
        const QByteArray line = readLine(10000);
        return line.startsWith("silenced ") ? line.mid(9).toInt() : -1;
    }

private:
    // The next line of the emulator's output without its end; null after
    // the time-out or the process's end.
    QByteArray readLine(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine()) {
            const int left = timeoutMs - int(clock.elapsed());
            if (left <= 0 || !m_process.waitForReadyRead(left))
                return QByteArray();
        }
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
    quint16 m_port = 0;
    QList<QHostAddress> m_addresses;
    const char *m_error = nullptr;
};

int onlineCount(const DeviceOverviewModel *model)
{
    int n = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const Pxa::Device *d = model->deviceAt(row);
        n += d && d->isOnline() ? 1 : 0;
    }
    return n;
}

} // namespace

static void BM_ManagerWindow_100EmulatedDevicesAppearAndUpdate_GuiThreadBusyFraction(benchmark::State &state)
{
    // Every emulated amplifier lacks the DSP resource description and says so once.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\npxl.dspresources.warning=false"));
    Pxa::LinkTiming::setCurrent(Pxa::LinkTiming::defaults());
    Pxl::registerMetaTypes();
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    initApplicationStyle(QString());

    for (auto _ : state) {
        EmulatorProcess emu(DeviceCount);
        if (emu.error()) {
            state.SkipWithError(emu.error());
            return;
        }

        ManagerServices services;
        services.repository = &registry;
        services.interfaceAddress = QHostAddress(QHostAddress::LocalHost);
        services.devicePort = emu.port();
        auto window = std::make_unique<ZorManagerWindow>(services);
        window->resize(window->width(), 800);
        window->show();
        DeviceOverviewModel *model = window->deviceOverviewModel();
        // The window's first exposure and paint belong to its opening, not to
        // the devices' appearance: they are done before the probe starts.
        runUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000);
        runEventsFor(500);

        // Appearing.
        GuiThreadProbe appear;
        appear.start();
        QElapsedTimer clock;
        clock.start();
        window->deviceManager()->ipExchanger()->setWatchlist(emu.addresses());
        runUntil([&] { return onlineCount(model) >= DeviceCount; }, 60000);
        appear.stop();
        const double appearMs = double(clock.elapsed());
        // Let the rest of the initial synchronisation settle.
        runEventsFor(2000);

        // Updating: monitoring demanded from every device.
        for (int row = 0; row < model->rowCount(); ++row) {
            if (Pxl::SyncManagerBase *m = window->deviceManager()->syncManager(model->deviceAt(row)))
                m->addCategoryDemand({Pxl::AbstractSyncManager::Monitoring});
        }
        int onlineChanges = 0;
        int fewestOnline = DeviceCount;
        QObject::connect(model, &DeviceOverviewModel::deviceOnlineStateChanged, window.get(), [&] {
            ++onlineChanges;
            fewestOnline = qMin(fewestOnline, onlineCount(model));
        });
        GuiThreadProbe update;
        update.start();
        emu.startUpdates();
        runEventsFor(UpdateMs);
        update.stop();
        const int toggles = emu.stopUpdates();

        state.counters["appear_ms"] = appearMs;
        state.counters["appear_gui_busy_fraction"] = appear.busyFraction();
        state.counters["appear_longest_block_ms"] = appear.longestBlockMs();
        state.counters["update_gui_busy_fraction"] = update.busyFraction();
        state.counters["update_longest_block_ms"] = update.longestBlockMs();
        state.counters["appear_longest_block_cpu_ms"] = appear.longestBlockCpuMs();
        state.counters["update_longest_block_cpu_ms"] = update.longestBlockCpuMs();
        state.counters["appear_longest_cpu_turn_ms"] = appear.longestCpuTurnMs();
        state.counters["update_longest_cpu_turn_ms"] = update.longestCpuTurnMs();
        state.counters["rows"] = model->rowCount();
        state.counters["online_at_end"] = onlineCount(model);
        state.counters["silenced_devices"] = toggles;
        state.counters["online_changes"] = onlineChanges;
        state.counters["fewest_online"] = fewestOnline;

        std::printf("manager window, 100 devices in their own process: appearance %.0f ms, GUI busy %.3f (goal < "
                    "0.20), longest block %.1f ms (%.1f ms CPU), longest turn in CPU time %.1f ms; update: GUI busy %.3f, "
                    "longest block %.1f ms (%.1f ms CPU; goal <= 16 ms: %s), longest turn in CPU time %.1f ms; %d "
                    "silenced, %d online changes, fewest online %d\n",
                    appearMs, appear.busyFraction(), appear.longestBlockMs(), appear.longestBlockCpuMs(),
                    appear.longestCpuTurnMs(), update.busyFraction(), update.longestBlockMs(),
                    update.longestBlockCpuMs(), update.longestBlockMs() <= 16.0 ? "met" : "NOT met",
                    update.longestCpuTurnMs(), toggles, onlineChanges, fewestOnline);

        window->deviceManager()->onAboutToQuit();
        window.reset();
    }
}
BENCHMARK(BM_ManagerWindow_100EmulatedDevicesAppearAndUpdate_GuiThreadBusyFraction)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Halcyra"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
