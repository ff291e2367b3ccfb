#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <cstdint>

#include "pxa/link/deviceerrorcode.h"

namespace Pxa {

// The common interface of the three message header kinds: version-1 commands,
// version-1 responses and version-2 messages.
class AbstractHeader
{
public:
    virtual ~AbstractHeader();
    virtual int protocolVersionIndex() const = 0;
    virtual QByteArray toByteArray() const = 0;
    virtual bool flag(int bit) const = 0;
    virtual bool isFinal() const = 0;
    virtual bool isError() const = 0;
    virtual bool isRequest() const = 0;
    virtual bool isBlockTransfer() const = 0;
    virtual DeviceErrorCode errorCode() const = 0;
    virtual quint32 uniqueId() const = 0;
    virtual quint16 seqNumber() const = 0;
    virtual quint8 component() const = 0;
    virtual int type() const = 0;
    virtual QByteArray payload() const = 0;
    virtual QString toString() const = 0;
};

using AbstractHeaderPtr = QSharedPointer<AbstractHeader>;

// What a received packet is, told by its first bytes.
enum class HeaderType {
    Invalid,
    V2Message,
    V1BlockTxResponse,
    V1BlockData,
    V1Response,
    V1Command,
};

// At least 12 bytes and byte 1 equal to 0x01.
bool isBasicHeader(const QByteArray &bytes);
HeaderType detectHeaderType(const QByteArray &bytes);

// The marker in front of every version-1 block data packet.
QByteArray v1BlockDataMarker();

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::AbstractHeaderPtr)
