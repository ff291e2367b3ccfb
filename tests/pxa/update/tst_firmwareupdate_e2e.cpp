// Firmware updates end to end: the uploader drives the real link against the
// emulated device, which installs what it is sent, fetches "firmware.bin"
// over TFTP as a version-1 bootloader does, and goes away and comes back.
#include <QtTest>
#include <QUdpSocket>

#include "pxa/core/metatypes.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/firmware/firmwarefile.h"
#include "pxa/update/firmwareuploader.h"
#include "pxa/update/v1uploadstrategy.h"
#include "pxa/update/v2uploadstrategy.h"

#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/firmwarefiles.h"
#include "support/testsettings.h"
#include "fakebootloaderrepository.h"
#include "support/testmain.h"

using namespace Pxa;
using FirmwareFiles::packedVersion;
using FirmwareFiles::pattern;
using Emu::EmulatedDevice;
using Emu::EmulatedDeviceLink;

namespace {

constexpr int Wait = 30000;
const QString firmwareUpdateEndToEndDeviceName = QStringLiteral("Stage Left");

bool portIsFree(quint16 port)
{
    QUdpSocket socket;
    return socket.bind(QHostAddress(QHostAddress::LocalHost), port, QUdpSocket::DontShareAddress);
}

// The link's quick timing with a start timer that a loaded machine meets.
LinkTiming timing(int tftpStartMs = 10000)
{
    LinkTiming t = EmulatedDeviceLink::quickTiming();
    t.tftpStartTimeoutMs = tftpStartMs;
    return t;
}

// One emulated device on 127.0.0.host with its link and device object.
struct Rig
{
    Rig(quint32 uid, int protocolVersionIndex, int host, int components, const LinkTiming &t = timing())
        : link(uid, EmulatedDeviceLink::Setup{protocolVersionIndex, host}, t)
    {
        emu = link.emulated;
        emu->updateBehaviour().offlineMs = 100;
        this->components = components;
    }
    bool start()
    {
        if (!emu || !link.start())
            return false;
        DeviceData data = device(0x1F, "1.2.3.4");
        data.setName(firmwareUpdateEndToEndDeviceName);
        if (!link.initDevice(data, components))
            return false;
        dev = link.device;
        return true;
    }
    int installs() const
    {
        int n = 0;
        for (int i = 0; i < emu->firmwareComponentCount(); ++i)
            n += emu->firmwareComponent(i).installs;
        return n;
    }
    bool sawCommand(int type) const
    {
        for (const QByteArray &m : emu->commands()) {
            if (quint8(m.at(0)) == type)
                return true;
        }
        return false;
    }

    EmulatedDeviceLink link;
    EmulatedDevice *emu = nullptr;
    DirectlyConnectedDevice *dev = nullptr;
    int components = 1;
};

struct firmwareUpdateEndToEndReport
{
    QString title;
    QString message;
};

} // namespace

class TestFirmwareUpdateEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void version2UpdatesBootloadersFirst_data();
    void version2UpdatesBootloadersFirst();
    void version1FetchesOverTftp_data();
    void version1FetchesOverTftp();
    void downgradeTakesTheVersion1Way();
    void version2Failures_data();
    void version2Failures();
    void version1Failures_data();
    void version1Failures();
    void twoVersion1UploadsAtOnce();
    void destroyedDuringVersion1Transfer();

private:
    FirmwareUploader *makeUploader(const QString &path);
    QString file(const QByteArray &bytes);
    QStringList titles() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    FakeBootloaderRepository m_repo;
    quint16 m_tftpPort = 0;
    QList<firmwareUpdateEndToEndReport> m_reports;
    std::vector<std::unique_ptr<FirmwareUploader>> m_uploaders;
};

void TestFirmwareUpdateEndToEnd::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("tst_firmwareupdate_e2e"));
    registerMetaTypes();
}

void TestFirmwareUpdateEndToEnd::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_repo = FakeBootloaderRepository();
    m_reports.clear();
    // A port the system picks now, free for the servers of this test.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_tftpPort = probe.localPort();
    probe.close();
    QSettings().setValue(QStringLiteral("tftp/port"), m_tftpPort);
}

void TestFirmwareUpdateEndToEnd::cleanup()
{
    m_uploaders.clear();
    m_dir.reset();
}

QString TestFirmwareUpdateEndToEnd::file(const QByteArray &bytes)
{
    static int n = 0;
    return FirmwareFiles::write(m_dir->path(), QStringLiteral("fw%1.sfwu").arg(++n), bytes);
}

FirmwareUploader *TestFirmwareUpdateEndToEnd::makeUploader(const QString &path)
{
    m_uploaders.push_back(std::make_unique<FirmwareUploader>(QStringLiteral("tftp_tmp"), &m_repo));
    FirmwareUploader *uploader = m_uploaders.back().get();
    uploader->setSupervisionInterval(Wait);
    uploader->identifyFile(path);
    connect(uploader, &FirmwareUploader::logOutputAvailable, this,
            [this, uploader](const QString &m) { m_reports.append({uploader->title(), m}); });
    return uploader;
}

QStringList TestFirmwareUpdateEndToEnd::titles() const
{
    QStringList t;
    for (const firmwareUpdateEndToEndReport &r : m_reports) {
        if (t.isEmpty() || t.last() != r.title)
            t.append(r.title);
    }
    return t;
}

void TestFirmwareUpdateEndToEnd::version2UpdatesBootloadersFirst_data()
{
    QTest::addColumn<bool>("enciphered");
    QTest::newRow("FWU") << false;
    QTest::newRow("FWE") << true;
}

void TestFirmwareUpdateEndToEnd::version2UpdatesBootloadersFirst()
{
    QFETCH(bool, enciphered);
    Rig rig(0xF00D0001, 1, 2, 2);
    // Long enough for the wait to be watching when the device goes.
    rig.emu->updateBehaviour().offlineDelayMs = 200;
    for (int c = 0; c < 2; ++c) {
        rig.emu->firmwareComponent(c).bootloaderVersion = packedVersion(1, 0, 0, 0);
        rig.emu->firmwareComponent(c).requiredBootloaderVersion = packedVersion(2, 0, 0, 0);
    }
    const QString bootloader = FirmwareFiles::writeBootloader(m_dir->path(), 0x1F, QStringLiteral("2.0.0.0"));
    QFile bootloaderFile(bootloader);
    QVERIFY(bootloaderFile.open(QIODevice::ReadOnly));
    const QByteArray bootloaderBytes = bootloaderFile.readAll();
    m_repo.bootloaders.insert(QStringLiteral("2.0.0.0"), bootloader);
    QVERIFY(rig.start());

    const QByteArray firmware = pattern(40000, 1);
    const QByteArray fwu = FirmwareFiles::fwu(FirmwareFiles::productTag(2), firmware);
    FirmwareUploader *uploader = makeUploader(file(enciphered ? FirmwareFiles::fwe(FirmwareFiles::productTag(2), firmware)
                                                              : fwu));

    // The order of events: reports of the uploader, commands at the device.
    QStringList events;
    int bootloadersAtFirmware = -1;
    connect(uploader, &FirmwareUploader::logOutputAvailable, this,
            [&events, uploader] { events.append(QStringLiteral("report ") + uploader->title()); });
    connect(rig.emu, &EmulatedDevice::commandReceived, this, [&](const QByteArray &m) {
        if (quint8(m.at(0)) != EmulatedDevice::FirmwareUploadType)
            return;
        const bool isBootloader = m.at(16) == 1;
        events.append(QStringLiteral("%1 to %2").arg(isBootloader ? "bootloader" : "firmware").arg(int(quint8(m.at(10)))));
        if (!isBootloader && bootloadersAtFirmware < 0)
            bootloadersAtFirmware = rig.emu->firmwareComponent(0).bootloaderUploads
                + rig.emu->firmwareComponent(1).bootloaderUploads;
    });

    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    uploader->start(rig.dev, true);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
    QCOMPARE(uploader->state(), FirmwareUploader::Idle);
    QCOMPARE(uploader->title(), QStringLiteral("Done"));
    QCOMPARE(uploader->message(), QStringLiteral("Stage Left is now up and running with the new firmware."));
    QCOMPARE(uploader->progress(), 1.0);

    // Both bootloader transfers were started together, the firmware followed both.
    const QStringList expected{"report Updating BL...", "report Updating BL...", "bootloader to 0", "bootloader to 1",
                               "report Preparing...", "firmware to 0", "firmware to 1"};
    QCOMPARE(events.mid(0, 5), expected.mid(0, 5));
    QVERIFY(events.contains("firmware to 0") && events.contains("firmware to 1"));
    QCOMPARE(bootloadersAtFirmware, 2);
    QCOMPARE(titles(), (QStringList{"Updating BL...", "Preparing...", "Uploading...", "Initiating...",
                                    "Processing...", "Done"}));
    QVERIFY(std::any_of(m_reports.cbegin(), m_reports.cend(), [](const firmwareUpdateEndToEndReport &r) {
        return r.message == QStringLiteral("Stage Left is updating itself, waiting for it to come back online...");
    }));

    for (int c = 0; c < 2; ++c) {
        const EmulatedDevice::FirmwareComponent &fw = rig.emu->firmwareComponent(c);
        QCOMPARE(fw.bootloaderUploads, 1);
        QVERIFY(fw.bootloader == bootloaderBytes);
        QCOMPARE(fw.bootloaderVersion, packedVersion(2, 0, 0, 0));
        QCOMPARE(fw.installs, 1);
        // The device runs the FWU file, deciphered where it came enciphered.
        QVERIFY(fw.installedFirmware == fwu);
    }
}

void TestFirmwareUpdateEndToEnd::version1FetchesOverTftp_data()
{
    QTest::addColumn<bool>("enciphered");
    QTest::newRow("FWU") << false;
    QTest::newRow("FWE") << true;
}

void TestFirmwareUpdateEndToEnd::version1FetchesOverTftp()
{
    QFETCH(bool, enciphered);
    Rig rig(0xF00D0002, 0, 3, 1);
    QVERIFY(rig.start());
    const QByteArray firmware = pattern(70000, 2);
    const QByteArray tag = FirmwareFiles::productTag(2);
    FirmwareUploader *uploader =
        makeUploader(file(enciphered ? FirmwareFiles::fwe(tag, firmware) : FirmwareFiles::fwu(tag, firmware)));
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    uploader->start(rig.dev, true);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
    QCOMPARE(uploader->title(), QStringLiteral("Done"));
    QCOMPARE(rig.emu->tftpFetches(), 1);
    // The firmware proper, never the file's header, never cipher text.
    QVERIFY(rig.emu->firmwareComponent(0).installedFirmware == firmware);
    QCOMPARE(rig.installs(), 1);
    const QStringList t = titles();
    QCOMPARE(t.mid(0, 3), (QStringList{"Preparing...", "Uploading...", "Upload Complete"}));
    QCOMPARE(t.last(), QStringLiteral("Done"));
    QCOMPARE(m_reports.first().message,
             QStringLiteral("The firmware upload server is running, now switching device to bootloader mode..."));
    // The server has ended with its transfer: the port is free again.
    QVERIFY(portIsFree(m_tftpPort));
}

void TestFirmwareUpdateEndToEnd::downgradeTakesTheVersion1Way()
{
    Rig rig(0xF00D0003, 1, 4, 2);
    rig.emu->updateBehaviour().bootloaderAfterUpload = packedVersion(0, 0, 0, 5);
    const QString bootloader = FirmwareFiles::writeBootloader(m_dir->path(), 0x1F, QStringLiteral("0.0.0.5"));
    m_repo.bootloaders.insert(QStringLiteral("0.0.0.0"), bootloader);
    QVERIFY(rig.start());
    const QByteArray image = FirmwareFiles::image(5000, 0);
    FirmwareUploader *uploader = makeUploader(file(image));
    QCOMPARE(uploader->fileFormat(), int(FirmwareFile::Image));
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    uploader->start(rig.dev, true);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
    QCOMPARE(titles().first(), QStringLiteral("Downgrading BL..."));
    QCOMPARE(m_reports.first().message, QStringLiteral("Downgrading the bootloader..."));
    for (int c = 0; c < 2; ++c) {
        QCOMPARE(rig.emu->firmwareComponent(c).bootloaderUploads, 1);
        QVERIFY(rig.emu->firmwareComponent(c).installedFirmware == image);
    }
    QCOMPARE(rig.emu->tftpFetches(), 1);
}

void TestFirmwareUpdateEndToEnd::version2Failures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("log");
    const QByteArray fwu = FirmwareFiles::fwu(FirmwareFiles::productTag(2), pattern(3000, 3));
    QTest::newRow("never returns") << fwu << "neverComesBack" << int(FirmwareUploader::UploadFailed) << "Disappeared"
                                   << "<b>Error:</b> Stage Left is not coming back online."
                                   << "Device stays offline";
    QTest::newRow("stays online") << fwu << "neverGoesOffline" << int(FirmwareUploader::UploadFailed) << "Failed"
                                  << "<b>Error:</b> Stage Left cannot be detected going offline."
                                  << "Device stays online";
    QTest::newRow("refused transfer") << fwu << "refuseFirmware" << int(FirmwareUploader::UploadFailed) << "Failed"
                                      << "<b>Error:</b> The firmware update could not be completed."
                                      << "Firmware update failed, reason = 1";
    QTest::newRow("corrupt file") << pattern(3000, 4) << "" << int(FirmwareUploader::InitFailed) << "Init Fail"
                                  << "<b>Error:</b> The file is not a firmware file: no known header was found."
                                  << "No magic header found, file remains unidentified.";
    QTest::newRow("no downgrade bootloader") << FirmwareFiles::image(5000, 0) << "" << int(FirmwareUploader::UploadFailed)
                                             << "Failed"
                                             << "<b>Error:</b> No downgrade compatible bootloader available."
                                             << "No v1 compatible bootloader available.";
}

// Each failure ends in its status with its texts, and the device runs the
// firmware it ran before.
void TestFirmwareUpdateEndToEnd::version2Failures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, behaviour);
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, log);
    Rig rig(0xF00D0004, 1, 5, 1);
    EmulatedDevice::UpdateBehaviour &b = rig.emu->updateBehaviour();
    b.neverComesBack = behaviour == "neverComesBack";
    b.neverGoesOffline = behaviour == "neverGoesOffline";
    b.refuseFirmware = behaviour == "refuseFirmware";
    rig.emu->firmwareComponent(0).installedFirmware = "old";
    QVERIFY(rig.start());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(log));
    FirmwareUploader *uploader = makeUploader(file(bytes));
    uploader->setSupervisionInterval(1000);
    if (status == FirmwareUploader::InitFailed) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing firmware file ")));
    }
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    uploader->start(rig.dev, true);
    QVERIFY(finished.count() == 1 || finished.wait(Wait));
    QCOMPARE(int(finished.at(0).at(0).value<FirmwareUploader::Status>()), status);
    QCOMPARE(int(uploader->status()), status);
    QCOMPARE(uploader->state(), FirmwareUploader::Idle);
    QCOMPARE(uploader->title(), title);
    QCOMPARE(uploader->message(), message);
    QCOMPARE(rig.installs(), 0);
    QCOMPARE(rig.emu->firmwareComponent(0).installedFirmware, QByteArray("old"));
    if (status == FirmwareUploader::InitFailed) {
        QTest::qWait(50);
        QVERIFY(rig.emu->commands().isEmpty()); // not even asked
    }
}

void TestFirmwareUpdateEndToEnd::version1Failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("log");
    QTest::newRow("FWE that cannot be deciphered")
        << "undecipherable" << "<b>Error:</b> The enciphered firmware file cannot be deciphered." << QString();
    QTest::newRow("TFTP port taken") << "portTaken" << "<b>Error:</b> Failed to initialize the server for firmware update."
                                     << "The TFTP server for the firmware update could not be initialized.";
    QTest::newRow("device never asks")
        << "neverFetches"
        << "<b>Error:</b> The firmware update could not be initialized.\nThis may have happened because of a "
           "conflict with your system's firewall."
        << "The firmware upload could not be initialized. Shutting down the server...";
}

void TestFirmwareUpdateEndToEnd::version1Failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, log);
    // The start timer shrunk from 10 s: the device that never asks is given up quickly.
    Rig rig(0xF00D0005, 0, 6, 1, timing(fault == "neverFetches" ? 300 : 10000));
    rig.emu->updateBehaviour().neverFetches = fault == "neverFetches";
    rig.emu->firmwareComponent(0).installedFirmware = "old";
    QVERIFY(rig.start());
    m_repo.deciphers = fault != "undecipherable";
    QUdpSocket blocker;
    if (fault == "portTaken") {
        QVERIFY(blocker.bind(QHostAddress::LocalHost, m_tftpPort, QUdpSocket::DontShareAddress));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to bind TFTP socket on port ")));
    }
    const QByteArray tag = FirmwareFiles::productTag(2);
    const QByteArray firmware = pattern(3000, 5);
    FirmwareUploader *uploader =
        makeUploader(file(fault == "undecipherable" ? FirmwareFiles::fwe(tag, firmware) : FirmwareFiles::fwu(tag, firmware)));
    if (log.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing firmware file ")));
    else
        QTest::ignoreMessage(QtWarningMsg, qPrintable(log));
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    int offline = 0;
    connect(rig.emu, &EmulatedDevice::wentOffline, this, [&offline] { ++offline; });
    uploader->start(rig.dev, true);
    QVERIFY(finished.count() == 1 || finished.wait(Wait));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::InitFailed);
    QCOMPARE(uploader->state(), FirmwareUploader::Idle);
    QCOMPARE(uploader->title(), QStringLiteral("Init Fail"));
    QCOMPARE(uploader->message(), message);
    QCOMPARE(rig.installs(), 0);
    QCOMPARE(rig.emu->firmwareComponent(0).installedFirmware, QByteArray("old"));
    QCOMPARE(rig.emu->tftpFetches(), 0);
    QTest::qWait(50);
    if (fault == "neverFetches") {
        QCOMPARE(offline, 1); // it was switched, and never asked
        // finished came after the server had stopped: the port is free.
        QVERIFY(portIsFree(m_tftpPort));
    } else {
        QCOMPARE(offline, 0);
        QVERIFY(rig.emu->commands().isEmpty()); // never switched to its bootloader
    }
}

// Two version-1 devices behind the same local address at once: the second
// transfer waits for the first to end instead of failing to bind the port.
void TestFirmwareUpdateEndToEnd::twoVersion1UploadsAtOnce()
{
    Rig first(0xF00D0006, 0, 7, 1);
    Rig second(0xF00D0007, 0, 8, 1);
    QVERIFY(first.start());
    QVERIFY(second.start());
    const QByteArray tag = FirmwareFiles::productTag(2);
    const QByteArray a = pattern(60000, 6);
    const QByteArray b = pattern(50000, 7);
    FirmwareUploader *ua = makeUploader(file(FirmwareFiles::fwu(tag, a)));
    FirmwareUploader *ub = makeUploader(file(FirmwareFiles::fwu(tag, b)));
    QSignalSpy fa(ua, &FirmwareUploader::finished);
    QSignalSpy fb(ub, &FirmwareUploader::finished);
    ua->start(first.dev, true);
    ub->start(second.dev, true);
    auto *waiting = qobject_cast<FirmwareUploader::V1UploadStrategy *>(ub->strategy());
    QVERIFY(waiting);
    QVERIFY(waiting->isWaitingForTurn());
    QVERIFY(!waiting->startTimer()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(fa.count() + fb.count(), 2, Wait);
    QCOMPARE(fa.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
    QCOMPARE(fb.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
    QVERIFY(first.emu->firmwareComponent(0).installedFirmware == a);
    QVERIFY(second.emu->firmwareComponent(0).installedFirmware == b);
}

// An uploader destroyed while its transfer runs stops the server, joins the
// worker thread and hands the port on; the device keeps its firmware.
void TestFirmwareUpdateEndToEnd::destroyedDuringVersion1Transfer()
{
    Rig first(0xF00D0008, 0, 9, 1);
    Rig second(0xF00D0009, 0, 10, 1);
    first.emu->firmwareComponent(0).installedFirmware = "old";
    QVERIFY(first.start());
    QVERIFY(second.start());
    const QByteArray tag = FirmwareFiles::productTag(2);
    const QByteArray big = pattern(4 << 20, 8);
    const QByteArray small = pattern(20000, 9);
    auto ua = std::make_unique<FirmwareUploader>(QStringLiteral("tftp_tmp"), &m_repo);
    ua->identifyFile(file(FirmwareFiles::fwu(tag, big)));
    FirmwareUploader *ub = makeUploader(file(FirmwareFiles::fwu(tag, small)));
    QSignalSpy fa(ua.get(), &FirmwareUploader::finished);
    QSignalSpy fb(ub, &FirmwareUploader::finished);
    bool uploading = false;
    connect(ua.get(), &FirmwareUploader::transferProgressed, this, [&uploading] { uploading = true; });
    ua->start(first.dev, true);
    ub->start(second.dev, true);
    QTRY_VERIFY_WITH_TIMEOUT(uploading, Wait);
    QCOMPARE(fa.count(), 0);
    ua.reset();
    // Its server is closed and its thread joined by now; the next transfer
    // starts its server only in a later turn of the event loop.
    QVERIFY(portIsFree(m_tftpPort));

    QVERIFY(fb.wait(Wait));
    QCOMPARE(fb.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
    QVERIFY(second.emu->firmwareComponent(0).installedFirmware == small);
    // The first device gave up its fetch and runs what it ran before.
    QTRY_VERIFY_WITH_TIMEOUT(!first.emu->isOffline(), Wait);
    QCOMPARE(first.emu->firmwareComponent(0).installedFirmware, QByteArray("old"));
    QCOMPARE(first.installs(), 0);
}

HALCYRA_TEST_MAIN(TestFirmwareUpdateEndToEnd)
#include "tst_firmwareupdate_e2e.moc"
