/*
 * Writes the part of a custom controller definition that concerns this device and waits for as
 * many answers as there are commands. The binary block is made only when the commands are built,
 * and the content of the answers is not read.
 */
#include "pxa/request/submitcuscondefinitionrequest.h"

#include "pxa/converter/binaryconverter.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

SubmitCusConDefinitionRequest::SubmitCusConDefinitionRequest(Device *device,
                                                             QSharedPointer<const CusConDefinition> definition)
    : DeviceRequest(device), m_definition(std::move(definition))
{
}

QList<DeviceCommand> SubmitCusConDefinitionRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    Device *dev = device();
    if (!dev || !dev->binaryConverter || !m_definition)
        return {};
    const BinaryConverter *converter = dev->binaryConverter;
    // The device's unique id is passed along with a callback for the EQ values, so the definition
    // can have them encoded without knowing the converter itself.
    const QByteArray block = m_definition->devicePart(
        dev->uniqueId(), [converter](const CusConEqValue &eq) { return converter->eqBandsToBinary(eq); });
    return {factory->submitCusConDefinition(0, m_definition->listEntry(), block)};
}

void SubmitCusConDefinitionRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(header);
    Q_UNUSED(blockData);
    if (++m_answers == commandCount())
        finish();
}

} // namespace Pxa
