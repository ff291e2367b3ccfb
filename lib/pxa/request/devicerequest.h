#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>

#include "pxa/request/basicrequest.h"

namespace Pxa {

class AbstractDeviceCommandFactory;
class Device;

// A request addressed to one device: its commands are built once for each
// command factory of the device and go out through the device's communicator.
class DeviceRequest : public BasicRequest
{
    Q_OBJECT
public:
    explicit DeviceRequest(Device *device);
    ~DeviceRequest() override;

    Device *device() const;
    QHostAddress localAddress() const { return m_localAddress; }
    int commandCount() const { return m_commandCount; }

    // Later commands leave through the local interface that reaches the device now.
    void retainLocalIp();

public slots:
    void send() override;

protected:
    virtual QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) = 0;

private:
    QPointer<Device> m_device;
    QHostAddress m_localAddress;
    int m_commandCount = 0;
};

} // namespace Pxa
