/*
 * Encodes controller values with the device's own converter at the time the commands are built,
 * and sends them together with the list entry they belong to.
 */
#include "pxa/request/submitcusconvaluerequest.h"

#include "pxa/converter/binaryconverter.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

SubmitCusConValueRequest::SubmitCusConValueRequest(Device *device, const QByteArray &listEntry,
                                                   const CusConValues &values)
    : DeviceRequest(device), m_listEntry(listEntry), m_values(values)
{
}

QList<DeviceCommand> SubmitCusConValueRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    Device *dev = device();
    // Encoding needs the converter, so without a device or converter no command is built.
    if (!dev || !dev->binaryConverter)
        return {};
    return {factory->submitCusConValues(m_listEntry, dev->binaryConverter->cusConValuesToBinary(m_values))};
}

void SubmitCusConValueRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(header);
    Q_UNUSED(blockData);
    if (++m_answers == commandCount())
        finish();
}

} // namespace Pxa
