#pragma once

#include <QVector>

#include "pxa/identity/devicedata.h"
#include "pxa/request/basicrequest.h"

namespace Pxa {

class AbstractDeviceCommandFactory;
class Device;

// Reads the device data entries of every component. Built on a command
// factory directly, so that a device can be read before its device object
// exists; every answer must come from the same unique id.
class RetrieveDeviceDataRequest : public BasicRequest
{
    Q_OBJECT
public:
    explicit RetrieveDeviceDataRequest(Device *device);
    RetrieveDeviceDataRequest(AbstractDeviceCommandFactory *factory, DeviceCommunicator *communicator);

    const DeviceData &deviceData() const { return m_deviceData; }
    const QVector<QByteArray> &deviceDataExtensions() const { return m_deviceDataExtensions; }
    QHostAddress targetAddress() const;

public slots:
    void send() override;

protected:
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    AbstractDeviceCommandFactory *m_commandFactory = nullptr;
    DeviceData m_deviceData;
    QVector<QByteArray> m_deviceDataExtensions;
    int m_expectedAnswers = 0;
    int m_answers = 0;
    quint32 m_expectedUniqueId = 0;
};

} // namespace Pxa
