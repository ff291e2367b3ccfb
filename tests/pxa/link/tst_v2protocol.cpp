// The version-2 engine against hand-made device messages and against the
// emulated device, both through a fake exchanger.
#include <QtTest>

#include "fakeexchanger.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/v2dataexchangerprotocol.h"
#include "support/emulateddevice.h"
#include "support/testmain.h"

using namespace Pxa;

// The expected log messages show this id as 0xa0b0c0d, since it is printed in hex without the
// leading zero.
static const quint32 uid = 0x0A0B0C0D;

// REQ marks a request, which goes out without an action number, see actionNumbers(). The sequence
// number is what ties the device's messages to the command.
static DeviceCommand readCommand(quint16 seq, quint8 type = 0x03)
{
    auto h = QSharedPointer<BasicHeader>::create();
    h->setType(type);
    h->setFlag(BasicHeader::EXP);
    h->setFlag(BasicHeader::REQ);
    h->setSeqNumber(seq);
    h->appendPayload(QByteArray::fromHex("00030000"));
    return DeviceCommand(ConnectionInfo(QHostAddress("127.0.0.2")), h, {});
}

// The header announces the data by the BLS flag and a 32-bit size word; the data itself follows in
// blocks when the device asks for them. REQ is not set, so the engine may add an action number.
static DeviceCommand writeCommand(quint16 seq, const QByteArray &data, quint8 type = 0x06)
{
    auto h = QSharedPointer<BasicHeader>::create();
    h->setType(type);
    h->setFlag(BasicHeader::EXP);
    h->appendPayload(QByteArray::fromHex("00000500"));
    h->setFlag(BasicHeader::BLS);
    h->insertPayloadWord(quint32(data.size()));
    h->setSeqNumber(seq);
    return DeviceCommand(ConnectionInfo(QHostAddress("127.0.0.2")), h, data);
}

// A device message answering cmd: flags given, payload after the header.
static QByteArray deviceMessage(const DeviceCommand &cmd, quint16 flags, const QByteArray &payload)
{
    // The first 12 bytes are the command's header without its payload, so the message keeps the
    // type and sequence number. The command's flags are cleared, as the device sets its own.
    BasicHeader h(cmd.header->toByteArray().left(12));
    h.clearFlags();
    // setFlag() takes a bit number, flags is a mask: RES | EXP | BLO is 35 and sets bits 0, 1 and
    // 5.
    for (int bit = 0; bit < 16; ++bit)
        if (flags & (1u << bit))
            h.setFlag(bit);
    h.setUniqueId(uid);
    h.appendPayload(payload);
    return h.toByteArray();
}

// Block messages start with the block number and the block count: le16pair(1, 3) gives 01 00 03
// 00.
static QByteArray le16pair(int a, int b)
{
    QByteArray p(4, '\0');
    qToLittleEndian<quint16>(quint16(a), p.data());
    qToLittleEndian<quint16>(quint16(b), p.data() + 2);
    return p;
}

// i * 7 alone repeats after 256 bytes, which would make all 512-byte blocks alike. The term i /
// 251 sets them apart: block 0 starts with 0, block 1 with 2, block 2 with 4. A shorter pattern is
// the start of a longer one.
static QByteArray pattern(int size)
{
    QByteArray d(size, '\0');
    for (int i = 0; i < size; ++i)
        d[i] = char((i * 7 + i / 251) & 0xFF);
    return d;
}

// Masks for deviceMessage() and for comparing flags(). The constants of the same names in
// BasicHeader are passed to setFlag() and flag() as bit numbers, so the two sets must not be
// mixed.
enum : quint16 { RES = 1, EXP = 2, REQ = 4, ERR = 8, BLS = 16, BLO = 32, WAI = 64, NTF = 128, ANS = 256 };

// Most tests play the device by hand with deviceMessage() and processPacket(); the transfer test
// connects an emulated device to the exchanger instead. What the engine sends is read from
// ex->sent, with the newest packet last.
class TestV2Protocol : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void blockCounts_data();
    void blockCounts();
    void waitRequestSetsAttemptTimeout();
    void shortWaitAndStartAreIgnored();
    void emptyReadFinishesAtOnce();
    void outOfOrderBlockRequestIgnored();
    void lateBlocksOfPreviousCommandIgnored_data();
    void lateBlocksOfPreviousCommandIgnored();
    void outOfOrderBlockIsRequestedAgain();
    void repeatedAcknowledgementAfterTheEnd();
    void secondBlockStartIgnored();
    void blockCountChangesMidTransfer();
    void abortWrite_data();
    void abortWrite();
    void abortRead();
    void oversizedBlockIsDropped();
    void resendDuringWrite();
    void actionNumbers();
    void transfersWithEmulatedDevice_data();
    void transfersWithEmulatedDevice();
    void trafficTrace_data();
    void trafficTrace();

private:
    // Owned by the test and renewed for each test function and data row, so sequence numbers can
    // be used again freely.
    FakeExchanger *ex = nullptr;
    V2DataExchangerProtocol *engine = nullptr;
};

void TestV2Protocol::init()
{
    ex = new FakeExchanger;
    engine = new V2DataExchangerProtocol(*ex);
    // Comes before any command, because the tests compare exact numbers of sent packets.
    engine->stopConnectionSupervision();
}

void TestV2Protocol::cleanup()
{
    // The engine was constructed with a reference to the exchanger and so has to be deleted before
    // it.
    delete engine;
    delete ex;
}

// A block holds 512 bytes. Unlike in version 1, an exact multiple gets no empty block at the end:
// 1024 bytes make 2 blocks, 1025 make 3 with a single byte in the last.
void TestV2Protocol::blockCounts_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("nBlocks");
    QTest::addColumn<int>("lastBlockBytes");
    QTest::newRow("1024") << 1024 << 2 << 512;
    QTest::newRow("1025") << 1025 << 3 << 1;
    QTest::newRow("1") << 1 << 1 << 1;
}

// The device drives a write: each of its BLO messages names the block it wants, and the engine
// answers with that block.
void TestV2Protocol::blockCounts()
{
    QFETCH(int, size);
    QFETCH(int, nBlocks);
    QFETCH(int, lastBlockBytes);
    const DeviceCommand cmd = writeCommand(1, pattern(size));
    engine->queueCmd(cmd);
    QCOMPARE(engine->blockCount(), nBlocks);
    // No block has been asked for yet; the first request, for block 0, moves this to 0.
    QCOMPARE(engine->blockNo(), -1);
    for (int n = 0; n < nBlocks; ++n)
        engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(n, nBlocks)));
    const BasicHeader last(ex->sent.last());
    QVERIFY(last.flag(BasicHeader::BLO));
    QVERIFY(!last.flag(BasicHeader::BLS));
    // A data block repeats its number and the count before the bytes, hence the 4 taken off in the
    // size check.
    QCOMPARE(last.payload().mid(0, 4), le16pair(nBlocks - 1, nBlocks));
    QCOMPARE(last.payload().size() - 4, lastBlockBytes);
    QCOMPARE(last.payload().mid(4), pattern(size).mid((nBlocks - 1) * 512));
}

void TestV2Protocol::waitRequestSetsAttemptTimeout()
{
    QSignalSpy progressed(engine, &AbstractDEProtocol::cmdProgressed);
    const DeviceCommand cmd = readCommand(3);
    engine->queueCmd(cmd);
    QCOMPARE(engine->currentCmdTimeout(), 500);
    QTest::ignoreMessage(QtDebugMsg, "WAI packet: Setting timeout to 1000 ms");
    // Two little-endian words, flags 0 and a wait of 0x64 = 100 units of 10 ms, which gives the
    // 1000 ms.
    engine->processPacket(deviceMessage(cmd, RES | EXP | WAI, QByteArray::fromHex("00006400")));
    QCOMPARE(engine->currentCmdTimeout(), 1000);
    // A wait request counts as progress, as it shows that the device is working on the command.
    QCOMPARE(progressed.size(), 1);
    QVERIFY(engine->isBusy());
    // Unsupported flags leave the time-out alone.
    engine->processPacket(deviceMessage(cmd, RES | EXP | WAI, QByteArray::fromHex("01000100")));
    QCOMPARE(engine->currentCmdTimeout(), 1000);
    // The next message without WAI sets it back.
    engine->processPacket(deviceMessage(cmd, RES | EXP, QByteArray()));
    QCOMPARE(engine->currentCmdTimeout(), 500);
}

// Both messages need 4 payload bytes and come with fewer. They must neither change the time-out,
// start a transfer nor cause a packet.
void TestV2Protocol::shortWaitAndStartAreIgnored()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = readCommand(3);
    engine->queueCmd(cmd);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Received WAI packet with 3 payload bytes"));
    engine->processPacket(deviceMessage(cmd, RES | EXP | WAI, QByteArray::fromHex("000064")));
    QCOMPARE(engine->currentCmdTimeout(), 500);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Received StartBlockTx \\(BLS\\) with 2 payload bytes"));
    engine->processPacket(deviceMessage(cmd, RES | BLS, QByteArray::fromHex("0100")));
    QCOMPARE(QString(engine->stateName()), QString("NoTransfer"));
    QCOMPARE(responses.size(), 0);
    // Still the command alone: the short start message was not answered with a block request.
    QCOMPARE(ex->sent.size(), 1);
}

// A start message that announces 0 bytes ends the read without any block from the device.
void TestV2Protocol::emptyReadFinishesAtOnce()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = readCommand(9);
    engine->queueCmd(cmd);
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLS, QByteArray(4, '\0')));
    const BasicHeader request(ex->sent.last());
    QVERIFY(request.flag(BasicHeader::BLO));
    // EXP is missing because this message, with number and count both 0, is the closing
    // acknowledgement and no further block is due.
    QVERIFY(!request.flag(BasicHeader::EXP));
    QCOMPARE(request.payload(), le16pair(0, 0));
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).at(2).toByteArray(), QByteArray());
    QVERIFY(!engine->isBusy());
}

// The engine sends the block after the current one and does not jump ahead: at block 1 a request
// for 3 is dropped, a request for 2 is served.
void TestV2Protocol::outOfOrderBlockRequestIgnored()
{
    const DeviceCommand cmd = writeCommand(1, pattern(5 * 512));
    engine->queueCmd(cmd);
    engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(0, 5)));
    engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(1, 5)));
    // Taken after two blocks went out, so the comparison below shows that the early request for
    // block 3 sent nothing.
    const int sent = ex->sent.size();
    QTest::ignoreMessage(QtDebugMsg, "Received block request from 0xa0b0c0d for blockNo 3 , but we are at 1 Ignoring.");
    engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(3, 5)));
    QCOMPARE(ex->sent.size(), sent);
    QCOMPARE(engine->blockNo(), 1);
    engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(2, 5)));
    QCOMPARE(engine->blockNo(), 2);
}

// The start message and the block are also tried alone, since each has to be recognised as late
// without help from the other.
void TestV2Protocol::lateBlocksOfPreviousCommandIgnored_data()
{
    QTest::addColumn<bool>("withStart");
    QTest::addColumn<bool>("withBlock");
    QTest::newRow("start and block") << true << true;
    QTest::newRow("start alone") << true << false;
    QTest::newRow("block alone") << false << true;
}

// Messages are tied to a command by sequence number. A late copy with 0x21 must not start or fill
// a transfer for command 0x22, or the second read would deliver the data of the first.
void TestV2Protocol::lateBlocksOfPreviousCommandIgnored()
{
    QFETCH(bool, withStart);
    QFETCH(bool, withBlock);
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    // A one-block read completes.
    const DeviceCommand first = readCommand(0x21);
    const QByteArray stale = pattern(100);
    engine->queueCmd(first);
    // 0x64 announces 100 bytes, which fit in one block; the block that follows therefore completes
    // the read.
    const QByteArray start = deviceMessage(first, RES | EXP | BLS, QByteArray::fromHex("64000000"));
    const QByteArray block = deviceMessage(first, RES | EXP | BLO, le16pair(0, 1) + stale);
    engine->processPacket(start);
    engine->processPacket(block);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).at(2).toByteArray(), stale);

    // The next read is sent; late copies of the first read's messages arrive
    // before the device answers it.
    const DeviceCommand second = readCommand(0x22);
    engine->queueCmd(second);
    // Counted after the second command was sent, so any acknowledgement of a late message would
    // raise it.
    const int sent = ex->sent.size();
    if (withStart) {
        QTest::ignoreMessage(QtDebugMsg, "Ignoring block message 0x21 from 0xa0b0c0d , the command in flight is 0x22");
        engine->processPacket(start);
    }
    if (withBlock) {
        QTest::ignoreMessage(QtDebugMsg, "Ignoring block message 0x21 from 0xa0b0c0d , the command in flight is 0x22");
        engine->processPacket(block);
    }
    QCOMPARE(ex->sent.size(), sent); // nothing acknowledged for the device
    QCOMPARE(QString(engine->stateName()), QString("NoTransfer"));
    QCOMPARE(responses.size(), 1);
    QVERIFY(engine->isBusy());

    // The real answer delivers the second read's own data.
    const QByteArray fresh = pattern(600).mid(100, 300);
    // 2c 01 00 00 is 300 in little-endian order, the size of the fresh data.
    engine->processPacket(deviceMessage(second, RES | EXP | BLS, QByteArray::fromHex("2c010000")));
    engine->processPacket(deviceMessage(second, RES | EXP | BLO, le16pair(0, 1) + fresh));
    QCOMPARE(responses.size(), 2);
    QCOMPARE(responses.at(1).at(0).value<DeviceCommand>(), second);
    QCOMPARE(responses.at(1).at(2).toByteArray(), fresh);
    const BasicHeader last(ex->sent.last());
    QCOMPARE(last.seqNumber(), quint16(0x22));
    // Number equal to count is the closing acknowledgement of a one-block read, and it carries the
    // second command's sequence number.
    QCOMPARE(last.payload(), le16pair(1, 1));
}

void TestV2Protocol::outOfOrderBlockIsRequestedAgain()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = readCommand(7);
    engine->queueCmd(cmd);
    // 0x600 = 1536 bytes announce three blocks.
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLS, QByteArray::fromHex("00060000")));
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(0, 3) + pattern(512)));
    // Block 2 comes before block 1: it is not taken, and block 1 is asked for again.
    QTest::ignoreMessage(QtDebugMsg,
                         "Received tBlock from 0xa0b0c0d indexed as blockNo 2 , but I need blockNo 1 . Repeating request.");
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(2, 3) + pattern(512)));
    QCOMPARE(engine->blockNo(), 1);
    QCOMPARE(BasicHeader(ex->sent.last()).payload(), le16pair(1, 3));
    QVERIFY(BasicHeader(ex->sent.last()).flag(BasicHeader::EXP));
    // The second block's own bytes. They differ from pattern(512), which the early block 2
    // carried, so taking the wrong one would show in the result.
    const QByteArray one = pattern(1024).mid(512);
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(1, 3) + one));
    // Three bytes end the read although 1536 were announced: the result holds the bytes received,
    // 512 + 512 + 3.
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(2, 3) + pattern(3)));
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).at(2).toByteArray(), pattern(512) + one + pattern(3));
}

void TestV2Protocol::repeatedAcknowledgementAfterTheEnd()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = writeCommand(8, pattern(600));
    engine->queueCmd(cmd);
    // 600 bytes make two blocks, 0 and 1. The message with number 2 asks for no block but
    // acknowledges the last one.
    for (int n = 0; n <= 2; ++n)
        engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(n, 2)));
    QCOMPARE(QString(engine->stateName()), QString("Finished (sent)"));
    const int sent = ex->sent.size();
    // The device repeats its final acknowledgement: nothing is sent again.
    QTest::ignoreMessage(QtWarningMsg, "Received BlockData from 0xa0b0c0d in FinishedTransferState (Sending). Ignoring.");
    engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(2, 2)));
    QCOMPARE(ex->sent.size(), sent);
    // Sending the last block does not complete a write. The command stays current until the
    // device's plain RES message arrives.
    QCOMPARE(responses.size(), 0);
    QVERIFY(engine->isBusy());
    engine->processPacket(deviceMessage(cmd, RES, QByteArray()));
    QCOMPARE(responses.size(), 1);
    // After a write the reported data is empty; the written bytes are not handed back as version 1
    // does.
    QCOMPARE(responses.at(0).at(2).toByteArray(), QByteArray());
    // A copy arriving after the answer is not taken for a new transfer either.
    QTest::ignoreMessage(QtWarningMsg, "Received BlockData from 0xa0b0c0d in NoTransferState. Ignoring.");
    engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(2, 2)));
    QCOMPARE(ex->sent.size(), sent);
    QCOMPARE(responses.size(), 1);
}

void TestV2Protocol::secondBlockStartIgnored()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = readCommand(9);
    engine->queueCmd(cmd);
    // 0x400 = 1024 bytes, so two blocks are expected.
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLS, QByteArray::fromHex("00040000")));
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(0, 2) + pattern(512)));
    const int sent = ex->sent.size();
    QTest::ignoreMessage(QtWarningMsg, "Received StartBlockTx (BLS) from 0xa0b0c0d but transfer is already in "
                                       "progress. Ignoring packet.");
    // This start announces 16 bytes, a single block. Had it been taken, the block count would be 1
    // and the first 512 bytes would be lost.
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLS, QByteArray::fromHex("10000000")));
    QCOMPARE(ex->sent.size(), sent);
    // Block 0 is stored, and the engine still waits for block 1.
    QCOMPARE(engine->blockNo(), 1);
    QCOMPARE(engine->blockCount(), 2);
    QCOMPARE(responses.size(), 0);
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(1, 2) + pattern(20)));
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).at(2).toByteArray(), pattern(512) + pattern(20));
}

// Each block message carries the count anew. When it drops from 3 to 2, block 1 becomes the last
// and the read ends there.
void TestV2Protocol::blockCountChangesMidTransfer()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = readCommand(10);
    engine->queueCmd(cmd);
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLS, QByteArray::fromHex("00060000")));
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(0, 3) + pattern(512)));
    QCOMPARE(engine->blockCount(), 3);
    QTest::ignoreMessage(QtDebugMsg, "nBlocks changed during block transfer from 0xa0b0c0d : 3 -> 2");
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(1, 2) + pattern(7)));
    // The device's new count ends the transfer after this block.
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).at(2).toByteArray(), pattern(512) + pattern(7));
    const BasicHeader last(ex->sent.last());
    // The closing acknowledgement uses the new count, and without EXP it asks for nothing more.
    QCOMPARE(last.payload(), le16pair(2, 2));
    QVERIFY(!last.flag(BasicHeader::EXP));
}

// The write has four blocks, 0 to 3. Once block 3 has been requested and sent, the device holds
// all the data and the write can no longer be called back.
void TestV2Protocol::abortWrite_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<bool>("aborted");
    QTest::newRow("before last block") << 2 << true;
    QTest::newRow("last block requested") << 3 << false;
}

void TestV2Protocol::abortWrite()
{
    QFETCH(int, requested);
    QFETCH(bool, aborted);
    const DeviceCommand cmd = writeCommand(4, pattern(4 * 512));
    engine->queueCmd(cmd);
    for (int n = 0; n <= requested; ++n)
        engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(n, 4)));
    // Taken before the cancel, to tell whether it sends a message to the device.
    const int sent = ex->sent.size();
    if (!aborted)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(cmd.toString() + " could not be aborted."));
    engine->cancelCmd(cmd);
    if (aborted) {
        QCOMPARE(ex->sent.size(), sent + 1);
        const BasicHeader cancel(ex->sent.last());
        // The cancel message is an empty one with RES alone and the command's sequence number.
        QCOMPARE(cancel.flags(), quint16(RES));
        QCOMPARE(cancel.payload(), QByteArray());
        QCOMPARE(cancel.seqNumber(), quint16(4));
        QVERIFY(!engine->isBusy());
    } else {
        QCOMPARE(ex->sent.size(), sent);
        // No time-out has run in this test, so the refused cancel itself set the tries to 3. The
        // command stays current and is not sent again at this point.
        QCOMPARE(engine->tries(), 3);
    }
}

// A read can be cancelled between blocks. The device is told with a RES message, and the command
// is dropped without being reported as timed out.
void TestV2Protocol::abortRead()
{
    const DeviceCommand cmd = readCommand(5);
    engine->queueCmd(cmd);
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLS, QByteArray::fromHex("00040000")));
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(0, 2) + pattern(512)));
    engine->cancelCmd(cmd);
    QCOMPARE(BasicHeader(ex->sent.last()).flags(), quint16(RES));
    QCOMPARE(QString(engine->stateName()), QString("NoTransfer"));
    QVERIFY(!engine->isBusy());
    QVERIFY(ex->timedOut.isEmpty());
}

// One byte more than a block may hold. The block is dropped whole, not cut to 512 bytes, and block
// 0 remains the one expected.
void TestV2Protocol::oversizedBlockIsDropped()
{
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    const DeviceCommand cmd = readCommand(6);
    engine->queueCmd(cmd);
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLS, QByteArray::fromHex("00040000")));
    QTest::ignoreMessage(QtWarningMsg, "Oversized tBlock of 513 bytes from 0xa0b0c0d dropped");
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(0, 2) + pattern(513)));
    QCOMPARE(engine->blockNo(), 0);
    // The transfer goes on with well-formed blocks and delivers exactly their bytes.
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(0, 2) + pattern(512)));
    engine->processPacket(deviceMessage(cmd, RES | EXP | BLO, le16pair(1, 2) + pattern(512)));
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).at(2).toByteArray(), pattern(512) + pattern(512));
}

// What a time-out repeats depends on how far the write has come: the command before the first
// block request, the last block sent afterwards. The log tells them apart by cmd and blk.
void TestV2Protocol::resendDuringWrite()
{
    const DeviceCommand cmd = writeCommand(6, pattern(3 * 512));
    engine->queueCmd(cmd);
    // Before the first block request the whole command goes again.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Resend %1 (try # 1 cmd )").arg(cmd.toString())));
    engine->onCmdTimeout();
    QCOMPARE(ex->sent.last(), cmd.header->toByteArray());
    engine->processPacket(deviceMessage(cmd, RES | BLO | EXP, le16pair(0, 3)));
    const QByteArray block0 = ex->sent.last();
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Resend %1 (try # 1 blk )").arg(cmd.toString())));
    engine->onCmdTimeout();
    QCOMPARE(ex->sent.last(), block0);
}

// The engine keeps the last action number seen. It checks the device's messages against it and
// puts it into commands that change something.
void TestV2Protocol::actionNumbers()
{
    // A notification with the next action number passes and is stored.
    BasicHeader note;
    note.setFlag(BasicHeader::NTF);
    note.setActionNo(0);
    QVERIFY(engine->checkActionNo(note));
    QCOMPARE(engine->actionNo(), 0);
    note.setActionNo(1);
    QVERIFY(engine->checkActionNo(note));
    QCOMPARE(engine->actionNo(), 1);
    // An answer (no NTF) must carry the stored number.
    BasicHeader answer;
    answer.setFlag(BasicHeader::RES);
    answer.setType(0x09);
    answer.setSeqNumber(0x12);
    answer.setActionNo(1);
    QVERIFY(engine->checkActionNo(answer));
    answer.setActionNo(7);
    QTest::ignoreMessage(QtDebugMsg, "Action glitch detected in msg of type 0x9 , seqNo: 0x12 , actionNo: 0x1 -> 0x7");
    // The mismatch is reported as a failure, yet the new number 7 is stored, so the next command
    // carries the device's current value.
    QVERIFY(!engine->checkActionNo(answer));
    QCOMPARE(engine->actionNo(), 7);
    // Commands without REQ carry it; requests do not.
    const DeviceCommand write = writeCommand(1, pattern(10));
    QTest::ignoreMessage(QtDebugMsg, "Setting action no in cmd to 7");
    engine->queueCmd(write);
    QVERIFY(BasicHeader(ex->sent.last()).flag(BasicHeader::ANS));
    // Byte 11 of the header holds the action number, and the ANS flag says that it is valid.
    QCOMPARE(quint8(ex->sent.last().at(11)), quint8(7));
    // Drops the write, which is still waiting for the device; a command queued behind it would not
    // be sent yet.
    engine->abortAll();
    engine->queueCmd(readCommand(2));
    QVERIFY(!BasicHeader(ex->sent.last()).flag(BasicHeader::ANS));
}

void TestV2Protocol::transfersWithEmulatedDevice_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("withWait");
    // No data, one byte either side of a full block, a full block, and 65536 bytes, which make 128
    // blocks.
    for (int size : {0, 511, 512, 513, 65536}) {
        QTest::newRow(qPrintable(QString::number(size))) << size << false;
        QTest::newRow(qPrintable(QString::number(size) + " wait")) << size << true;
    }
}

// Runs a write and then a read of the same data over the emulated device, so both directions pass
// through the complete exchange of commands, blocks and answers.
void TestV2Protocol::transfersWithEmulatedDevice()
{
    QFETCH(int, size);
    QFETCH(bool, withWait);
    Emu::EmulatedDevice device(uid);
    // Device packets arrive in a later turn of the event loop, as from a socket.
    device.setSender([this](const QByteArray &p) {
        // With the engine as context object, deliveries still pending when cleanup() deletes it
        // are dropped.
        QTimer::singleShot(0, engine, [this, p] {
            const BasicHeader h(p);
            // The action number is taken in before the message is processed, so that a command
            // sent as a reaction already carries it. Error answers are left out.
            if (h.flag(BasicHeader::ANS) && !h.flag(BasicHeader::ERR))
                engine->checkActionNo(h);
            // Notifications lack RES and stop here: they update the action number but are no
            // answer to a command.
            if (h.flag(BasicHeader::RES))
                engine->processPacket(p);
        });
    });
    // The lambda refers to the local device, so no packet may be sent through the exchanger after
    // this function has returned.
    ex->peer = [&device](const QByteArray &p) { device.receive(p); };
    if (withWait) {
        device.faults().waitCount = 2;
        device.faults().waitUnits = 30; // 300 ms, well beyond the answer's delay
        device.faults().waitAnswerDelayMs = 5;
    }
    // An action number learnt from a notification goes into the write.
    device.sendNotification(0x20, QByteArray(4, '\0'), 0);
    // Has to be waited for, because the notification arrives in a later turn of the event loop.
    // The write below expects the number.
    QTRY_COMPARE(engine->actionNo(), 0);

    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);
    QSignalSpy progressed(engine, &AbstractDEProtocol::cmdProgressed);
    const QByteArray data = pattern(size);

    // A response is matched by its command's sequence number; a copy that
    // arrives while the command is still current is reported again, so only
    // the first report of each command counts here.
    auto responseTo = [&responses](int seq) -> QList<QVariant> {
        for (const auto &args : responses)
            if (args.at(0).value<DeviceCommand>().seqNumber() == seq)
                return args;
        // An empty list stands for no answer yet, which is what the waiting loops below test for.
        return {};
    };
    engine->queueCmd(writeCommand(1, data));
    QTRY_VERIFY_WITH_TIMEOUT(!responseTo(1).isEmpty(), 5000);
    QVERIFY(device.hasWritten(0x06));
    QCOMPARE(device.writtenData(0x06), data);
    // Byte 11 of the last command the device received must be the 0 learnt from the notification.
    QCOMPARE(quint8(device.commands().last().at(11)), quint8(0));
    QVERIFY(BasicHeader(device.commands().last()).flag(BasicHeader::ANS));

    device.setReadData(0x03, data);
    engine->queueCmd(readCommand(2));
    QTRY_VERIFY_WITH_TIMEOUT(!responseTo(2).isEmpty(), 5000);
    QCOMPARE(responseTo(2).at(2).toByteArray(), data);
    // With neither data nor a wait request there is nothing that could count as progress.
    if (size > 0 || withWait)
        QVERIFY(!progressed.isEmpty());
    QVERIFY(ex->timedOut.isEmpty());
}

namespace {
// The message handler below is a plain function pointer, so its lambda cannot capture a local
// list. The static one outlives the test and is cleared before each recording.
QList<QPair<QByteArray, QString>> &capturedMessages()
{
    static QList<QPair<QByteArray, QString>> messages;
    return messages;
}
} // namespace

void TestV2Protocol::trafficTrace_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("traced");
    QTest::newRow("off by default") << QString() << false;
    QTest::newRow("switched on") << QStringLiteral("pxa.link.packet.debug=true") << true;
    QTest::newRow("switched off") << QStringLiteral("pxa.link.packet.debug=false") << false;
}

// Ordinary traffic is traced in its own category, whose debug messages are
// off unless switched on.
void TestV2Protocol::trafficTrace()
{
    QFETCH(QString, rules);
    QFETCH(bool, traced);
    // Done before the recording starts, so that anything logged here stays out of the comparison.
    engine->noteAlive(uid);
    const DeviceCommand cmd = readCommand(5, 0x02);
    const QByteArray answer = deviceMessage(cmd, RES, QByteArray::fromHex("01020304"));
    QSignalSpy responses(engine, &AbstractDEProtocol::receivedResponse);

    QLoggingCategory::setFilterRules(rules);
    capturedMessages().clear();
    // The handler is in place just for the two calls below and is removed before the first check,
    // because a failing QCOMPARE leaves the function at once and would leave it installed.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            capturedMessages().append({QByteArray(context.category), message});
        });
    engine->queueCmd(cmd);
    engine->processPacket(answer);
    qInstallMessageHandler(previous);
    // Filter rules hold for the whole process and would otherwise carry over to later rows and
    // tests.
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(responses.size(), 1);
    QList<QPair<QByteArray, QString>> expected;
    if (traced) {
        const QString header = BasicHeader(answer).toString();
        // One line each for sending the command, receiving the answer and reporting it, in this
        // order. The 4 bytes are the answer's payload.
        expected = {{"pxa.link.packet", "Sending (actually) " + cmd.toString()},
                    {"pxa.link.packet", "Incoming packet " + header + " , msgData: 4 bytes from 0xa0b0c0d"},
                    {"pxa.link.packet", "Reporting response: " + header}};
    }
    // Messages of all categories are recorded, so with tracing off the list must be empty:
    // ordinary traffic logs nothing at all.
    QCOMPARE(capturedMessages(), expected);
}

HALCYRA_TEST_MAIN(TestV2Protocol)
#include "tst_v2protocol.moc"
