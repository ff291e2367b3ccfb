/*
 * Keeps one custom controller's decoded values together with a flag that tells whether they have
 * arrived.
 */
#pragma once

#include <QByteArray>

#include "pxa/cuscon/cusconvalues.h"
#include "pxa/request/devicerequest.h"

namespace Pxa {

// Reads the values of one custom controller from a device.
class RetrieveCusConValuesRequest : public DeviceRequest
{
    Q_OBJECT
public:
    RetrieveCusConValuesRequest(const QByteArray &id, Device *device);

    // Stays false until an answer has been decoded; until then values() returns a
    // default-constructed object.
    bool isValid() const { return m_valid; }
    const CusConValues &values() const { return m_values; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    QByteArray m_id;
    bool m_valid = false;
    CusConValues m_values;
};

} // namespace Pxa
