/*
 * Asks for data block 1 and cuts the answer, after a 4-byte head whose first byte holds flags,
 * into 6-byte entries kept in the order received.
 */
#include "pxa/request/retrievepresetmappingrequest.h"

#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

RetrievePresetMappingRequest::RetrievePresetMappingRequest(Device *device)
    : DeviceRequest(device)
{
}

QList<DeviceCommand> RetrievePresetMappingRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    return factory->retrieveDataBlock(1);
}

void RetrievePresetMappingRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(header);
    if (!m_mapping.isEmpty()) {
        qCWarning(lcRequest).noquote() << "Received extra response for mapping request";
        return;
    }
    if (blockData.size() < 4) {
        fail(ApplicationError);
        return;
    }
    if (!checkCrtFlags(static_cast<quint8>(blockData.at(0)), {}))
        return;
    int pos = 4;
    // Takes whole entries only: a block of 17 bytes has 13 after the head, which gives two entries
    // and leaves the last byte unused.
    while (blockData.size() - pos > 5) {
        m_mapping.append(blockData.mid(pos, 6));
        pos += 6;
    }
    finish();
}

} // namespace Pxa
