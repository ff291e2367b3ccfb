#pragma once

#include <QByteArray>

#include "pxa/request/devicerequest.h"

namespace Pxa {

// Reads a device's share (definition block) of one custom controller.
class RetrieveCusConDefinitionRequest : public DeviceRequest
{
    Q_OBJECT
public:
    RetrieveCusConDefinitionRequest(const QByteArray &id, Device *device);

    const QByteArray &definitionBlock() const { return m_block; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    QByteArray m_id;
    QByteArray m_block;
};

} // namespace Pxa
