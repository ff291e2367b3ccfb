/*
 * Declares a request that shares ownership of a read-only definition, so the caller may drop its
 * own reference before the commands are built.
 */
#pragma once

#include <QSharedPointer>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/request/devicerequest.h"

namespace Pxa {

// Stores the device's share of a custom controller on the device.
class SubmitCusConDefinitionRequest : public DeviceRequest
{
    Q_OBJECT
public:
    SubmitCusConDefinitionRequest(Device *device, QSharedPointer<const CusConDefinition> definition);

    int answerCount() const { return m_answers; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    QSharedPointer<const CusConDefinition> m_definition;
    // Compared with commandCount(); the request finishes when the two are equal.
    int m_answers = 0;
};

} // namespace Pxa
