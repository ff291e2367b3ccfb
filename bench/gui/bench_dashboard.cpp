// Sixteen logical channels on dashboards under monitoring data at the
// device's rate: four emulated second-generation amplifiers (127.0.0.2
// onwards, in an emulator thread of their own) with four used channels each
// (a device holds at most four), found by the manager window on loopback; the
// controller window of each is opened from the device table, as a user does,
// and stays on its dashboard. While the windows are shown each device streams
// monitoring data at the period the window asks for (100 ms), with new levels
// for its twelve inputs and four outputs in every message. Measured over 10 s
// once every window is in step:
//  - gui_busy_fraction: CPU time of the GUI thread over the wall time; the
//    goal is below 0.25;
//  - longest_block_ms: the largest gap between two runs of a 1 ms precise
//    timer in the GUI thread less its interval;
//  - monitoring_messages: the monitoring messages the windows received;
//  - strips: the strips the dashboards show.
// A second run streams at 10 ms, the shortest period a device can be asked for.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTimer>

#include <time.h>

#include <functional>
#include <memory>

#include "common/style/applicationstyle.h"
#include "common/utils/uiscaler.h"
#include "controller/window/controllerwindow.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/identity/devicedata.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/linktiming.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/sync/abstractsyncmanager.h"
#include "pxl/sync/syncmanagerbase.h"
#include "amp2devicedata.h"
#include "support/emulateddevice.h"
#include "threadtime.h"
#include "support/monitoringpayload.h"
#include "support/udpemulator.h"

namespace {

constexpr int DeviceCount = 4;
constexpr int MeasureMs = 10000;

// The running preset: four channels, each on its own output.
QByteArray presetImage(const Pxl::DCRUniversal &registry)
{
    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(registry);
    for (int o = 0; o < 4; ++o) {
        preset->setValue(Pxl::outputAddr(o).child(QStringLiteral("input-ref")), o);
        preset->setValue(Pxl::outputAddr(o).child(QStringLiteral("speaker-component-channel-id")), 0);
    }
    return registry.binaryConverter()->binaryFromPreset(*preset);
}

QByteArray monitoringPayload(QRandomGenerator &random)
{
    MonitoringPayload payload;
    payload.inputs.resize(12);
    for (float &level : payload.inputs)
        level = float(random.bounded(1.0));
    payload.outputs.resize(4);
    for (float &level : payload.outputs)
        level = float(random.bounded(1.0));
    payload.channelBlock = true;
    payload.inputStatus = true;
    payload.signalBits = 0xFFF;
    payload.limiterArea = true;
    return payload.bytes();
}

// Measures the GUI thread: its CPU time and the longest time the event loop
// did not run a 1 ms timer.
class GuiThreadProbe
{
public:
    GuiThreadProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestGapNs = qMax(m_longestGapNs, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_cpu = threadSeconds();
        m_clock.start();
        m_last = 0;
        m_tick.start();
    }
    void stop()
    {
        m_tick.stop();
        m_cpu = threadSeconds() - m_cpu;
        m_wallNs = m_clock.nsecsElapsed();
    }
    double busyFraction() const { return m_wallNs > 0 ? m_cpu / (double(m_wallNs) * 1e-9) : 0.0; }
    double longestBlockMs() const { return qMax(0.0, double(m_longestGapNs) * 1e-6 - 1.0); }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestGapNs = 0;
    qint64 m_wallNs = 0;
    double m_cpu = 0.0;
};

// Runs the event loop, sleeping while there is nothing to do, until done or
// the time-out; done is checked every 20 ms.
void runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (done())
        return;
    check.start();
    loop.exec();
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void runDashboards(benchmark::State &state, int monitoringMs)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\npxl.dspresources.warning=false"));
    Pxa::LinkTiming timing = Pxa::LinkTiming::defaults();
    timing.monitoringPeriodMs = monitoringMs;
    Pxa::LinkTiming::setCurrent(timing);
    Pxl::registerMetaTypes();
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    initApplicationStyle(QString());
    const QByteArray image = presetImage(registry);

    for (auto _ : state) {
        Emu::UdpEmulator emu;
        emu.runInOwnThread();
        emu.run([&] {
            for (int n = 2; n < 2 + DeviceCount; ++n) {
                Emu::EmulatedDevice *device = emu.addDevice(n, 0xE2000000u + quint32(n));
                device->setAnswerPayload(0x02, amp2DeviceDataAnswer(QStringLiteral("Amp %1").arg(n)));
                device->setReadData(0x03, QByteArray(4, '\0'));
                device->setReadData(0x06, image);
            }
        });

        ManagerServices services;
        services.repository = &registry;
        services.interfaceAddress = QHostAddress(QHostAddress::LocalHost);
        services.devicePort = emu.port();
        PxaGui::UiScaler::setScaleFactor(1.0);
        auto window = std::make_unique<ZorManagerWindow>(services);
        window->show();
        DeviceOverviewModel *model = window->deviceOverviewModel();
        window->deviceManager()->ipExchanger()->setWatchlist(emu.addresses());
        runUntil([&] { return model->rowCount() >= DeviceCount; }, 60000);

        // The controller windows, opened from the device table.
        QList<TarnixCon::ControllerWindow *> controllers;
        for (int row = 0; row < model->rowCount(); ++row) {
            Pxa::Device *device = model->deviceAt(row);
            QAction *toggle = model->actionOf(device, ManagerDeviceEntry::Controller);
            runUntil([toggle] { return toggle && toggle->isEnabled(); }, 20000);
            if (toggle)
                toggle->trigger();
            if (auto *c = qobject_cast<TarnixCon::ControllerWindow *>(window->controllerWindow(device)))
                controllers << c;
        }
        const auto inStep = [&] {
            for (TarnixCon::ControllerWindow *c : controllers) {
                const Pxl::AbstractSyncManager *m = window->deviceManager()->syncManager(c->controlledDevice());
                if (!m || m->combinedSyncState() != Pxl::AbstractSyncManager::InSync)
                    return false;
            }
            return controllers.size() == DeviceCount;
        };
        runUntil(inStep, 60000);
        runEventsFor(1000);

        // New levels in every message.
        QTimer *levels = nullptr;
        emu.run([&] {
            levels = new QTimer;
            levels->setInterval(monitoringMs);
            auto random = std::make_shared<QRandomGenerator>(7);
            QObject::connect(levels, &QTimer::timeout, [&emu, random] {
                for (int n = 2; n < 2 + DeviceCount; ++n)
                    emu.device(n)->setMonitoringPayload(0, monitoringPayload(*random));
            });
            levels->start();
        });
        int messages = 0;
        QObject counter;
        for (TarnixCon::ControllerWindow *c : controllers) {
            QObject::connect(c->controlledDevice(), &Pxa::Device::receivedMonitoringData, &counter, [&messages] { ++messages; });
        }

        GuiThreadProbe probe;
        probe.start();
        runEventsFor(MeasureMs);
        probe.stop();
        emu.run([&] { delete levels; });

        int strips = 0;
        for (TarnixCon::ControllerWindow *c : controllers)
            strips += c->tabWidget()->count() - 1;
        state.counters["gui_busy_fraction"] = probe.busyFraction();
        state.counters["longest_block_ms"] = probe.longestBlockMs();
        state.counters["monitoring_messages"] = messages;
        state.counters["windows"] = controllers.size();
        state.counters["channels"] = strips;
        state.counters["in_step"] = inStep() ? 1 : 0;

        window->deviceManager()->onAboutToQuit();
        window.reset();
    }
    Pxa::LinkTiming::setCurrent(Pxa::LinkTiming::defaults());
}

} // namespace

static void BM_Dashboard_16ChannelsOn4Amplifiers_Monitoring100ms_GuiThreadBusyFraction(benchmark::State &state)
{
    runDashboards(state, 100);
}
BENCHMARK(BM_Dashboard_16ChannelsOn4Amplifiers_Monitoring100ms_GuiThreadBusyFraction)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_Dashboard_16ChannelsOn4Amplifiers_Monitoring10ms_GuiThreadBusyFraction(benchmark::State &state)
{
    runDashboards(state, 10);
}
BENCHMARK(BM_Dashboard_16ChannelsOn4Amplifiers_Monitoring10ms_GuiThreadBusyFraction)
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
