#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include "pxa/link/abstractheader.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/devicecommand.h"

namespace Pxa {

// The common base of every object that carries commands to devices and brings
// their answers back. Every command given to queueCmd ends in exactly one of
// receivedResponse or cmdTimedOut unless it is cancelled first.
class DeviceCommunicator : public QObject
{
    Q_OBJECT
public:
    explicit DeviceCommunicator(QObject *parent = nullptr);
    ~DeviceCommunicator() override;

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
};

} // namespace Pxa
