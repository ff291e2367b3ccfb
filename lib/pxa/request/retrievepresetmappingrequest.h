#pragma once

#include <QVector>

#include "pxa/request/devicerequest.h"

namespace Pxa {

// Reads the device's preset mapping: 6-byte entries as the device sends them.
class RetrievePresetMappingRequest : public DeviceRequest
{
    Q_OBJECT
public:
    explicit RetrievePresetMappingRequest(Device *device);

    const QVector<QByteArray> &mapping() const { return m_mapping; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    QVector<QByteArray> m_mapping;
};

} // namespace Pxa
