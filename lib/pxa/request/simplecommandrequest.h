#pragma once

#include <QPointer>
#include <functional>

#include "pxa/request/devicerequest.h"

namespace Pxa {

// A device request whose commands come from a function of its creator; it
// finishes when every command has been answered.
class SimpleCommandRequest : public DeviceRequest
{
    Q_OBJECT
public:
    using CommandBuilder = std::function<QList<DeviceCommand>(AbstractDeviceCommandFactory *)>;

    SimpleCommandRequest(Device *device, CommandBuilder commandBuilder);
    ~SimpleCommandRequest() override;

    int answerCount() const { return m_answerCount; }
    void setRelatedObject(QObject *object) { m_relatedObject = object; }
    QObject *relatedObject() const { return m_relatedObject; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    CommandBuilder m_commandBuilder;
    int m_answerCount = 0;
    QPointer<QObject> m_relatedObject;
};

} // namespace Pxa
