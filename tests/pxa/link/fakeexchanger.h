#pragma once

#include <QList>
#include <functional>

#include "pxa/link/abstractdataexchanger.h"
#include "pxa/link/abstractdeprotocol.h"

// An exchanger without wire: records what the engine sends and reports, and
// can hand every sent packet to a peer function.
class FakeExchanger : public Pxa::AbstractDataExchanger
{
public:
    bool ready = true;
    bool sendOk = true;
    QList<QByteArray> sent;
    QList<Pxa::DeviceCommand> sentCommands;
    QList<Pxa::DeviceCommand> timedOut;
    QList<Pxa::DeviceCommand> prepared;
    std::function<void(const QByteArray &)> peer;

    bool sendData(Pxa::AbstractDEProtocol *, const QByteArray &bytes) override
    {
        if (!sendOk)
            return false;
        sent.append(bytes);
        if (peer)
            peer(bytes);
        return true;
    }
    bool isReadyToSend(Pxa::AbstractDEProtocol *) override { return ready; }
    void reportCmdSent(const Pxa::DeviceCommand &command) override { sentCommands.append(command); }
    void reportCmdTimedOut(const Pxa::DeviceCommand &command) override { timedOut.append(command); }
    void prepareCommand(Pxa::AbstractDEProtocol *, const Pxa::DeviceCommand &command) override
    {
        prepared.append(command);
    }
};
