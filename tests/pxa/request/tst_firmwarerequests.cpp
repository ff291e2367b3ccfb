/*
 * Exercises the firmware version query and the firmware upload against two kinds of peer. With the
 * emulated device, a test starts the link, sends a request and checks what came back or what
 * reached the device. With the fake communicator there is no wire: the test waits for the queued
 * commands and answers them itself, so it can look at the request between two answers. A sent
 * request reports its end through an Outcome, and expected log messages are announced before the
 * call that logs them.
 */
#include <QtTest>

#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/link/v1commandheader.h"
#include "pxa/link/v1devicecommandfactory.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxa/request/firmwareuploadrequest.h"
#include "pxa/request/firmwareversionrequest.h"
#include "support/testmain.h"

#include "support/emulateddevice.h"
#include "support/firmwarefiles.h"
#include "support/emulateddevicelink.h"
#include "support/requestfakes.h"
#include "support/requestoutcome.h"

using namespace Pxa;
using FirmwareFiles::packedVersion;
using FirmwareFiles::pattern;

namespace {

constexpr quint32 Uid = 0x00F1A5C0;
// Milliseconds allowed for a request over the emulated link; the large uploads use 60000 instead.
constexpr int Wait = 20000;

// Joins bytes 2 and 3, low byte first: 0x03 and 0x80 give 0x8003. The quint8 casts matter, since a
// plain char of 0x80 or more may be negative and its sign bits would spill over the other byte.
// Callers test a flag as 1u shifted by its BasicHeader value.
quint16 flagsOf(const QByteArray &message)
{
    return quint16(quint8(message.at(2)) | quint8(message.at(3)) << 8);
}

// A fake device that speaks version 1.
class Version1Device : public FakeDevice
{
    Q_OBJECT
public:
    Version1Device(FakeCommunicator *comm, const ConnectionInfo &info)
        : FakeDevice(comm, info)
        , factory(info, 2)
    {
    }
    // Offers the version-1 factory as the only one. The function is const while the list holds
    // non-const pointers, hence the cast; the factory remains a member of the device, so the
    // pointer is valid only as long as the device lives.
    QList<AbstractDeviceCommandFactory *> commandFactories() const override
    {
        return {const_cast<V1DeviceCommandFactory *>(&factory)};
    }
    V1DeviceCommandFactory factory;
};

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so uploads and
// recorded commands of one row do not show up in the next.
class TestFirmwareRequests : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Against the emulated device over the loopback link.
    void versionQueryAsksEveryComponent();
    void versionAnswerSize_data();
    void versionAnswerSize();
    void uploadReachesTheComponents_data();
    void uploadReachesTheComponents();
    void uploadFromMissingFileCarriesNoBytes();

    // Against a communicator without wire, where the order of the answers matters.
    void versionQueryCountsOnlyVersion2Answers_data();
    void versionQueryCountsOnlyVersion2Answers();
    void uploadToEveryComponentReportsProgressPerComponent();
    void fromFileReadsTheWholeFile();
    void version1DeviceIsRefused_data();
    void version1DeviceIsRefused();

private:
    void startLink(int components);

    // The pointers emu and device are taken from this link, so cleanup clears them before it
    // resets the link.
    std::unique_ptr<Emu::EmulatedDeviceLink> link;
    Emu::EmulatedDevice *emu = nullptr;
    // Null until startLink has run, so a test calls that before it builds a request on the device.
    DirectlyConnectedDevice *device = nullptr;
};

void TestFirmwareRequests::init()
{
    // The link is created but not yet started, which lets a test change the versions or the answer
    // size of the emulated device first.
    link = std::make_unique<Emu::EmulatedDeviceLink>(Uid);
    emu = link->emulated;
    QVERIFY(emu);
}

void TestFirmwareRequests::cleanup()
{
    device = nullptr;
    emu = nullptr;
    link.reset();
}

// Starts the link, then takes its device and sets the component count on the first command
// factory. That count decides how many commands a request to every component sends: 3 gives three
// version queries, 2 gives two uploads for component 255.
void TestFirmwareRequests::startLink(int components)
{
    QVERIFY(link->start());
    device = link->device;
    device->commandFactories().first()->setComponentCount(components);
}

// Each component gets its own versions, so a mixed-up index shows in the result. Components 1 and
// 2 also differ between current and required version, which would reveal swapped fields.
void TestFirmwareRequests::versionQueryAsksEveryComponent()
{
    emu->firmwareComponent(0).bootloaderVersion = packedVersion(1, 2, 3, 4);
    emu->firmwareComponent(0).requiredBootloaderVersion = packedVersion(1, 2, 3, 4);
    emu->firmwareComponent(1).bootloaderVersion = packedVersion(2, 0, 0, 7);
    emu->firmwareComponent(1).requiredBootloaderVersion = packedVersion(2, 1, 0, 0);
    emu->firmwareComponent(2).bootloaderVersion = packedVersion(255, 128, 0, 1);
    emu->firmwareComponent(2).requiredBootloaderVersion = packedVersion(3, 0, 10, 200);
    startLink(3);

    auto *request = new FirmwareVersionRequest(device);
    Outcome o;
    watch(request, o);
    QList<QString> current, required;
    int answers = 0;
    // The results are copied inside the finished handler, while the request is sure to exist, so
    // the checks below do not depend on its lifetime.
    connect(request, &AbstractRequest::finished, this, [&]() {
        answers = request->answerCount();
        for (int i = 0; i < answers; ++i) {
            current.append(request->currentBootloader(i).toString());
            required.append(request->requiredBootloader(i).toString());
        }
    });
    request->send();
    // Waits for either outcome, so a failed request ends the wait at once instead of running into
    // the time-out; the next check tells which of the two it was.
    QTRY_COMPARE_WITH_TIMEOUT(o.finished + o.failed, 1, Wait);
    QCOMPARE(o.finished, 1);
    QCOMPARE(answers, 3);
    QCOMPARE(current, (QList<QString>{"1.2.3.4", "2.0.0.7", "255.128.0.1"}));
    QCOMPARE(required, (QList<QString>{"1.2.3.4", "2.1.0.0", "3.0.10.200"}));

    QCOMPARE(emu->commands().size(), 3);
    // One message per component, in ascending order: byte 0 is the message type, byte 10 the
    // component number. The flags are compared as a whole, so any bit besides EXP and REQ fails
    // the test.
    for (int c = 0; c < 3; ++c) {
        const QByteArray m = emu->commands().at(c);
        QCOMPARE(quint8(m.at(0)), quint8(2));
        QCOMPARE(flagsOf(m), quint16((1u << BasicHeader::EXP) | (1u << BasicHeader::REQ)));
        QCOMPARE(quint8(m.at(10)), quint8(c));
        QCOMPARE(m.mid(12), QByteArray::fromHex("01000000"));
    }
}

void TestFirmwareRequests::versionAnswerSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    // The limit is 14 bytes because the last byte of the required version sits at index 13: 13
    // bytes lose it, 14 are just enough, and longer answers are accepted as well.
    QTest::newRow("ends inside the running version") << 10 << false;
    QTest::newRow("one byte short of the required version") << 13 << false;
    QTest::newRow("no payload") << 0 << false;
    QTest::newRow("ends with the required version") << 14 << true;
    QTest::newRow("full size") << 70 << true;
    QTest::newRow("longer than read") << 100 << true;
}

void TestFirmwareRequests::versionAnswerSize()
{
    QFETCH(int, size);
    QFETCH(bool, accepted);
    emu->firmwareComponent(0).bootloaderVersion = packedVersion(4, 3, 2, 1);
    emu->firmwareComponent(0).requiredBootloaderVersion = packedVersion(5, 6, 7, 8);
    emu->setFirmwareVersionAnswerSize(size);
    startLink(1);

    auto *request = new FirmwareVersionRequest(device);
    Outcome o;
    watch(request, o);
    QString current, required;
    connect(request, &AbstractRequest::finished, this, [&]() {
        current = request->currentBootloader(0).toString();
        required = request->requiredBootloader(0).toString();
    });
    // Qt Test also fails when an announced message never comes, so this checks that the warning is
    // logged with the actual size, such as "13 bytes, expected 14".
    if (!accepted) {
        QTest::ignoreMessage(QtWarningMsg, QStringLiteral("Firmware version answer too short: %1 bytes, expected 14")
                                               .arg(size)
                                               .toUtf8()
                                               .constData());
    }
    request->send();
    QTRY_COMPARE_WITH_TIMEOUT(o.finished + o.failed, 1, Wait);
    if (accepted) {
        QCOMPARE(o.finished, 1);
        QCOMPARE(current, QStringLiteral("4.3.2.1"));
        QCOMPARE(required, QStringLiteral("5.6.7.8"));
    } else {
        QCOMPARE(o.failed, 1);
        QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    }
}

void TestFirmwareRequests::uploadReachesTheComponents_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("component");
    QTest::addColumn<int>("size");
    // Component 255 addresses all components. The two large images have 307217 and 204805 bytes,
    // neither a multiple of 1024.
    QTest::newRow("firmware, every component") << int(FirmwareUploadRequest::Firmware) << 255 << 300 * 1024 + 17;
    QTest::newRow("bootloader, second component") << int(FirmwareUploadRequest::Bootloader) << 1 << 200 * 1024 + 5;
    QTest::newRow("bootloader, every component") << int(FirmwareUploadRequest::Bootloader) << 255 << 1000;
}

void TestFirmwareRequests::uploadReachesTheComponents()
{
    QFETCH(int, kind);
    QFETCH(int, component);
    QFETCH(int, size);
    startLink(2);
    const QByteArray image = pattern(size, component + kind);

    auto *request = new FirmwareUploadRequest(device, kind, image, quint8(component));
    Outcome o;
    watch(request, o);
    QSignalSpy progressed(request, &AbstractRequest::progressed);
    int answers = 0;
    connect(request, &AbstractRequest::finished, this, [&]() { answers = request->answerCount(); });
    request->send();
    QTRY_COMPARE_WITH_TIMEOUT(o.finished + o.failed, 1, 60000);
    QCOMPARE(o.finished, 1);

    // The components that must receive the image: 255 becomes 0 and 1, while 1 stays a single
    // target. Exactly one command is expected for each.
    const QList<int> targets = component == 255 ? QList<int>{0, 1} : QList<int>{component};
    QCOMPARE(answers, targets.size());
    QCOMPARE(emu->commands().size(), targets.size());
    // Both components are inspected, even one that was not addressed: after a bootloader upload to
    // component 1, component 0 must hold nothing and count no upload. The image of the kind that
    // was not sent must stay empty on both.
    for (int c = 0; c < 2; ++c) {
        const Emu::EmulatedDevice::FirmwareComponent &fw = emu->firmwareComponent(c);
        const bool target = targets.contains(c);
        const QByteArray &got = kind == FirmwareUploadRequest::Bootloader ? fw.bootloader : fw.firmware;
        const QByteArray &other = kind == FirmwareUploadRequest::Bootloader ? fw.firmware : fw.bootloader;
        QCOMPARE(got.size(), target ? image.size() : 0);
        QVERIFY(got == (target ? image : QByteArray()));
        QVERIFY(other.isEmpty());
        QCOMPARE(fw.firmwareUploads + fw.bootloaderUploads, target ? 1 : 0);
    }
    // Byte 10 carries the target, and bytes 16 to 19 carry the kind with its low byte first, so a
    // bootloader shows as 01000000. REQ must be clear here, unlike in the version query.
    for (int i = 0; i < targets.size(); ++i) {
        const QByteArray m = emu->commands().at(i);
        QCOMPARE(quint8(m.at(0)), quint8(11));
        QCOMPARE(quint8(m.at(10)), quint8(targets.at(i)));
        QVERIFY(!(flagsOf(m) & (1u << BasicHeader::REQ)));
        QVERIFY(flagsOf(m) & (1u << BasicHeader::EXP));
        QCOMPARE(m.mid(16, 4), QByteArray::fromHex(kind == FirmwareUploadRequest::Bootloader ? "01000000" : "00000000"));
    }
    // The progress never goes back and, for several components, passes one half.
    double last = 0.0;
    bool half = false;
    for (const QList<QVariant> &args : qAsConst(progressed)) {
        const double p = args.first().toDouble();
        QVERIFY2(p >= last, qPrintable(QStringLiteral("%1 after %2").arg(p).arg(last)));
        last = p;
        half = half || qFuzzyCompare(p, 0.5);
    }
    QVERIFY(last <= 1.0);
    // With two components, completing the first puts the progress at 1 of 2, so 0.5 must have been
    // seen. With a single target no step may land on that value.
    QCOMPARE(half, targets.size() == 2);
}

void TestFirmwareRequests::uploadFromMissingFileCarriesNoBytes()
{
    startLink(1);
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("no-such-dir-f1a5c0/firmware.sfwu"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot read firmware file ")));
    // An unreadable file still yields a request, only with empty bytes and a warning. The warning
    // comes from this call, so it is announced before it.
    FirmwareUploadRequest *request = FirmwareUploadRequest::fromFile(device, path, FirmwareUploadRequest::Bootloader, 0);
    QVERIFY(request->bytes().isEmpty());
    QCOMPARE(request->kind(), int(FirmwareUploadRequest::Bootloader));
    QCOMPARE(request->component(), quint8(0));
    QVERIFY(!request->isStarted());

    // Sent as it is, the device takes an empty bootloader.
    emu->firmwareComponent(0).bootloader = "old";
    Outcome o;
    watch(request, o);
    request->send();
    QTRY_COMPARE_WITH_TIMEOUT(o.finished + o.failed, 1, Wait);
    QCOMPARE(o.finished, 1);
    // The upload counter and the replaced "old" content together show that the empty image really
    // arrived; an empty bootloader alone could also mean that nothing was sent.
    QCOMPARE(emu->firmwareComponent(0).bootloaderUploads, 1);
    QVERIFY(emu->firmwareComponent(0).bootloader.isEmpty());
}

void TestFirmwareRequests::versionQueryCountsOnlyVersion2Answers_data()
{
    QTest::addColumn<bool>("version1First");
    QTest::newRow("three version-2 answers") << false;
    QTest::newRow("first answer in version 1") << true;
}

void TestFirmwareRequests::versionQueryCountsOnlyVersion2Answers()
{
    QFETCH(bool, version1First);
    FakeCommunicator comm;
    FakeDevice fake(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    fake.commandFactories().first()->setComponentCount(3);
    auto *request = new FirmwareVersionRequest(&fake);
    Outcome o;
    watch(request, o);
    QList<QString> required;
    connect(request, &AbstractRequest::finished, this, [&]() {
        for (int i = 0; i < request->answerCount(); ++i)
            required.append(request->requiredBootloader(i).toString());
    });
    request->send();
    QTRY_COMPARE(comm.queued.size(), 3);

    auto payload = [](int c) {
        QByteArray p(14, '\0');
        p[13] = char(c + 1); // major of the required version
        return p;
    };
    if (version1First) {
        QTest::ignoreMessage(QtCriticalMsg, "Received answer in unsupported protocol version 0");
        QByteArray v1(12, '\0');
        v1[3] = char(0xC0); // a successful response
        emit comm.receivedResponse(comm.queued.at(0), AbstractHeaderPtr(new V1CommandHeader(v1, 0)), QByteArray());
    } else {
        comm.answer(comm.queued.at(0), payload(0));
    }
    comm.answer(comm.queued.at(1), payload(1));
    // With a version-1 first answer only the second one counts, giving 1 instead of 2. Neither
    // case may have ended yet, as the third command is still open.
    QTRY_COMPARE(request->answerCount(), version1First ? 1 : 2);
    QCOMPARE(o.finished + o.failed, 0);
    comm.answer(comm.queued.at(2), payload(2));
    if (version1First) {
        // Every command has had its answer, but only two were counted: the
        // request stays open (the link's time-out would end it).
        QTRY_COMPARE(request->answerCount(), 2);
        // Gives a wrongly queued finish the chance to arrive before the checks that there was
        // none.
        QCoreApplication::processEvents();
        QCOMPARE(o.finished + o.failed, 0);
        QVERIFY(!request->isFinished());
        // The request is still open, so it is deleted here while the fake device and communicator
        // it was built on exist.
        delete request;
    } else {
        QTRY_COMPARE(o.finished, 1);
        QCOMPARE(required, (QList<QString>{"1.0.0.0", "2.0.0.0", "3.0.0.0"}));
    }
}

// Each of the two components contributes half of the total. Half of the first upload gives 0.25,
// its answer 0.5, and half of the second 0.5 + 0.25 = 0.75. The signal count is checked at each
// step, so a doubled or missing report fails too.
void TestFirmwareRequests::uploadToEveryComponentReportsProgressPerComponent()
{
    FakeCommunicator comm;
    FakeDevice fake(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    fake.commandFactories().first()->setComponentCount(2);
    auto *request = new FirmwareUploadRequest(&fake, FirmwareUploadRequest::Firmware, QByteArray(3000, 'f'), 255);
    Outcome o;
    watch(request, o);
    QSignalSpy progressed(request, &AbstractRequest::progressed);
    request->send();
    QTRY_COMPARE(comm.queued.size(), 2);
    QCOMPARE(comm.queued.at(0).payload, comm.queued.at(1).payload);

    QCOMPARE(comm.queued.at(0).payload.size(), 3000);
    emit comm.cmdProgressed(comm.queued.at(0), 0.5);
    QTRY_COMPARE(progressed.count(), 1);
    QCOMPARE(progressed.last().first().toDouble(), 0.25);
    comm.answer(comm.queued.at(0));
    QTRY_COMPARE(progressed.count(), 2);
    QCOMPARE(progressed.last().first().toDouble(), 0.5);
    QCOMPARE(request->progress(), 0.5);
    QCOMPARE(o.finished, 0);
    emit comm.cmdProgressed(comm.queued.at(1), 0.5);
    QTRY_COMPARE(progressed.count(), 3);
    QCOMPARE(progressed.last().first().toDouble(), 0.75);
    comm.answer(comm.queued.at(1));
    QTRY_COMPARE(o.finished, 1);
}

void TestFirmwareRequests::fromFileReadsTheWholeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray image = pattern(70000, 3);
    QFile file(dir.filePath(QStringLiteral("image.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(image), qint64(image.size()));
    // Closing flushes the written bytes to disk before fromFile reads them back.
    file.close();
    FakeCommunicator comm;
    FakeDevice fake(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    // This request is never sent, so the test owns it; being declared last, it is destroyed before
    // the fake device.
    std::unique_ptr<FirmwareUploadRequest> request(
        FirmwareUploadRequest::fromFile(&fake, file.fileName(), FirmwareUploadRequest::Firmware, 255));
    QVERIFY(request->bytes() == image);
    QCOMPARE(request->component(), quint8(255));
    QCOMPARE(request->kind(), int(FirmwareUploadRequest::Firmware));
}

void TestFirmwareRequests::version1DeviceIsRefused_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("log");
    QTest::newRow("version query") << false << "Firmware versions cannot be queried in protocol version 0";
    QTest::newRow("upload") << true << "Unimplemented protocol message for 0";
}

// Neither request has a version-1 form, so sending must log the reason, queue nothing and fail
// with ApplicationError. The logs call this protocol version 0.
void TestFirmwareRequests::version1DeviceIsRefused()
{
    QFETCH(bool, upload);
    QFETCH(QString, log);
    FakeCommunicator comm;
    Version1Device v1(&comm, ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.2"))));
    // The cast gives both branches of the conditional a common pointer type.
    DeviceRequest *request = upload ? static_cast<DeviceRequest *>(new FirmwareUploadRequest(
                                          &v1, FirmwareUploadRequest::Firmware, QByteArray(10, 'x'), 255))
                                    : new FirmwareVersionRequest(&v1);
    Outcome o;
    watch(request, o);
    QTest::ignoreMessage(upload ? QtCriticalMsg : QtWarningMsg, log.toUtf8().constData());
    QTest::ignoreMessage(QtWarningMsg, "Request queued no command");
    request->send();
    QTRY_COMPARE(o.failed, 1);
    QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    QVERIFY(comm.queued.isEmpty());
}

HALCYRA_TEST_MAIN(TestFirmwareRequests)
#include "tst_firmwarerequests.moc"
