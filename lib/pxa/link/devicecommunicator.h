#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMultiHash>
#include <QObject>

#include "pxa/link/abstractheader.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/devicecommand.h"

namespace Pxa {

class CommandOwner;

// The common base of every object that carries commands to devices and brings
// their answers back. Every command given to queueCmd ends in exactly one of
// receivedResponse or cmdTimedOut unless it is cancelled first.
//
// Whoever claims a command hears about it through the claim alone: the
// communicator passes each of its command signals to the owners of commands
// equal to the one named, and to nobody else, so the cost of a report does not
// grow with the number of commands in flight.
class DeviceCommunicator : public QObject
{
    Q_OBJECT
public:
    explicit DeviceCommunicator(QObject *parent = nullptr);
    ~DeviceCommunicator() override;

    // Adds one claim of owner on command (and commands equal to it); every
    // claim is given back with releaseCommand, at the latest when the owner
    // goes. An owner that claims equal commands twice hears each report once.
    void claimCommand(const DeviceCommand &command, CommandOwner *owner);
    // Gives back one claim of owner on a command equal to command.
    void releaseCommand(const DeviceCommand &command, CommandOwner *owner);
    // Claims held, over all owners.
    int claimCount() const { return m_owners.size(); }

public slots:
    virtual void queueCmd(Pxa::DeviceCommand command) = 0;
    virtual void cancelCmd(Pxa::DeviceCommand command) = 0;
    virtual void lockIp(QHostAddress address);
    virtual void unlockIp(QHostAddress address);

signals:
    void cmdSent(Pxa::DeviceCommand command);
    void cmdTimedOut(Pxa::DeviceCommand command);
    void cmdProgressed(Pxa::DeviceCommand command, double progress);
    void receivedResponse(Pxa::DeviceCommand command, Pxa::AbstractHeaderPtr header, QByteArray data);
    void receivedNonResponse(Pxa::BasicHeader header);
    void actionGlitch(Pxa::BasicHeader header);

private:
    template <typename Delivery>
    void routeLater(const DeviceCommand &command, Delivery delivery);
    template <typename Report>
    void route(const DeviceCommand &command, Report report);

    QMultiHash<DeviceCommand, CommandOwner *> m_owners;
};

} // namespace Pxa
