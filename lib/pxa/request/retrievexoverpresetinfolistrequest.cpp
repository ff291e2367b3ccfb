/*
 * Asks for data block 4 and parses what follows its 4-byte head into the crossover preset list.
 * One good answer finishes the request; a block that is too short or cannot be parsed fails it.
 */
#include "pxa/request/retrievexoverpresetinfolistrequest.h"

#include <QDebug>

#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

RetrieveXoverPresetInfoListRequest::RetrieveXoverPresetInfoListRequest(Device *device)
    : DeviceRequest(device)
{
}

QList<DeviceCommand> RetrieveXoverPresetInfoListRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    return factory->retrieveDataBlock(4);
}

void RetrieveXoverPresetInfoListRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(header);
    // A list with presets in it means that an earlier answer was accepted, so a further one is
    // logged and must not replace it.
    if (m_list.presetCount() > 0) {
        qCWarning(lcRequest).noquote() << "Received extra response for RetrieveXoverPresetInfoListRequest";
        return;
    }
    if (blockData.size() < 4) {
        fail(ApplicationError);
        return;
    }
    if (!checkCrtFlags(static_cast<quint8>(blockData.at(0)), {}))
        return;
    try {
        // If the constructor throws, the assignment does not happen and m_list keeps its former
        // content.
        m_list = XoverPresetInfoList(blockData.mid(4));
    } catch (const Exception &e) {
        const Device *dev = device();
        qCWarning(lcRequest).noquote() << "Receviced broken XoverPresetInfoList from" << (dev ? dev->toString() : QString())
                             << ":" << e.message();
        fail(ApplicationError);
        return;
    }
    finish();
}

} // namespace Pxa
