#pragma once

#include <QByteArray>

#include "pxa/link/abstractheader.h"
#include "pxa/link/devicecommand.h"

namespace Pxa {

// What a communicator calls on the object that claimed a command
// (DeviceCommunicator::claimCommand): the reports about that command and about
// no other. Sending is reported at once, everything else one event-loop turn
// after the communicator signalled it.
class CommandOwner
{
public:
    virtual ~CommandOwner();

    virtual void commandSent(const DeviceCommand &command) = 0;
    virtual void commandProgressed(const DeviceCommand &command, double progress) = 0;
    virtual void commandTimedOut(const DeviceCommand &command) = 0;
    virtual void commandAnswered(const DeviceCommand &command, const AbstractHeaderPtr &header,
                                 const QByteArray &data) = 0;
};

} // namespace Pxa
