/*
 * Declares a request that keeps the list entry and the values as members, because they are encoded
 * only when the commands are built.
 */
#pragma once

#include <QByteArray>

#include "pxa/cuscon/cusconvalues.h"
#include "pxa/request/devicerequest.h"

namespace Pxa {

// Stores the values of one custom controller on a device.
class SubmitCusConValueRequest : public DeviceRequest
{
    Q_OBJECT
public:
    SubmitCusConValueRequest(Device *device, const QByteArray &listEntry, const CusConValues &values);

    int answerCount() const { return m_answers; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    QByteArray m_listEntry;
    CusConValues m_values;
    // Counts answers whatever they contain, as their data is not read.
    int m_answers = 0;
};

} // namespace Pxa
