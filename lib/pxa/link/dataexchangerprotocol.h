#pragma once

#include <memory>

#include "pxa/link/abstractdeprotocol.h"
#include "pxa/link/blocktransfer.h"

namespace Pxa {

// The protocol engine of a version-1 peer: parses version-1 packets, runs the
// version-1 block transfer and chooses each attempt's time-out.
class DataExchangerProtocol : public AbstractDEProtocol
{
    Q_OBJECT
public:
    DataExchangerProtocol(AbstractDataExchanger &exchanger, QObject *parent = nullptr);
    ~DataExchangerProtocol() override;

    int protocolVersionIndex() const override { return 0; }
    void startBlockTransfer(const DeviceCommand &command) override;
    void resetBlockTransfer() override;
    AbstractHeaderPtr handleIncoming(const QByteArray &bytes) override;
    QByteArray blockTransferData(quint16 seqNumber) override;
    bool abortBlockTransfer() override { return false; }
    bool resendBlock() override;
    bool isResponseComplete(const AbstractHeader &header) override { return header.isFinal(); }
    int currentCmdTimeout() const override;
    int actionNo() const override { return -1; }

    const BlockTransfer *transfer() const { return m_transfer.get(); }

private:
    void checkProgress();

    std::unique_ptr<BlockTransfer> m_transfer;
    double m_lastProgress = 0.0;
};

} // namespace Pxa
