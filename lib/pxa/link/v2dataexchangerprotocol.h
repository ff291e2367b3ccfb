/*
 * Declares the engine as a state machine. One BlockTransferState at a time decides what a block
 * message, an abort or a resend means, while the counters and the data stay in the engine and so
 * outlive a change of state. The counters change meaning with the direction of the transfer, so
 * read them together with the current state.
 */
#pragma once

#include <memory>
#include <vector>

#include "pxa/link/abstractdeprotocol.h"
#include "pxa/link/basicheader.h"

namespace Pxa {

// The protocol engine of a version-2 peer: wait requests, block transfers of
// 512-byte blocks in both directions, the abort of a running transfer and the
// action-number check of the peer's messages.
class V2DataExchangerProtocol : public AbstractDEProtocol
{
    Q_OBJECT
public:
    static constexpr int BlockSize = 512;

    class BlockTransferState
    {
    public:
        explicit BlockTransferState(V2DataExchangerProtocol &engine) : e(engine) {}
        virtual ~BlockTransferState();
        virtual void onBlockMessage(const QByteArray &payload) = 0;
        virtual bool isActive() const = 0;
        virtual bool abort() = 0;
        // The defaults from here on describe a state that has nothing to resend, has received
        // nothing and ignores finish; a state overrides just what differs.
        virtual bool resendLast() { return false; }
        virtual bool isReceiveFinished() const { return false; }
        virtual bool isIdle() const { return false; }
        virtual void finish() {}
        virtual const char *name() const = 0;

    protected:
        V2DataExchangerProtocol &e;
    };

    V2DataExchangerProtocol(AbstractDataExchanger &exchanger, QObject *parent = nullptr);
    ~V2DataExchangerProtocol() override;

    int protocolVersionIndex() const override { return 1; }
    void startBlockTransfer(const DeviceCommand &command) override;
    void resetBlockTransfer() override;
    AbstractHeaderPtr handleIncoming(const QByteArray &bytes) override;
    QByteArray blockTransferData(quint16 seqNumber) override;
    bool abortBlockTransfer() override;
    bool resendBlock() override;
    bool isResponseComplete(const AbstractHeader &header) override;
    int currentCmdTimeout() const override { return m_waitTimeout; }
    int actionNo() const override { return m_actionNo; }

    bool checkActionNo(const BasicHeader &header);
    void sendBlockRequest();
    void sendBlock();
    void sendCancelRequest();

    // Inspection, for the exchangers' diagnostics and the tests.
    int blockNo() const { return m_blockNo; }
    int blockCount() const { return m_nBlocks; }
    const char *stateName() const;

private:
    // The states use the engine's private members. These declarations name classes in namespace
    // Pxa, so moving the states into an anonymous namespace would cut off their access.
    friend class NoTransferState;
    friend class SendingTransferState;
    friend class ReceivingTransferState;
    friend class FinishedTransferState;

    QString peer() const;
    BasicHeader currentHeaderCopy() const;
    void send(const QByteArray &bytes);
    void setState(BlockTransferState *state);
    void progress();

    QByteArray m_data;
    // Sending: the block last sent, -1 before the first. Receiving: the block needed next.
    int m_blockNo = 0;
    // -1 while the number of blocks is unknown.
    int m_nBlocks = -1;
    int m_waitTimeout;
    // -1 until a message has been checked, so a first notification numbered 0 passes.
    int m_actionNo = -1;
    std::unique_ptr<BlockTransferState> m_state;
    std::vector<std::unique_ptr<BlockTransferState>> m_retired;
};

} // namespace Pxa
