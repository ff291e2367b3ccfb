// The version-1 engine and its block transfer against hand-made device
// packets through a fake exchanger (version-1 block packets carry no unique
// id, so the IP exchanger never passes them on; the engine is tested alone).
#include <QtTest>

#include "fakeexchanger.h"
#include "pxa/link/dataexchangerprotocol.h"
#include "pxa/link/v1commandheader.h"
#include "support/testmain.h"

using namespace Pxa;

// Written by response() at offset 4. Its four bytes all differ, so a header read in the wrong byte
// order would show when oversizedResponseIsReported() compares the id.
static const quint32 v1ProtocolUid = 0x01020304;

// The tests that send a payload pass status 0x0004, those that receive blocks 0x0005. The header
// holds the payload size in 16 bits, so a payload here must stay below 65536 bytes.
static DeviceCommand v1Command(quint16 status, const QByteArray &payload = {}, quint16 type = 0x01)
{
    const QByteArray msg =
        V1CommandHeader::makeMessage(type, status, 0x00, 0xFF, 0xFF, 0x03, quint16(payload.size()));
    DeviceCommand c(ConnectionInfo(QHostAddress("127.0.0.5")), AbstractHeaderPtr(new V1CommandHeader(msg, 0xFE)),
                    payload);
    // The two time-outs differ so that currentCmdTimeout() tells which one is in force:
    // receiveData() expects 30000 after a block, sendPayload() 60000 once no block is pending.
    c.timeout = 60000;
    c.blockTimeout = 30000;
    return c;
}

// A little-endian device answer: type at offset 0, a status word at 2, unique id at 4, sequence
// number at 8. A size above 12 lengthens the packet by bytes with no defined value, so tests may
// rely on its length but not on the extra content.
static QByteArray response(const DeviceCommand &cmd, int size = 12)
{
    QByteArray r(12, '\0');
    qToLittleEndian<quint16>(quint16(cmd.header->type()), r.data());
    qToLittleEndian<quint16>(0xC000, r.data() + 2);
    qToLittleEndian<quint32>(v1ProtocolUid, r.data() + 4);
    qToLittleEndian<quint16>(cmd.header->seqNumber(), r.data() + 8);
    r.resize(size);
    return r;
}

// The 12-byte mask packet that both sides send. Bit k set means that block k is still pending:
// btr(0x3) is DC FE, then 03 and seven zero bytes, then 00 80, and says that blocks 0 and 1 are
// missing.
static QByteArray btr(quint64 mask)
{
    QByteArray r = QByteArray::fromHex("DCFE");
    r.append(QByteArray(8, '\0')).append(QByteArray::fromHex("0080"));
    qToLittleEndian<quint32>(quint32(mask), r.data() + 2);
    // The upper half covers blocks 32 to 63. The 64-bit mask is written as two little-endian
    // words, low word first.
    qToLittleEndian<quint32>(quint32(mask >> 32), r.data() + 6);
    return r;
}

// Eight header bytes, the last one being the block number, then the data. A full block of 504 data
// bytes thus makes a packet of 512 bytes.
static QByteArray block(int k, const QByteArray &data)
{
    return QByteArray::fromHex("DEADBABE0815FF") + QByteArray(1, char(k)) + data;
}

static QByteArray filled(int size, char c)
{
    return QByteArray(size, c);
}

// Each test queues one command at most, plays the device by feeding packets to the engine, and
// reads the engine's reactions from ex->sent, its signals and the expected log messages.
class TestV1Protocol : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sendPayload();
    void exactMultipleHasEmptyLastBlock();
    void receiveData();
    void emptyAnnouncementFinishesAtOnce();
    void shortMiddleBlockIsStillUsed();
    void blocksOutsideTheTransferAreIgnored();
    void repeatedLastBlockIsIgnored();
    void progressOnlyWhenItGrows();
    void resendsDuringTransfer();
    void earlyResponseHasNoData();
    void oversizedResponseIsReported();
    void unexpectedPackets_data();
    void unexpectedPackets();
    void currentCommandCannotBeAborted();

private:
    // Owned by the test: made in init() and deleted in cleanup(), so no packet or flag carries
    // over from one test or data row to the next.
    FakeExchanger *ex = nullptr;
    DataExchangerProtocol *engine = nullptr;
};

void TestV1Protocol::init()
{
    ex = new FakeExchanger;
    engine = new DataExchangerProtocol(*ex);
    // Done before any command is queued, as the tests compare exact packet counts and the last
    // packet sent.
    engine->stopConnectionSupervision();
}

void TestV1Protocol::cleanup()
{
    // The engine goes first because it was built on a reference to the exchanger, which has to
    // outlive it.
    delete engine;
    delete ex;
}

// The header goes out alone, and the payload follows block by block as the device's masks ask for
// it. The lowest set bit picks the block: 0x3 brings block 0, 0x2 block 1, and 0x0 ends the
// transfer.
void TestV1Protocol::sendPayload()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    // 1000 bytes split into 504 and 496, hence two blocks; the two letters show which part a
    // packet carries.
    const QByteArray payload = filled(504, 'a') + filled(496, 'b');
    const DeviceCommand cmd = v1Command(0x0004, payload);
    engine->queueCmd(cmd);
    QCOMPARE(engine->transfer()->blockCount(), 2);
    QCOMPARE(ex->sent.size(), 1);
    QCOMPARE(ex->sent.at(0), cmd.header->toByteArray());
    engine->processPacket(btr(0x3));
    QCOMPARE(ex->sent.last(), block(0, filled(504, 'a')));
    QCOMPARE(ex->sent.last().size(), 512);
    engine->processPacket(btr(0x2));
    QCOMPARE(ex->sent.last(), block(1, filled(496, 'b')));
    engine->processPacket(btr(0x0));
    QVERIFY(engine->transfer()->isFinished());
    // With no block left to send, the engine waits for the answer with the command's own time-out,
    // not the block time-out.
    QCOMPARE(engine->currentCmdTimeout(), 60000);
    engine->processPacket(response(cmd));
    QCOMPARE(responses.size(), 1);
    // For a sent payload the signal's third argument holds that payload, although the answer
    // itself carries none.
    QCOMPARE(responses.at(0).at(2).toByteArray(), payload);
    QVERIFY(!engine->transfer());
}

// A block shorter than 504 bytes marks the end, so a payload of exactly 504 bytes needs a second,
// empty block.
void TestV1Protocol::exactMultipleHasEmptyLastBlock()
{
    const DeviceCommand cmd = v1Command(0x0004, filled(504, 'x'));
    engine->queueCmd(cmd);
    QCOMPARE(engine->transfer()->blockCount(), 2);
    engine->processPacket(btr(0x2));
    QCOMPARE(ex->sent.last(), block(1, QByteArray()));
}

// The device announces its blocks with a mask, which the engine echoes. After each block it sends
// the mask of those still missing: 0x7, then 0x6 after block 0, 0x2 after block 2 and 0x0 after
// block 1.
void TestV1Protocol::receiveData()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = v1Command(0x0005);
    engine->queueCmd(cmd);
    engine->processPacket(btr(0x7));
    QCOMPARE(ex->sent.last(), btr(0x7)); // the acknowledgement
    QCOMPARE(engine->transfer()->blockCount(), 3);
    engine->processPacket(block(0, filled(504, '0')));
    QCOMPARE(ex->sent.last(), btr(0x6));
    QCOMPARE(engine->currentCmdTimeout(), 30000); // progress made: block time-out
    engine->processPacket(block(2, filled(92, '2'))); // the last block may come early
    QCOMPARE(ex->sent.last(), btr(0x2));
    engine->processPacket(block(1, filled(504, '1')));
    QCOMPARE(ex->sent.last(), btr(0x0));
    QVERIFY(engine->transfer()->isFinished());
    engine->processPacket(response(cmd));
    QCOMPARE(responses.size(), 1);
    const QByteArray data = responses.at(0).at(2).toByteArray();
    QCOMPARE(data.size(), 1100);
    // Blocks arrived as 0, 2, 1, so this order proves that each is stored by its number: 504 + 504
    // + 92 = 1100 bytes.
    QCOMPARE(data, filled(504, '0') + filled(504, '1') + filled(92, '2'));
}

void TestV1Protocol::emptyAnnouncementFinishesAtOnce()
{
    const DeviceCommand cmd = v1Command(0x0005);
    engine->queueCmd(cmd);
    engine->processPacket(btr(0));
    QCOMPARE(ex->sent.last(), btr(0));
    QVERIFY(engine->transfer()->isFinished());
}

// Block 1 keeps its place at offset 504 even though block 0 brought 392 bytes. The gap of 112
// bytes stays zero, and the total is 504 + 10 = 514.
void TestV1Protocol::shortMiddleBlockIsStillUsed()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = v1Command(0x0005);
    engine->queueCmd(cmd);
    engine->processPacket(btr(0x3));
    QTest::ignoreMessage(QtWarningMsg, "Received block with unexpected size: 392 (expected 504 )");
    engine->processPacket(block(0, filled(392, 'a')));
    engine->processPacket(block(1, filled(10, 'b')));
    engine->processPacket(response(cmd));
    const QByteArray data = responses.at(0).at(2).toByteArray();
    QCOMPARE(data.size(), 514);
    QCOMPARE(data.left(392), filled(392, 'a'));
    QCOMPARE(data.mid(392, 112), filled(112, '\0'));
    QCOMPARE(data.mid(504), filled(10, 'b'));
}

// Mask 0x3 announces blocks 0 and 1. Block 2 is the first number outside, and 200 also lies beyond
// the 64 bits of the mask. Neither may be acknowledged, stored or clear a pending bit.
void TestV1Protocol::blocksOutsideTheTransferAreIgnored()
{
    const DeviceCommand cmd = v1Command(0x0005);
    engine->queueCmd(cmd);
    engine->processPacket(btr(0x3));
    const int sent = ex->sent.size();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Received block 2 beyond the 2 blocks of the transfer"));
    engine->processPacket(block(2, filled(504, 'z')));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Received block 200 beyond the 2 blocks"));
    engine->processPacket(block(200, filled(504, 'z')));
    QCOMPARE(ex->sent.size(), sent);
    QCOMPARE(engine->transfer()->data().size(), 2 * 504);
    QCOMPARE(engine->transfer()->pending(), quint64(0x3));
}

void TestV1Protocol::repeatedLastBlockIsIgnored()
{
    const DeviceCommand cmd = v1Command(0x0005);
    engine->queueCmd(cmd);
    engine->processPacket(btr(0x3));
    engine->processPacket(block(1, filled(100, 'l')));
    // The last block arrives first and fixes the final size at 504 + 100, while block 0 is still
    // pending.
    QCOMPARE(engine->transfer()->data().size(), 604);
    // A second copy, shorter or longer, must neither cut nor grow the buffer.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Received last block 1 again"));
    engine->processPacket(block(1, filled(3, 'm')));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Received last block 1 again"));
    engine->processPacket(block(1, filled(504, 'm')));
    QCOMPARE(engine->transfer()->data().size(), 604);
    QCOMPARE(engine->transfer()->data().mid(504), filled(100, 'l'));
    // An oversized middle block writes no more than its own 504 bytes.
    QTest::ignoreMessage(QtWarningMsg, "Received block with unexpected size: 1000 (expected 504 )");
    engine->processPacket(block(0, filled(1000, 'o')));
    // Had all 1000 bytes been written, they would have run over the last block, which starts at
    // offset 504.
    QCOMPARE(engine->transfer()->data(), filled(504, 'o') + filled(100, 'l'));
    QVERIFY(engine->transfer()->isFinished());
}

void TestV1Protocol::progressOnlyWhenItGrows()
{
    QSignalSpy progressed(engine, &AbstractDEProtocol::cmdProgressed);
    // 2016 bytes are four full blocks and the empty last one, so the first mask has five bits set.
    const DeviceCommand cmd = v1Command(0x0004, filled(4 * 504, 'p'));
    engine->queueCmd(cmd); // 5 blocks
    engine->processPacket(btr(0x1F));
    QCOMPARE(progressed.size(), 0); // lowest pending 0: no progress yet
    engine->processPacket(btr(0x1E));
    QCOMPARE(progressed.size(), 1);
    // Progress is the lowest pending block over the block count: mask 0x1E has bit 1 lowest, and 1
    // / 5 gives 0.2.
    QCOMPARE(progressed.at(0).at(1).toDouble(), 0.2);
    engine->processPacket(btr(0x1E)); // the same mask again
    QCOMPARE(progressed.size(), 1);
    QCOMPARE(ex->sent.last(), block(1, filled(504, 'p')));
}

// The time-out handler is called directly instead of waiting for a timer. Until the first mask
// arrives it repeats the header, afterwards the last block, and the count of tries starts again at
// 1.
void TestV1Protocol::resendsDuringTransfer()
{
    const DeviceCommand cmd = v1Command(0x0004, filled(600, 'r'));
    engine->queueCmd(cmd);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Resend %1 (try # 1 cmd )").arg(cmd.toString())));
    engine->onCmdTimeout();
    QCOMPARE(ex->sent.last(), cmd.header->toByteArray());
    engine->processPacket(btr(0x3));
    const QByteArray block0 = ex->sent.last();
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Resend %1 (try # 1 blk )").arg(cmd.toString())));
    engine->onCmdTimeout();
    QCOMPARE(ex->sent.last(), block0);
    // A failed send keeps the last packet for the next resend.
    ex->sendOk = false;
    QTest::ignoreMessage(QtCriticalMsg, "sendData called while udpSocket unavailable.");
    engine->processPacket(btr(0x2));
    ex->sendOk = true;
    engine->onCmdTimeout();
    // The device had asked for block 1, but that send failed, so block 0 is still the last packet
    // and goes out again.
    QCOMPARE(ex->sent.last(), block0);
}

// Both announced blocks are missing when the answer comes. The response is still reported, with
// empty data rather than a partly filled buffer.
void TestV1Protocol::earlyResponseHasNoData()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = v1Command(0x0005);
    engine->queueCmd(cmd);
    engine->processPacket(btr(0x3));
    QTest::ignoreMessage(QtWarningMsg,
                         "Attempt to access blockTransferData, but block transfer isn't finished yet.");
    engine->processPacket(response(cmd));
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).at(2).toByteArray(), QByteArray());
}

void TestV1Protocol::oversizedResponseIsReported()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = v1Command(0x0000, {}, 0x2F);
    engine->queueCmd(cmd);
    QTest::ignoreMessage(QtWarningMsg, "Command size differs from the size of received data: 12 vs. 14");
    engine->processPacket(response(cmd, 14));
    QCOMPARE(responses.size(), 1);
    // The two surplus bytes lead to a warning, not to a rejection: the header is still read from
    // the first 12 bytes.
    QCOMPARE(responses.at(0).at(1).value<AbstractHeaderPtr>()->uniqueId(), v1ProtocolUid);
}

// The rows are fed to an engine with no command queued, so even a well-formed mask or block has no
// transfer to belong to.
void TestV1Protocol::unexpectedPackets_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("warning");
    QTest::newRow("command") << QByteArray::fromHex("2F000100FFFFFFFF00008643") << "Received cmdHeader. Not supported.";
    QTest::newRow("btr without transfer") << btr(1) << "Received BlockTxResponse, but no BlockTransfer going on here.";
    QTest::newRow("block without transfer") << block(0, "x") << "Received BlockData, but no BlockTransfer going on here.";
    QTest::newRow("version 2") << QByteArray::fromHex("000101000000000000000000")
                               << "Failed to determine header type of received data. Ignoring block of size: 12";
}

void TestV1Protocol::unexpectedPackets()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, warning);
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // handleIncoming() is called here rather than processPacket() because its result tells whether
    // the packet was accepted.
    QVERIFY(!engine->handleIncoming(packet));
    QCOMPARE(responses.size(), 0);
}

// A refused cancel leaves the command current but uses up its tries: the next time-out reports it
// as timed out, where resendsDuringTransfer() sees a resend.
void TestV1Protocol::currentCommandCannotBeAborted()
{
    const DeviceCommand cmd = v1Command(0x0004, filled(10, 'c'));
    engine->queueCmd(cmd);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(cmd.toString() + " could not be aborted."));
    engine->cancelCmd(cmd);
    engine->onCmdTimeout();
    QCOMPARE(ex->timedOut.size(), 1);
}

HALCYRA_TEST_MAIN(TestV1Protocol)
#include "tst_v1protocol.moc"
