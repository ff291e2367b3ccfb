#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>

#include "pxa/link/abstractheader.h"
#include "pxa/link/commandowner.h"
#include "pxa/link/devicecommand.h"
#include "pxa/link/devicecommunicator.h"
#include "pxa/request/abstractrequest.h"

namespace Pxa {

// A request that hands its commands to a communicator and follows the
// communicator's reports about them: answers, rejections, time-outs and
// progress. It claims each command it queues, so the communicator reports to
// it about its own commands only.
class BasicRequest : public AbstractRequest, private CommandOwner
{
    Q_OBJECT
public:
    enum State {
        Init = 0,
        Queued = 1,
        Sent = 2,
        Finished = 3,
    };
    Q_ENUM(State)

    explicit BasicRequest(DeviceCommunicator *communicator);
    ~BasicRequest() override;

    bool isStarted() const override { return m_state != Init; }
    bool isFinished() const override { return m_state == Finished; }
    double progress() const override { return isFinished() ? 1.0 : m_progress; }
    DeviceErrorCode errorCode() const override { return m_errorCode; }
    void cancel() override;

    State state() const { return m_state; }
    // Per-attempt time-out of the commands queued from now on, in milliseconds
    // of the default link timing; a shrunken profile shrinks it alike.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    int timeout() const { return m_timeout; }
    // The time-out a command gets under the current timing profile.
    int effectiveTimeout() const;

    DeviceCommunicator *communicator() const { return m_communicator; }
    const QList<DeviceCommand> &pendingCommands() const { return m_pendingCommands; }

public slots:
    virtual void send() = 0;

protected:
    virtual double mapProgress(double progress);
    virtual void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) = 0;

    void queueCommand(DeviceCommand command);
    void finish();
    void fail(FailureReason reason);
    // Ends the request with an application error one event-loop turn later.
    void failLater(FailureReason reason);
    bool checkCrtFlags(quint8 flags, const QList<int> &allowedBits);

private:
    void commandSent(const DeviceCommand &command) override;
    void commandProgressed(const DeviceCommand &command, double progress) override;
    void commandTimedOut(const DeviceCommand &command) override;
    void commandAnswered(const DeviceCommand &command, const AbstractHeaderPtr &header,
                         const QByteArray &data) override;

    bool isPending(const DeviceCommand &command) const { return m_pendingCommands.contains(command); }
    void releasePending();
    void end();

    QPointer<DeviceCommunicator> m_communicator;
    QList<DeviceCommand> m_pendingCommands;
    int m_timeout = 500;
    State m_state = Init;
    double m_progress = 0.0;
    DeviceErrorCode m_errorCode;
    bool m_endScheduled = false;
};

} // namespace Pxa
