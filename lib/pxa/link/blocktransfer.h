#pragma once

#include <QByteArray>
#include <memory>

#include "pxa/link/devicecommand.h"

namespace Pxa {

class AbstractDataExchanger;
class DataExchangerProtocol;

// One version-1 block transfer: a command's payload sent to the device, or a
// device's data received, in blocks of 504 bytes tracked by a 64-bit mask of
// pending blocks.
class BlockTransfer
{
public:
    static constexpr int BlockSize = 504;
    static constexpr int MaxBlocks = 64;

    class State
    {
    public:
        explicit State(BlockTransfer &transfer) : t(transfer) {}
        virtual ~State();
        virtual void onBlockTxResponse() = 0;
        virtual void onBlockData(const QByteArray &packet) = 0;
        virtual bool isFinished() const { return false; }
        virtual double progress() const = 0;

    protected:
        BlockTransfer &t;
    };

    BlockTransfer(const DeviceCommand &command, AbstractDataExchanger &sender, DataExchangerProtocol &engine);
    ~BlockTransfer();

    void setPending(quint32 maskLo, quint32 maskHi);
    void onBlockTxResponse() { m_state->onBlockTxResponse(); }
    void onBlockData(const QByteArray &packet) { m_state->onBlockData(packet); }
    bool isFinished() const { return m_state->isFinished(); }
    double progress() const { return m_state->progress(); }
    bool resendLast();
    // The lowest pending block, 64 when none is pending.
    int lowestPending() const;

    const DeviceCommand &command() const { return m_command; }
    const QByteArray &data() const { return m_data; }
    int blockCount() const { return m_nBlocks; }
    quint64 pending() const { return m_pending; }

    // A block transfer response carrying the mask.
    static QByteArray makeBlockTxResponse(quint64 mask);

private:
    friend class V1InitialTransferState;
    friend class V1SendingTransferState;
    friend class V1ReceivingTransferState;
    friend class V1FinishedTransferState;

    void send(const QByteArray &bytes);
    void setState(State *state);
    QString from() const;

    std::unique_ptr<State> m_state;
    std::unique_ptr<State> m_retired;
    DeviceCommand m_command;
    QByteArray m_data;
    QByteArray m_lastSent;
    AbstractDataExchanger &m_sender;
    DataExchangerProtocol &m_engine;
    int m_nBlocks;
    quint64 m_pending = 0;
};

} // namespace Pxa
