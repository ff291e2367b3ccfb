// The emulated amplifiers of the manager window's benchmark, in a process of
// their own so that the window's figures are the window's alone (in the
// benchmark's process they shared its cores and memory traffic):
//
//   bench_manageremulator <devices>
//
// Serves <devices> second-generation amplifiers (type 176) on loopback
// (127.A.B.2 onwards, the block this process claims) and writes "port <n>",
// one "address <a>" per device and "ready" to standard output. Then it reads
// commands, one per line, from standard input:
//   update  every device streams monitoring data every 100 ms, reports a
//           change of its running preset (a recall notification that toggles
//           the preset's modified mark) once a second, and every 500 ms one
//           more device stops answering for 7 s (past the link's connection
//           time-out), in turn;
//   stop    ends the changes and answers "silenced <n>" (devices silenced);
//   quit    (or the end of standard input) ends the process.
// Loopback only.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "amp2devicedata.h"
#include "support/emulateddevice.h"
#include "support/udpemulator.h"

namespace {

constexpr int MonitoringMs = 100;
constexpr int PresetChangeMs = 1000;
constexpr int OnlineToggleMs = 500;
// A device stays silent for this many turns of 500 ms: longer than the link's
// connection time-out of 5 s.
constexpr int SilentTurns = 14;

// Monitoring data of four inputs and four outputs without extra blocks.
QByteArray monitoringPayload(quint8 level)
{
    QByteArray payload(4 + 4 * 4 + 4 * 4, char(level));
    payload[0] = 1;
    payload[1] = 4;
    payload[2] = 4;
    payload[3] = 0;
    return payload;
}

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int deviceCount = argc > 1 ? std::atoi(argv[1]) : 100;
    if (deviceCount < 1 || deviceCount > 250) {
        std::fprintf(stderr, "usage: %s <devices, 1 to 250>\n", argv[0]);
        return 2;
    }
    Emu::UdpEmulator emu;
    for (int n = 2; n < 2 + deviceCount; ++n) {
        Emu::EmulatedDevice *device = emu.addDevice(n, 0xE1000000u + quint32(n));
        if (!device) {
            std::fprintf(stderr, "device %d cannot be bound\n", n);
            return 1;
        }
        device->setAnswerPayload(0x02, amp2DeviceDataAnswer(QStringLiteral("Amp %1").arg(n, 3, 10, QLatin1Char('0'))));
        device->setReadData(0x03, QByteArray(4, '\0')); // empty preset and crossover lists
    }

    int tick = 0;
    QTimer streams;
    streams.setInterval(MonitoringMs);
    QObject::connect(&streams, &QTimer::timeout, [&] {
        ++tick;
        const int presetEvery = PresetChangeMs / MonitoringMs;
        for (int n = 2; n < 2 + deviceCount; ++n) {
            Emu::EmulatedDevice *device = emu.device(n);
            device->sendNotification(10, monitoringPayload(quint8(tick + n)));
            // Staggered: a tenth of the devices each tick.
            if ((tick + n) % presetEvery == 0) {
                const char dirty = char(((tick + n) / presetEvery) & 1);
                device->sendNotification(4, QByteArray("\x00", 1) + dirty + QByteArray(2, '\0'));
            }
        }
    });
    int toggles = 0;
    QTimer toggler;
    toggler.setInterval(OnlineToggleMs);
    QObject::connect(&toggler, &QTimer::timeout, [&] {
        // Devices 2, 3, 4 ... in turn stop answering, each long enough for the
        // link to give it up, and come back in the same order.
        const int off = 2 + toggles;
        const int back = off - SilentTurns;
        if (off < 2 + deviceCount)
            emu.device(off)->faults().dropIncoming = 1.0;
        if (back >= 2 && back < 2 + deviceCount)
            emu.device(back)->faults().dropIncoming = 0.0;
        ++toggles;
    });

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        input.append(buffer, int(got));
        for (int end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            const QByteArray command = input.left(end).trimmed();
            input.remove(0, end + 1);
            if (command == "update") {
                streams.start();
                toggler.start();
            } else if (command == "stop") {
                streams.stop();
                toggler.stop();
                say("silenced " + QByteArray::number(toggles));
            } else if (command == "quit") {
                app.quit();
            }
        }
    });

    say("port " + QByteArray::number(emu.port()));
    for (const QHostAddress &address : emu.addresses())
        say("address " + address.toString().toLatin1());
    say("ready");
    return app.exec();
}
