#pragma once

#include "pxa/link/abstractheader.h"

namespace Pxa {

// A version-1 command: the 12-byte command message and the component byte of
// the 4-byte prefix (DB DA component 00) that goes in front of it on the wire,
// unless the component is 0xFE.
class V1CommandHeader : public AbstractHeader
{
public:
    enum StatusBit { Request = 0, BlockTransfer = 2, Response = 15 };
    static constexpr quint8 NoPrefix = 0xFE;
    // The value field of the reboot message; the discovery message has the
    // same type 0 with value 0.
    static constexpr quint16 RebootConfirmation = 0xB007;

    V1CommandHeader(const QByteArray &message, quint8 component);

    // Builds one 12-byte command message; takes the next number of the
    // program-wide version-1 sequence counter.
    static QByteArray makeMessage(quint16 type, quint16 status, quint8 p4, quint8 p5, quint8 p6,
                                  quint8 p7, quint16 value);
    static quint16 takeSequenceNumber();
    static quint16 peekSequenceNumber();
    static void setNextSequenceNumber(quint16 n);

    const QByteArray &message() const { return m_message; }
    quint16 status() const;
    quint16 value() const;

    int protocolVersionIndex() const override { return 0; }
    QByteArray toByteArray() const override;
    bool flag(int bit) const override;
    bool isFinal() const override { return false; }
    bool isError() const override { return !flag(14); }
    bool isRequest() const override { return flag(Request); }
    bool isBlockTransfer() const override { return flag(BlockTransfer); }
    DeviceErrorCode errorCode() const override { return DeviceErrorCode(); }
    quint32 uniqueId() const override { return 0xFFFFFFFFu; }
    quint16 seqNumber() const override;
    quint8 component() const override { return m_component; }
    int type() const override;
    QByteArray payload() const override { return QByteArray(); }
    QString toString() const override;

private:
    QByteArray m_message;
    quint8 m_component;
};

} // namespace Pxa
