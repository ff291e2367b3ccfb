#include "pxa/link/blocktransfer.h"

#include <cstring>
#include <QDebug>
#include <QtEndian>

#include "pxa/core/logcategories.h"
#include "pxa/link/abstractheader.h"
#include "pxa/link/dataexchangerprotocol.h"

namespace Pxa {

BlockTransfer::State::~State() = default;

namespace {
int highestBit(quint64 mask)
{
    int n = -1;
    for (int i = 0; i < 64; ++i)
        if (mask & (quint64(1) << i))
            n = i;
    return n;
}
} // namespace

class V1FinishedTransferState : public BlockTransfer::State
{
public:
    using State::State;
    void onBlockTxResponse() override
    {
        qCWarning(lcLink).noquote() << "Received BlockTxResponse from" << t.from() << "in FinishedTransferState. Ignoring.";
    }
    void onBlockData(const QByteArray &) override
    {
        qCWarning(lcLink).noquote() << "Received BlockData from" << t.from() << "in FinishedTransferState. Ignoring.";
    }
    bool isFinished() const override { return true; }
    double progress() const override { return 1.0; }
};

class V1SendingTransferState : public BlockTransfer::State
{
public:
    using State::State;
    void onBlockTxResponse() override
    {
        if (t.m_pending == 0) {
            t.setState(new V1FinishedTransferState(t));
            return;
        }
        const int k = t.lowestPending();
        const qint64 offset = qint64(k) * BlockTransfer::BlockSize;
        QByteArray packet = v1BlockDataMarker();
        packet.append(static_cast<char>(k));
        if (offset < t.m_data.size())
            packet.append(t.m_data.mid(int(offset), BlockTransfer::BlockSize));
        t.send(packet);
    }
    void onBlockData(const QByteArray &) override
    {
        qCWarning(lcLink).noquote() << "Received BlockData from" << t.from() << "in SendingTransferState. Ignoring.";
    }
    double progress() const override { return double(t.lowestPending()) / double(t.m_nBlocks); }
};

class V1ReceivingTransferState : public BlockTransfer::State
{
public:
    using State::State;
    void onBlockTxResponse() override
    {
        qCWarning(lcLink).noquote() << "Received BlockTxResponse from" << t.from() << "in ReceivingTransferState. Ignoring.";
    }
    void onBlockData(const QByteArray &packet) override
    {
        const int k = quint8(packet.at(7));
        const int s = packet.size();
        const int n = t.m_nBlocks;
        // A block the transfer does not have, or a second copy of the last
        // block (which would cut the buffer again), must not touch the data.
        if (k >= n) {
            qCWarning(lcLink).noquote() << "Received block" << k << "beyond the" << n << "blocks of the transfer from"
                                 << t.from() << ". Ignoring.";
            return;
        }
        const bool last = k + 1 == n;
        if (last && !(t.m_pending & (quint64(1) << k))) {
            qCWarning(lcLink).noquote() << "Received last block" << k << "again from" << t.from() << ". Ignoring.";
            return;
        }
        const int dataSize = s - 8;
        const qint64 offset = qint64(k) * BlockTransfer::BlockSize;
        int copy = dataSize;
        if (last) {
            t.m_data.resize(int(qint64(n) * BlockTransfer::BlockSize - BlockTransfer::BlockSize + dataSize));
        } else {
            if (s != 512)
                qCWarning(lcLink).noquote() << "Received block with unexpected size:" << dataSize << "(expected"
                                     << BlockTransfer::BlockSize << ")";
            copy = qMin(copy, BlockTransfer::BlockSize);
        }
        copy = int(qMin<qint64>(copy, t.m_data.size() - offset));
        if (copy > 0)
            std::memcpy(t.m_data.data() + offset, packet.constData() + 8, size_t(copy));
        t.m_pending &= ~(quint64(1) << k);
        t.send(BlockTransfer::makeBlockTxResponse(t.m_pending));
        if (t.m_pending == 0)
            t.setState(new V1FinishedTransferState(t));
    }
    double progress() const override { return double(t.lowestPending()) / double(t.m_nBlocks); }
};

class V1InitialTransferState : public BlockTransfer::State
{
public:
    using State::State;
    void onBlockTxResponse() override
    {
        const quint64 mask = t.m_pending;
        t.m_nBlocks = highestBit(mask) + 1;
        if (mask == 0) {
            t.setState(new V1FinishedTransferState(t));
        } else {
            t.m_data = QByteArray(int(qint64(t.m_nBlocks) * BlockTransfer::BlockSize), '\0');
            t.setState(new V1ReceivingTransferState(t));
        }
        t.send(BlockTransfer::makeBlockTxResponse(mask));
    }
    void onBlockData(const QByteArray &) override
    {
        qCWarning(lcLink).noquote() << "Received BlockData from" << t.from() << "in InitialTransferState. Ignoring.";
    }
    double progress() const override { return 0.0; }
};

BlockTransfer::BlockTransfer(const DeviceCommand &command, AbstractDataExchanger &sender,
                             DataExchangerProtocol &engine)
    : m_state(new V1InitialTransferState(*this)),
      m_command(command),
      m_data(command.payload),
      m_sender(sender),
      m_engine(engine),
      m_nBlocks(command.payload.size() / BlockSize + 1)
{
    if (!command.header || !command.header->isRequest())
        setState(new V1SendingTransferState(*this));
}

BlockTransfer::~BlockTransfer() = default;

void BlockTransfer::setState(State *state)
{
    m_retired = std::move(m_state);
    m_state.reset(state);
}

QString BlockTransfer::from() const
{
    return m_command.connectionInfo.toString();
}

void BlockTransfer::setPending(quint32 maskLo, quint32 maskHi)
{
    m_pending = (quint64(maskHi) << 32) | maskLo;
}

int BlockTransfer::lowestPending() const
{
    for (int i = 0; i < 64; ++i)
        if (m_pending & (quint64(1) << i))
            return i;
    return 64;
}

void BlockTransfer::send(const QByteArray &bytes)
{
    if (m_sender.sendData(&m_engine, bytes))
        m_lastSent = bytes;
    else
        qCCritical(lcLink).noquote() << "sendData called while udpSocket unavailable.";
}

bool BlockTransfer::resendLast()
{
    if (m_lastSent.isEmpty())
        return false;
    send(m_lastSent);
    return true;
}

QByteArray BlockTransfer::makeBlockTxResponse(quint64 mask)
{
    QByteArray r(12, '\0');
    qToLittleEndian<quint16>(0xFEDC, r.data());
    qToLittleEndian<quint32>(quint32(mask & 0xFFFFFFFFu), r.data() + 2);
    qToLittleEndian<quint32>(quint32(mask >> 32), r.data() + 6);
    qToLittleEndian<quint16>(0x8000, r.data() + 10);
    return r;
}

} // namespace Pxa
