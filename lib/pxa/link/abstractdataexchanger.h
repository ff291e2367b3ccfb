#pragma once

#include <QByteArray>

#include "pxa/link/devicecommand.h"

namespace Pxa {

class AbstractDEProtocol;

// What an exchanger offers the protocol engines it owns.
class AbstractDataExchanger
{
public:
    virtual ~AbstractDataExchanger();
    // Puts one packet on the wire towards the engine's peer; false when the
    // peer's port or socket is unavailable.
    virtual bool sendData(AbstractDEProtocol *engine, const QByteArray &bytes) = 0;
    virtual bool isReadyToSend(AbstractDEProtocol *engine) = 0;
    virtual void reportCmdSent(const DeviceCommand &command) = 0;
    virtual void reportCmdTimedOut(const DeviceCommand &command) = 0;
    // Called when a command becomes current, before anything is sent.
    virtual void prepareCommand(AbstractDEProtocol *engine, const DeviceCommand &command) = 0;
};

} // namespace Pxa
