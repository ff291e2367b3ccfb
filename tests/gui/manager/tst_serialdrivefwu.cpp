// The firmware update through the removable drive that a device on a serial
// port presents in its update mode: a temporary folder stands for the mounted
// drive, the device sits behind a pseudo-terminal.
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <memory>

#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/firmware/serialdrivefwudialog.h"
#include "manager/firmware/volumelister.h"
#include "pxa/link/connectioninfo.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/emulateddevice.h"
#include "support/firmwarefiles.h"
#include "support/linktimingguard.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/slipemulator.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace SerialDriveFwuTest {

namespace {

// Compared with the first byte of each command the device received, see rebootsReceived().
constexpr int RebootType = 0x0C;
// The file name the dialog gives its copy on the drive. The tests look the firmware up under
// exactly this name.
const QString NewFirmwareName = QStringLiteral("new firmware (PLEASE DON'T TOUCH THIS DRIVE)");
const QString Success = QStringLiteral("The new firmware has successfully been copied to the device. To finish the "
                                       "update process, please reboot the device.");

// The volumes a test says are mounted.
class FakeVolumes : public VolumeLister
{
public:
    // Public, so a test can mount a drive or change one while the dialog is polling; the next poll
    // sees the new list.
    QList<MountedVolume> volumes;
    QList<MountedVolume> mountedVolumes() const override { return volumes; }
};

// The defaults describe a drive the dialog accepts if the name fits: ready, and below the limit of
// 500000 bytes. A test then spoils just the one property it is about.
MountedVolume volume(const QString &name, const QString &root, qint64 size = 400000, bool ready = true)
{
    MountedVolume v;
    v.name = name;
    v.rootPath = root;
    v.device = QFileInfo(root).fileName().toUtf8();
    v.bytesTotal = size;
    v.ready = ready;
    return v;
}

// Firmware whose first 32 bytes add up to 0 as little-endian 32-bit words.
QByteArray zorFirmware(int size, int seed)
{
    // The size has to be at least 32, because the balancing word is written to bytes 28 to 31.
    QByteArray bytes = FirmwareFiles::pattern(size, seed);
    quint32 sum = 0;
    for (int i = 0; i < 28; i += 4)
        sum += qFromLittleEndian<quint32>(bytes.constData() + i);
    // The eighth word is the negated sum of the first seven, modulo 2^32. If those add up to 5, it
    // becomes 0xFFFFFFFB, and the total wraps to 0.
    qToLittleEndian<quint32>(0u - sum, bytes.data() + 28);
    return bytes;
}

// A file that cannot be opened reads as empty, so comparing the result with real contents fails
// without a separate check for existence.
QByteArray serialReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TestSerialDriveFwu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checksumOfTheHead_data();
    void checksumOfTheHead();
    void refusals_data();
    void refusals();
    void newDriveGetsTheFirmware();
    void drivesNotTaken_data();
    void drivesNotTaken();
    void driveWithoutOldFirmware();
    void helperPreparesTheFile_data();
    void helperPreparesTheFile();

private:
    QString drive(const QString &name, bool withOldFirmware = true);
    bool beginUpdate(SerialDriveFwuDialog &dialog, const QByteArray &firmware);
    int rebootsReceived() const;

    // The line holds a plain pointer to the device and the manager one to the registry, so the
    // order in which init() and cleanup() create and destroy these objects matters.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<LinkTimingGuard> m_timing;
    std::unique_ptr<Emu::EmulatedDevice> m_device;
    std::unique_ptr<Emu::SlipEmulator> m_line;
    std::unique_ptr<Pxl::DeviceManager> m_manager;
    FakeVolumes m_volumes;
    QString m_firmwarePath;
};

} // namespace

void TestSerialDriveFwu::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    useEmptyTestSettings(QStringLiteral("tst_serialdrivefwu"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Everything is built anew for each test and each data row, so commands and files from an earlier
// one cannot be counted again.
void TestSerialDriveFwu::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Installed before the device, the line and the manager exist, so that all three work with the
    // shortened link times.
    m_timing = std::make_unique<LinkTimingGuard>(Pxa::LinkTiming::shrunk(2));
    m_device = std::make_unique<Emu::EmulatedDevice>(0xF5A00001);
    m_line = std::make_unique<Emu::SlipEmulator>(m_device.get());
    QVERIFY(m_line->isOpen());
    m_manager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 0);
    // Assigning the whole list also unmounts whatever the previous test appended. The system
    // volume that remains has the wrong name and is far too large, so it is never a candidate.
    m_volumes.volumes = {volume(QStringLiteral("system"), QDir::rootPath(), 1000000000)};
}

// The reverse of init(): the manager goes before the line it talks through, and the line before
// the device it points to.
void TestSerialDriveFwu::cleanup()
{
    m_manager.reset();
    m_line.reset();
    m_device.reset();
    m_timing.reset();
    m_dir.reset();
}

// Only creates the folder. The dialog cannot see it until the test appends a volume with this path
// to m_volumes. An empty string reports failure, which the callers check where they use it as
// their only drive.
QString TestSerialDriveFwu::drive(const QString &name, bool withOldFirmware)
{
    const QString root = m_dir->filePath(name);
    if (!QDir().mkpath(root))
        return QString();
    if (withOldFirmware && FirmwareFiles::write(root, QStringLiteral("firmware.bin"), "old firmware").isEmpty())
        return QString();
    return root;
}

// The volume lister has to be in place before begin(), because drives already mounted at that
// moment do not count as new. The source file lies next to the drive folders, not inside them, so
// it cannot be mistaken for a copy. The result is that of begin().
bool TestSerialDriveFwu::beginUpdate(SerialDriveFwuDialog &dialog, const QByteArray &firmware)
{
    m_firmwarePath = FirmwareFiles::write(m_dir->path(), QStringLiteral("firmware-source.bin"), firmware);
    dialog.setVolumeLister(&m_volumes);
    dialog.setPollInterval(1);
    dialog.show();
    return dialog.begin(m_firmwarePath, Pxa::ConnectionInfo::fromSerialLocation(m_line->portLocation()),
                        m_manager.get());
}

int TestSerialDriveFwu::rebootsReceived() const
{
    int n = 0;
    // The cast matters for type bytes from 0x80 up, which would be negative where char is signed.
    for (const QByteArray &m : m_device->commands())
        n += quint8(m.at(0)) == RebootType ? 1 : 0;
    return n;
}

void TestSerialDriveFwu::checksumOfTheHead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("valid");
    // 64 bytes, although only the first 32 are summed: whatever follows the head must not change
    // the verdict.
    const QByteArray good = zorFirmware(64, 1);
    QTest::newRow("sums to 0") << good << true;
    // Byte 5 is the second byte of the second word, so flipping 0x10 there moves the sum by
    // 0x1000, and it is no longer 0.
    QByteArray flipped = good;
    flipped[5] = char(flipped.at(5) ^ 0x10);
    QTest::newRow("one bit flipped") << flipped << false;
    QTest::newRow("all zero") << QByteArray(32, '\0') << true;
    // 0xFFFFFFFF eight times: 8 × (2^32 - 1) is -8 modulo 2^32.
    QTest::newRow("carries are dropped") << QByteArray(32, '\xFF') << false;
    // Two words of 0x80000000 add up to 2^32, which is 0 once the carry is dropped.
    QByteArray wraps(32, '\0');
    qToLittleEndian<quint32>(0x80000000u, wraps.data());
    qToLittleEndian<quint32>(0x80000000u, wraps.data() + 4);
    QTest::newRow("wraps to 0") << wraps << true;
    // The bytes add up to 0, so only the length can be the reason for the refusal.
    QTest::newRow("31 bytes") << QByteArray(31, '\0') << false;
}

void TestSerialDriveFwu::checksumOfTheHead()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, valid);
    QCOMPARE(SerialDriveFwuDialog::hasValidChecksum(head), valid);
}

// The "fault" column selects what refusals() breaks; everything else stays valid, so the error
// text can be traced to that one cause.
void TestSerialDriveFwu::refusals_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing file") << "missing" << "ERROR: I cannot open the firmware file.";
    QTest::newRow("bad checksum") << "checksum" << "ERROR: I cannot identify this file as a valid ZOR firmware.";
    QTest::newRow("short file") << "short" << "ERROR: I cannot identify this file as a valid ZOR firmware.";
    QTest::newRow("no serial port") << "network" << "ERROR: I cannot connect to the device.";
}

// A refused start tells why, sends nothing and leaves Close enabled.
void TestSerialDriveFwu::refusals()
{
    QFETCH(QString, fault);
    QFETCH(QString, text);
    QByteArray firmware = zorFirmware(4000, 2);
    // Changing the lowest bit of the first byte shifts the sum by 1, the smallest possible error.
    if (fault == "checksum")
        firmware[0] = char(firmware.at(0) ^ 1);
    // All zeros again, so it is the missing 32nd byte and not the sum that gets the file refused.
    if (fault == "short")
        firmware = QByteArray(31, '\0');
    const QString path = fault == "missing" ? m_dir->filePath(QStringLiteral("none.bin"))
                                            : FirmwareFiles::write(m_dir->path(), QStringLiteral("fw.bin"), firmware);
    // A connection by network address has no serial port, so begin() has nothing to send the
    // command through even though the file is good.
    const Pxa::ConnectionInfo port = fault == "network" ? Pxa::ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2")))
                                                        : Pxa::ConnectionInfo::fromSerialLocation(m_line->portLocation());
    SerialDriveFwuDialog dialog;
    dialog.setVolumeLister(&m_volumes);
    dialog.show();
    QVERIFY(!dialog.begin(path, port, m_manager.get()));
    QCOMPARE(dialog.text(), text);
    QVERIFY(!dialog.isWaiting());
    // -1 means that no waiting ever began. A search that ran out ends at 0 instead, see
    // drivesNotTaken().
    QCOMPARE(dialog.countdown(), -1);
    QVERIFY(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->isEnabled());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("serialdrivefwudialog_refused_%1").arg(fault));
    // Gives a command sent by mistake time to reach the device; without the pause a count of 0
    // would prove nothing.
    QTest::qWait(50);
    QCOMPARE(rebootsReceived(), 0);
}

// The device is told to switch; the drive that shows up afterwards gets the
// firmware in place of the old one.
void TestSerialDriveFwu::newDriveGetsTheFirmware()
{
    // The folder exists from the start but is not mounted yet, as the device has not switched.
    const QString root = drive(QStringLiteral("zorfwu"));
    QVERIFY(!root.isEmpty());
    const QByteArray firmware = zorFirmware(6000, 3);
    SerialDriveFwuDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("ZOR Firmware Update"));
    QCOMPARE(dialog.text(), QStringLiteral("What is happening right now?"));
    dialog.setPollInterval(SerialDriveFwuDialog::PollIntervalMs);
    QVERIFY(beginUpdate(dialog, firmware));
    // beginUpdate() has set the interval to 1. The regular one is put back here, so that the
    // search does not run out while the waiting state is being examined.
    dialog.setPollInterval(SerialDriveFwuDialog::PollIntervalMs);
    QVERIFY(dialog.isWaiting());
    QVERIFY(dialog.countdown() > 0);
    // The whole button box is disabled while waiting, so Close is out of reach until the copy has
    // finished or failed.
    QVERIFY(!dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->isEnabled());
    QCOMPARE(dialog.text(),
             QStringLiteral("Device is now being updated. There may be OS dialogues popping up and asking you what to do "
                            "with the newly connected device. Please ignore or close them. <b>Interference of the "
                            "update process may break the device!</b>"));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("serialdrivefwudialog_waiting"));
    // Escape while waiting does not close the dialog, as Close cannot.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    // The drive is mounted only after the device has received the reboot command, in the order a
    // real device would show it.
    QTRY_COMPARE_WITH_TIMEOUT(rebootsReceived(), 1, 20000);

    m_volumes.volumes.append(volume(QStringLiteral("ZOR FWU"), root));
    QTRY_VERIFY(!dialog.isWaiting());
    QCOMPARE(dialog.text(), Success);
    QVERIFY(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->isEnabled());
    // Both halves of the exchange are checked: the old file is gone, and the new one matches the
    // source byte for byte.
    QVERIFY(!QFile::exists(QDir(root).filePath(QStringLiteral("firmware.bin"))));
    QVERIFY(serialReadAll(QDir(root).filePath(NewFirmwareName)) == firmware);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("serialdrivefwudialog_done"));
    // The same key that was ignored during the wait closes the dialog now, so the block is tied to
    // waiting and not permanent.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

// Each row breaks one condition for taking a drive. The size limit is exclusive: a drive of
// exactly 500000 bytes is already refused.
void TestSerialDriveFwu::drivesNotTaken_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("500000 bytes") << "big";
    QTest::newRow("other name") << "name";
    QTest::newRow("mounted before the start") << "before";
    QTest::newRow("not ready when first seen") << "unready";
}

// None of these drives is taken; the poll runs out and says so.
void TestSerialDriveFwu::drivesNotTaken()
{
    QFETCH(QString, kind);
    const QString root = drive(QStringLiteral("candidate"));
    QVERIFY(!root.isEmpty());
    // This one has to be appended before begin(), and the others only after it; otherwise they
    // would be refused for being old and not for the property under test.
    if (kind == "before")
        m_volumes.volumes.append(volume(QStringLiteral("ZOR FWU"), root));
    SerialDriveFwuDialog dialog;
    QVERIFY(beginUpdate(dialog, zorFirmware(3000, 4)));
    if (kind == "big")
        m_volumes.volumes.append(volume(QStringLiteral("ZOR FWU"), root, SerialDriveFwuDialog::MaxDriveSize));
    if (kind == "name")
        m_volumes.volumes.append(volume(QStringLiteral("USB STICK"), root));
    if (kind == "unready") {
        m_volumes.volumes.append(volume(QStringLiteral("ZOR FWU"), root, 400000, false));
        // Seen once while not ready, then ready.
        QTRY_VERIFY(dialog.countdown() < SerialDriveFwuDialog::PollCount - 1);
        // Now the drive meets every condition, but the dialog has already seen it. A volume is
        // judged when it first appears and not again later.
        m_volumes.volumes.last().ready = true;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isWaiting(), 20000);
    QCOMPARE(dialog.countdown(), 0);
    QCOMPARE(dialog.text(), QStringLiteral("ERROR: I could not detect any device being switched to firmware update mode."));
    QVERIFY(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->isEnabled());
    // The refused drive is left untouched: the old firmware is still there, and no new file was
    // written.
    QCOMPARE(serialReadAll(QDir(root).filePath(QStringLiteral("firmware.bin"))), QByteArray("old firmware"));
    QVERIFY(!QFile::exists(QDir(root).filePath(NewFirmwareName)));
    if (kind == "big")
        SAVE_SCREENSHOT(&dialog, QStringLiteral("serialdrivefwudialog_notdetected"));
}

// A drive of the right name and size without a firmware.bin is taken but not written to. Removing
// the old file comes first, and when that fails the copy is not attempted, so the folder stays
// empty.
void TestSerialDriveFwu::driveWithoutOldFirmware()
{
    const QString root = drive(QStringLiteral("empty"), false);
    QVERIFY(!root.isEmpty());
    SerialDriveFwuDialog dialog;
    QVERIFY(beginUpdate(dialog, zorFirmware(3000, 5)));
    m_volumes.volumes.append(volume(QStringLiteral("ZOR FWU"), root));
    QTRY_VERIFY(!dialog.isWaiting());
    QCOMPARE(dialog.text(), QStringLiteral("ERROR: I failed removing the old firmware from the device."));
    QVERIFY(QDir(root).entryList(QDir::Files).isEmpty());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("serialdrivefwudialog_removalfailed"));
}

// The suffix decides whether the helper tries to unpack the file, and the content decides whether
// that succeeds. The last row has the right suffix with content of the other format and is
// therefore refused.
void TestSerialDriveFwu::helperPreparesTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("result");
    QTest::newRow("secure firmware update") << "fw.sfwu" << "FWU" << true;
    QTest::newRow("suffix in capitals") << "fw.SFWU" << "FWU" << true;
    QTest::newRow("raw firmware") << "fw.bin" << "raw" << true;
    QTest::newRow("enciphered") << "fw.sfwu" << "FWE" << false;
}

// The helper unpacks a secure firmware update (whatever the case of its
// suffix) for the drive and hands any other file over as it is.
void TestSerialDriveFwu::helperPreparesTheFile()
{
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(bool, result);
    // Records message boxes in place of showing them, so the failing row does not block on a modal
    // box and its text can be compared.
    RecordingPrompterGuard prompter;
    QWidget window;
    const QByteArray firmware = zorFirmware(5000, 6);
    const QByteArray tag = FirmwareFiles::productTag(3);
    const QByteArray bytes = format == "FWU" ? FirmwareFiles::fwu(tag, firmware)
        : format == "FWE"                    ? FirmwareFiles::fwe(tag, firmware)
                                             : firmware;
    const QString path = FirmwareFiles::write(m_dir->path(), name, bytes);
    const QString root = drive(QStringLiteral("zorfwu"));
    FirmwareUpdateUIHelper helper(nullptr, m_manager.get(), nullptr, &window);
    helper.setVolumeLister(&m_volumes);
    QString shown;
    int runs = 0;
    // Stands in for running the dialog modally. It has to drive the event loop itself, which
    // qWaitFor() does; otherwise the dialog's polling would never advance.
    helper.setDialogRunner([&](QDialog *dialog) -> int {
        ++runs;
        auto *drive = qobject_cast<SerialDriveFwuDialog *>(dialog);
        if (!drive)
            return -1;
        drive->setPollInterval(1);
        drive->show();
        // Mounted only here, when the helper has already started the update. Appended earlier, the
        // drive would count as an old one and be passed over.
        m_volumes.volumes.append(volume(QStringLiteral("ZOR FWU"), root));
        const bool found = QTest::qWaitFor([drive] { return !drive->isWaiting(); }, 10000);
        // A timeout leaves a text that cannot equal Success, so the comparison further down fails
        // with a readable reason.
        shown = found ? drive->text() : QStringLiteral("still waiting after 10 s");
        return QDialog::Accepted;
    });
    QCOMPARE(helper.updateViaRemovableDrive(Pxa::ConnectionInfo::fromSerialLocation(m_line->portLocation()), path),
             result);
    // A file that cannot be unpacked has to stop the helper before any dialog runs; the user sees
    // a single critical box that names the file.
    if (!result) {
        QCOMPARE(runs, 0);
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Critical);
        QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Failed Identifying SFWU"));
        QCOMPARE(prompter->boxes.at(0).text,
                 QStringLiteral("The file \"%1\" could not be identified as a Secure Firmware Update.").arg(path));
        return;
    }
    QCOMPARE(runs, 1);
    QCOMPARE(shown, Success);
    // The drive receives the bare firmware in every successful row, so for the packed files this
    // also proves that the wrapping was removed.
    QVERIFY(serialReadAll(QDir(root).filePath(NewFirmwareName)) == firmware);
    QTRY_COMPARE_WITH_TIMEOUT(rebootsReceived(), 1, 20000);
    QVERIFY(prompter->boxes.isEmpty());
}

} // namespace SerialDriveFwuTest

using SerialDriveFwuTest::TestSerialDriveFwu;

HALCYRA_WIDGET_TEST_MAIN(TestSerialDriveFwu)
#include "tst_serialdrivefwu.moc"
