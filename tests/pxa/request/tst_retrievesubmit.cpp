#include <QtTest>

#include "pxa/request/activepresetidrequest.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetlistrequest.h"
#include "pxa/request/retrievepresetmappingrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/submitpresetrequest.h"

#include "support/requestfakes.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {

const QHostAddress deviceIp(QStringLiteral("127.0.0.2"));

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A 68-byte entry with a terminated name.
QByteArray entryBytes(char fill = 0)
{
    QByteArray e(68, fill);
    e[33] = 'A';
    e[34] = fill;
    return e;
}

AbstractHeaderPtr answerHeader(const DeviceCommand &c, quint32 uid, const QByteArray &payload = QByteArray())
{
    auto h = QSharedPointer<BasicHeader>::create();
    h->setSeqNumber(static_cast<quint16>(c.seqNumber()));
    h->setUniqueId(uid);
    h->setFlag(BasicHeader::RES);
    h->appendPayload(payload);
    return h;
}

struct Outcome
{
    int finished = 0;
    int failed = 0;
    AbstractRequest::FailureReason reason = AbstractRequest::Aborted;
};

void watch(AbstractRequest *r, Outcome &o)
{
    QObject::connect(r, &AbstractRequest::finished, [&o]() { ++o.finished; });
    QObject::connect(r, &AbstractRequest::failed, [&o](AbstractRequest::FailureReason reason) {
        ++o.failed;
        o.reason = reason;
    });
}

} // namespace

class TestRetrieveSubmit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deviceDataAnswers_data();
    void deviceDataAnswers();
    void deviceDataFromAnotherDevice();
    void presetListAnswers_data();
    void presetListAnswers();
    void activePresetRecord_data();
    void activePresetRecord();
    void mappingDropsThePartialEntry();
    void submitPresetSendsImagesInTurn();
    void submitPresetWithoutImagesFailsLater();
    void submitDeviceDataCarriesTheDevicesFirmwareWord();

private:
    FakeCommunicator *comm = nullptr;
    FakeDevice *device = nullptr;
};

void TestRetrieveSubmit::init()
{
    comm = new FakeCommunicator;
    device = new FakeDevice(comm, ConnectionInfo(deviceIp));
    device->uid = 0x1234;
}

void TestRetrieveSubmit::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete device;
    delete comm;
}

void TestRetrieveSubmit::deviceDataAnswers_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("warning");
    QTest::newRow("70 bytes") << (hex("0000") + entryBytes()) << true << QString();
    QTest::newRow("with extension") << (hex("0000") + entryBytes() + hex("0104aa00")) << true << QString();
    QTest::newRow("69 bytes") << (hex("0000") + entryBytes().left(67)) << false
                              << "Size of received data is too small: 69";
    QTest::newRow("crt flag") << (hex("0100") + entryBytes()) << false << QString();
    QTest::newRow("name without end") << (hex("0000") + entryBytes('x')) << false << "Received invalid data.";
}

void TestRetrieveSubmit::deviceDataAnswers()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(QString, warning);
    auto *request = new RetrieveDeviceDataRequest(device);
    Outcome o;
    watch(request, o);
    QByteArray extension;
    int entries = -1;
    connect(request, &AbstractRequest::finished, this, [&]() {
        entries = request->deviceData().count();
        extension = request->deviceDataExtensions().value(0);
    });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    if (QTest::currentDataTag() == QByteArray("crt flag"))
        QTest::ignoreMessage(QtDebugMsg, "Received unsupported CRT flags 0b1");
    emit comm->receivedResponse(comm->queued.first(), answerHeader(comm->queued.first(), 0x1234), data);
    QTRY_COMPARE(o.finished + o.failed, 1);
    QCOMPARE(o.finished, ok ? 1 : 0);
    if (ok) {
        QCOMPARE(entries, 1);
        QCOMPARE(extension, data.mid(70));
    } else {
        QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    }
}

void TestRetrieveSubmit::deviceDataFromAnotherDevice()
{
    // Made before a device object exists: the first answer fixes the id.
    V2DeviceCommandFactory factory(ConnectionInfo(deviceIp), 2);
    auto *request = new RetrieveDeviceDataRequest(&factory, comm);
    Outcome o;
    watch(request, o);
    request->send();
    QTRY_COMPARE(comm->queued.size(), 2);
    const QByteArray data = hex("0000") + entryBytes();
    emit comm->receivedResponse(comm->queued.at(0), answerHeader(comm->queued.at(0), 0xaa), data);
    QTest::ignoreMessage(QtWarningMsg, "The request sent to 0xaa was answered by 0xbb . Is there an IP conflict?");
    emit comm->receivedResponse(comm->queued.at(1), answerHeader(comm->queued.at(1), 0xbb), data);
    QTRY_COMPARE(o.failed, 1);
    QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    QCOMPARE(o.finished, 0);
}

void TestRetrieveSubmit::presetListAnswers_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("version");
    QByteArray two(64, 0);
    two[2] = 3;
    two[32 + 2] = 4;
    QTest::newRow("32-byte entries") << (hex("10000000") + two) << 2 << -1;
    QTest::newRow("26-byte entries") << (hex("00000000") + QByteArray(52, 0)) << 2 << -1;
    QTest::newRow("version info") << (hex("50000000 08070000 00000000") + two) << 2 << 7;
    QTest::newRow("unknown flag") << (hex("20000000") + two) << -1 << -1;
    QTest::newRow("version size 3") << (hex("40000000 03070000")) << -1 << -1;
    QTest::newRow("version cut") << (hex("40000000 08070000 0000")) << -1 << -1;
    QTest::newRow("too small") << hex("100000") << -1 << -1;
}

void TestRetrieveSubmit::presetListAnswers()
{
    QFETCH(QByteArray, data);
    QFETCH(int, entries);
    QFETCH(int, version);
    auto *request = new RetrievePresetListRequest(device);
    Outcome o;
    watch(request, o);
    int count = -1;
    int seenVersion = -1;
    connect(request, &AbstractRequest::finished, this, [&]() {
        count = request->list().count(0);
        seenVersion = request->listVersion() ? *request->listVersion() : -1;
    });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == "unknown flag")
        QTest::ignoreMessage(QtDebugMsg, "Received unsupported CRT flags 0b100000");
    if (tag == "version size 3")
        QTest::ignoreMessage(QtWarningMsg, "PresetListRequest: unexexpected version info byteSize 3");
    if (tag == "version cut")
        QTest::ignoreMessage(QtWarningMsg, "PresetListRequest: missing anounced version info byteSize 8 , remaining = 2");
    if (tag == "too small")
        QTest::ignoreMessage(QtWarningMsg, "PresetListRequest block data size too small 3");
    emit comm->receivedResponse(comm->queued.first(), answerHeader(comm->queued.first(), 0x1234), data);
    QTRY_COMPARE(o.finished + o.failed, 1);
    if (entries < 0) {
        QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    } else {
        QCOMPARE(o.finished, 1);
        QCOMPARE(count, entries);
        QCOMPARE(seenVersion, version);
    }
}

void TestRetrieveSubmit::activePresetRecord_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Index>("idx");
    QTest::addColumn<Index>("baseIdx");
    QTest::addColumn<bool>("dirty");
    QTest::newRow("dirty only") << hex("00010509") << true << Index(5, false, 0) << Index(5, false, 0) << true;
    QTest::newRow("base and banks") << hex("000C05090203") << true << Index(5, false, 2) << Index(9, false, 3)
                                    << false;
    QTest::newRow("up") << hex("00020700") << true << Index(7, true, 0) << Index(7, true, 0) << false;
    QTest::newRow("banks cut") << hex("0008050902") << false << Index() << Index() << false;
    QTest::newRow("too short") << hex("000105") << false << Index() << Index() << false;
}

void TestRetrieveSubmit::activePresetRecord()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, ok);
    QFETCH(Index, idx);
    QFETCH(Index, baseIdx);
    QFETCH(bool, dirty);
    auto *request = new ActivePresetIdRequest(device);
    Outcome o;
    watch(request, o);
    Index seen, seenBase;
    bool seenDirty = false;
    connect(request, &AbstractRequest::finished, this, [&]() {
        seen = request->idx();
        seenBase = request->baseIdx();
        seenDirty = request->dirty();
    });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    if (!ok)
        QTest::ignoreMessage(QtWarningMsg, QStringLiteral("Size of received msg too small %1").arg(payload.size()).toUtf8().constData());
    emit comm->receivedResponse(comm->queued.first(), answerHeader(comm->queued.first(), 0x1234, payload), QByteArray());
    QTRY_COMPARE(o.finished + o.failed, 1);
    QCOMPARE(o.finished, ok ? 1 : 0);
    if (ok) {
        QCOMPARE(seen, idx);
        QCOMPARE(seenBase, baseIdx);
        QCOMPARE(seenDirty, dirty);
    }
}

void TestRetrieveSubmit::mappingDropsThePartialEntry()
{
    auto *request = new RetrievePresetMappingRequest(device);
    Outcome o;
    watch(request, o);
    QVector<QByteArray> mapping;
    connect(request, &AbstractRequest::finished, this, [&]() { mapping = request->mapping(); });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    const QByteArray data = hex("00000000 010203040506 0708090a0b0c ff");
    emit comm->receivedResponse(comm->queued.first(), answerHeader(comm->queued.first(), 0x1234), data);
    QTRY_COMPARE(o.finished, 1);
    QCOMPARE(mapping, (QVector<QByteArray>{hex("010203040506"), hex("0708090a0b0c")}));
}

void TestRetrieveSubmit::submitPresetSendsImagesInTurn()
{
    auto *request = new SubmitPresetRequest(device, {QByteArray(10, 'a'), QByteArray(12, 'b')}, Index(3, true, 0));
    Outcome o;
    watch(request, o);
    QSignalSpy progressed(request, &AbstractRequest::progressed);
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    QCOMPARE(comm->queued.first().timeout, 500);
    emit comm->cmdProgressed(comm->queued.first(), 0.5);
    QTRY_COMPARE(progressed.count(), 1);
    QCOMPARE(progressed.last().first().toDouble(), 0.25);
    comm->answer(comm->queued.first());
    QTRY_COMPARE(comm->queued.size(), 2); // the second image only after the first answer
    QCOMPARE(o.finished, 0);
    emit comm->cmdProgressed(comm->queued.at(1), 0.0);
    QTRY_COMPARE(progressed.count(), 2);
    QCOMPARE(progressed.last().first().toDouble(), 0.5);
    comm->answer(comm->queued.at(1));
    QTRY_COMPARE(o.finished, 1);
}

void TestRetrieveSubmit::submitPresetWithoutImagesFailsLater()
{
    auto *request = new SubmitPresetRequest(device, {}, Index(255, false, 0));
    request->send();
    Outcome o;
    watch(request, o); // connected after send: the failure still reaches it
    QCOMPARE(o.failed, 0);
    QTRY_COMPARE(o.failed, 1);
    QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    QVERIFY(comm->queued.isEmpty());
}

void TestRetrieveSubmit::submitDeviceDataCarriesTheDevicesFirmwareWord()
{
    // The fake device patches as a directly connected device does: bytes 4-7
    // come from its own first entry.
    class PatchingDevice : public FakeDevice
    {
    public:
        using FakeDevice::FakeDevice;
        QByteArray patchDeviceDataEntry(const QByteArray &entry, int) const override
        {
            QByteArray e = entry;
            e.replace(4, 4, QByteArray(data.firstEntry() + 4, 4));
            return e;
        }
    };
    PatchingDevice dev(comm, ConnectionInfo(deviceIp));
    QByteArray own(68, 0);
    own.replace(4, 4, hex("01020304"));
    dev.data.append(own);
    QByteArray given = entryBytes();
    given.replace(4, 4, hex("09090909"));
    auto *request = new SubmitDeviceDataRequest(&dev, given, QByteArray(), 255);
    Outcome o;
    watch(request, o);
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    const QByteArray sent = comm->queued.first().header->payload() + comm->queued.first().payload;
    QVERIFY(sent.contains(hex("01020304")));
    QVERIFY(!sent.contains(hex("09090909")));
    comm->answer(comm->queued.first());
    QTRY_COMPARE(o.finished, 1);
}

QTEST_GUILESS_MAIN(TestRetrieveSubmit)
#include "tst_retrievesubmit.moc"
