/*
 * Checks the building blocks of the link layer as plain values, without any exchange between
 * devices. Headers of both protocol versions are built or parsed from hand-written bytes and then
 * compared field by field, as text and as raw bytes. Commands tie a header to a connection and a
 * block payload, so their equality, their shared header and their default time-outs are covered
 * too. The last test sends a header, a command and a version 2 header through a queued signal,
 * which needs these types to be known to Qt's meta-object system.
 */
#include <QtTest>

#include "pxa/link/basicheader.h"
#include "pxa/link/connectioninfo.h"
#include "pxa/link/devicecommand.h"
#include "pxa/link/deviceerrorcode.h"
#include "pxa/link/linktiming.h"
#include "pxa/link/responseheader.h"
#include "pxa/link/v1commandheader.h"
#include "support/linktimingguard.h"
#include "support/testmain.h"

using namespace Pxa;

// Needed for the enum to serve as a data table column in detection().
Q_DECLARE_METATYPE(Pxa::HeaderType)

class TestHeaders : public QObject
{
    Q_OBJECT
private slots:
    void connectionInfoEquality();
    void commandEquality();
    void commandSharesHeader();
    void commandDefaults();
    void detection_data();
    void detection();
    void v1CommandWireForm();
    void v1SequenceCounterWraps();
    void v1Texts();
    void responseHeaderFields();
    void basicHeaderFields();
    void basicHeaderPayloadWord();
    void makeBlockMessage_data();
    void makeBlockMessage();
    void errorCodeTexts_data();
    void errorCodeTexts();
    void headerPointerSurvivesQueuedSignal();
};

// Network and serial connections compare by value within their kind and are never equal across the
// two pairs tried here.
void TestHeaders::connectionInfoEquality()
{
    const ConnectionInfo a(QHostAddress("192.0.2.10"));
    const ConnectionInfo b(QHostAddress("192.0.2.10"));
    const ConnectionInfo c(QHostAddress("192.0.2.11"));
    const ConnectionInfo s1 = ConnectionInfo::fromSerialLocation("/dev/ttyUSB0");
    const ConnectionInfo s2 = ConnectionInfo::fromSerialLocation("/dev/ttyUSB0");
    QCOMPARE(a, b);
    QVERIFY(a != c);
    QCOMPARE(s1, s2);
    QVERIFY(s1 != a);
    QCOMPARE(a.toString(), QString("192.0.2.10"));
    // The text of a serial connection is only the device name, without the directory.
    QCOMPARE(s1.toString(), QString("ttyUSB0"));
    QCOMPARE(ConnectionInfo(), ConnectionInfo());
}

// The payload is the block belonging to the command and not part of the header. Each call creates
// a new header object, so equal results are equal by content.
static DeviceCommand v2Command(quint16 seq, quint8 component, const QByteArray &payload)
{
    auto h = QSharedPointer<BasicHeader>::create();
    h->setType(6);
    h->setSeqNumber(seq);
    h->setComponent(component);
    return DeviceCommand(ConnectionInfo(QHostAddress("127.0.0.2")), h, payload);
}

// Header, block payload and connection decide equality. Local address and time-outs are left out,
// so a command is still recognised after these were changed.
void TestHeaders::commandEquality()
{
    DeviceCommand a = v2Command(7, 1, "abc");
    DeviceCommand b = v2Command(7, 1, "abc");
    b.localAddress = QHostAddress("127.0.0.1");
    b.timeout = 20000;
    b.blockTimeout = 1;
    QCOMPARE(a, b);
    QVERIFY(a != v2Command(7, 1, "abd"));
    QVERIFY(a != v2Command(8, 1, "abc"));
    QVERIFY(a != v2Command(7, 2, "abc"));
    DeviceCommand other = v2Command(7, 1, "abc");
    other.connectionInfo = ConnectionInfo(QHostAddress("127.0.0.3"));
    QVERIFY(a != other);
    QCOMPARE(DeviceCommand(), DeviceCommand());
    // Comparing a command without a header with one that has a header must work and give unequal.
    QVERIFY(DeviceCommand() != a);
}

// Copying a command copies only the pointer to its header. A change made through one copy is seen
// in all of them, so a header must be replaced if only one command is to change.
void TestHeaders::commandSharesHeader()
{
    DeviceCommand a = v2Command(1, 0, {});
    DeviceCommand copy = a;
    copy.setActionNo(0x42);
    QVERIFY(a.header->flag(BasicHeader::ANS));
    // Byte 11 is the action number, the last byte of the fixed 12-byte header.
    QCOMPARE(quint8(a.header->toByteArray().at(11)), quint8(0x42));

    // A version-1 command has no action number.
    DeviceCommand v1(ConnectionInfo(), AbstractHeaderPtr(new V1CommandHeader(QByteArray(12, '\0'), 0xFE)), {});
    const QByteArray before = v1.header->toByteArray();
    v1.setActionNo(5);
    QCOMPARE(v1.header->toByteArray(), before);
}

void TestHeaders::commandDefaults()
{
    const DeviceCommand made = v2Command(1, 0, {});
    QCOMPARE(made.timeout, 500);
    QCOMPARE(made.blockTimeout, 500);
    QVERIFY(made.localAddress.isNull());
    const DeviceCommand empty;
    QCOMPARE(empty.timeout, 0);
    QCOMPARE(empty.blockTimeout, 0);
    QVERIFY(!empty.header);
    // The int result makes room for -1 as "no header", which no 16-bit sequence number can collide
    // with.
    QCOMPARE(empty.seqNumber(), -1);

    // The timing profile sets the defaults of new commands.
    LinkTiming t = LinkTiming::defaults();
    t.commandTimeoutMs = 30;
    t.blockTimeoutMs = 40;
    // The guard lives only inside the lambda, so the command is built under the short profile but
    // examined after it. The values are taken at construction and stay 30 and 40.
    const DeviceCommand quick = [&] {
        const LinkTimingGuard timing(t);
        return v2Command(1, 0, {});
    }();
    QCOMPARE(quick.timeout, 30);
    QCOMPARE(quick.blockTimeout, 40);
}

// The rows depend on the order of the checks as well as on the markers, since some byte patterns
// would fit more than one kind.
void TestHeaders::detection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<HeaderType>("kind");
    const QByteArray btr = QByteArray::fromHex("DCFE00000000000000000080");
    QTest::newRow("block tx response") << btr << HeaderType::V1BlockTxResponse;
    // One byte short of the 12 that this kind needs.
    QTest::newRow("block tx response cut") << btr.left(11) << HeaderType::Invalid;
    // Block data is known by a seven-byte marker and needs at least one byte after it. It may be
    // shorter than the 12 bytes of the other kinds, so 8 and 11 bytes pass while the marker alone
    // does not.
    QTest::newRow("block data 8") << QByteArray::fromHex("DEADBABE0815FF00") << HeaderType::V1BlockData;
    QTest::newRow("block data 11") << QByteArray::fromHex("DEADBABE0815FF03aabbcc") << HeaderType::V1BlockData;
    QTest::newRow("marker alone") << QByteArray::fromHex("DEADBABE0815FF") << HeaderType::Invalid;
    // Byte 1 is 01 as in a version 2 message, and the top bit of byte 3 is set as in a version 1
    // response. The version 2 check has to come first.
    QTest::newRow("v2 wins over response bit") << QByteArray::fromHex("0001008000000000000000FF")
                                               << HeaderType::V2Message;
    QTest::newRow("v1 response") << QByteArray::fromHex("2D0000C0785634120700AA00") << HeaderType::V1Response;
    // CRC-16/CCITT-FALSE of 2F 00 01 00 FF FF FF FF 00 00 is written by hand below.
    QByteArray cmd = QByteArray::fromHex("2F000100FFFFFFFF0000");
    // A command has no marker of its own, so the checksum in the last two bytes is what identifies
    // it. With zeros there, the same ten bytes are not accepted.
    QTest::newRow("v1 command without crc") << (cmd + QByteArray::fromHex("0000")) << HeaderType::Invalid;
    // CRC-16/CCITT-FALSE 0x4386 (python binascii.crc_hqx with 0xFFFF), little-endian.
    QTest::newRow("v1 command with crc") << (cmd + QByteArray::fromHex("8643")) << HeaderType::V1Command;
    QTest::newRow("short") << QByteArray::fromHex("01020304050607") << HeaderType::Invalid;
    QTest::newRow("empty") << QByteArray() << HeaderType::Invalid;
    QTest::newRow("eleven plain") << QByteArray(11, '\x02') << HeaderType::Invalid;
}

void TestHeaders::detection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(HeaderType, kind);
    QCOMPARE(detectHeaderType(bytes), kind);
}

// makeMessage() takes its sequence number from the shared counter: 0x1234 ends the message as 34
// 12. The header class then adds the component prefix or leaves it out.
void TestHeaders::v1CommandWireForm()
{
    V1CommandHeader::setNextSequenceNumber(0x1234);
    const QByteArray msg = V1CommandHeader::makeMessage(0x01, 0x0005, 0x00, 0xFF, 0xFF, 0x07, 0);
    QCOMPARE(msg, QByteArray::fromHex("01000500" "00FFFF07" "0000" "3412"));
    // Component 0xFE stands for no prefix, so the bytes stay as they were made.
    const V1CommandHeader alone(msg, 0xFE);
    QCOMPARE(alone.toByteArray(), msg);
    const V1CommandHeader prefixed(msg, 0x02);
    QCOMPARE(prefixed.toByteArray(), QByteArray::fromHex("DBDA0200") + msg);
    // The fields are read from the message itself, so the four prefix bytes must not shift the
    // offsets.
    QCOMPARE(prefixed.seqNumber(), quint16(0x1234));
    QCOMPARE(prefixed.component(), quint8(2));
    QCOMPARE(prefixed.type(), 1);
    QVERIFY(prefixed.isRequest());
    QVERIFY(prefixed.isBlockTransfer());
    QVERIFY(!prefixed.isFinal());
    QVERIFY(prefixed.isError()); // bit 14 clear
    // A fixed value, not read from the message: the four bytes found where a response has its id
    // are 00 FF FF 07 here.
    QCOMPARE(prefixed.uniqueId(), 0xFFFFFFFFu);
    QCOMPARE(prefixed.protocolVersionIndex(), 0);
}

// The two messages differ in type but share one counter, which runs over from 0xFFFF to 0.
void TestHeaders::v1SequenceCounterWraps()
{
    V1CommandHeader::setNextSequenceNumber(0xFFFF);
    const QByteArray a = V1CommandHeader::makeMessage(0x31, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0);
    const QByteArray b = V1CommandHeader::makeMessage(0x00, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0);
    QCOMPARE(V1CommandHeader(a, 0xFE).seqNumber(), quint16(0xFFFF));
    QCOMPARE(V1CommandHeader(b, 0xFE).seqNumber(), quint16(0));
}

void TestHeaders::v1Texts()
{
    const QByteArray msg = QByteArray::fromHex("2D000500FFFFFFFF44000A00");
    // The status is printed in binary without leading zeros: 0x0005 gives 101.
    QCOMPARE(V1CommandHeader(msg, 0xFE).toString(),
             QString("V1Command(type=0x2d, status=0b101, value=0x44, seqNumber=0xa)"));
    // A response has the unique id in bytes 4 to 7 and the sequence number in bytes 8 and 9, where
    // a command has its parameters and value.
    QCOMPARE(ResponseHeader(QByteArray::fromHex("2D0000C0785634120700AA00")).toString(),
             QString("V1Response(type=0x2d, status=0b1100000000000000, uniqueId=0x12345678, seqNumber=0x7)"));
}

// The status word 00 C0 reads 0xC000, with bits 15 and 14 set: a final answer without error. The
// payload starts at byte 10, and component 255 is reported since a response does not name one.
void TestHeaders::responseHeaderFields()
{
    const ResponseHeader ok(QByteArray::fromHex("2D0000C0785634120700AA01"));
    QVERIFY(ok.isFinal());
    QVERIFY(!ok.isError());
    QCOMPARE(ok.uniqueId(), 0x12345678u);
    QCOMPARE(ok.seqNumber(), quint16(7));
    QCOMPARE(ok.payload(), QByteArray::fromHex("AA01"));
    QCOMPARE(ok.component(), quint8(255));
    QVERIFY(ResponseHeader(QByteArray::fromHex("2D0000E0785634120700AA01")).isError()); // bit 13 set
    QVERIFY(ResponseHeader(QByteArray::fromHex("2D000080785634120700AA01")).isError()); // bit 14 clear
    // Short packets read as zero instead of past their end.
    const ResponseHeader shortOne(QByteArray::fromHex("2D00"));
    QCOMPARE(shortOne.uniqueId(), 0u);
    QVERIFY(!shortOne.isFinal());
}

void TestHeaders::basicHeaderFields()
{
    BasicHeader h;
    // A new header already has 01 in byte 1, and the rest is zero.
    QCOMPARE(h.toByteArray(), QByteArray::fromHex("000100000000000000000000"));
    h.setType(0x06);
    h.setFlag(BasicHeader::EXP);
    h.setFlag(BasicHeader::REQ);
    h.setUniqueId(0xA1B2C3D4);
    h.setSeqNumber(0x0102);
    h.setComponent(3);
    h.appendPayload(QByteArray::fromHex("01000500"));
    // EXP is 0x02 and REQ is 0x04, so the flags read 06 00. The payload follows directly after the
    // 12 header bytes.
    QCOMPARE(h.toByteArray(), QByteArray::fromHex("06010600D4C3B2A1020103000100" "0500"));
    QCOMPARE(h.toString(), QString("BH(type=0x6 (EXP|REQ), seq=0x102, uid=0xa1b2c3d4, cpnt=3)"));
    QVERIFY(!h.isFinal());
    QVERIFY(h.isRequest());
    // The word goes in front of the existing payload, as a block length must: 1000 becomes E8 03
    // 00 00.
    h.insertPayloadWord(1000);
    QCOMPARE(h.payload(), QByteArray::fromHex("E8030000" "01000500"));
    // Setting the number also sets ANS, the flag that goes with a filled action byte.
    h.setActionNo(9);
    QVERIFY(h.flag(BasicHeader::ANS));
    QCOMPARE(h.actionNo(), quint8(9));
    h.clearFlags();
    QCOMPARE(h.flags(), quint16(0));
    h.clearPayload();
    QCOMPARE(h.toByteArray().size(), 12);
    h.setError(DeviceErrorCode(3, 1));
    QVERIFY(h.isError());
    // Two little-endian 16-bit numbers, the code 3 and then the flags 1.
    QCOMPARE(h.payload(), QByteArray::fromHex("03000100"));
    QCOMPARE(h.errorCode(), DeviceErrorCode(3, 1));
    BasicHeader w;
    w.setTypeWithWord(0x11);
    QCOMPARE(w.payload(), QByteArray(4, '\0'));
    QVERIFY(isBasicHeader(w.toByteArray()));
    QVERIFY(!isBasicHeader(w.toByteArray().left(11)));
    QVERIFY(!BasicHeader(QByteArray::fromHex("000142000000000000000000")).isFinal()); // EXP|WAI
    QVERIFY(BasicHeader(QByteArray::fromHex("000109000000000000000000")).isFinal());  // RES|ERR
}

// With BLS set, the first four payload bytes hold the block length, so the word is read from the
// next four. Six bytes are therefore too few, and after two more the result is 0xDDCCBBAA.
void TestHeaders::basicHeaderPayloadWord()
{
    BasicHeader bls;
    bls.setFlag(BasicHeader::BLS);
    bls.appendPayload(QByteArray::fromHex("E8030000AABB"));
    QVERIFY(!bls.payloadWord().has_value());
    bls.appendPayload(QByteArray::fromHex("CCDD"));
    QCOMPARE(*bls.payloadWord(), 0xDDCCBBAAu);
    BasicHeader plain;
    plain.appendPayload(QByteArray::fromHex("78563412"));
    QCOMPARE(*plain.payloadWord(), 0x12345678u);
    // Three bytes do not make a word; the result is empty instead of being filled up with zeros.
    BasicHeader none;
    none.appendPayload(QByteArray::fromHex("785634"));
    QVERIFY(!none.payloadWord().has_value());
}

// EXP is cleared only for the last block of a request, where the block number equals the number of
// blocks. In the write rows it is set even for the last one.
void TestHeaders::makeBlockMessage_data()
{
    QTest::addColumn<bool>("request");
    QTest::addColumn<int>("blockNo");
    QTest::addColumn<int>("nBlocks");
    QTest::addColumn<bool>("exp");
    QTest::newRow("request last") << true << 5 << 5 << false;
    QTest::newRow("request middle") << true << 4 << 5 << true;
    QTest::newRow("write last") << false << 5 << 5 << true;
    QTest::newRow("write first") << false << 0 << 5 << true;
}

void TestHeaders::makeBlockMessage()
{
    QFETCH(bool, request);
    QFETCH(int, blockNo);
    QFETCH(int, nBlocks);
    QFETCH(bool, exp);
    BasicHeader h;
    h.setType(3);
    h.setFlag(BasicHeader::REQ, request);
    // Starts from the opposite of the expected flag, so makeBlockMessage() has to set or clear it
    // and cannot pass by leaving it alone.
    h.setFlag(BasicHeader::EXP, !exp);
    h.appendPayload("inline payload");
    h.makeBlockMessage(quint16(blockNo), quint16(nBlocks), "xy");
    QVERIFY(h.flag(BasicHeader::RES));
    QVERIFY(h.flag(BasicHeader::BLO));
    QCOMPARE(h.flag(BasicHeader::EXP), exp);
    // The payload is replaced by block number and block count, 16 bits each, followed by the data.
    // The numbers are at most 5, so filling the low bytes at 0 and 2 is enough.
    QByteArray expected(4, '\0');
    expected[0] = char(blockNo);
    expected[2] = char(nBlocks);
    QCOMPARE(h.payload(), expected + "xy");
}

void TestHeaders::errorCodeTexts_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flag0");
    QTest::newRow("bad request") << QByteArray::fromHex("01000000") << "BAD_REQUEST" << false;
    QTest::newRow("busy takeover") << QByteArray::fromHex("03000100") << "BUSY" << true;
    QTest::newRow("sync lost") << QByteArray::fromHex("07000000") << "SYNC_LOST" << false;
    // The payload must have all four bytes. With three, neither the code 3 nor the flag byte 01 is
    // used.
    QTest::newRow("three bytes") << QByteArray::fromHex("030001") << "(no error code)" << false;
    // An unlisted code keeps its number in the text instead of being reported as no error.
    QTest::newRow("unknown") << QByteArray::fromHex("09000000") << "UNKNOWN (9)" << false;
    QTest::newRow("explicit none") << QByteArray::fromHex("FFFF0000") << "(no error code)" << false;
}

void TestHeaders::errorCodeTexts()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, text);
    QFETCH(bool, flag0);
    const DeviceErrorCode e = DeviceErrorCode::fromPayload(payload);
    QCOMPARE(e.toString(), text);
    QCOMPARE(e.flag(0), flag0);
    // A code given without flags has none set, and its text comes from the code alone.
    QCOMPARE(DeviceErrorCode(5).toString(), QString("INTERNAL"));
    QCOMPARE(DeviceErrorCode(5).flags, quint16(0));
}

// Exists only to emit the three types together. A signal needs a QObject class with its own
// meta-object, which a free function cannot supply.
class HeaderSender : public QObject
{
    Q_OBJECT
signals:
    void carry(Pxa::AbstractHeaderPtr header, Pxa::DeviceCommand command, Pxa::BasicHeader basic);
};

class HeaderReceiver : public QObject
{
    Q_OBJECT
public:
    // Copies of what arrived, so the test can look at them after delivery. The null header at the
    // start doubles as the sign that nothing has come yet.
    AbstractHeaderPtr header;
    DeviceCommand command;
    BasicHeader basic;
public slots:
    void take(Pxa::AbstractHeaderPtr h, Pxa::DeviceCommand c, Pxa::BasicHeader b)
    {
        header = h;
        command = c;
        basic = b;
    }
};

void TestHeaders::headerPointerSurvivesQueuedSignal()
{
    HeaderSender s;
    HeaderReceiver r;
    // Forced to be queued, because within one thread Qt would otherwise call the slot directly and
    // the arguments would not be copied into an event.
    connect(&s, &HeaderSender::carry, &r, &HeaderReceiver::take, Qt::QueuedConnection);
    const DeviceCommand cmd = v2Command(0x55, 2, "data");
    BasicHeader note;
    note.setType(0x20);
    note.setFlag(BasicHeader::NTF);
    emit s.carry(cmd.header, cmd, note);
    // The event loop has to run before the slot is called; this waits until the header is no
    // longer null.
    QTRY_VERIFY(r.header);
    QCOMPARE(r.header->seqNumber(), quint16(0x55));
    // The pointer is the same object and not a clone, so receivers share the header with the
    // sender's command.
    QCOMPARE(r.header.data(), cmd.header.data());
    QCOMPARE(r.command, cmd);
    QCOMPARE(r.basic, note);
}

HALCYRA_TEST_MAIN(TestHeaders)
#include "tst_headers.moc"
