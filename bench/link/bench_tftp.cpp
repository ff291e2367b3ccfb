// The firmware TFTP server against tftpd-hpa: both serve the same 4 MiB file
// on 127.0.0.1 to the same stock client (tftp-hpa's tftp, binary mode), one
// fetch from each per round, in alternating order. The server runs in a
// thread of its own, as during a firmware upload.
//
// The benchmark's time is one fetch from our server, from the client's start
// to its end. ours_MBps and tftpd_hpa_MBps are the mean rates of the two
// servers; ours_vs_tftpd_hpa is ours over tftpd-hpa's (at or above 1.0 our
// server is not slower). Needs /usr/bin/tftp and /usr/sbin/in.tftpd (Debian
// packages tftp-hpa and tftpd-hpa, or HALCYRA_TFTP and HALCYRA_TFTPD);
// without them it is skipped.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>

#include "pxa/link/tftpserver.h"

using namespace Pxa;

namespace {

constexpr int FileSize = 4 << 20;

QString programPath(const char *variable, const char *fallback)
{
    const QString path = qEnvironmentVariable(variable, QString::fromLatin1(fallback));
    const QFileInfo info(path);
    return info.isAbsolute() && info.isExecutable() ? path : QString();
}

// A free UDP port of 127.0.0.1 (free when asked).
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress);
    return probe.localPort();
}

// Whether something has bound port of 127.0.0.1, waiting up to timeoutMs.
bool portTaken(quint16 port, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress))
            return true;
        probe.close();
        QThread::msleep(10);
    } while (!deadline.hasExpired());
    return false;
}

class Fixture
{
public:
    Fixture()
    {
        m_client = programPath("HALCYRA_TFTP", "/usr/bin/tftp");
        const QString tftpd = programPath("HALCYRA_TFTPD", "/usr/sbin/in.tftpd");
        if (m_client.isEmpty() || tftpd.isEmpty()) {
            m_error = "stock TFTP programs not found (tftp-hpa, tftpd-hpa; HALCYRA_TFTP, HALCYRA_TFTPD)";
            return;
        }
        if (!m_root.isValid() || !m_out.isValid()) {
            m_error = "no temporary folder";
            return;
        }
        m_data.resize(FileSize);
        for (int i = 0; i < FileSize; ++i)
            m_data[i] = char((i * 131 + (i >> 9) * 7) & 0xff);
        const QString path = m_root.filePath(QStringLiteral("fw.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_data) != m_data.size() || !file.flush()) {
            m_error = "cannot write the served file";
            return;
        }
        file.close();
        // tftpd-hpa changes its root to the folder and takes on the user that
        // runs the benchmark.
        const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther;
        QFile::setPermissions(m_root.path(), readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                 | QFileDevice::ExeOther);
        QFile::setPermissions(path, readable);

        m_oursThread.start(QThread::LowPriority);
        m_ours = new TftpServer(path, QHostAddress::LocalHost);
        m_ours->moveToThread(&m_oursThread);
        QObject::connect(&m_oursThread, &QThread::finished, m_ours, &QObject::deleteLater);
        QMetaObject::invokeMethod(m_ours, &TftpServer::start, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(m_ours, [this] { return m_ours->serverPort(); }, Qt::BlockingQueuedConnection,
                                  &m_oursPort);
        if (m_oursPort == 0) {
            m_error = "our TFTP server does not start";
            return;
        }

        const passwd *user = ::getpwuid(::geteuid());
        m_tftpdPort = freePort();
        m_tftpd.setProgram(tftpd);
        m_tftpd.setArguments({QStringLiteral("-L"), QStringLiteral("-s"), m_root.path(), QStringLiteral("-a"),
                              QStringLiteral("127.0.0.1:%1").arg(m_tftpdPort), QStringLiteral("-u"),
                              QString::fromLocal8Bit(user ? user->pw_name : "nobody")});
        m_tftpd.setProcessChannelMode(QProcess::ForwardedChannels);
        m_tftpd.start();
        if (!m_tftpd.waitForStarted(5000) || !portTaken(m_tftpdPort, 5000))
            m_error = "tftpd-hpa does not start";
    }

    ~Fixture()
    {
        if (m_tftpd.state() != QProcess::NotRunning) {
            m_tftpd.terminate();
            if (!m_tftpd.waitForFinished(2000))
                m_tftpd.kill();
            m_tftpd.waitForFinished(2000);
        }
        m_oursThread.quit();
        m_oursThread.wait();
    }

    const char *error() const { return m_error; }
    quint16 oursPort() const { return m_oursPort; }
    quint16 tftpdPort() const { return m_tftpdPort; }

    // One fetch of fw.bin from 127.0.0.1:port by the stock client: the
    // seconds from its start to its end, or a negative value when the file
    // does not arrive whole.
    double fetch(quint16 port)
    {
        const QString out = m_out.filePath(QStringLiteral("fetched.bin"));
        QFile::remove(out);
        QProcess client;
        client.setProgram(m_client);
        client.setArguments({QStringLiteral("-m"), QStringLiteral("binary"), QStringLiteral("127.0.0.1"),
                             QString::number(port), QStringLiteral("-c"), QStringLiteral("get"),
                             QStringLiteral("fw.bin"), out});
        client.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        client.start();
        if (!client.waitForFinished(120000)) {
            client.kill();
            client.waitForFinished(2000);
            return -1;
        }
        const double seconds = double(t.nsecsElapsed()) * 1e-9;
        QFile fetched(out);
        return fetched.open(QIODevice::ReadOnly) && fetched.readAll() == m_data ? seconds : -1;
    }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_out;
    QString m_client;
    QByteArray m_data;
    QThread m_oursThread;
    TftpServer *m_ours = nullptr;
    quint16 m_oursPort = 0;
    QProcess m_tftpd;
    quint16 m_tftpdPort = 0;
    const char *m_error = nullptr;
};

} // namespace

static void BM_Serve4MiBToStockTftpClientOursVsTftpdHpaOverLoopback(benchmark::State &state)
{
    Fixture fixture;
    if (fixture.error()) {
        state.SkipWithError(fixture.error());
        return;
    }
    // Warm-up: one fetch from each.
    if (fixture.fetch(fixture.oursPort()) < 0 || fixture.fetch(fixture.tftpdPort()) < 0) {
        state.SkipWithError("warm-up fetch failed");
        return;
    }
    double ours = 0;
    double tftpd = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0;
        double b = 0;
        if (oursFirst) {
            a = fixture.fetch(fixture.oursPort());
            b = fixture.fetch(fixture.tftpdPort());
        } else {
            b = fixture.fetch(fixture.tftpdPort());
            a = fixture.fetch(fixture.oursPort());
        }
        oursFirst = !oursFirst;
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "fetch from our server failed" : "fetch from tftpd-hpa failed");
            return;
        }
        state.SetIterationTime(a);
        ours += a;
        tftpd += b;
    }
    const double n = double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize);
    state.counters["ours_MBps"] = n * FileSize / ours / 1e6;
    state.counters["tftpd_hpa_MBps"] = n * FileSize / tftpd / 1e6;
    state.counters["ours_vs_tftpd_hpa"] = tftpd / ours;
}
BENCHMARK(BM_Serve4MiBToStockTftpClientOursVsTftpdHpaOverLoopback)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The listening port is a setting: the benchmark's own, in the test
    // folders, so that no user settings change.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvorn"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_tftp"));
    QSettings().setValue(QStringLiteral("tftp/port"), 0);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type >= QtWarningMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
