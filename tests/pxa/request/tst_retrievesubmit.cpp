/*
 * Feeds handmade answers to the requests that read from or write to a device and checks what they
 * make of the bytes. The tests are mainly tables: a row gives the answer's bytes and either the
 * decoded result or the warning, and the test sends the request, waits for its command in the fake
 * communicator and emits receivedResponse for it. Bytes that cannot be used must end the request
 * with ApplicationError. Results are copied inside a slot on finished, because the request is
 * deleted afterwards. Answers in the version-1 layout come from their own helper and go to a
 * DirectlyConnectedDevice, since they lack the leading flag word of the later layout.
 */
#include <QtTest>

#include "pxa/image/imageerrors.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/link/responseheader.h"
#include "pxa/request/activepresetidrequest.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetlistrequest.h"
#include "pxa/request/retrievepresetmappingrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/retrievexoverpresetinfolistrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "support/testmain.h"

#include "support/zorconverter.h"
#include "support/requestfakes.h"
#include "support/requestoutcome.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {

const QHostAddress retrieveSubmitDeviceIp(QStringLiteral("127.0.0.2"));

// Spaces are removed first, so byte tables can be written in groups that show their fields.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A 68-byte entry with a terminated name.
QByteArray entryBytes(char fill = 0)
{
    QByteArray e(68, fill);
    e[33] = 'A';
    // Byte 33 starts the name and byte 34 ends it if the fill is 0, giving the name "A". With a
    // fill of 'x' no zero follows anywhere in the entry, which makes the name one without an end.
    e[34] = fill;
    return e;
}

// The unique id tells the request which device answered. Tests pass the id of their device here,
// or a different one to provoke a mismatch.
AbstractHeaderPtr answerHeader(const DeviceCommand &c, quint32 uid, const QByteArray &payload = QByteArray())
{
    auto h = QSharedPointer<BasicHeader>::create();
    h->setSeqNumber(static_cast<quint16>(c.seqNumber()));
    h->setUniqueId(uid);
    h->setFlag(BasicHeader::RES);
    h->appendPayload(payload);
    return h;
}

// A version-1 response: type, status (final, no error), unique id, sequence
// number and the two payload bytes.
AbstractHeaderPtr v1Answer(quint32 uid, const QByteArray &payload)
{
    QByteArray packet = hex("0000 00c0");
    char id[4];
    // The id is written in little-endian order whatever the host uses: 0x1234 becomes 34 12 00 00.
    // With two payload bytes the whole packet is 12 bytes long.
    qToLittleEndian(uid, id);
    packet.append(id, 4);
    packet.append(hex("0000"));
    packet.append(payload);
    return AbstractHeaderPtr(new ResponseHeader(packet));
}

// Joins the parts of a preset by taking the last one; refuses to join when
// told so, as a preprocessor does for parts that do not fit together.
class JoiningPreprocessor : public AbstractPresetPreprocessor
{
public:
    bool refuse = false;
    // Mutable because unprocess is const but has to leave a record for the test.
    mutable int joinedParts = 0;
    mutable QString joinedFor;

    // Splitting is not needed here, as this class is used for reading presets back.
    QList<DPreset *> preprocess(const DPreset &, const DeviceData &) const override { return {}; }
    DPreset *unprocess(const QList<DPreset *> &parts, const DeviceData &deviceData) const override
    {
        // Recorded before the possible throw, so the refusing row can check the same two values as
        // the joining one.
        joinedParts = parts.size();
        joinedFor = deviceData.name();
        if (refuse)
            throw PresetUnprocessingError(parts.size(), QStringLiteral("parts differ"));
        // Hands back one of the parts it was given and creates nothing. For parts Left and Right
        // the result is Right, which tells it apart from simply keeping the first.
        return parts.last();
    }
};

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
    void versionOneActivePreset_data();
    void versionOneActivePreset();
    void versionOneDeviceData_data();
    void versionOneDeviceData();
    void versionOnePresetList_data();
    void versionOnePresetList();
    void convertMode_data();
    void convertMode();
    void rawModeKeepsTheImagesOnly();
    void mappingAnswers_data();
    void mappingAnswers();
    void crossoverListAnswers_data();
    void crossoverListAnswers();

private:
    FakeCommunicator *comm = nullptr;
    FakeDevice *device = nullptr;
};

void TestRetrieveSubmit::init()
{
    comm = new FakeCommunicator;
    device = new FakeDevice(comm, ConnectionInfo(retrieveSubmitDeviceIp));
    // Answers below carry this id. A request on this device takes any other id for the answer of
    // another device.
    device->uid = 0x1234;
}

void TestRetrieveSubmit::cleanup()
{
    // Ended requests may still be waiting for their deferred deletion. They are removed now, while
    // the device and communicator they were made with still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete device;
    delete comm;
}

void TestRetrieveSubmit::deviceDataAnswers_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    // An empty text means that no warning is expected. The flag row has none here because its
    // message is a debug message and is registered separately.
    QTest::addColumn<QString>("warning");
    QTest::newRow("70 bytes") << (hex("0000") + entryBytes()) << true << QString();
    QTest::newRow("with extension") << (hex("0000") + entryBytes() + hex("0104aa00")) << true << QString();
    // Two bytes of flag word and 67 of the entry make 69, one less than the 70 that are needed.
    QTest::newRow("69 bytes") << (hex("0000") + entryBytes().left(67)) << false
                              << "Size of received data is too small: 69";
    // The flag word has its lowest bit set, which the request does not support; it refuses the
    // answer although the entry behind it is complete.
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
        // If the answer had no extension, value(0) gives an empty array, which matches
        // data.mid(70) for an answer of exactly 70 bytes.
        extension = request->deviceDataExtensions().value(0);
    });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    if (QTest::currentDataTag() == QByteArray("crt flag"))
        QTest::ignoreMessage(QtDebugMsg, "Received unsupported CRT flags 0b1");
    emit comm->receivedResponse(comm->queued.first(), answerHeader(comm->queued.first(), 0x1234), data);
    // Waiting for the sum ends the wait on either outcome, so a wrong one shows at once in the
    // next check instead of running into the time limit.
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
    V2DeviceCommandFactory factory(ConnectionInfo(retrieveSubmitDeviceIp), 2);
    // Two factories and no device object, so there is no known id to compare the first answer
    // with.
    auto *request = new RetrieveDeviceDataRequest(&factory, comm);
    Outcome o;
    watch(request, o);
    request->send();
    QTRY_COMPARE(comm->queued.size(), 2);
    const QByteArray data = hex("0000") + entryBytes();
    // This answer fixes the id at 0xaa. The next one, from 0xbb, is then refused, although its
    // data is just as valid.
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
    // -1 entries means that the request must fail; -1 as version means that the list came without
    // one.
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("version");
    // Room for two entries of 32 bytes; the second one starts at byte 32.
    QByteArray two(64, 0);
    two[2] = 3;
    two[32 + 2] = 4;
    QTest::newRow("32-byte entries") << (hex("10000000") + two) << 2 << -1;
    // Without the 0x10 flag in the first byte entries are 26 bytes long, so 52 bytes give two.
    QTest::newRow("26-byte entries") << (hex("00000000") + QByteArray(52, 0)) << 2 << -1;
    // 0x50 combines 0x10 for the long entries with 0x40 for version info. That info stands between
    // the flag word and the entries: its size, 8, then the version, 7. If it were not skipped, the
    // entries would be read from the wrong place.
    QTest::newRow("version info") << (hex("50000000 08070000 00000000") + two) << 2 << 7;
    QTest::newRow("unknown flag") << (hex("20000000") + two) << -1 << -1;
    QTest::newRow("version size 3") << (hex("40000000 03070000")) << -1 << -1;
    // The info announces 8 bytes but only 6 follow the flag word.
    QTest::newRow("version cut") << (hex("40000000 08070000 0000")) << -1 << -1;
    // Three bytes do not even hold the flag word.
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
        // The version is optional, so it is tested before it is read.
        seenVersion = request->listVersion() ? *request->listVersion() : -1;
    });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // ignoreMessage compares the complete text and the message type. These strings have to change
    // together with the messages in the request classes.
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
    // Byte 1 holds flags, byte 2 the preset and byte 3 the base. Here just the dirty flag 0x01 is
    // set, so the 9 in the base byte is ignored and the base equals preset 5.
    QTest::newRow("dirty only") << hex("00010509") << true << Index(5, false, 0) << Index(5, false, 0) << true;
    // 0x0C is 0x04 for a valid base and 0x08 for banks. The base is therefore 9, and the last two
    // bytes give bank 2 for the preset and bank 3 for the base.
    QTest::newRow("base and banks") << hex("000C05090203") << true << Index(5, false, 2) << Index(9, false, 3)
                                    << false;
    // 0x02 marks the preset as an up preset. As no base is flagged, the base copies this as well.
    QTest::newRow("up") << hex("00020700") << true << Index(7, true, 0) << Index(7, true, 0) << false;
    // The bank flag calls for two more bytes but one is there. The record must be refused as a
    // whole, not used without its banks.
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
    // The record travels in the header's payload, so the block data stays empty.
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
    // After the 4-byte word come 13 bytes: two mapping entries of 6 and a remainder of one. The
    // remainder is dropped and does not make the request fail.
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
    // With two images each one counts for half: 0.5 of the first is (0 + 0.5) / 2 = 0.25 overall.
    QCOMPARE(progressed.last().first().toDouble(), 0.25);
    comm->answer(comm->queued.first());
    QTRY_COMPARE(comm->queued.size(), 2); // the second image only after the first answer
    QCOMPARE(o.finished, 0);
    emit comm->cmdProgressed(comm->queued.at(1), 0.0);
    QTRY_COMPARE(progressed.count(), 2);
    // At the start of the second image the first is complete, so the total is (1 + 0) / 2 = 0.5.
    // The progress does not fall back to zero between images.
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
    // The failure comes from the request itself; no command was built for it.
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
            // Replaces four bytes by four, so the entry keeps its length. It reads the device's
            // first entry, which therefore has to be appended before a request is sent.
            e.replace(4, 4, QByteArray(data.firstEntry() + 4, 4));
            return e;
        }
    };
    PatchingDevice dev(comm, ConnectionInfo(retrieveSubmitDeviceIp));
    QByteArray own(68, 0);
    own.replace(4, 4, hex("01020304"));
    dev.data.append(own);
    QByteArray given = entryBytes();
    // A pattern that occurs nowhere else in the entry, so finding it in the command would mean
    // that the given bytes were sent unpatched.
    given.replace(4, 4, hex("09090909"));
    auto *request = new SubmitDeviceDataRequest(&dev, given, QByteArray(), 255);
    Outcome o;
    watch(request, o);
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    // Header payload and block payload are joined, so the check does not depend on which of the
    // two carries the entry.
    const QByteArray sent = comm->queued.first().header->payload() + comm->queued.first().payload;
    QVERIFY(sent.contains(hex("01020304")));
    QVERIFY(!sent.contains(hex("09090909")));
    comm->answer(comm->queued.first());
    QTRY_COMPARE(o.finished, 1);
}

void TestRetrieveSubmit::versionOneActivePreset_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Index>("idx");
    QTest::addColumn<bool>("dirty");
    // A version-1 record is two bytes, the preset and a dirty byte; it has no flags, up marker or
    // banks.
    QTest::newRow("07 01") << hex("0701") << true << Index(7, false, 0) << true;
    QTest::newRow("07 00") << hex("0700") << true << Index(7, false, 0) << false;
    // 0xfe has every bit set except the lowest, so the preset counts as unchanged.
    QTest::newRow("only dirty bit counts") << hex("09fe") << true << Index(9, false, 0) << false;
    QTest::newRow("one byte") << hex("07") << false << Index() << false;
}

void TestRetrieveSubmit::versionOneActivePreset()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, ok);
    QFETCH(Index, idx);
    QFETCH(bool, dirty);
    // The final 0 selects the version-1 protocol; the check on protocolVersionIndex below confirms
    // that the command was built that way.
    DirectlyConnectedDevice v1(comm, ConnectionInfo(retrieveSubmitDeviceIp), 0x1234, 0);
    auto *request = new ActivePresetIdRequest(&v1);
    Outcome o;
    watch(request, o);
    // The starting values differ from all expected ones, so a result the slot did not write is
    // noticed.
    Index seen(1, true, 1), seenBase(1, true, 1);
    bool seenDirty = !dirty;
    connect(request, &AbstractRequest::finished, this, [&]() {
        seen = request->idx();
        seenBase = request->baseIdx();
        seenDirty = request->dirty();
    });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    QCOMPARE(comm->queued.first().protocolVersionIndex(), 0);
    if (!ok)
        QTest::ignoreMessage(QtWarningMsg, "Size of received msg too small 1");
    emit comm->receivedResponse(comm->queued.first(), v1Answer(0x1234, payload), QByteArray());
    QTRY_COMPARE(o.finished + o.failed, 1);
    QCOMPARE(o.finished, ok ? 1 : 0);
    if (ok) {
        QCOMPARE(seen, idx);
        QCOMPARE(seenBase, Index(0, false, 0)); // a version-1 device names no base
        QCOMPARE(seenDirty, dirty);
    } else {
        QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    }
}

void TestRetrieveSubmit::versionOneDeviceData_data()
{
    QTest::addColumn<QByteArray>("blockData");
    QTest::addColumn<quint32>("uid");
    QTest::addColumn<QString>("warning");
    // Bytes 0 and 5 are set to non-zero values to show that an entry comes through unchanged from
    // its very first byte.
    QByteArray marked = entryBytes();
    marked[0] = 0x1f;
    marked[5] = 0x07;
    QTest::newRow("68 bytes") << marked << 0x1234u << QString();
    // In the later layout a leading 01 is an unsupported flag and makes the request fail. Here it
    // is ordinary entry data and must be accepted.
    QTest::newRow("first byte is not a flag") << (hex("01") + entryBytes().mid(1)) << 0x1234u << QString();
    // The same four bytes count as an extension in the later layout. Here they are ignored, so the
    // number of extensions stays 0.
    QTest::newRow("bytes after the entry") << (entryBytes() + hex("0104aa00")) << 0x1234u << QString();
    QTest::newRow("67 bytes") << entryBytes().left(67) << 0x1234u << "Size of received data is too small: 67";
    // Without block data the request falls back to the header's payload. The test sends 44 00
    // there, hence the size of 2 in the warning.
    QTest::newRow("only the payload") << QByteArray() << 0x1234u << "Size of received data is too small: 2";
    QTest::newRow("another device") << entryBytes() << 0x99u
                                    << "The request sent to 0x1234 was answered by 0x99 . Is there an IP conflict?";
    QTest::newRow("name without end") << entryBytes('x') << 0x1234u << "Received invalid data.";
}

void TestRetrieveSubmit::versionOneDeviceData()
{
    QFETCH(QByteArray, blockData);
    QFETCH(quint32, uid);
    QFETCH(QString, warning);
    DirectlyConnectedDevice v1(comm, ConnectionInfo(retrieveSubmitDeviceIp), 0x1234, 0);
    auto *request = new RetrieveDeviceDataRequest(&v1);
    Outcome o;
    watch(request, o);
    QByteArray entry;
    int extensions = -1;
    connect(request, &AbstractRequest::finished, this, [&]() {
        // Copies the raw 68 bytes, because the pointer leads into data that goes away with the
        // request.
        entry = QByteArray(request->deviceData().firstEntry(), 68);
        extensions = request->deviceDataExtensions().size();
    });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    QCOMPARE(comm->queued.first().protocolVersionIndex(), 0);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    emit comm->receivedResponse(comm->queued.first(), v1Answer(uid, hex("4400")), blockData);
    QTRY_COMPARE(o.finished + o.failed, 1);
    if (warning.isEmpty()) {
        QCOMPARE(o.finished, 1);
        QCOMPARE(entry, blockData.left(68)); // the entry starts at byte 0
        QCOMPARE(extensions, 0);
    } else {
        QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    }
}

void TestRetrieveSubmit::versionOnePresetList_data()
{
    // The device type goes into byte 0 of the device's own entry, not into the answer.
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVector<Index>>("indexes");
    QTest::addColumn<QStringList>("names");
    // Two entries of 26 bytes. Byte 0 is the preset, byte 1 the up flag, and the name starts at
    // byte 3, so the second entry has its preset at 26 and its name at 29.
    QByteArray two(52, 0);
    two[0] = 5;
    two[1] = 1;
    two[2] = 3;
    two.replace(3, 4, "Rock");
    two[26] = 6;
    two.replace(29, 4, "Jazz");
    // A flag word is no flag word here: everything is entries.
    QTest::newRow("new layout") << 22 << two << QVector<Index>{Index(5, true, 0), Index(6, false, 0)}
                                << QStringList{"Rock", "Jazz"};
    // The same bytes as in the row above: for device type 21 the up flag in byte 1 is not taken
    // over, so preset 5 comes out as a down preset.
    QTest::newRow("old layout clears the up flag") << 21 << two
                                                   << QVector<Index>{Index(5, false, 0), Index(6, false, 0)}
                                                   << QStringList{"Rock", "Jazz"};
    // 51 bytes are one full entry and 25 bytes of the next. The cut entry is left out and the
    // request still finishes.
    QTest::newRow("partial entry dropped") << 22 << two.left(51) << QVector<Index>{Index(5, true, 0)}
                                           << QStringList{"Rock"};
    // Three bytes hold no entry, which gives an empty list. In the later layout the same length is
    // an error, because the flag word would be incomplete.
    QTest::newRow("no entries") << 22 << QByteArray(3, 0) << QVector<Index>() << QStringList();
}

void TestRetrieveSubmit::versionOnePresetList()
{
    QFETCH(int, deviceType);
    QFETCH(QByteArray, data);
    QFETCH(QVector<Index>, indexes);
    QFETCH(QStringList, names);
    DirectlyConnectedDevice v1(comm, ConnectionInfo(retrieveSubmitDeviceIp), 0x1234, 0);
    QByteArray own = entryBytes();
    own[0] = char(deviceType);
    DeviceData ownData;
    ownData.append(own);
    // Must come before the request, since the answer is read according to the device type in this
    // data.
    v1.init(ownData, nullptr, nullptr, 1, {}, nullptr);
    auto *request = new RetrievePresetListRequest(&v1);
    Outcome o;
    watch(request, o);
    QVector<Index> seen;
    QStringList seenNames;
    // Both start with a value other than the expected one, so the checks at the end also prove
    // that the slot ran.
    int bank = 0;
    bool hasVersion = true;
    connect(request, &AbstractRequest::finished, this, [&]() {
        const PresetInfoList list = request->list();
        for (int i = 0; i < list.count(0); ++i) {
            seen.append(list.indexAt(i, 0));
            seenNames.append(list.nameAt(i));
        }
        bank = list.announcedValue();
        hasVersion = request->listVersion().has_value();
    });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    emit comm->receivedResponse(comm->queued.first(), v1Answer(0x1234, hex("0000")), data);
    QTRY_COMPARE(o.finished, 1);
    QCOMPARE(seen, indexes);
    QCOMPARE(seenNames, names);
    QCOMPARE(bank, -2);
    QVERIFY(!hasVersion);
}

void TestRetrieveSubmit::convertMode_data()
{
    // A row has one image per link, so this number matches the length of the images list.
    QTest::addColumn<int>("links");
    QTest::addColumn<QString>("preprocessor");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("warning");
    // A single image needs no joining, so a missing preprocessor does no harm here. With two
    // images the same lack is an error, as a later row shows.
    QTest::newRow("one image, no preprocessor") << 1 << "none" << QStringList{"Main"} << "Main" << QString();
    QTest::newRow("one image, kept whole") << 1 << "trivial" << QStringList{"Main"} << "Main" << QString();
    QTest::newRow("two images joined") << 2 << "joining" << QStringList{"Left", "Right"} << "Right" << QString();
    QTest::newRow("two images, joining refused")
        << 2 << "refusing" << QStringList{"Left", "Right"} << QString()
        << "Failed to re-assemble Preset: Error unprocessing \"2\" preset parts: parts differ";
    QTest::newRow("two images, no preprocessor")
        << 2 << "none" << QStringList{"Left", "Right"} << QString()
        << "Failed to re-assemble Preset: no preset preprocessor";
    // The name "pti 1234" is not a preset to look up; the test body turns it into an image with
    // that type id.
    QTest::newRow("unknown preset type")
        << 1 << "trivial" << QStringList{"pti 1234"} << QString()
        << "Failed to import the received preset: Preset has unsupported type id: 1234";
}

void TestRetrieveSubmit::convertMode()
{
    QFETCH(int, links);
    QFETCH(QString, preprocessor);
    QFETCH(QStringList, images);
    QFETCH(QString, result);
    QFETCH(QString, warning);
    // The converter and preprocessors are declared before the device, which holds pointers to
    // them, so they are destroyed after it.
    ZorConverter zor;
    TrivialPresetPreprocessor trivial;
    JoiningPreprocessor joining;
    joining.refuse = preprocessor == QLatin1String("refusing");
    FakeDevice dev(comm, ConnectionInfo(retrieveSubmitDeviceIp), links);
    QByteArray own = entryBytes();
    // Five bytes, so the closing zero is written along with the name at byte 33.
    own.replace(33, 5, QByteArray("Rack", 5));
    dev.data.append(own);
    // Has to be set before the answer arrives, since the received images are turned into presets
    // with it.
    dev.binaryConverter = &zor.converter;
    if (preprocessor == QLatin1String("trivial"))
        dev.presetPreprocessor = &trivial;
    else if (preprocessor != QLatin1String("none"))
        dev.presetPreprocessor = &joining;

    // The final false asks for converted presets; rawModeKeepsTheImagesOnly passes true.
    auto *request = new RetrievePresetRequest(&dev, Index(2, true, 0), std::nullopt, false);
    Outcome o;
    watch(request, o);
    QString name;
    int parts = -1;
    bool ownedByRequest = false;
    QVector<QByteArray> received;
    connect(request, &AbstractRequest::finished, this, [&]() {
        name = request->preset()->deviceItem()->childValue("name").toString();
        parts = request->presets().size();
        // The joined preset must be a child of the request. It is deleted with the request, so a
        // receiver has to use it or take it over inside the slot.
        ownedByRequest = request->preset()->parent() == request;
        received = request->images();
    });
    request->send();
    QTRY_COMPARE(comm->queued.size(), links);
    QVector<QByteArray> sent;
    for (const QString &image : images) {
        if (image.startsWith(QLatin1String("pti "))) {
            QByteArray bytes(64, 0);
            // Writes the type id in little-endian order at byte 28 of an otherwise empty 64-byte
            // image. mid(4) removes the "pti " in front of the number.
            qToLittleEndian<quint32>(image.mid(4).toUInt(), bytes.data() + 28);
            sent.append(bytes);
        } else {
            sent.append(zor.imageNamed(image));
        }
    }
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    for (int i = 0; i < links; ++i) {
        emit comm->receivedResponse(comm->queued.at(i), answerHeader(comm->queued.at(i), 0x1234), sent.at(i));
        // Lets the request deal with one answer before the next comes, so nothing may be joined
        // before the last link has answered.
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(o.finished + o.failed, 1);
    // Gives a second end signal the chance to arrive; the count must still be 1 afterwards. A
    // failure while joining must not be followed by finished.
    QCoreApplication::processEvents();
    QCOMPARE(o.finished + o.failed, 1);
    if (result.isEmpty()) {
        QCOMPARE(o.finished, 0);
        QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    } else {
        QCOMPARE(o.finished, 1);
        QCOMPARE(name, result);
        QCOMPARE(parts, links);
        QVERIFY(ownedByRequest);
        // The raw images stay available next to the converted preset, in the order of the links.
        QCOMPARE(received, sent);
    }
    if (preprocessor == QLatin1String("joining") || preprocessor == QLatin1String("refusing")) {
        QCOMPARE(joining.joinedParts, links);
        QCOMPARE(joining.joinedFor, QStringLiteral("Rack")); // the device's current data
    }
}

void TestRetrieveSubmit::rawModeKeepsTheImagesOnly()
{
    // No converter is needed: the images are not read.
    FakeDevice dev(comm, ConnectionInfo(retrieveSubmitDeviceIp), 2);
    // The value 1 given here must turn up as the component in the header of the command.
    auto *request = new RetrievePresetRequest(&dev, Index(2, false, 0), quint8(1), true);
    Outcome o;
    watch(request, o);
    QVector<QByteArray> images;
    int presets = -1;
    connect(request, &AbstractRequest::finished, this, [&]() {
        images = request->images();
        presets = request->presets().size();
    });
    QList<double> progress;
    connect(request, &AbstractRequest::progressed, this, [&](double p) { progress.append(p); });
    request->send();
    // Both commands are queued at once, one per link, unlike an upload, which waits for each
    // answer.
    QTRY_COMPARE(comm->queued.size(), 2);
    QCOMPARE(int(comm->queued.at(0).header->component()), 1);
    emit comm->cmdProgressed(comm->queued.at(0), 0.5);
    QTRY_COMPARE(progress.size(), 1);
    // The first link is half done and the second has not begun: (0.5 + 0) / 2 = 0.25.
    QCOMPARE(progress.last(), 0.25);
    emit comm->receivedResponse(comm->queued.at(0), answerHeader(comm->queued.at(0), 0x1234), QByteArray("one"));
    emit comm->cmdProgressed(comm->queued.at(1), 0.5);
    QTRY_COMPARE(progress.size(), 2);
    // The first link now counts in full because it was answered: (1 + 0.5) / 2 = 0.75.
    QCOMPARE(progress.last(), 0.75);
    QCOMPARE(o.finished, 0);
    emit comm->receivedResponse(comm->queued.at(1), answerHeader(comm->queued.at(1), 0x1234), QByteArray("two"));
    QTRY_COMPARE(o.finished, 1);
    QCOMPARE(images, (QVector<QByteArray>{"one", "two"}));
    // No preset is created in raw mode, and the missing converter is not treated as an error.
    QCOMPARE(presets, 0);
}

void TestRetrieveSubmit::mappingAnswers_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("entries");
    // A bare flag word is a valid answer with no entries; -1 in the later rows stands for a
    // failure.
    QTest::newRow("word only") << hex("00000000") << 0;
    // One byte short of a 6-byte entry, so nothing is left to report, but the request finishes.
    QTest::newRow("5 bytes after the word") << hex("00000000 0102030405") << 0;
    QTest::newRow("3 bytes") << hex("000000") << -1;
    QTest::newRow("flag") << hex("80000000 010203040506") << -1;
}

void TestRetrieveSubmit::mappingAnswers()
{
    QFETCH(QByteArray, data);
    QFETCH(int, entries);
    auto *request = new RetrievePresetMappingRequest(device);
    Outcome o;
    watch(request, o);
    // Starts at -1 because 0 is a valid result in two of the rows.
    int count = -1;
    connect(request, &AbstractRequest::finished, this, [&]() { count = request->mapping().size(); });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    if (QTest::currentDataTag() == QByteArray("flag"))
        QTest::ignoreMessage(QtDebugMsg, "Received unsupported CRT flags 0b10000000");
    emit comm->receivedResponse(comm->queued.first(), answerHeader(comm->queued.first(), 0x1234), data);
    QTRY_COMPARE(o.finished + o.failed, 1);
    if (entries < 0) {
        QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    } else {
        QCOMPARE(o.finished, 1);
        QCOMPARE(count, entries);
    }
}

void TestRetrieveSubmit::crossoverListAnswers_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("presets");
    QTest::addColumn<QString>("warning");
    // One preset record is 152 bytes long, with its three texts at bytes 8, 48 and 88.
    QByteArray record(152, 0);
    record[0] = 1; // bank
    record[1] = 7; // slot
    record[2] = 1; // one channel
    record.replace(8, 2, "PL");
    record.replace(48, 2, "SC");
    record.replace(88, 2, "P1");
    // Each channel adds its own bytes after the record; one channel is claimed, and the four bytes
    // at the end supply it.
    QTest::newRow("one preset") << (hex("00000000") + record + hex("02000000")) << 1 << QString();
    QTest::newRow("word only") << hex("00000000") << 0 << QString();
    // The record claims one channel but the data ends there. The warning describes the device: its
    // id comes from init, while the empty name, type 0 and -1 firmware numbers come from a device
    // without any entry.
    QTest::newRow("channels missing")
        << (hex("00000000") + record) << -1
        << "Receviced broken XoverPresetInfoList from \"\" (uid=0x1234, dti=0x0, fw=-1.-1.-1.-1) : "
           "Failed to parse preset list: 1 channels claimed, 0 bytes left";
    // Too short for the flag word. This failure is expected without a warning, so the text stays
    // empty.
    QTest::newRow("3 bytes") << hex("000000") << -1 << QString();
    // 0x04 is the bit printed as 0b100 in the debug message that the test registers for this row.
    QTest::newRow("flag") << hex("04000000") << -1 << QString();
}

void TestRetrieveSubmit::crossoverListAnswers()
{
    QFETCH(QByteArray, data);
    QFETCH(int, presets);
    QFETCH(QString, warning);
    auto *request = new RetrieveXoverPresetInfoListRequest(device);
    Outcome o;
    watch(request, o);
    int count = -1;
    // The list belongs to the request, so the number is taken while the slot runs.
    connect(request, &AbstractRequest::finished, this, [&]() { count = request->list().presetCount(); });
    request->send();
    QTRY_COMPARE(comm->queued.size(), 1);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    if (QTest::currentDataTag() == QByteArray("flag"))
        QTest::ignoreMessage(QtDebugMsg, "Received unsupported CRT flags 0b100");
    emit comm->receivedResponse(comm->queued.first(), answerHeader(comm->queued.first(), 0x1234), data);
    QTRY_COMPARE(o.finished + o.failed, 1);
    if (presets < 0) {
        QCOMPARE(o.reason, AbstractRequest::ApplicationError);
    } else {
        QCOMPARE(o.finished, 1);
        QCOMPARE(count, presets);
    }
}

HALCYRA_TEST_MAIN(TestRetrieveSubmit)
#include "tst_retrievesubmit.moc"
