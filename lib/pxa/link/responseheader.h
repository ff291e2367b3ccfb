#pragma once

#include "pxa/link/abstractheader.h"

namespace Pxa {

// A version-1 response as the device sent it (12 bytes expected).
class ResponseHeader : public AbstractHeader
{
public:
    explicit ResponseHeader(const QByteArray &packet) : m_packet(packet) {}

    quint16 status() const;

    int protocolVersionIndex() const override { return 0; }
    QByteArray toByteArray() const override { return m_packet; }
    bool flag(int bit) const override;
    bool isFinal() const override { return flag(15); }
    bool isError() const override { return !(flag(14) && !flag(13)); }
    bool isRequest() const override { return false; }
    bool isBlockTransfer() const override { return false; }
    DeviceErrorCode errorCode() const override { return DeviceErrorCode(); }
    quint32 uniqueId() const override;
    quint16 seqNumber() const override;
    quint8 component() const override { return 255; }
    int type() const override;
    QByteArray payload() const override { return m_packet.mid(10, 2); }
    QString toString() const override;

private:
    QByteArray m_packet;
};

} // namespace Pxa
