#include "pxa/link/dataexchangerprotocol.h"

#include <QDebug>
#include <QtEndian>

#include "pxa/core/logcategories.h"
#include "pxa/link/responseheader.h"

namespace Pxa {

DataExchangerProtocol::DataExchangerProtocol(AbstractDataExchanger &exchanger, QObject *parent)
    : AbstractDEProtocol(exchanger, parent)
{
}

DataExchangerProtocol::~DataExchangerProtocol() = default;

void DataExchangerProtocol::startBlockTransfer(const DeviceCommand &command)
{
    m_transfer.reset(new BlockTransfer(command, exchanger(), *this));
}

void DataExchangerProtocol::resetBlockTransfer()
{
    m_transfer.reset();
    m_lastProgress = 0.0;
}

void DataExchangerProtocol::checkProgress()
{
    if (!m_transfer)
        return;
    const double p = m_transfer->progress();
    if (p > m_lastProgress) {
        m_lastProgress = p;
        reportProgress(p);
    }
}

AbstractHeaderPtr DataExchangerProtocol::handleIncoming(const QByteArray &bytes)
{
    auto sizeCheck = [&bytes] {
        if (bytes.size() != 12)
            qCWarning(lcLink).noquote() << "Command size differs from the size of received data:" << 12 << "vs."
                                 << bytes.size();
    };
    switch (detectHeaderType(bytes)) {
    case HeaderType::V1Command:
        qCWarning(lcLink).noquote() << "Received cmdHeader. Not supported.";
        return AbstractHeaderPtr();
    case HeaderType::V1Response:
        sizeCheck();
        return AbstractHeaderPtr(new ResponseHeader(bytes));
    case HeaderType::V1BlockTxResponse:
        sizeCheck();
        if (m_transfer) {
            m_transfer->setPending(qFromLittleEndian<quint32>(bytes.constData() + 2),
                                   qFromLittleEndian<quint32>(bytes.constData() + 6));
            m_transfer->onBlockTxResponse();
            checkProgress();
        } else {
            qCWarning(lcLink).noquote() << "Received BlockTxResponse, but no BlockTransfer going on here.";
        }
        return AbstractHeaderPtr();
    case HeaderType::V1BlockData:
        if (m_transfer) {
            m_transfer->onBlockData(bytes);
            checkProgress();
        } else {
            qCWarning(lcLink).noquote() << "Received BlockData, but no BlockTransfer going on here.";
        }
        return AbstractHeaderPtr();
    default:
        qCWarning(lcLink).noquote() << "Failed to determine header type of received data."
                             << "Ignoring block of size:" << bytes.size();
        return AbstractHeaderPtr();
    }
}

QByteArray DataExchangerProtocol::blockTransferData(quint16 seqNumber)
{
    if (!m_transfer)
        return QByteArray();
    if (!m_transfer->isFinished()) {
        qCWarning(lcLink).noquote() << "Attempt to access blockTransferData, but block transfer isn't finished yet.";
        return QByteArray();
    }
    if (m_transfer->command().seqNumber() != int(seqNumber)) {
        qCWarning(lcLink).noquote() << "BlockTransfer: Checksum mismatch";
        qCWarning(lcLink).noquote() << "Attempt to access blockTranferData, but checksum doesn't match";
        return QByteArray();
    }
    return m_transfer->data();
}

bool DataExchangerProtocol::resendBlock()
{
    return m_transfer && m_transfer->resendLast();
}

int DataExchangerProtocol::currentCmdTimeout() const
{
    const DeviceCommand &cmd = currentCommand();
    if (m_transfer && !m_transfer->isFinished() && m_transfer->progress() > 0.0)
        return cmd.blockTimeout;
    return cmd.timeout;
}

} // namespace Pxa
