/*
 * Runs the block transfers and timeouts of the command in flight. Packets enter through
 * handleIncoming, which deals with wait requests itself, checks the sequence number of block
 * messages and passes them to the state object in m_state. The states share m_blockNo, m_nBlocks
 * and m_data: a sender moves on when the peer asks for the next block, a receiver appends a block
 * and asks for the one after it. When the two counters meet, handleIncoming calls finish, and only
 * resetBlockTransfer makes the engine idle again.
 */
#include "pxa/link/v2dataexchangerprotocol.h"

#include <QDebug>
#include <QtEndian>

#include "pxa/core/logcategories.h"
#include "pxa/link/linktiming.h"

namespace Pxa {

V2DataExchangerProtocol::BlockTransferState::~BlockTransferState() = default;

// The state at construction and after a reset. It alone reports idle, so handleIncoming accepts a
// block start only here.
class NoTransferState : public V2DataExchangerProtocol::BlockTransferState
{
public:
    using BlockTransferState::BlockTransferState;
    void onBlockMessage(const QByteArray &) override
    {
        qCWarning(lcLink).noquote() << "Received BlockData from" << e.peer() << "in NoTransferState. Ignoring.";
    }
    bool isActive() const override { return false; }
    bool abort() override { return false; }
    bool isIdle() const override { return true; }
    const char *name() const override { return "NoTransfer"; }
};

// Kept after the last block so that blockTransferData can hand out received bytes and a lost final
// ACK can be repeated. It inherits the empty finish, so later packets that find the counters still
// equal change nothing.
class FinishedTransferState : public V2DataExchangerProtocol::BlockTransferState
{
public:
    FinishedTransferState(V2DataExchangerProtocol &engine, bool received)
        : BlockTransferState(engine), m_received(received)
    {
    }
    void onBlockMessage(const QByteArray &payload) override
    {
        if (m_received) {
            const int n = payload.size() >= 2 ? qFromLittleEndian<quint16>(payload.constData()) : -1;
            qCDebug(lcLink).noquote() << "Received tBlock from" << e.peer() << "indexed as blockNo" << n
                               << ", although transfer is finished. Repeating last ACK.";
            // The counters keep their final values, so after three blocks this repeats the request
            // (3, 3), which is the ACK the peer missed.
            e.sendBlockRequest();
        } else {
            qCWarning(lcLink).noquote() << "Received BlockData from" << e.peer()
                                 << "in FinishedTransferState (Sending). Ignoring.";
        }
    }
    bool isActive() const override { return false; }
    bool abort() override { return false; }
    bool isReceiveFinished() const override { return m_received; }
    const char *name() const override { return m_received ? "Finished (received)" : "Finished (sent)"; }

private:
    bool m_received;
};

// Here m_blockNo is the index of the block last sent, or -1 before the first request. A request
// for block n also acknowledges block n - 1.
class SendingTransferState : public V2DataExchangerProtocol::BlockTransferState
{
public:
    using BlockTransferState::BlockTransferState;
    void onBlockMessage(const QByteArray &payload) override
    {
        if (payload.size() <= 3) {
            qCWarning(lcLink).noquote() << "tBlock Request missing in message from" << e.peer();
            return;
        }
        const int n = qFromLittleEndian<quint16>(payload.constData());
        // A repeated request for the block just sent is ignored; sending that block again is left
        // to resendLast.
        if (n == e.m_blockNo + 1) {
            e.m_blockNo = n;
            e.progress();
            // With three blocks, requests 0 to 2 are answered with data. Request 3 acknowledges
            // the last block and leaves m_blockNo equal to m_nBlocks, which makes handleIncoming
            // finish the transfer.
            if (e.m_blockNo < e.m_nBlocks)
                e.sendBlock();
        } else {
            qCDebug(lcLink).noquote() << "Received block request from" << e.peer() << "for blockNo" << n
                               << ", but we are at" << e.m_blockNo << "Ignoring.";
        }
    }
    bool isActive() const override { return true; }
    bool abort() override
    {
        // Once the last block is out the peer may already hold all the data: with three blocks,
        // abort works up to m_blockNo 1 and is refused at 2.
        if (e.m_blockNo >= e.m_nBlocks - 1)
            return false;
        e.sendCancelRequest();
        e.resetBlockTransfer();
        return true;
    }
    bool resendLast() override
    {
        if (e.m_blockNo < 0)
            return false;
        e.sendBlock();
        return true;
    }
    void finish() override { e.setState(new FinishedTransferState(e, false)); }
    const char *name() const override { return "Sending"; }
};

// Here m_blockNo is the index of the block still needed, which equals the number of blocks stored
// so far.
class ReceivingTransferState : public V2DataExchangerProtocol::BlockTransferState
{
public:
    using BlockTransferState::BlockTransferState;
    void onBlockMessage(const QByteArray &payload) override
    {
        if (payload.size() <= 3) {
            qCWarning(lcLink).noquote() << "tBlock Request missing in message from" << e.peer();
            return;
        }
        const int n = qFromLittleEndian<quint16>(payload.constData());
        const int m = qFromLittleEndian<quint16>(payload.constData() + 2);
        // Two counters of two bytes each precede the data, so a full block has 516 payload bytes.
        // A dropped block triggers no new request, and m_blockNo still names it as needed.
        if (payload.size() - 4 > V2DataExchangerProtocol::BlockSize) {
            // A block never carries more than one block's bytes; anything larger
            // would let a faulty peer grow the receive buffer without bound.
            qCWarning(lcLink).noquote() << "Oversized tBlock of" << payload.size() - 4 << "bytes from" << e.peer()
                                 << "dropped";
            return;
        }
        // Storing only the needed index keeps m_data in order and free of duplicates: with
        // m_blockNo 5, a second copy of block 4 is discarded and block 5 requested again.
        if (n == e.m_blockNo) {
            if (e.m_nBlocks >= 0 && m != e.m_nBlocks)
                qCDebug(lcLink).noquote() << "nBlocks changed during block transfer from" << e.peer() << ":" << e.m_nBlocks
                                   << "->" << m;
            e.m_nBlocks = m;
            e.m_data.append(payload.constData() + 4, payload.size() - 4);
            e.m_blockNo = n + 1;
            e.progress();
        } else {
            qCDebug(lcLink).noquote() << "Received tBlock from" << e.peer() << "indexed as blockNo" << n
                               << ", but I need blockNo" << e.m_blockNo << ". Repeating request.";
        }
        // Must follow the update of m_blockNo, so that the request acknowledges the stored block
        // and asks for the next. After the last block it is the final ACK.
        e.sendBlockRequest();
    }
    bool isActive() const override { return true; }
    bool abort() override
    {
        e.sendCancelRequest();
        e.resetBlockTransfer();
        return true;
    }
    void finish() override { e.setState(new FinishedTransferState(e, true)); }
    const char *name() const override { return "Receiving"; }
};

V2DataExchangerProtocol::V2DataExchangerProtocol(AbstractDataExchanger &exchanger, QObject *parent)
    : AbstractDEProtocol(exchanger, parent),
      m_waitTimeout(LinkTiming::current().v2AttemptTimeoutMs),
      m_state(new NoTransferState(*this))
{
}

V2DataExchangerProtocol::~V2DataExchangerProtocol() = default;

const char *V2DataExchangerProtocol::stateName() const
{
    return m_state->name();
}

QString V2DataExchangerProtocol::peer() const
{
    return QStringLiteral("0x%1").arg(uniqueId(), 0, 16);
}

void V2DataExchangerProtocol::setState(BlockTransferState *state)
{
    // A state may replace itself from inside one of its operations; the old
    // object is deleted only after that operation has returned.
    // A state may be replaced from inside one of its own operations (also
    // through a receiver of the progress signal); the old object lives on
    // until the event loop comes back.
    m_retired.push_back(std::move(m_state));
    m_state.reset(state);
    // Only the first retired state queues a cleanup; states retired before it runs are removed by
    // the same call. Qt drops the call if the engine is destroyed first.
    if (m_retired.size() == 1)
        QMetaObject::invokeMethod(this, [this] { m_retired.clear(); }, Qt::QueuedConnection);
}

// Three of 4 blocks give 0.75. An unknown count (-1) or a count of zero gives 0.0 instead of a
// division by zero.
void V2DataExchangerProtocol::progress()
{
    reportProgress(m_nBlocks > 0 ? double(m_blockNo) / double(m_nBlocks) : 0.0);
}

void V2DataExchangerProtocol::startBlockTransfer(const DeviceCommand &command)
{
    m_data = command.payload;
    // Rounds up to whole blocks: 512 bytes give 1, 513 give 2, 1300 give 3. Empty data still gives
    // 1, as -1 / 512 truncates to 0, so one empty block is sent.
    m_nBlocks = (m_data.size() - 1) / BlockSize + 1;
    setState(new SendingTransferState(*this));
    // Nothing is sent yet; the peer's first request, for block 0, has to match m_blockNo + 1.
    m_blockNo = -1;
}

void V2DataExchangerProtocol::resetBlockTransfer()
{
    setState(new NoTransferState(*this));
    // The idle values must differ, or the check at the end of handleIncoming would take them for a
    // completed transfer.
    m_nBlocks = -1;
    m_blockNo = 0;
    m_data.clear();
}

// Returns null for a wait or block-start packet whose payload is too short. Other ignored packets
// still return their header.
AbstractHeaderPtr V2DataExchangerProtocol::handleIncoming(const QByteArray &bytes)
{
    auto header = QSharedPointer<BasicHeader>::create(bytes);
    const QByteArray payload = header->payload();
    qCDebug(lcLinkPacket).noquote() << "Incoming packet" << header->toString() << ", msgData:" << payload.size() << "bytes"
                       << "from" << peer();

    if (header->flag(BasicHeader::WAI)) {
        if (payload.size() < 4) {
            qCWarning(lcLink).noquote() << "Received WAI packet with" << payload.size() << "payload bytes from" << peer()
                                 << ". Ignoring.";
            return AbstractHeaderPtr();
        }
        if (payload.at(0) != 0) {
            qCDebug(lcLink).noquote() << "Received WAI packet with unsupported flags" << int(quint8(payload.at(0)));
        } else {
            // Bytes 2 and 3 hold the wait in little-endian units: 0A 00 means 10 times waitUnitMs.
            // It applies until a packet gets past the sequence check below.
            m_waitTimeout = qFromLittleEndian<quint16>(payload.constData() + 2) * LinkTiming::current().waitUnitMs;
            qCDebug(lcLink).noquote() << "WAI packet: Setting timeout to" << m_waitTimeout << "ms";
            // A wait request for a command that is no longer in flight must
            // not bring that command back to life.
            if (isBusy())
                progress();
        }
        return header;
    }

    // Block messages belong to the command in flight: a late copy of an
    // earlier command's transfer must neither start nor feed this one.
    if (header->flag(BasicHeader::BLS) || header->flag(BasicHeader::BLO)) {
        const int current = currentCommand().seqNumber();
        if (int(header->seqNumber()) != current) {
            qCDebug(lcLink).noquote() << "Ignoring block message" << QStringLiteral("0x%1").arg(header->seqNumber(), 0, 16)
                               << "from" << peer() << ", the command in flight is"
                               << QStringLiteral("0x%1").arg(current, 0, 16);
            return header;
        }
    }

    // Placed after the sequence check so that a stale block message does not cut a granted wait
    // short.
    m_waitTimeout = LinkTiming::current().v2AttemptTimeoutMs;
    if (header->flag(BasicHeader::BLS)) {
        if (!m_state->isIdle()) {
            qCWarning(lcLink).noquote() << "Received StartBlockTx (BLS) from" << peer()
                                 << "but transfer is already in progress. Ignoring packet.";
            return header;
        }
        if (payload.size() < 4) {
            qCWarning(lcLink).noquote() << "Received StartBlockTx (BLS) with" << payload.size() << "payload bytes from"
                                 << peer() << ". Ignoring.";
            return AbstractHeaderPtr();
        }
        const quint32 size = qFromLittleEndian<quint32>(payload.constData());
        // With both counters at 0, the check below finishes an empty transfer within this call.
        // For other sizes m_nBlocks stays unknown until the first block brings the count.
        if (size == 0)
            m_nBlocks = 0;
        qCDebug(lcLinkPacket).noquote() << "Expecting transfer of" << size << "bytes"
                           << "from" << header->toString();
        m_blockNo = 0;
        m_data.clear();
        setState(new ReceivingTransferState(*this));
        sendBlockRequest();
        // The device has answered the command in flight, however late (after
        // resends of it): the transfer gets the full budget of attempts.
        if (isBusy())
            progress();
    }
    if (header->flag(BasicHeader::BLO))
        m_state->onBlockMessage(payload);
    // Runs after the state has handled the message, since that may be what made the counters
    // equal.
    if (m_nBlocks == m_blockNo)
        m_state->finish();
    return header;
}

// An unfinished receive, or the data of a send, gives an empty array. The sequence number is not
// looked at.
QByteArray V2DataExchangerProtocol::blockTransferData(quint16)
{
    return m_state->isReceiveFinished() ? m_data : QByteArray();
}

bool V2DataExchangerProtocol::abortBlockTransfer()
{
    return m_state->abort();
}

bool V2DataExchangerProtocol::resendBlock()
{
    return m_state->resendLast();
}

bool V2DataExchangerProtocol::isResponseComplete(const AbstractHeader &header)
{
    return header.isFinal() || m_state->isReceiveFinished();
}

// A message flagged NTF must carry the last number plus one, any other message the last number
// itself. A mismatch adopts the peer's number, so a gap is reported once: at 7, an NTF with 10
// returns false and the next with 11 returns true. After 255 comes 0.
bool V2DataExchangerProtocol::checkActionNo(const BasicHeader &header)
{
    const int a = header.actionNo();
    int e = m_actionNo;
    if (header.flag(BasicHeader::NTF)) {
        e = (e + 1) % 256;
        m_actionNo = e;
    }
    if (a == e)
        return true;
    qCDebug(lcLink).noquote() << "Action glitch detected in msg of type" << QStringLiteral("0x%1").arg(header.type(), 0, 16)
                       << ", seqNo:" << QStringLiteral("0x%1").arg(header.seqNumber(), 0, 16)
                       << ", actionNo:" << QStringLiteral("0x%1").arg(e, 0, 16) << "->"
                       << QStringLiteral("0x%1").arg(a, 0, 16);
    m_actionNo = a;
    return false;
}

// Cutting at HeaderSize drops the command's payload but keeps its sequence number, by which block
// messages are matched.
BasicHeader V2DataExchangerProtocol::currentHeaderCopy() const
{
    const DeviceCommand &cmd = currentCommand();
    return BasicHeader(cmd.header ? cmd.header->toByteArray().left(BasicHeader::HeaderSize) : QByteArray());
}

void V2DataExchangerProtocol::send(const QByteArray &bytes)
{
    if (!exchanger().sendData(this, bytes))
        qCCritical(lcLink).noquote() << "sendData called while udpSocket unavailable";
}

// An unknown count of -1 goes out as 0xFFFF.
void V2DataExchangerProtocol::sendBlockRequest()
{
    BasicHeader h = currentHeaderCopy();
    h.makeBlockMessage(static_cast<quint16>(m_blockNo), static_cast<quint16>(m_nBlocks), QByteArray());
    qCDebug(lcLinkPacket).noquote() << "Sending block request for (" << m_blockNo << m_nBlocks << "):" << h.toString();
    send(h.toByteArray());
}

void V2DataExchangerProtocol::sendBlock()
{
    BasicHeader h = currentHeaderCopy();
    // Block 2 starts at byte 1024. The last piece may be shorter: 1300 bytes go out as 512, 512
    // and 276.
    const qint64 offset = qint64(m_blockNo) * BlockSize;
    const QByteArray chunk = offset < m_data.size() ? m_data.mid(int(offset), BlockSize) : QByteArray();
    h.makeBlockMessage(static_cast<quint16>(m_blockNo), static_cast<quint16>(m_nBlocks), chunk);
    // A command with block data carries BLS, and so does the copied header; left on, each block
    // would read as the start of a new transfer.
    h.setFlag(BasicHeader::BLS, false);
    qCDebug(lcLinkPacket).noquote() << "Sending block (" << m_blockNo << m_nBlocks << "):" << h.toString()
                       << "block size:" << chunk.size();
    send(h.toByteArray());
}

void V2DataExchangerProtocol::sendCancelRequest()
{
    BasicHeader h = currentHeaderCopy();
    h.clearPayload();
    h.clearFlags();
    h.setFlag(BasicHeader::RES, true);
    send(h.toByteArray());
}

} // namespace Pxa
