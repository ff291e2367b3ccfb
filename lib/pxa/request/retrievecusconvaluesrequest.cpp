/*
 * Reads one custom controller's values from a device: handleResponse() has the device's binary
 * converter decode the answer block, and a block that decodes finishes the request.
 */
#include "pxa/request/retrievecusconvaluesrequest.h"

#include <QDebug>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

RetrieveCusConValuesRequest::RetrieveCusConValuesRequest(const QByteArray &id, Device *device)
    : DeviceRequest(device), m_id(id)
{
}

QList<DeviceCommand> RetrieveCusConValuesRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    return {factory->retrieveCusConValues(m_id)};
}

void RetrieveCusConValuesRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(header);
    const BinaryConverter *converter = device() ? device()->binaryConverter : nullptr;
    // A deleted device or a missing converter ends in the same failure as a block that cannot be
    // decoded.
    const auto values = converter ? converter->cusConValuesFromBinary(blockData) : std::nullopt;
    if (!values) {
        qCWarning(lcRequest).noquote() << "CusConTransfer block data invalid, size=" << blockData.size();
        fail(ApplicationError);
        return;
    }
    m_values = *values;
    m_valid = true;
    finish();
}

} // namespace Pxa
