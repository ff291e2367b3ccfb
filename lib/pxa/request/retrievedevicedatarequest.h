#pragma once

#include <QPointer>
#include <QVector>

#include "pxa/identity/devicedata.h"
#include "pxa/request/basicrequest.h"

namespace Pxa {

class AbstractDeviceCommandFactory;
class Device;

// Reads the device data entries of every component. Built on a command
// factory directly, so that a device can be read before its device object
// exists; every answer must come from the same unique id. A request made for
// a device asks the device for its factory whenever it needs one, since the
// device replaces its factory when its protocol version changes.
class RetrieveDeviceDataRequest : public BasicRequest
{
    Q_OBJECT
public:
    explicit RetrieveDeviceDataRequest(Device *device);
    RetrieveDeviceDataRequest(AbstractDeviceCommandFactory *factory, DeviceCommunicator *communicator);

    const DeviceData &deviceData() const { return m_deviceData; }
    const QVector<QByteArray> &deviceDataExtensions() const { return m_deviceDataExtensions; }
    QHostAddress targetAddress() const;
    // The unique id of the device that answered (of the device the request was
    // made for, until an answer arrives).
    quint32 uniqueId() const { return m_expectedUniqueId; }

public slots:
    void send() override;

protected:
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    AbstractDeviceCommandFactory *commandFactory() const;

    QPointer<Device> m_device;
    bool m_forDevice = false;
    AbstractDeviceCommandFactory *m_commandFactory = nullptr;
    DeviceData m_deviceData;
    QVector<QByteArray> m_deviceDataExtensions;
    int m_expectedAnswers = 0;
    int m_answers = 0;
    quint32 m_expectedUniqueId = 0;
};

} // namespace Pxa
