// The uploader's state machine and the version-2 strategy against a device
// without wire, whose answers the tests give one by one.
#include <QtTest>

#include "pxa/core/metatypes.h"
#include "pxa/firmware/firmwarefile.h"
#include "pxa/link/v1devicecommandfactory.h"
#include "pxa/update/firmwareuploader.h"
#include "pxa/update/v2uploadstrategy.h"

#include "support/firmwarefiles.h"
#include "support/requestfakes.h"
#include "fakebootloaderrepository.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

// The expected messages further down spell this name out as text, so a change here breaks the
// comparisons with "Stage Left ..." as well.
const QString DeviceName = QStringLiteral("Stage Left");

// Packs a version into one number with the major part in the top byte: packed(2, 0, 0, 0) is
// 0x02000000. A part above 255 would run into its neighbour, so keep each between 0 and 255.
quint32 packed(int major, int minor, int patch, int build)
{
    // The casts come before the shifts so that a major part of 128 or more is not shifted into the
    // sign bit of an int.
    return quint32(major) << 24 | quint32(minor) << 16 | quint32(patch) << 8 | quint32(build);
}

// A version-2 firmware-version answer: two bytes, then the answer record with
// the running bootloader at its offset 4 and the required one at 8.
QByteArray versionPayload(quint32 current, quint32 required)
{
    // Fourteen bytes are just enough: the record begins at byte 2, so its offset 4 is byte 6, its
    // offset 8 is byte 10, and the last number ends at byte 13. The remaining bytes stay zero.
    QByteArray p(14, '\0');
    // The byte order is fixed whatever the host uses: 0x02000000 is stored as 00 00 00 02.
    qToLittleEndian<quint32>(current, p.data() + 6);
    qToLittleEndian<quint32>(required, p.data() + 10);
    return p;
}

// Builds the data of a device with a single entry. The entry starts as zeros and is appended
// before the name is set, so the tests that depend on the device's type see type 0.
DeviceData namedData()
{
    QByteArray entry(DeviceData::EntrySize, '\0');
    DeviceData data;
    data.append(entry);
    data.setName(DeviceName);
    return data;
}

// A device whose online state the tests control in two ways. Assigning to states changes it
// silently, for tests that send their own signal or none; setOnline() also announces the change.
class TestDevice : public FakeDevice
{
    Q_OBJECT
public:
    TestDevice(FakeCommunicator *comm, const QHostAddress &address)
        : FakeDevice(comm, ConnectionInfo(address))
    {
        // The device begins with one entry and one state bit that is set, so it counts as online
        // until a test says otherwise. Data and states must agree in their number of entries.
        data = namedData();
        states = QBitArray(1, true);
    }
    void setOnline(bool online)
    {
        // The state changes before the signal goes out, so a slot that asks the device during the
        // signal already sees the new value.
        states = QBitArray(1, online);
        emit onlineStateChanged(this);
    }
};

// A fake device that speaks version 1.
class Version1Device : public TestDevice
{
    Q_OBJECT
public:
    Version1Device(FakeCommunicator *comm, const QHostAddress &address)
        : TestDevice(comm, address)
        , factory(ConnectionInfo(address), 1)
    {
    }
    QList<AbstractDeviceCommandFactory *> commandFactories() const override
    {
        // The list holds plain pointers while this method is const, hence the cast. It points at a
        // member, so the factory stays the device's own and must not be deleted or used after the
        // device is gone.
        return {const_cast<V1DeviceCommandFactory *>(&factory)};
    }
    V1DeviceCommandFactory factory;
};

// One log line together with the title the uploader showed when it was logged, so a test can check
// the order of both.
struct Report
{
    QString title;
    QString message;
};

// QtTest runs init() and cleanup() around each data row, so every row works with a fresh folder,
// communicator and repository. The tests play the device by answering the commands that pile up in
// m_comm->queued.
class TestFirmwareUploader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void supervisionInterval();
    void endOfTransfer_data();
    void endOfTransfer();
    void dataChangeWhileOfflineKeepsSupervising();
    void refusedFileTouchesNothing_data();
    void refusedFileTouchesNothing();
    void triggerAndWaitTimer_data();
    void triggerAndWaitTimer();
    void waitEnds_data();
    void waitEnds();
    void refusedTransferFails();
    void secondStartIsRefused();

private:
    QString file(const QByteArray &bytes);
    // Starts the uploader on the device and answers the version query, the
    // firmware transfer and the trigger.
    void runToWait(FirmwareUploader &uploader, TestDevice &device);

    std::unique_ptr<QTemporaryDir> m_dir;
    // Answered commands stay in the queue, so an index names the same command for the whole test
    // and the size tells how many were ever sent.
    std::unique_ptr<FakeCommunicator> m_comm;
    // Uploaders receive the address of this member, so init() assigns a new value to it instead of
    // creating another object.
    FakeBootloaderRepository m_repo;
    // Filled through the connection made in runToWait(); tests that do not call it find the list
    // empty.
    QList<Report> m_reports;
};

} // namespace

// Runs once before all tests, which is enough because Qt keeps its registered types for the whole
// process.
void TestFirmwareUploader::initTestCase()
{
    registerMetaTypes();
}

void TestFirmwareUploader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_comm = std::make_unique<FakeCommunicator>();
    // Puts back the settings a former row may have changed, such as the deciphers flag of the
    // refused files.
    m_repo = FakeBootloaderRepository();
    m_reports.clear();
}

// By now the test function has returned and its local uploader and device are destroyed. Only then
// may the communicator go, since the device was built with a pointer to it.
void TestFirmwareUploader::cleanup()
{
    m_comm.reset();
    m_dir.reset();
}

QString TestFirmwareUploader::file(const QByteArray &bytes)
{
    // The counter lives as long as the process and is never reset, so the files are fw1.sfwu,
    // fw2.sfwu and so on, without a repeated name. A returned path is valid until cleanup()
    // removes the folder.
    static int n = 0;
    return FirmwareFiles::write(m_dir->path(), QStringLiteral("fw%1.sfwu").arg(++n), bytes);
}

// Leads an update to the point where the strategy waits for the device to restart. Command 0 is
// the version query, 1 the firmware and 2 the trigger. A comparison that fails in here leaves this
// helper but not its caller, which then goes on with a half-finished update.
void TestFirmwareUploader::runToWait(FirmwareUploader &uploader, TestDevice &device)
{
    // The title is read while the signal is being delivered, so it is the one that belongs to this
    // message. The connection must exist before start(), or the first report would be lost.
    connect(&uploader, &FirmwareUploader::logOutputAvailable, this,
            [this, &uploader](const QString &m) { m_reports.append({uploader.title(), m}); });
    uploader.identifyFile(file(FirmwareFiles::fwu(FirmwareFiles::productTag(2), QByteArray(1000, 'f'))));
    uploader.start(&device, true);
    // Commands reach the queue through the event loop, so the check polls until the size is right
    // instead of comparing once.
    QTRY_COMPARE(m_comm->queued.size(), 1);
    m_comm->answer(m_comm->queued.at(0), versionPayload(packed(2, 0, 0, 0), packed(2, 0, 0, 0)));
    QTRY_COMPARE(m_comm->queued.size(), 2);
    m_comm->answer(m_comm->queued.at(1));
    QTRY_COMPARE(m_comm->queued.size(), 3);
    m_comm->answer(m_comm->queued.at(2));
    QTRY_COMPARE(uploader.title(), QStringLiteral("Initiating..."));
    QTRY_COMPARE(uploader.message(), QStringLiteral("Stage Left is initiating the update..."));
}

// The timer has to follow the setter at once: 30000 ms before any call, then 120000 ms, although
// the setter deals in qint64 and the timer in int. Single shot matters because the supervision of
// an update may expire just once.
void TestFirmwareUploader::supervisionInterval()
{
    FirmwareUploader uploader(QStringLiteral("tftp_tmp"), &m_repo);
    QCOMPARE(uploader.comeBackTimer()->interval(), 30000);
    uploader.setSupervisionInterval(120000);
    QCOMPARE(uploader.supervisionInterval(), qint64(120000));
    QCOMPARE(uploader.comeBackTimer()->interval(), 120000);
    QVERIFY(uploader.comeBackTimer()->isSingleShot());
}

// The first row shows that an update without a final report ends at once even though the device is
// away. With the report, the online state decides between ending and waiting.
void TestFirmwareUploader::endOfTransfer_data()
{
    QTest::addColumn<bool>("reportDone");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("waits");
    QTest::addColumn<QString>("title");
    QTest::newRow("no report, device away") << false << false << false << QString();
    QTest::newRow("report, device online") << true << true << false << QStringLiteral("Done");
    QTest::newRow("report, device away") << true << false << true << QStringLiteral("Processing...");
}

// The strategy's end of a successful transfer, and what the uploader makes of it.
void TestFirmwareUploader::endOfTransfer()
{
    QFETCH(bool, reportDone);
    QFETCH(bool, online);
    QFETCH(bool, waits);
    QFETCH(QString, title);
    TestDevice device(m_comm.get(), QHostAddress(QStringLiteral("192.168.1.7")));
    FirmwareUploader uploader(QStringLiteral("tftp_tmp"), &m_repo);
    uploader.setSupervisionInterval(120000);
    uploader.identifyFile(file(FirmwareFiles::fwu(FirmwareFiles::productTag(2), QByteArray(100, 'f'))));
    QSignalSpy finished(&uploader, &FirmwareUploader::finished);
    QSignalSpy progressed(&uploader, &FirmwareUploader::transferProgressed);
    // The version query is never answered here. The test takes the strategy's part and calls
    // setStatus() and reportUploadFinished() itself, which keeps the uploader's own behaviour
    // apart from the protocol.
    uploader.start(&device, reportDone);
    QCOMPARE(uploader.state(), FirmwareUploader::Uploading);

    // The state is assigned without a signal, so the uploader learns of it when the report makes
    // it look at the device.
    device.states = QBitArray(1, online);
    // The status comes before the report because finished() carries it to the listeners.
    uploader.setStatus(FirmwareUploader::Success);
    uploader.reportUploadFinished();
    QCOMPARE(uploader.title(), title);
    if (waits) {
        QCOMPARE(uploader.state(), FirmwareUploader::Finishing);
        QCOMPARE(uploader.message(),
                 QStringLiteral("Stage Left is busy carrying out the update. I'm waiting for it to come back online..."));
        QVERIFY(uploader.comeBackTimer()->isActive());
        QCOMPARE(uploader.comeBackTimer()->interval(), 120000);
        QCOMPARE(finished.count(), 0);
        // Coming back takes two steps in this order: the state first, then the signal. The signal
        // alone is not taken as a return, as the next test shows.
        device.states = QBitArray(1, true);
        emit device.deviceDataChanged(&device);
        QCOMPARE(uploader.title(), QStringLiteral("Done"));
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::Success);
    QCOMPARE(uploader.state(), FirmwareUploader::Idle);
    QCOMPARE(uploader.status(), FirmwareUploader::Success);
    QVERIFY(!uploader.comeBackTimer()->isActive());
    // Whichever way the row went, the last progress value is the full 1.0, so a progress bar does
    // not stop short.
    QCOMPARE(progressed.last().at(0).toDouble(), 1.0);
    if (reportDone)
        QCOMPARE(uploader.message(), QStringLiteral("Stage Left is now up and running with the new firmware."));
    // A later signal of the device changes nothing.
    emit device.deviceDataChanged(&device);
    QCOMPARE(finished.count(), 1);
}

// Device data that changes while the device is still away does not end the
// supervision: without a return the update ends as DeviceMissing.
void TestFirmwareUploader::dataChangeWhileOfflineKeepsSupervising()
{
    TestDevice device(m_comm.get(), QHostAddress(QStringLiteral("192.168.1.7")));
    FirmwareUploader uploader(QStringLiteral("tftp_tmp"), &m_repo);
    // A short supervision of 200 ms lets the timer run out well within the 5000 ms that the test
    // is ready to wait below.
    uploader.setSupervisionInterval(200);
    uploader.identifyFile(file(FirmwareFiles::fwu(FirmwareFiles::productTag(2), QByteArray(100, 'f'))));
    QSignalSpy finished(&uploader, &FirmwareUploader::finished);
    uploader.start(&device, true);
    device.states = QBitArray(1, false);
    uploader.setStatus(FirmwareUploader::Success);
    uploader.reportUploadFinished();
    QVERIFY(uploader.comeBackTimer()->isActive());

    // The signal arrives while the state bit is still cleared. The uploader must ask the device
    // and keep its timer running instead of taking any sign of life as a return.
    emit device.deviceDataChanged(&device);
    QVERIFY(uploader.comeBackTimer()->isActive());
    QCOMPARE(uploader.state(), FirmwareUploader::Finishing);

    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::DeviceMissing);
    QCOMPARE(uploader.state(), FirmwareUploader::Idle);
    QCOMPARE(uploader.status(), FirmwareUploader::DeviceMissing);
    QCOMPARE(uploader.title(), QStringLiteral("Device Missing"));
    QCOMPARE(uploader.message(), QStringLiteral("<b>Warning:</b> The firmware update seems to have worked, but the "
                                                "device cannot be found back on the network."));
    // A device that shows up after the end changes nothing.
    device.states = QBitArray(1, true);
    // The update is over, so the uploader must no longer react to the device; a second finished()
    // would report one update twice.
    emit device.deviceDataChanged(&device);
    QCOMPARE(finished.count(), 1);
}

void TestFirmwareUploader::refusedFileTouchesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("deciphers");
    QTest::addColumn<bool>("version1");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("identifyLevel"); // what identification logs: -1 nothing
    QTest::addColumn<QString>("identifyLog");
    const QByteArray fw(600, 'x');
    const QString noMagic = QStringLiteral("No magic header found, file remains unidentified.");
    QTest::newRow("garbage") << QByteArray(300, 'g') << true << false
                             << "The file is not a firmware file: no known header was found." << int(QtWarningMsg)
                             << noMagic;
    // The text is four bytes long, which is the number both messages name. Unlike the garbage
    // rows, identification logs this one as critical rather than as a warning.
    QTest::newRow("too small") << QByteArray(")QAT") << true << false << "The firmware file is too small (4 bytes)."
                               << int(QtCriticalMsg) << "Firmware file way too small: 4";
    QTest::newRow("unknown product") << FirmwareFiles::fwu(")ABC", fw) << true << false
                                     << "The firmware file names no known product kind." << -1 << QString();
    QTest::newRow("header only") << FirmwareFiles::fwu(FirmwareFiles::productTag(2), QByteArray()) << true << false
                                 << "The firmware file holds no firmware after its header." << -1 << QString();
    QTest::newRow("FWE not decipherable, version 2")
        << FirmwareFiles::fwe(FirmwareFiles::productTag(2), fw) << false << false
        << "The enciphered firmware file cannot be deciphered." << -1 << QString();
    QTest::newRow("FWE not decipherable, version 1")
        << FirmwareFiles::fwe(FirmwareFiles::productTag(2), fw) << false << true
        << "The enciphered firmware file cannot be deciphered." << -1 << QString();
    // The device (type 0, reached over IP) needs ZOR firmware.
    QTest::newRow("another product kind") << FirmwareFiles::fwu(FirmwareFiles::productTag(0), fw) << true << false
                                          << "The firmware file is not meant for this kind of device." << -1
                                          << QString();
    QTest::newRow("another product kind, version 1")
        << FirmwareFiles::fwu(FirmwareFiles::productTag(0), fw) << true << true
        << "The firmware file is not meant for this kind of device." << -1 << QString();
    QTest::newRow("image for a ZOR device") << FirmwareFiles::image(600, 0) << true << false
                                            << "The firmware file is not meant for this kind of device." << -1
                                            << QString();
    QTest::newRow("garbage, version 1") << QByteArray(300, 'g') << true << true
                                        << "The file is not a firmware file: no known header was found."
                                        << int(QtWarningMsg) << noMagic;
}

// A file that does not pass the whole-file check ends the update before
// anything goes to the device.
void TestFirmwareUploader::refusedFileTouchesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, deciphers);
    QFETCH(bool, version1);
    QFETCH(QString, reason);
    QFETCH(int, identifyLevel);
    QFETCH(QString, identifyLog);
    // Set before the uploader starts, as the whole-file check depends on it. init() restores the
    // default for the next row.
    m_repo.deciphers = deciphers;
    const QHostAddress address(QStringLiteral("127.0.0.2"));
    // Both branches give a TestDevice pointer. Deleting a Version1Device through it works because
    // QObject's destructor is virtual.
    std::unique_ptr<TestDevice> device(version1 ? new Version1Device(m_comm.get(), address)
                                                : new TestDevice(m_comm.get(), address));
    FirmwareUploader uploader(QStringLiteral("tftp_tmp"), &m_repo);
    const QString path = file(bytes);
    // QtTest fails a test when an announced message does not come, so rows with level -1 must not
    // announce one.
    if (identifyLevel >= 0)
        QTest::ignoreMessage(QtMsgType(identifyLevel), qPrintable(identifyLog));
    uploader.identifyFile(path);
    QSignalSpy finished(&uploader, &FirmwareUploader::finished);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Refusing firmware file %1 : %2").arg(path, reason)));
    uploader.start(device.get(), true);
    // Before start() returns.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::InitFailed);
    QCOMPARE(uploader.status(), FirmwareUploader::InitFailed);
    QCOMPARE(uploader.state(), FirmwareUploader::Idle);
    QCOMPARE(uploader.title(), QStringLiteral("Init Fail"));
    QCOMPARE(uploader.message(), QStringLiteral("<b>Error:</b> ") + reason);
    QVERIFY(!uploader.strategy());
    // Gives calls that are still pending in the event loop time to reach the communicator, so that
    // an empty queue really means that nothing was sent.
    QTest::qWait(50);
    QVERIFY(m_comm->queued.isEmpty());
}

void TestFirmwareUploader::triggerAndWaitTimer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("interval");
    QTest::newRow("link-local") << "169.254.12.7" << 150000;
    QTest::newRow("private network") << "192.168.1.7" << 120000;
    QTest::newRow("next to link-local") << "169.255.0.1" << 120000;
}

void TestFirmwareUploader::triggerAndWaitTimer()
{
    QFETCH(QString, address);
    QFETCH(int, interval);
    TestDevice device(m_comm.get(), QHostAddress(address));
    FirmwareUploader uploader(QStringLiteral("tftp_tmp"), &m_repo);
    uploader.setSupervisionInterval(120000);
    runToWait(uploader, device);

    // What went out: the query, the firmware to every component, the trigger.
    const DeviceCommand firmware = m_comm->queued.at(1);
    QCOMPARE(firmware.header->type(), 0x0B);
    QCOMPARE(firmware.header->payload().mid(4, 4), QByteArray::fromHex("00000000")); // firmware, not bootloader
    // The 1000 bytes of firmware from runToWait() plus the 8 bytes in front of them.
    QCOMPARE(firmware.payload.size(), 1008); // the FWU file with its header
    const DeviceCommand trigger = m_comm->queued.at(2);
    QCOMPARE(trigger.header->type(), 0x0C);
    QCOMPARE(int(trigger.header->component()), 0xFF);
    QCOMPARE(trigger.header->payload(), QByteArray::fromHex("00000000"));
    QCOMPARE(trigger.localAddress, m_comm->localIp);

    auto *strategy = qobject_cast<FirmwareUploader::V2UploadStrategy *>(uploader.strategy());
    // The cast gives null for any other strategy, so this check has to come before the timer is
    // used.
    QVERIFY(strategy);
    QVERIFY(strategy->waitTimer()->isActive());
    QCOMPARE(strategy->waitTimer()->interval(), interval);
    // While the strategy waits, the uploader still counts as uploading. Finishing is kept for the
    // uploader's own supervision after the strategy has reported its end.
    QCOMPARE(uploader.state(), FirmwareUploader::Uploading);

    QStringList titles;
    for (const Report &r : qAsConst(m_reports))
        titles.append(r.title);
    // Two lines share the title "Initiating...": one when the transfer is complete and the trigger
    // goes out, one when the device has accepted it.
    QCOMPARE(titles, (QStringList{"Preparing...", "Initiating...", "Initiating..."}));
    QCOMPARE(m_reports.at(0).message,
             QStringLiteral("Stage Left is preparing for firmware update. This may take a minute..."));
    QCOMPARE(m_reports.at(1).message, QStringLiteral("Upload complete. Triggering update..."));
}

// Both failures end with the same status, so the title and the message alone tell a device that
// never left from one that never came back.
void TestFirmwareUploader::waitEnds_data()
{
    QTest::addColumn<bool>("goesOffline");
    QTest::addColumn<bool>("returns");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("stays online") << false << false << int(FirmwareUploader::UploadFailed) << "Failed"
                                  << "<b>Error:</b> Stage Left cannot be detected going offline.";
    QTest::newRow("never returns") << true << false << int(FirmwareUploader::UploadFailed) << "Disappeared"
                                   << "<b>Error:</b> Stage Left is not coming back online.";
    QTest::newRow("returns") << true << true << int(FirmwareUploader::Success) << "Done"
                             << "Stage Left is now up and running with the new firmware.";
}

void TestFirmwareUploader::waitEnds()
{
    QFETCH(bool, goesOffline);
    QFETCH(bool, returns);
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, message);
    TestDevice device(m_comm.get(), QHostAddress(QStringLiteral("192.168.1.7")));
    FirmwareUploader uploader(QStringLiteral("tftp_tmp"), &m_repo);
    // The failing rows let the wait run out after 800 ms. The returning row gets 60000 ms, far
    // more than the 5000 ms the test waits, so an expired timer cannot be what ends it.
    uploader.setSupervisionInterval(returns ? 60000 : 800);
    QSignalSpy finished(&uploader, &FirmwareUploader::finished);
    // Announced before runToWait(), because the wait timer is already running when that returns.
    if (!returns)
        QTest::ignoreMessage(QtWarningMsg, goesOffline ? "Device stays offline" : "Device stays online");
    runToWait(uploader, device);
    if (goesOffline) {
        device.setOnline(false);
        QCOMPARE(uploader.title(), QStringLiteral("Processing..."));
        QCOMPARE(uploader.message(),
                 QStringLiteral("Stage Left is updating itself, waiting for it to come back online..."));
    }
    if (returns) {
        device.setOnline(true);
        // The bootloaders are asked again; they are up to date.
        QTRY_COMPARE(m_comm->queued.size(), 4);
        // Equal versions again mean that there is nothing left to update, and the strategy can
        // report success.
        m_comm->answer(m_comm->queued.at(3), versionPayload(packed(2, 0, 0, 0), packed(2, 0, 0, 0)));
    }
    // QSignalSpy counts signals that arrive during this call, so the end must come through the
    // event loop and not from within the answer above.
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(int(finished.at(0).at(0).value<FirmwareUploader::Status>()), status);
    QCOMPARE(int(uploader.status()), status);
    QCOMPARE(uploader.state(), FirmwareUploader::Idle);
    QCOMPARE(uploader.title(), title);
    QCOMPARE(uploader.message(), message);
    if (returns) {
        // The strategy's own report comes first, spelled as the devices' users know it.
        QCOMPARE(m_reports.at(m_reports.size() - 2).message,
                 QStringLiteral("Stage Left is now up and running with the new firmare"));
    }
}

void TestFirmwareUploader::refusedTransferFails()
{
    TestDevice device(m_comm.get(), QHostAddress(QStringLiteral("192.168.1.7")));
    FirmwareUploader uploader(QStringLiteral("tftp_tmp"), &m_repo);
    uploader.identifyFile(file(FirmwareFiles::fwu(FirmwareFiles::productTag(2), QByteArray(100, 'f'))));
    QSignalSpy finished(&uploader, &FirmwareUploader::finished);
    uploader.start(&device, true);
    QTRY_COMPARE(m_comm->queued.size(), 1);
    m_comm->answer(m_comm->queued.at(0), versionPayload(packed(2, 0, 0, 0), packed(2, 0, 0, 0)));
    QTRY_COMPARE(m_comm->queued.size(), 2);
    QTest::ignoreMessage(QtWarningMsg, "Firmware update failed, reason = 1");
    // Command 1 is the firmware transfer. Its rejection has to end the update as a failed upload,
    // and the trigger must never follow, because the device holds no complete firmware to install.
    m_comm->reject(m_comm->queued.at(1), 5);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<FirmwareUploader::Status>(), FirmwareUploader::UploadFailed);
    QCOMPARE(uploader.state(), FirmwareUploader::Idle);
    QCOMPARE(uploader.title(), QStringLiteral("Failed"));
    QCOMPARE(uploader.message(), QStringLiteral("<b>Error:</b> The firmware update could not be completed."));
    QTest::qWait(20);
    QCOMPARE(m_comm->queued.size(), 2); // no trigger
}

// An uploader refuses to start again while its update runs. The unchanged strategy pointer shows
// that the first update was not replaced, and the single query that it was not doubled.
void TestFirmwareUploader::secondStartIsRefused()
{
    TestDevice device(m_comm.get(), QHostAddress(QStringLiteral("192.168.1.7")));
    FirmwareUploader uploader(QStringLiteral("tftp_tmp"), &m_repo);
    uploader.identifyFile(file(FirmwareFiles::fwu(FirmwareFiles::productTag(2), QByteArray(100, 'f'))));
    uploader.start(&device, true);
    FirmwareUploader::AbstractUploadStrategy *first = uploader.strategy();
    QTest::ignoreMessage(QtWarningMsg, "An uploader serves one update; not starting it again");
    uploader.start(&device, true);
    QCOMPARE(uploader.strategy(), first);
    QTRY_COMPARE(m_comm->queued.size(), 1);
    // A query from the second start would come through the event loop a little later, so the size
    // is checked again after a short wait.
    QTest::qWait(20);
    QCOMPARE(m_comm->queued.size(), 1);
}

HALCYRA_TEST_MAIN(TestFirmwareUploader)
#include "tst_firmwareuploader.moc"
