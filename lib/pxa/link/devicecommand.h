#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMetaType>
#include <QString>

#include "pxa/link/abstractheader.h"
#include "pxa/link/connectioninfo.h"

namespace Pxa {

// One command to a device: where it goes, its message header (shared between
// copies), the payload that follows it in a block transfer, and its time-outs.
class DeviceCommand
{
public:
    DeviceCommand() = default;
    // Time-outs come from the link timing profile (500 ms by default).
    DeviceCommand(const ConnectionInfo &info, const AbstractHeaderPtr &header, const QByteArray &payload);

    ConnectionInfo connectionInfo;
    QHostAddress localAddress;
    AbstractHeaderPtr header;
    QByteArray payload;
    int timeout = 0;
    int blockTimeout = 0;

    // The header's sequence number, -1 without header.
    int seqNumber() const;
    // The header's protocol version index, -1 without header.
    int protocolVersionIndex() const;
    // Sets the action number and ANS of a version-2 header; nothing otherwise.
    void setActionNo(int n);

    bool operator==(const DeviceCommand &other) const;
    bool operator!=(const DeviceCommand &other) const { return !(*this == other); }

    QString toString() const;
};

// Agrees with the equality of commands; the payload is left out, so that
// hashing costs the same for every size.
uint qHash(const DeviceCommand &command, uint seed = 0);

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::DeviceCommand)
