#include "pxa/link/devicecommand.h"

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
    return connectionInfo == other.connectionInfo && seqNumber() == other.seqNumber()
        && myComponent == otherComponent && payload == other.payload;
}

QString DeviceCommand::toString() const
{
    return QStringLiteral("DeviceCommand(%1, %2)")
        .arg(connectionInfo.toString(), header ? header->toString() : QStringLiteral("no header"));
}


} // namespace Pxa
