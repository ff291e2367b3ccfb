/*
 * Sends the commands that a function supplied by the creator builds, and counts answers until
 * there is one for each. On the way, answers with a certain header bit are also handed to the
 * device as notifications.
 */
#include "pxa/request/simplecommandrequest.h"

#include "pxa/deviceinterface/device.h"
#include "pxa/link/basicheader.h"

namespace Pxa {

SimpleCommandRequest::SimpleCommandRequest(Device *device, CommandBuilder commandBuilder)
    : DeviceRequest(device)
    , m_commandBuilder(std::move(commandBuilder))
{
}

SimpleCommandRequest::~SimpleCommandRequest() = default;

QList<DeviceCommand> SimpleCommandRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    // Calling an empty std::function would throw, so a missing builder gives an empty command
    // list.
    return m_commandBuilder ? m_commandBuilder(factory) : QList<DeviceCommand>();
}

void SimpleCommandRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(blockData);
    if (header->protocolVersionIndex() == 1) {
        if (const auto *basic = dynamic_cast<const BasicHeader *>(header.data())) {
            const auto word = basic->payloadWord();
            if (word && (*word & 0x80u) && device())
                device()->onAncillaryNotification(header);
        }
    }
    ++m_answerCount;
    if (m_answerCount == commandCount())
        finish();
}

} // namespace Pxa
