#include "pxa/link/devicecommand.h"

#include <QHash>

#include "pxa/link/basicheader.h"
#include "pxa/link/linktiming.h"

namespace Pxa {

DeviceCommand::DeviceCommand(const ConnectionInfo &info, const AbstractHeaderPtr &hdr, const QByteArray &data)
    : connectionInfo(info),
      header(hdr),
      payload(data),
      timeout(LinkTiming::current().commandTimeoutMs),
      blockTimeout(LinkTiming::current().blockTimeoutMs)
{
}

int DeviceCommand::seqNumber() const
{
    return header ? int(header->seqNumber()) : -1;
}

int DeviceCommand::protocolVersionIndex() const
{
    return header ? header->protocolVersionIndex() : -1;
}

void DeviceCommand::setActionNo(int n)
{
    if (!header || header->protocolVersionIndex() != 1)
        return;
    if (auto *bh = dynamic_cast<BasicHeader *>(header.data()))
        bh->setActionNo(static_cast<quint8>(n));
}

bool DeviceCommand::operator==(const DeviceCommand &other) const
{
    const int myComponent = header ? int(header->component()) : -1;
    const int otherComponent = other.header ? int(other.header->component()) : -1;
    // Copies of one command share their payload: that needs no comparison of
    // the bytes, which a block transfer has a megabyte of.
    return connectionInfo == other.connectionInfo && seqNumber() == other.seqNumber()
        && myComponent == otherComponent && (payload.isSharedWith(other.payload) || payload == other.payload);
}

uint qHash(const DeviceCommand &command, uint seed)
{
    const int component = command.header ? int(command.header->component()) : -1;
    return qHash(command.connectionInfo, seed) ^ (uint(command.seqNumber()) * 0x9E3779B1u) ^ (uint(component) << 24);
}

QString DeviceCommand::toString() const
{
    return QStringLiteral("DeviceCommand(%1, %2)")
        .arg(connectionInfo.toString(), header ? header->toString() : QStringLiteral("no header"));
}


} // namespace Pxa
