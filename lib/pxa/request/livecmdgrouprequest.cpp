/*
 * Builds a request whose message payload is made at once and captured by value, so the group need
 * not outlive the call.
 */
#include "pxa/request/livecmdgrouprequest.h"

#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/livecmdtexts.h"
#include "pxa/request/simplecommandrequest.h"

namespace Pxa {

SimpleCommandRequest *makeLiveCmdGroupRequest(Device *device, const LiveCmdGroup &group)
{
    const QByteArray payload = liveCmdGroupPayload(group);
    return new SimpleCommandRequest(device, [payload](AbstractDeviceCommandFactory *factory) {
        QList<DeviceCommand> commands;
        DeviceCommand command = factory->liveCommands(payload);
        // A command without a header is left out, which makes the list empty.
        if (command.header)
            commands.append(command);
        return commands;
    });
}

} // namespace Pxa
