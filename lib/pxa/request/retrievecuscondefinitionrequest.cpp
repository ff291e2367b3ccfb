/*
 * Fetches the definition block of the custom controller with the given id. buildCommands() gives
 * one command per factory, and an answer with the expected header version ends the request, its
 * block kept unparsed for definitionBlock().
 */
#include "pxa/request/retrievecuscondefinitionrequest.h"

#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

RetrieveCusConDefinitionRequest::RetrieveCusConDefinitionRequest(const QByteArray &id, Device *device)
    : DeviceRequest(device), m_id(id)
{
}

QList<DeviceCommand> RetrieveCusConDefinitionRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    return {factory->retrieveCusConDefinition(m_id)};
}

void RetrieveCusConDefinitionRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    if (header->protocolVersionIndex() != 1) {
        qCWarning(lcRequest).noquote() << "RetrieveControllerDefinition got unexpected header version"
                                       << header->protocolVersionIndex();
        fail(ApplicationError);
        return;
    }
    // Stored before finish(), so that code reacting to the end can already read it.
    m_block = blockData;
    finish();
}

} // namespace Pxa
