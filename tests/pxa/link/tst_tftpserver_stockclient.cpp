// The TFTP server against the stock TFTP client of the system (tftp-hpa's
// tftp), on 127.0.0.1 and a port the system picks: files fetched in binary
// mode are compared byte for byte with the served ones, also through a relay
// that loses 5 % of the datagrams in each direction.
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>
#include <memory>
#include <random>

#include "pxa/link/ipdataexchanger.h" // declares QHostAddress as a meta type
#include "pxa/link/tftpserver.h"
#include "support/logcapture.h"
#include "support/testmain.h"
#include "support/testsettings.h"

using namespace Pxa;

namespace {

const QHostAddress Loopback(QStringLiteral("127.0.0.1"));

QByteArray tftpStockClientPattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + (i >> 9) * 7) & 0xff);
    return bytes;
}

// Passes datagrams between a TFTP client and the server and drops some of
// them, in each direction on its own: every 20th, or each with a chance of
// 5 % from a fixed seed. The client talks to port(); the relay sends read
// requests on to the server's listening port and everything else to the
// port the transfer answers from.
class LossyRelay : public QObject
{
public:
    enum Loss { Every20th, Random5Percent };

    LossyRelay(quint16 serverPort, Loss loss) : m_serverPort(serverPort), m_loss(loss)
    {
        m_clientSide.bind(Loopback, 0, QUdpSocket::DontShareAddress);
        m_serverSide.bind(Loopback, 0, QUdpSocket::DontShareAddress);
        connect(&m_clientSide, &QUdpSocket::readyRead, this, &LossyRelay::fromClient);
        connect(&m_serverSide, &QUdpSocket::readyRead, this, &LossyRelay::fromServer);
    }

    quint16 port() const { return m_clientSide.localPort(); }
    int droppedToServer() const { return m_dropped[0]; }
    int droppedToClient() const { return m_dropped[1]; }

private:
    bool drop(int direction)
    {
        ++m_count[direction];
        const bool lost = m_loss == Every20th ? m_count[direction] % 20 == 0 : m_chance(m_random) < 0.05;
        m_dropped[direction] += lost ? 1 : 0;
        return lost;
    }
    void fromClient()
    {
        while (m_clientSide.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_clientSide.receiveDatagram();
            m_client = d.senderAddress();
            m_clientPort = quint16(d.senderPort());
            if (drop(0))
                continue;
            const bool request = d.data().size() >= 2 && qFromBigEndian<quint16>(d.data().constData()) == 1;
            m_serverSide.writeDatagram(d.data(), Loopback, request ? m_serverPort : m_transferPort);
        }
    }
    void fromServer()
    {
        while (m_serverSide.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_serverSide.receiveDatagram();
            m_transferPort = quint16(d.senderPort());
            if (drop(1))
                continue;
            m_clientSide.writeDatagram(d.data(), m_client, m_clientPort);
        }
    }

    QUdpSocket m_clientSide;
    QUdpSocket m_serverSide;
    quint16 m_serverPort;
    quint16 m_transferPort = 0;
    QHostAddress m_client;
    quint16 m_clientPort = 0;
    Loss m_loss;
    std::mt19937 m_random{20261214};
    std::uniform_real_distribution<double> m_chance{0.0, 1.0};
    int m_count[2] = {0, 0};
    int m_dropped[2] = {0, 0};
};

} // namespace

class TestTftpStockClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fetchesFile_data();
    void fetchesFile();
    void fetchesFileThroughLossyRelay_data();
    void fetchesFileThroughLossyRelay();

private:
    // Runs the stock client: get fw.bin from 127.0.0.1:port into out.
    bool runClient(quint16 port, const QString &out, int timeoutMs);

    QString tftp;
    std::unique_ptr<QTemporaryDir> dir;
};

void TestTftpStockClient::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("tst_tftpserver_stockclient"));
    qRegisterMetaType<QProcess::ExitStatus>();
    tftp = QStandardPaths::findExecutable(QStringLiteral("tftp"));
}

void TestTftpStockClient::init()
{
    if (tftp.isEmpty())
        QSKIP("The stock TFTP client \"tftp\" is missing (Debian package tftp-hpa, installed by scripts/deps.sh)");
    QSettings().setValue(QStringLiteral("tftp/port"), 0);
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestTftpStockClient::cleanup()
{
    dir.reset();
}

bool TestTftpStockClient::runClient(quint16 port, const QString &out, int timeoutMs)
{
    QProcess client;
    client.setProgram(tftp);
    // Binary mode: the client's default, netascii, is not served.
    client.setArguments({QStringLiteral("-m"), QStringLiteral("binary"), Loopback.toString(), QString::number(port),
                         QStringLiteral("-c"), QStringLiteral("get"), QStringLiteral("fw.bin"), out});
    QSignalSpy done(&client, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    client.start();
    if (!client.waitForStarted(5000))
        return false;
    // The server answers from this thread's event loop, which the spy runs.
    if (!done.wait(timeoutMs)) {
        client.kill();
        client.waitForFinished(5000);
        return false;
    }
    return true;
}

void TestTftpStockClient::fetchesFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("511 bytes") << 511;
    QTest::newRow("512 bytes") << 512;
    QTest::newRow("513 bytes") << 513;
    QTest::newRow("4 MiB") << 4 * 1024 * 1024;
}

void TestTftpStockClient::fetchesFile()
{
    QFETCH(int, size);
    const QByteArray content = tftpStockClientPattern(size);
    const QString path = dir->filePath(QStringLiteral("fw.bin"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(size));
    }
    TftpServer server(path, Loopback);
    QSignalSpy started(&server, &TftpServer::started);
    QSignalSpy finished(&server, &TftpServer::transferFinished);
    server.start();
    QCOMPARE(started.count(), 1);

    const QString out = dir->filePath(QStringLiteral("fetched.bin"));
    QVERIFY(runClient(server.serverPort(), out, 120000));
    QFile fetched(out);
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    const QByteArray got = fetched.readAll();
    QCOMPARE(got.size(), content.size());
    QVERIFY(got == content);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).value<QHostAddress>(), Loopback);
}

void TestTftpStockClient::fetchesFileThroughLossyRelay_data()
{
    QTest::addColumn<int>("loss");
    QTest::newRow("every 20th datagram") << int(LossyRelay::Every20th);
    QTest::newRow("5 % at random") << int(LossyRelay::Random5Percent);
}

void TestTftpStockClient::fetchesFileThroughLossyRelay()
{
    QFETCH(int, loss);
    const QByteArray content = tftpStockClientPattern(32 * 1024 + 100); // 65 blocks
    const QString path = dir->filePath(QStringLiteral("fw.bin"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
    }
    TftpServer server(path, Loopback);
    QSignalSpy finished(&server, &TftpServer::transferFinished);
    QSignalSpy failed(&server, &TftpServer::transferFailed);
    server.start();
    QVERIFY(server.serverPort() != 0);
    LossyRelay relay(server.serverPort(), LossyRelay::Loss(loss));
    LogCapture log;

    const QString out = dir->filePath(QStringLiteral("fetched.bin"));
    QVERIFY(runClient(relay.port(), out, 120000));
    QVERIFY(relay.droppedToServer() > 0);
    QVERIFY(relay.droppedToClient() > 0);
    QFile fetched(out);
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    QVERIFY(fetched.readAll() == content);
    // The transfer ends once: finished, or, when the last acknowledgement
    // was lost and the client has gone, failed after the resends.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 10000);
    if (failed.count() == 1) {
        QVERIFY(log.lines().contains(
            QStringLiteral("warning: Maximum number of resends reached at block # 65 . Giving up.")));
    }
}

HALCYRA_TEST_MAIN(TestTftpStockClient)
#include "tst_tftpserver_stockclient.moc"
