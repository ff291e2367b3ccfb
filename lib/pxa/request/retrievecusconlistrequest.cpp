/*
 * Collects the custom controller list page by page. Each answer is checked, cut into fixed-size
 * entries and stored as one page; the request finishes when there are as many pages as commands
 * queued. The pages stay separate, which lets pagesAgree() compare them, while definitions() reads
 * only the first.
 */
#include "pxa/request/retrievecusconlistrequest.h"

#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

RetrieveCusconListRequest::RetrieveCusconListRequest(Device *device)
    : DeviceRequest(device)
{
}

QList<DeviceCommand> RetrieveCusconListRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    return factory->retrieveCusConList();
}

void RetrieveCusconListRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    if (header->protocolVersionIndex() != 1) {
        qCWarning(lcRequest).noquote() << "RetrieveCusconList got unexpected header version"
                                       << header->protocolVersionIndex();
        fail(ApplicationError);
        return;
    }
    if (blockData.size() < 4) {
        qCWarning(lcRequest).noquote() << "PresetListRequest block data size too small" << blockData.size();
        fail(ApplicationError);
        return;
    }
    const quint8 flags = quint8(blockData.at(0));
    // Bit 1 is the only flag accepted; any other set bit fails the request.
    if (flags & ~0x02u) {
        qCDebug(lcRequest).noquote() << "Received unsupported CRT flags" << QStringLiteral("0b%1").arg(flags, 0, 2);
        fail(ApplicationError);
        return;
    }
    QList<QByteArray> page;
    constexpr int entrySize = CusConDefinition::AnnouncementSize;
    // Entries start after 4 leading bytes. With 64-byte entries, a block of 140 bytes gives
    // entries at 4 and 68, and the 8 bytes left over are dropped.
    for (qint64 at = 4; at + entrySize <= blockData.size(); at += entrySize)
        page.append(blockData.mid(int(at), entrySize));
    m_pages.append(page);
    if (++m_answers == commandCount())
        finish();
}

bool RetrieveCusconListRequest::pagesAgree() const
{
    // With no page or one page there is nothing to compare and the result is true. Sizes are
    // compared first, so that at(i) is in range for both pages.
    for (int p = 1; p < m_pages.size(); ++p) {
        if (m_pages.at(p).size() != m_pages.first().size())
            return false;
        for (int i = 0; i < m_pages.at(p).size(); ++i)
            if (m_pages.at(p).at(i).left(CusConDefinition::ListEntrySize)
                != m_pages.first().at(i).left(CusConDefinition::ListEntrySize))
                return false;
    }
    return true;
}

QList<CusConDefinition> RetrieveCusconListRequest::definitions() const
{
    QList<CusConDefinition> list;
    if (!m_pages.isEmpty())
        for (const QByteArray &entry : m_pages.first())
            list.append(CusConDefinition(entry));
    return list;
}

} // namespace Pxa
