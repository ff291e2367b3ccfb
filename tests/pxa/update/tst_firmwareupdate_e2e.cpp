// Firmware updates end to end: the uploader drives the real link against the
// emulated device, which installs what it is sent, fetches "firmware.bin"
// over TFTP as a version-1 bootloader does, and goes away and comes back.
#include <memory>

#include <QProcess>
#include <QtEndian>
#include <QtTest>
#include <QUdpSocket>

#include "pxa/core/metatypes.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/firmware/firmwarefile.h"
#include "pxa/link/tftpserver.h"
#include "pxa/link/v1commandheader.h"
#include "pxa/update/firmwareuploader.h"
#include "pxa/update/v1uploadstrategy.h"
#include "pxa/update/v2uploadstrategy.h"

#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/firmwarefiles.h"
#include "support/tftpclient.h"
#include "support/testsettings.h"
#include "support/udpemulator.h"
#include "fakebootloaderrepository.h"
#include "support/testmain.h"

using namespace Pxa;
using FirmwareFiles::packedVersion;
using FirmwareFiles::pattern;
using Emu::EmulatedDevice;
using Emu::EmulatedDeviceLink;

namespace {

// Milliseconds a test waits at most for a signal. A passing test goes on as soon as the signal
// comes, so a generous value costs time only on failure.
constexpr int Wait = 30000;
const QString firmwareUpdateEndToEndDeviceName = QStringLiteral("Stage Left");

// Where the TFTP servers listen: the local address of the program's side.
QHostAddress e2eTftpServerAddress()
{
    return EmulatedDeviceLink::localAddress();
}

// Tries to bind the port without sharing it, so a server still listening there makes the attempt
// fail. The socket is local and releases the port again on return, which lets a test ask this and
// then start another server.
bool portIsFree(quint16 port)
{
    QUdpSocket socket;
    return socket.bind(e2eTftpServerAddress(), port, QUdpSocket::DontShareAddress);
}

// The link's quick timing with a start timer that a loaded machine meets.
LinkTiming timing(int tftpStartMs = 10000)
{
    // Tests in which the device is meant not to ask for its file pass 300 or 1500 instead of the
    // default, because there the expiry of this timer is the result they wait for.
    LinkTiming t = EmulatedDeviceLink::quickTiming();
    t.tftpStartTimeoutMs = tftpStartMs;
    return t;
}

// One emulated device on 127.0.0.host with its link and device object.
struct Rig
{
    // Index 0 makes a version-1 device and index 1 a version-2 device. The tests pass a different
    // uid and host for each rig, so that two devices alive at once do not share an identity or an
    // address. A new test should take numbers not used below.
    Rig(quint32 uid, int protocolVersionIndex, int host, int components, const LinkTiming &t = timing(),
        quint16 typeId = 0x1F)
        : link(uid, EmulatedDeviceLink::Setup{protocolVersionIndex, host}, t)
        , deviceType(typeId)
    {
        // The emulated device is available as soon as the rig is constructed, so a test can set
        // its behaviour and its components' versions before start() brings up the link.
        emu = link.emulated;
        emu->updateBehaviour().offlineMs = 100;
        this->components = components;
    }
    bool start()
    {
        if (!emu || !link.start())
            return false;
        DeviceData data = device(deviceType, "1.2.3.4");
        data.setName(firmwareUpdateEndToEndDeviceName);
        if (!link.initDevice(data, components))
            return false;
        dev = link.device;
        return true;
    }
    // Adds up all components, so one complete update of a rig with two components counts as 2.
    int installs() const
    {
        int n = 0;
        for (int i = 0; i < emu->firmwareComponentCount(); ++i)
            n += emu->firmwareComponent(i).installs;
        return n;
    }
    bool sawCommand(int type) const
    {
        // Byte 0 of a command is its type. It is converted to quint8 because char may be signed,
        // and a type of 0x80 or more would then compare as a negative number.
        for (const QByteArray &m : emu->commands()) {
            if (quint8(m.at(0)) == type)
                return true;
        }
        return false;
    }
    // Bootloader uploads the device was asked to take (refused ones too).
    int bootloaderRequests() const
    {
        int n = 0;
        for (const QByteArray &m : emu->commands()) {
            // Byte 16 is 1 for a bootloader and differs for firmware. The size is tested first
            // because at() requires a valid index, and shorter commands may stand in the same
            // list.
            if (quint8(m.at(0)) == EmulatedDevice::FirmwareUploadType && m.size() > 16 && m.at(16) == 1)
                ++n;
        }
        return n;
    }

    // The two pointers below are taken from this link: emu in the constructor, dev at the end of a
    // successful start().
    EmulatedDeviceLink link;
    EmulatedDevice *emu = nullptr;
    DirectlyConnectedDevice *dev = nullptr;
    int components = 1;
    // 0x1F needs ZOR firmware; 257 (QAT) takes firmware images.
    quint16 deviceType = 0x1F;
};

constexpr quint16 E2eImageDeviceType = 257;

// Title and message as they stood together at one log signal. The uploader itself offers just its
// current title, so the course of an update can be checked only from a list of these.
struct firmwareUpdateEndToEndReport
{
    QString title;
    QString message;
};

// Each test function, and each row of its data, runs between init() and cleanup(), which supply a
// new directory, a reset repository and a port of its own. Tests then build a Rig, set its
// behaviour, start it, make an uploader for a file and wait for finished. What happened is judged
// from both ends: by the reports collected here and by what the emulated device received and
// installed.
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
    void version1BackBeforeTheSwitchTimesOut();
    void firmwareReadAfterTheReturnFailing_data();
    void firmwareReadAfterTheReturnFailing();
    void downgradeTakesTheVersion1Way();
    void version2Failures_data();
    void version2Failures();
    void version1Failures_data();
    void version1Failures();
    void twoVersion1UploadsAtOnce();
    void destroyedDuringVersion1Transfer();
    void strangerFetchesToo_data();
    void strangerFetchesToo();
    void version2BootloaderPass_data();
    void version2BootloaderPass();
    void downgradeChecksTheTransferFirst_data();
    void downgradeChecksTheTransferFirst();
    void twoProcessesSideBySide();

private:
    FirmwareUploader *makeUploader(const QString &path);
    QString file(const QByteArray &bytes);
    QStringList titles() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    // Uploaders are given the address of this member, so init() resets it by assignment and the
    // address stays the same.
    FakeBootloaderRepository m_repo;
    quint16 m_tftpPort = 0;
    QList<firmwareUpdateEndToEndReport> m_reports;
    // Owns the uploaders from makeUploader() until cleanup(), which runs after the test function
    // has returned. They therefore outlive the Rig that is local to the test.
    std::vector<std::unique_ptr<FirmwareUploader>> m_uploaders;
};

} // namespace

void TestFirmwareUpdateEndToEnd::initTestCase()
{
    // Has to come before init(), which writes the TFTP port with a default QSettings object: the
    // value then lands in the settings of this test.
    useEmptyTestSettings(QStringLiteral("tst_firmwareupdate_e2e"));
    registerMetaTypes();
}

void TestFirmwareUpdateEndToEnd::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Drops the bootloaders, the deciphering switch and the call count a former test or data row
    // may have left.
    m_repo = FakeBootloaderRepository();
    m_reports.clear();
    // A port the system picks now, free for the servers of this test.
    QUdpSocket probe;
    // Binding to port 0 lets the system choose. The number is read before close(), since a closed
    // socket no longer reports its local port.
    QVERIFY(probe.bind(e2eTftpServerAddress(), 0));
    m_tftpPort = probe.localPort();
    probe.close();
    // The servers learn the port from the settings, while m_tftpPort keeps it for the tests that
    // occupy the port or check that it is free again.
    QSettings().setValue(QStringLiteral("tftp/port"), m_tftpPort);
}

void TestFirmwareUpdateEndToEnd::cleanup()
{
    // The uploaders go first because they were given paths inside the directory, which is deleted
    // from disk when m_dir is reset.
    m_uploaders.clear();
    m_dir.reset();
}

QString TestFirmwareUpdateEndToEnd::file(const QByteArray &bytes)
{
    // The counter is static and so runs on across tests and rows; two files written in one test
    // cannot overwrite each other.
    static int n = 0;
    return FirmwareFiles::write(m_dir->path(), QStringLiteral("fw%1.sfwu").arg(++n), bytes);
}

FirmwareUploader *TestFirmwareUpdateEndToEnd::makeUploader(const QString &path)
{
    // The vector holds pointers, not uploaders, so the raw pointer returned here stays valid when
    // a later call makes the vector grow.
    m_uploaders.push_back(std::make_unique<FirmwareUploader>(QStringLiteral("tftp_tmp"), &m_repo));
    FirmwareUploader *uploader = m_uploaders.back().get();
    // Set to the full waiting time so that supervision does not end a slow but healthy update.
    // version2Failures() shortens it again, since there its expiry is the point.
    uploader->setSupervisionInterval(Wait);
    uploader->identifyFile(path);
    // Connected after identifyFile(), so anything reported during identification is not in
    // m_reports. The title is read inside the slot, while it still belongs to the message being
    // delivered.
    connect(uploader, &FirmwareUploader::logOutputAvailable, this,
            [this, uploader](const QString &m) { m_reports.append({uploader->title(), m}); });
    return uploader;
}

QStringList TestFirmwareUpdateEndToEnd::titles() const
{
    QStringList t;
    for (const firmwareUpdateEndToEndReport &r : m_reports) {
        // Merges neighbours with the same title only: reports titled A, A, B, A give A, B, A. A
        // phase that is entered twice therefore stays visible.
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
    // The key has to be the version in the text form of toString(), because that is what the
    // repository looks up.
    m_repo.bootloaders.insert(QStringLiteral("2.0.0.0"), bootloader);
    QVERIFY(rig.start());

    const QByteArray firmware = pattern(40000, 1);
    const QByteArray fwu = FirmwareFiles::fwu(FirmwareFiles::productTag(2), firmware);
    FirmwareUploader *uploader = makeUploader(file(enciphered ? FirmwareFiles::fwe(FirmwareFiles::productTag(2), firmware)
                                                              : fwu));

    // The order of events: reports of the uploader, commands at the device.
    QStringList events;
    // -1 means that no firmware command has been seen. The first one stores how many bootloaders
    // the device had taken by then, and later ones leave the number alone.
    int bootloadersAtFirmware = -1;
    connect(uploader, &FirmwareUploader::logOutputAvailable, this,
            [&events, uploader] { events.append(QStringLiteral("report ") + uploader->title()); });
    connect(rig.emu, &EmulatedDevice::commandReceived, this, [&](const QByteArray &m) {
        if (quint8(m.at(0)) != EmulatedDevice::FirmwareUploadType)
            return;
        // Byte 16 tells a bootloader from firmware and byte 10 holds the component, which gives
        // entries such as "bootloader to 1".
        const bool isBootloader = m.at(16) == 1;
        events.append(QStringLiteral("%1 to %2").arg(isBootloader ? "bootloader" : "firmware").arg(int(quint8(m.at(10)))));
        if (!isBootloader && bootloadersAtFirmware < 0)
            bootloadersAtFirmware = rig.emu->firmwareComponent(0).bootloaderUploads
                + rig.emu->firmwareComponent(1).bootloaderUploads;
    });

    // The spy must exist before start(), because an uploader can emit finished from within that
    // call.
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
    // Just the first five events have a fixed order. The two firmware commands may be mixed with
    // further reports, so the next check asks only that both occurred.
    QCOMPARE(events.mid(0, 5), expected.mid(0, 5));
    QVERIFY(events.contains("firmware to 0") && events.contains("firmware to 1"));
    // 2 shows that both bootloaders had been taken completely, not merely requested, when the
    // first firmware command arrived.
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

// Runs a plain version-1 update with one component for both file forms. Whichever form is given,
// the device must end up with the same bytes, the bare firmware that was packed into the file.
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
    // The start and the end of the sequence are fixed. What is reported while the device restarts
    // is left open.
    QCOMPARE(t.mid(0, 3), (QStringList{"Preparing...", "Uploading...", "Upload Complete"}));
    QCOMPARE(t.last(), QStringLiteral("Done"));
    // The first report already says that the server is running, so the device is told to switch
    // only when there is something to fetch from.
    QCOMPARE(m_reports.first().message,
             QStringLiteral("The firmware upload server is running, now switching device to bootloader mode..."));
    // The server has ended with its transfer: the port is free again.
    QVERIFY(portIsFree(m_tftpPort));
}

// A version-1 device that restarts with the new firmware while the switch to
// its bootloader would still be resent (its command timeout outlasts fetch
// and restart): the device is switched once, stays on the new firmware and
// the update is reported done.
void TestFirmwareUpdateEndToEnd::version1BackBeforeTheSwitchTimesOut()
{
    // One second for the command is meant to be longer than fetching 3000 bytes and restarting
    // without an offline pause, so the device is back while the command is still pending.
    LinkTiming t = timing();
    t.commandTimeoutMs = 1000;
    Rig rig(0xF00D000D, 0, 15, 1, t);
    rig.emu->updateBehaviour().offlineMs = 0;
    QVERIFY(rig.start());
    connect(rig.emu, &EmulatedDevice::cameBack, this, [&rig] {
        DeviceData data = device(rig.deviceType, "1.3.0.0");
        data.setName(firmwareUpdateEndToEndDeviceName);
        rig.emu->setReadData(0x2D, QByteArray(data.firstEntry(), DeviceData::EntrySize));
    });
    const QByteArray firmware = pattern(3000, 10);
    FirmwareUploader *uploader = makeUploader(file(FirmwareFiles::fwu(FirmwareFiles::productTag(2), firmware)));
    uploader->setExpectedFirmwareVersion(FirmwareVersionNumber(QStringLiteral("1.3.0.0")));
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    uploader->start(rig.dev, true);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(uploader->title(), QStringLiteral("Done"));
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
    QCOMPARE(rig.dev->firmwareVersion().toDisplayString(), QStringLiteral("1.3.0.0"));
    int switches = 0;
    for (const QByteArray &m : rig.emu->commands()) {
        // A switch command has 0 in its first 16-bit word and RebootConfirmation in the word at
        // offset 8, both little endian. The size test comes first and keeps both reads inside the
        // message. A resent switch would raise the count to 2.
        if (m.size() >= 12 && qFromLittleEndian<quint16>(m.constData()) == 0
            && qFromLittleEndian<quint16>(m.constData() + 8) == V1CommandHeader::RebootConfirmation)
            ++switches;
    }
    QCOMPARE(switches, 1);
    QCOMPARE(rig.emu->tftpFetches(), 1);
    QCOMPARE(rig.installs(), 1);
}

void TestFirmwareUpdateEndToEnd::firmwareReadAfterTheReturnFailing_data()
{
    QTest::addColumn<int>("protocolVersionIndex");
    // Reads of the device data the device refuses once it is back.
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("title");
    // One or two refusals are outlasted by asking again. With three the uploader has given up
    // before an answer comes, which is the last row.
    QTest::newRow("version 1, the first read refused") << 0 << 1 << "Done";
    QTest::newRow("version 1, two reads refused") << 0 << 2 << "Done";
    QTest::newRow("version 2, the first read refused") << 1 << 1 << "Done";
    // Never answered: the update is judged by the firmware known before.
    QTest::newRow("version 1, every read refused") << 0 << 3 << "Update Not Taken";
}

// A device back from its update that fails the first questions for its
// firmware (a link still settling, a connection check that expired just
// then): the uploader asks again instead of calling the update not taken.
void TestFirmwareUpdateEndToEnd::firmwareReadAfterTheReturnFailing()
{
    QFETCH(int, protocolVersionIndex);
    QFETCH(int, refused);
    QFETCH(QString, title);
    // Version index 0 gives host 16 and index 1 host 17, so the rows for the two versions use
    // different devices.
    Rig rig(0xF00D0020 + quint32(protocolVersionIndex), protocolVersionIndex, 16 + protocolVersionIndex, 1);
    QVERIFY(rig.start());
    // The refusals are armed only on the return of the device. Set earlier, they would hit the
    // start of the rig or the update itself. The row's number is captured by value because the
    // slot runs later, from the event loop.
    connect(rig.emu, &EmulatedDevice::cameBack, this, [&rig, refused] {
        DeviceData data = device(rig.deviceType, "1.3.0.0");
        data.setName(firmwareUpdateEndToEndDeviceName);
        const QByteArray entry(data.firstEntry(), DeviceData::EntrySize);
        rig.emu->setReadData(0x2D, entry);                                   // a version-1 read
        // The version-2 answer carries two leading bytes before the same entry that a version-1
        // read delivers directly.
        rig.emu->setAnswerPayload(0x02, QByteArray(2, '\0') + entry);        // a version-2 read
        if (rig.emu->protocolVersionIndex() == 0) {
            // For version 1 the next answers carry error 5, as many as the row asks for.
            rig.emu->faults().errorCode = 5;
            rig.emu->faults().errorCount = refused;
            return;
        }
        // A version-2 update asks for the firmware version itself first (its
        // bootloader pass): that question is answered.
        auto seen = std::make_shared<int>(0);
        // The counter n starts at 0, and that first question is answered. With one refusal, n = 1
        // gets error 5 and n = 2 is answered again. The count sits in a shared pointer because the
        // function is kept by the device and used after this slot has returned.
        rig.emu->setRefusalSource([seen, refused](const QByteArray &command) {
            if (quint8(command.at(0)) != 0x02)
                return 0;
            const int n = (*seen)++;
            return n >= 1 && n <= refused ? 5 : 0;
        });
    });
    const QByteArray firmware = pattern(3000, 11);
    FirmwareUploader *uploader = makeUploader(file(FirmwareFiles::fwu(FirmwareFiles::productTag(2), firmware)));
    uploader->setExpectedFirmwareVersion(FirmwareVersionNumber(QStringLiteral("1.3.0.0")));
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    uploader->start(rig.dev, true);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(uploader->title(), title);
    // One install on all rows, also on the one that ends as not taken: there the firmware did
    // arrive, and only its confirmation is absent.
    QCOMPARE(rig.installs(), 1);
    const bool done = title == QLatin1String("Done");
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(),
             done ? FirmwareUploader::Success : FirmwareUploader::UploadFailed);
    QCOMPARE(rig.dev->firmwareVersion().toDisplayString(), QString(done ? "1.3.0.0" : "1.2.3.4"));
}

// Gives a firmware image to a version-2 device. The uploader first replaces the bootloaders of
// both components by a version-1 compatible one and then lets the device fetch the image over
// TFTP.
void TestFirmwareUpdateEndToEnd::downgradeTakesTheVersion1Way()
{
    Rig rig(0xF00D0003, 1, 4, 2, timing(), E2eImageDeviceType);
    // The version the emulated device has for its bootloader once it has taken one, which is how
    // it comes to act as a version-1 device for the rest of the update.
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
    // The image reaches both components from a single fetch, and it arrives unchanged as a whole
    // file.
    for (int c = 0; c < 2; ++c) {
        QCOMPARE(rig.emu->firmwareComponent(c).bootloaderUploads, 1);
        QVERIFY(rig.emu->firmwareComponent(c).installedFirmware == image);
    }
    QCOMPARE(rig.emu->tftpFetches(), 1);
}

void TestFirmwareUpdateEndToEnd::version2Failures_data()
{
    // The behaviour column names the switch that version2Failures() sets on the device, and an
    // empty text leaves the device cooperative. The log column holds the exact warning expected,
    // or nothing where no such warning is awaited.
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
    QTest::newRow("downgrade bootloader refused")
        << FirmwareFiles::image(5000, 0) << "refuseBootloader" << int(FirmwareUploader::UploadFailed) << "Failed"
        << "<b>Error:</b> Bootloader downgrade failed."
        << "Bootloader downgrade failed, reason = 1";
    QTest::newRow("version query refused") << fwu << "refuseVersionQuery" << int(FirmwareUploader::UploadFailed)
                                           << "Failed"
                                           << "<b>Error:</b> The bootloader version could not be determined."
                                           << "Firmware version request failed, reason = 1";
    // Differs from the file shared by the rows above in its product tag alone, 0 in place of 2,
    // and is refused for that before the device is contacted.
    QTest::newRow("file of another product kind")
        << FirmwareFiles::fwu(FirmwareFiles::productTag(0), pattern(3000, 3)) << "" << int(FirmwareUploader::InitFailed)
        << "Init Fail" << "<b>Error:</b> The firmware file is not meant for this kind of device." << QString();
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
    // The device type follows from the bytes of the row: an image needs the type that takes
    // images, the other files go to 0x1F.
    const bool image = FirmwareFile::identifyHead(bytes).format == FirmwareFile::Image;
    Rig rig(0xF00D0004, 1, 5, 1, timing(), image ? E2eImageDeviceType : 0x1F);
    EmulatedDevice::UpdateBehaviour &b = rig.emu->updateBehaviour();
    b.neverComesBack = behaviour == "neverComesBack";
    b.neverGoesOffline = behaviour == "neverGoesOffline";
    b.refuseFirmware = behaviour == "refuseFirmware";
    if (behaviour == "refuseBootloader") {
        b.refuseBootloaderTo = {0}; // the upload to every component reaches each one
        m_repo.bootloaders.insert(QStringLiteral("0.0.0.0"),
                                  FirmwareFiles::writeBootloader(m_dir->path(), E2eImageDeviceType, QStringLiteral("0.0.0.5")));
    }
    // A marker for the firmware that was there before. If it is still in place at the end, nothing
    // was installed over it.
    rig.emu->firmwareComponent(0).installedFirmware = "old";
    QVERIFY(rig.start());
    // Set after start(), so that the refusal does not get in the way of bringing up the link and
    // the device.
    if (behaviour == "refuseVersionQuery")
        rig.emu->setRefusedTypes({EmulatedDevice::FirmwareVersionType}, 5);
    // Registered before makeUploader(), because identifying the file may already log. An expected
    // message that does not arrive fails the test, so an empty text must not be registered.
    if (!log.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(log));
    FirmwareUploader *uploader = makeUploader(file(bytes));
    // Replaces the 30 seconds from makeUploader(). The device that stays away and the one that
    // stays online are given up when this interval runs out.
    uploader->setSupervisionInterval(1000);
    if (status == FirmwareUploader::InitFailed) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refusing firmware file ")));
    }
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    uploader->start(rig.dev, true);
    // A file refused at once ends the update inside start(). The signal has passed by then and
    // waiting for it would time out, so the count is looked at first.
    QVERIFY(finished.count() == 1 || finished.wait(Wait));
    QCOMPARE(int(finished.at(0).at(0).value<FirmwareUploader::Status>()), status);
    QCOMPARE(int(uploader->status()), status);
    QCOMPARE(uploader->state(), FirmwareUploader::Idle);
    QCOMPARE(uploader->title(), title);
    QCOMPARE(uploader->message(), message);
    QCOMPARE(rig.installs(), 0);
    QCOMPARE(rig.emu->firmwareComponent(0).installedFirmware, QByteArray("old"));
    if (status == FirmwareUploader::InitFailed) {
        // Gives the event loop a moment, so that a command sent with some delay would be seen by
        // the check that follows.
        QTest::qWait(50);
        QVERIFY(rig.emu->commands().isEmpty()); // not even asked
    }
}

void TestFirmwareUpdateEndToEnd::version1Failures_data()
{
    // The fault column picks what goes wrong in version1Failures(). An empty log stands for the
    // row whose warning begins with "Refusing firmware file".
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

// The three causes all end as InitFailed with nothing fetched or installed. They differ in how far
// the device was involved: it is switched to its bootloader only when the server could be started.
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
    // With this off the repository returns an empty array from decryptFirmware(), which the
    // uploader has to take for a failed deciphering.
    m_repo.deciphers = fault != "undecipherable";
    QUdpSocket blocker;
    if (fault == "portTaken") {
        // Holds the port unshared for the whole test, so the server cannot bind it. Two warnings
        // follow, one about the socket and the one from the row's log column.
        QVERIFY(blocker.bind(e2eTftpServerAddress(), m_tftpPort, QUdpSocket::DontShareAddress));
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
    // Counts how often the device leaves the link. Since nothing is installed here, going offline
    // can only come from the switch to the bootloader.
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
    // The two files differ in length and in pattern, so firmware delivered to the wrong device
    // would fail the comparison at the end.
    const QByteArray a = pattern(60000, 6);
    const QByteArray b = pattern(50000, 7);
    FirmwareUploader *ua = makeUploader(file(FirmwareFiles::fwu(tag, a)));
    FirmwareUploader *ub = makeUploader(file(FirmwareFiles::fwu(tag, b)));
    QSignalSpy fa(ua, &FirmwareUploader::finished);
    QSignalSpy fb(ub, &FirmwareUploader::finished);
    ua->start(first.dev, true);
    ub->start(second.dev, true);
    // The cast gives null when the uploader chose another strategy, so it is checked before use.
    // This is done right after start(), before the event loop can move the transfers on.
    auto *waiting = qobject_cast<FirmwareUploader::V1UploadStrategy *>(ub->strategy());
    QVERIFY(waiting);
    QVERIFY(waiting->isWaitingForTurn());
    // The time allowed for the device's first request must not run while its uploader is queued,
    // or a long first transfer would use it up for the second.
    QVERIFY(!waiting->startTimer()->isActive());
    // Either upload may be reported first. The sum reaches 2 when both have finished, after which
    // both spies can be read at index 0.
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
    // 4 << 20 is 4194304 bytes, enough for the transfer to be still running when the uploader is
    // destroyed after its first progress.
    const QByteArray big = pattern(4 << 20, 8);
    const QByteArray small = pattern(20000, 9);
    // Not made by makeUploader(), whose uploaders live until cleanup(): this one has to be
    // destroyed in the middle of the test.
    auto ua = std::make_unique<FirmwareUploader>(QStringLiteral("tftp_tmp"), &m_repo);
    ua->identifyFile(file(FirmwareFiles::fwu(tag, big)));
    FirmwareUploader *ub = makeUploader(file(FirmwareFiles::fwu(tag, small)));
    QSignalSpy fa(ua.get(), &FirmwareUploader::finished);
    QSignalSpy fb(ub, &FirmwareUploader::finished);
    bool uploading = false;
    connect(ua.get(), &FirmwareUploader::transferProgressed, this, [&uploading] { uploading = true; });
    ua->start(first.dev, true);
    // Started second, so it is queued behind the first and gets the port when that uploader is
    // gone.
    ub->start(second.dev, true);
    QTRY_VERIFY_WITH_TIMEOUT(uploading, Wait);
    // Makes sure that the first update is really under way. Had it finished already, the
    // destruction below would prove nothing.
    QCOMPARE(fa.count(), 0);
    ua.reset();
    // Its server is closed and its thread joined by now; the next transfer
    // starts its server only in a later turn of the event loop.
    QVERIFY(portIsFree(m_tftpPort));

    // Waiting runs the event loop again, which lets the queued upload start its own server on the
    // port just released.
    QVERIFY(fb.wait(Wait));
    QCOMPARE(fb.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
    QVERIFY(second.emu->firmwareComponent(0).installedFirmware == small);
    // The first device gave up its fetch and runs what it ran before.
    QTRY_VERIFY_WITH_TIMEOUT(!first.emu->isOffline(), Wait);
    QCOMPARE(first.emu->firmwareComponent(0).installedFirmware, QByteArray("old"));
    QCOMPARE(first.installs(), 0);
}

void TestFirmwareUpdateEndToEnd::strangerFetchesToo_data()
{
    QTest::addColumn<bool>("deviceFetches");
    QTest::newRow("the device fetches later") << true;
    QTest::newRow("the device never fetches") << false;
}

// Another host (a second device in its bootloader, any computer) asks for
// "firmware.bin" as soon as the server runs: it is refused, its fetch
// neither ends nor fails the update, and only the device's own fetch counts.
void TestFirmwareUpdateEndToEnd::strangerFetchesToo()
{
    QFETCH(bool, deviceFetches);
    // The longer start timer lets the device's late fetch through, while 1500 ms ends the row
    // without a fetch soon, yet leaves the stranger time to ask.
    Rig rig(0xF00D000A, 0, 11, 1, timing(deviceFetches ? 10000 : 1500));
    EmulatedDevice::UpdateBehaviour &b = rig.emu->updateBehaviour();
    // The stranger asks first.
    b.fetchDelayMs = 400;
    b.neverFetches = !deviceFetches;
    rig.emu->firmwareComponent(0).installedFirmware = "old";
    QVERIFY(rig.start());
    const QByteArray firmware = pattern(40000, 10);
    FirmwareUploader *uploader = makeUploader(file(FirmwareFiles::fwu(FirmwareFiles::productTag(2), firmware)));

    const QHostAddress strangerAddress = Emu::UdpEmulator::address(12);
    Emu::TftpClient stranger(strangerAddress);
    // One attempt of 300 ms and no retries: the stranger fails exactly once, whether it gets an
    // error or no answer at all.
    stranger.setTimeout(300);
    stranger.setRetries(0);
    QSignalSpy strangerFetched(&stranger, &Emu::TftpClient::finished);
    QSignalSpy strangerFailed(&stranger, &Emu::TftpClient::failed);
    bool asked = false;
    // The first report titled "Preparing..." comes when the server is running, so the stranger
    // asks at that moment, ahead of the device's 400 ms delay. The flag keeps later reports from
    // starting another fetch. It is checked after the update too, since a slot that did not run
    // would go unnoticed.
    connect(uploader, &FirmwareUploader::logOutputAvailable, this, [&] {
        if (uploader->title() != QStringLiteral("Preparing...") || asked)
            return;
        asked = true;
        QVERIFY(stranger.fetch(e2eTftpServerAddress(), m_tftpPort, QByteArrayLiteral("firmware.bin")));
    });
    // The warning names both addresses, the one that asked and the one this server is meant for.
    // The test fails if the refusal is not logged.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Refusing request from %1 : this server serves only %2")
                                        .arg(strangerAddress.toString(), rig.link.address().toString())));
    if (!deviceFetches) {
        QTest::ignoreMessage(QtWarningMsg, "The firmware upload could not be initialized. Shutting down the server...");
    }
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    // Collects the progress of the transfer. In the row without a fetch by the device the list
    // must stay empty, which shows that the stranger's request was not counted as progress.
    QList<double> progress;
    connect(uploader, &FirmwareUploader::transferProgressed, this, [&progress](double p) { progress.append(p); });
    uploader->start(rig.dev, true);
    QVERIFY(finished.wait(Wait));
    QVERIFY(asked);
    // The stranger's failure may arrive after the update has ended, so this check retries for a
    // while.
    QTRY_COMPARE(strangerFailed.count(), 1);
    QCOMPARE(strangerFetched.count(), 0);

    if (deviceFetches) {
        QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
        QCOMPARE(rig.emu->tftpFetches(), 1);
        QVERIFY(rig.emu->firmwareComponent(0).installedFirmware == firmware);
        QCOMPARE(titles().mid(0, 3), (QStringList{"Preparing...", "Uploading...", "Upload Complete"}));
        QCOMPARE(uploader->title(), QStringLiteral("Done"));
    } else {
        // Nothing of the stranger's reached the update: it ends as a device
        // that never asked.
        QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::InitFailed);
        QCOMPARE(titles(), (QStringList{"Preparing...", "Init Fail"}));
        QVERIFY(progress.isEmpty());
        QCOMPARE(rig.emu->tftpFetches(), 0);
        QCOMPARE(rig.emu->firmwareComponent(0).installedFirmware, QByteArray("old"));
    }
}

void TestFirmwareUpdateEndToEnd::version2BootloaderPass_data()
{
    // The rows vary what component 1 requires and what both components run. A component gets a
    // bootloader only when its current version is below the required one.
    QTest::addColumn<quint32>("required1");  // component 0 requires 2.0.0.0
    QTest::addColumn<quint32>("current");    // both components run it
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("log"); // a regular expression
    QTest::addColumn<int>("bootloadersAsked");
    const quint32 v1 = packedVersion(1, 0, 0, 0);
    const quint32 v2 = packedVersion(2, 0, 0, 0);
    const quint32 v3 = packedVersion(3, 0, 0, 0);
    QTest::newRow("second component's bootloader missing")
        << v3 << v1 << "" << int(FirmwareUploader::UploadFailed)
        << "<b>Error:</b> No bootloader available for firmware 1.2.3.4."
        << "^No appropriate bootloader available: Current is 1\\.0\\.0\\.0 , we require 3\\.0\\.0\\.0 for firmware "
           "1\\.2\\.3\\.4$"
        << 0;
    QTest::newRow("second component's bootloader empty")
        << v3 << v1 << "emptyFile" << int(FirmwareUploader::UploadFailed) << "<b>Error:</b> Bootloader update failed."
        << "^Bootloader file .* holds nothing to upload$" << 0;
    QTest::newRow("one of two refused") << v2 << v1 << "refuseFirst" << int(FirmwareUploader::UploadFailed)
                                        << "<b>Error:</b> Bootloader update failed."
                                        << "^Bootloader update failed, reason = 1$" << 2;
    // Current equals required, so no bootloader is due and the firmware follows directly.
    QTest::newRow("all at the required bootloader")
        << v2 << v2 << "" << int(FirmwareUploader::Success) << "Stage Left is now up and running with the new firmware."
        << QString() << 0;
}

// The bootloader pass of a version-2 update: every file it needs is found
// and read before the first is sent, and a failure is reported once every
// transfer it started has ended.
void TestFirmwareUpdateEndToEnd::version2BootloaderPass()
{
    QFETCH(quint32, required1);
    QFETCH(quint32, current);
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, log);
    QFETCH(int, bootloadersAsked);
    Rig rig(0xF00D000B, 1, 13, 2);
    rig.emu->updateBehaviour().offlineDelayMs = 200;
    for (int c = 0; c < 2; ++c) {
        EmulatedDevice::FirmwareComponent &fw = rig.emu->firmwareComponent(c);
        fw.bootloaderVersion = current;
        fw.requiredBootloaderVersion = c == 0 ? packedVersion(2, 0, 0, 0) : required1;
        fw.installedFirmware = "old";
    }
    if (fault == "refuseFirst")
        rig.emu->updateBehaviour().refuseBootloaderTo = {0};
    // A bootloader of many blocks: the second transfer is still under way
    // when the first one is refused.
    m_repo.bootloaders.insert(QStringLiteral("2.0.0.0"),
                              FirmwareFiles::write(m_dir->path(), QStringLiteral("bl-2.sfwu"),
                                                   FirmwareFiles::fwu(FirmwareFiles::productTag(2), pattern(30000, 11))));
    if (fault == "emptyFile")
        m_repo.bootloaders.insert(QStringLiteral("3.0.0.0"),
                                  FirmwareFiles::write(m_dir->path(), QStringLiteral("bl-3.sfwu"), QByteArray()));
    QVERIFY(rig.start());
    if (!log.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(log));

    FirmwareUploader *uploader =
        makeUploader(file(FirmwareFiles::fwu(FirmwareFiles::productTag(2), pattern(5000, 12))));
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    // What the device had taken when the update ended.
    int bootloadersTakenAtEnd = -1;
    // Takes the count at the moment of finished. Read later, it could include a transfer that
    // ended after the report, and the order the test is about would be lost.
    connect(uploader, &FirmwareUploader::finished, this, [&] {
        bootloadersTakenAtEnd =
            rig.emu->firmwareComponent(0).bootloaderUploads + rig.emu->firmwareComponent(1).bootloaderUploads;
    });
    uploader->start(rig.dev, true);
    QVERIFY(finished.wait(Wait));
    QCOMPARE(int(finished.at(0).at(0).value<FirmwareUploader::Status>()), status);
    QCOMPARE(uploader->state(), FirmwareUploader::Idle);
    QCOMPARE(uploader->message(), message);
    // The successful row has its own checks and returns here, because what follows describes an
    // update that installed nothing.
    if (status == FirmwareUploader::Success) {
        QCOMPARE(rig.bootloaderRequests(), bootloadersAsked);
        QCOMPARE(rig.installs(), 2);
        QCOMPARE(bootloadersTakenAtEnd, 0);
        return;
    }
    QCOMPARE(uploader->title(), QStringLiteral("Failed"));
    QCOMPARE(rig.installs(), 0);
    // Nothing asked for after the end reaches the device later either.
    QTest::qWait(300);
    // Compared after the pause, so a request that was still on its way when the update ended would
    // be counted as well.
    QCOMPARE(rig.bootloaderRequests(), bootloadersAsked);
    QVERIFY(!rig.sawCommand(0x0C)); // never triggered
    for (int c = 0; c < 2; ++c)
        QCOMPARE(rig.emu->firmwareComponent(c).firmwareUploads, 0);
    if (fault == "refuseFirst") {
        // Reported only once the second transfer had ended (it went through).
        QCOMPARE(bootloadersTakenAtEnd, 1);
        // The refusal stays with component 0; the transfer to component 1 was allowed to run to
        // its end and was taken.
        QCOMPARE(rig.emu->firmwareComponent(1).bootloaderUploads, 1);
        QCOMPARE(rig.emu->firmwareComponent(0).bootloaderUploads, 0);
    } else {
        QCOMPARE(bootloadersTakenAtEnd, 0);
    }
}

void TestFirmwareUpdateEndToEnd::downgradeChecksTheTransferFirst_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("logs"); // regular expressions
    QTest::addColumn<int>("bootloaderUploads");
    // Built from the server's own limit, so the expected text follows when that limit changes.
    const QString tooLarge = QStringLiteral("The firmware is too large to be fetched over TFTP (%1 bytes, at most %2).")
                                 .arg(TftpServer::MaxFileSize + 1)
                                 .arg(TftpServer::MaxFileSize);
    QTest::newRow("TFTP port taken")
        << "portTaken" << 5000 << int(FirmwareUploader::InitFailed)
        << "<b>Error:</b> Failed to initialize the server for firmware update."
        << QStringList{"^The TFTP port \\d+ cannot be bound: ",
                       "^The TFTP server for the firmware update could not be initialized\\.$"}
        << 0;
    // One byte over the limit is the smallest size that must be refused. The text contains
    // brackets and dots, so it is escaped before it becomes part of the pattern.
    QTest::newRow("image beyond the TFTP limit")
        << "" << int(TftpServer::MaxFileSize + 1) << int(FirmwareUploader::InitFailed)
        << QStringLiteral("<b>Error:</b> ") + tooLarge
        << QStringList{"^Could not prepare the firmware for the upload: " + QRegularExpression::escape(tooLarge) + "$"}
        << 0;
    // The bootloader has been replaced by the time the device fails to fetch. That is why this row
    // counts one bootloader upload and expects UploadFailed where the two rows above expect
    // InitFailed.
    QTest::newRow("device never fetches after its bootloader changed")
        << "neverFetches" << 5000 << int(FirmwareUploader::UploadFailed)
        << "<b>Error:</b> The firmware update could not be initialized.\nThis may have happened because of a "
           "conflict with your system's firewall.<br>The bootloader of the device has already been replaced by a "
           "version-1 bootloader."
        << QStringList{"^The firmware upload could not be initialized\\. Shutting down the server\\.\\.\\.$"} << 1;
}

// A downgrade makes sure that the version-1 transfer can run before it
// replaces the bootloader; what fails after that is an UploadFailed that
// says the bootloader was replaced.
void TestFirmwareUpdateEndToEnd::downgradeChecksTheTransferFirst()
{
    // The first two rows must end with no bootloader sent, the third after one. In all three the
    // installed firmware stays as it was, and the image is not fetched.
    QFETCH(QString, fault);
    QFETCH(int, imageSize);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QStringList, logs);
    QFETCH(int, bootloaderUploads);
    Rig rig(0xF00D000C, 1, 14, 1, timing(fault == "neverFetches" ? 300 : 10000), E2eImageDeviceType);
    rig.emu->updateBehaviour().bootloaderAfterUpload = packedVersion(0, 0, 0, 5);
    rig.emu->updateBehaviour().neverFetches = fault == "neverFetches";
    rig.emu->firmwareComponent(0).installedFirmware = "old";
    m_repo.bootloaders.insert(QStringLiteral("0.0.0.0"),
                              FirmwareFiles::writeBootloader(m_dir->path(), E2eImageDeviceType, QStringLiteral("0.0.0.5")));
    QVERIFY(rig.start());
    // Declared at function level so that it holds the port until the test ends, also while the
    // uploader tries to bind it.
    QUdpSocket blocker;
    if (fault == "portTaken")
        QVERIFY(blocker.bind(e2eTftpServerAddress(), m_tftpPort, QUdpSocket::DontShareAddress));
    for (const QString &log : qAsConst(logs))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(log));

    FirmwareUploader *uploader = makeUploader(file(FirmwareFiles::image(imageSize, 0)));
    QCOMPARE(uploader->fileFormat(), int(FirmwareFile::Image));
    QSignalSpy finished(uploader, &FirmwareUploader::finished);
    uploader->start(rig.dev, true);
    // The checks made before the bootloader is touched may end the update within start(), hence
    // the look at the count before waiting.
    QVERIFY(finished.count() == 1 || finished.wait(Wait));
    QCOMPARE(int(finished.at(0).at(0).value<FirmwareUploader::Status>()), status);
    QCOMPARE(uploader->state(), FirmwareUploader::Idle);
    // The title is the same on all rows. The status and the message tell whether the bootloader
    // had been replaced.
    QCOMPARE(uploader->title(), QStringLiteral("Init Fail"));
    QCOMPARE(uploader->message(), message);
    QTest::qWait(50);
    // With a single component, requests and completed uploads must give the same number, so a
    // bootloader that was asked for but not taken would show up.
    QCOMPARE(rig.bootloaderRequests(), bootloaderUploads);
    QCOMPARE(rig.emu->firmwareComponent(0).bootloaderUploads, bootloaderUploads);
    QCOMPARE(rig.emu->tftpFetches(), 0);
    QCOMPARE(rig.emu->firmwareComponent(0).installedFirmware, QByteArray("old"));
}

// Two runs of this test at the same time, as CTest or a developer beside CI
// may start them: each run's devices, servers and settings are its own, so
// both pass.
void TestFirmwareUpdateEndToEnd::twoProcessesSideBySide()
{
    // The runs started below inherit this variable. It keeps them from starting further runs,
    // should this function be selected in them.
    if (qEnvironmentVariableIsSet("HALCYRA_E2E_CHILD"))
        QSKIP("a run started by this test");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HALCYRA_E2E_CHILD"), QStringLiteral("1"));
    // The names after the first argument select the test functions to run. One of them is listed
    // twice, which lengthens the time in which both processes use their devices and ports side by
    // side.
    const QStringList arguments{QString::fromLatin1(metaObject()->className()),
                                QStringLiteral("twoVersion1UploadsAtOnce"),
                                QStringLiteral("version1FetchesOverTftp"),
                                QStringLiteral("twoVersion1UploadsAtOnce")};
    std::vector<std::unique_ptr<QProcess>> runs;
    // Both processes are started before either is waited for, since otherwise they could run one
    // after the other and would not overlap. The vector owns them, and a QProcess that is
    // destroyed while running kills its process, so an early return leaves none behind.
    for (int i = 0; i < 2; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(env);
        runs.back()->setProcessChannelMode(QProcess::MergedChannels);
        runs.back()->start(QCoreApplication::applicationFilePath(), arguments);
    }
    for (const std::unique_ptr<QProcess> &run : runs)
        QVERIFY(run->waitForStarted(Wait));
    for (const std::unique_ptr<QProcess> &run : runs) {
        // A run holds three test functions with several waits inside, so it gets four times the
        // usual limit, 120 seconds.
        QVERIFY(run->waitForFinished(4 * Wait));
        const QByteArray output = run->readAll();
        // Prints the output of a failed run before the checks below leave the function, as it
        // would be lost with the process object otherwise.
        if (run->exitStatus() != QProcess::NormalExit || run->exitCode() != 0)
            qWarning().noquote() << output;
        QCOMPARE(run->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run->exitCode(), 0);
        // The summary line of QtTest shows that the run got through its tests. An exit code of 0
        // alone would not tell that.
        QVERIFY(output.contains("Totals: "));
    }
}

HALCYRA_TEST_MAIN(TestFirmwareUpdateEndToEnd)
#include "tst_firmwareupdate_e2e.moc"
