#pragma once

#include <QList>
#include <QTimer>

#include "pxa/link/devicecommunicator.h"

namespace Pxa {

class MockDevice;

// The private communicator of a demo device: every queued command is
// answered by the device's own command handler, one per response delay, in
// the order queued; nothing leaves the program.
class MockCommunicator : public DeviceCommunicator
{
    Q_OBJECT
public:
    explicit MockCommunicator(MockDevice *device);
    ~MockCommunicator() override;

    void setResponseDelay(int milliseconds) { m_timer->setInterval(milliseconds); }
    int queuedCount() const { return m_queue.size(); }

public slots:
    void queueCmd(Pxa::DeviceCommand command) override;
    void cancelCmd(Pxa::DeviceCommand command) override;
    void lockIp(QHostAddress address) override;
    void unlockIp(QHostAddress address) override;

private slots:
    void answerNext();

private:
    AbstractHeaderPtr errorHeader(const DeviceErrorCode &code) const;

    MockDevice *m_device;
    QTimer *m_timer;
    QList<DeviceCommand> m_queue;
};

} // namespace Pxa
