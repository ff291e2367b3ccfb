/*
 * Carries a request from its first queued command to its single end. queueCommand() claims a
 * command and posts it to the communicator, whose reports come back through the command methods;
 * these ignore commands that are no longer pending. An answer goes to handleResponse() of the
 * subclass, which may finish the request, fail it or queue more. Both endings pass through end(),
 * and the Finished state makes later ones do nothing.
 */
#include "pxa/request/basicrequest.h"

#include <QDebug>
#include <QMetaObject>
#include <QTimer>
#include <exception>

#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/link/linktiming.h"

namespace Pxa {

BasicRequest::BasicRequest(DeviceCommunicator *communicator)
    : m_communicator(communicator)
{
}

BasicRequest::~BasicRequest()
{
    // Gives back the claims so that the communicator is not left with a destroyed owner.
    releasePending();
}

void BasicRequest::releasePending()
{
    if (m_communicator) {
        for (const DeviceCommand &command : qAsConst(m_pendingCommands))
            m_communicator->releaseCommand(command, this);
    }
    m_pendingCommands.clear();
}

int BasicRequest::effectiveTimeout() const
{
    // Scales by the ratio of current to default timing: at a tenth of the default, 500 ms becomes
    // 50 ms. The product is formed in 64 bits to avoid overflow, the divisor is at least 1, and so
    // is the result.
    const qint64 scaled = qint64(m_timeout) * LinkTiming::current().commandTimeoutMs
        / qMax(1, LinkTiming::defaults().commandTimeoutMs);
    return static_cast<int>(qBound<qint64>(1, scaled, std::numeric_limits<int>::max()));
}

double BasicRequest::mapProgress(double progress)
{
    return progress;
}

void BasicRequest::queueCommand(DeviceCommand command)
{
    // Only the first command leaves Init; one queued after sending has begun does not set the
    // state back.
    if (m_state == Init)
        m_state = Queued;
    command.timeout = effectiveTimeout();
    m_pendingCommands.append(command);
    qCDebug(lcRequest).noquote() << "Queueing" << command.toString();
    if (!m_communicator) {
        // Nobody would ever answer or time out the command: the request ends
        // as unusable, after its creator has made its connections.
        if (!m_endScheduled) {
            qCWarning(lcRequest).noquote() << "Request has no communicator";
            failLater(ApplicationError);
        }
        return;
    }
    // The claim comes before the posted call, so the owner is known by the time the communicator
    // handles the command.
    m_communicator->claimCommand(command, this);
    QMetaObject::invokeMethod(m_communicator, "queueCmd", Qt::QueuedConnection, Q_ARG(Pxa::DeviceCommand, command));
}

void BasicRequest::cancel()
{
    // Without a pending command, for example before send(), there is nothing to cancel and the
    // request does not end.
    if (m_pendingCommands.isEmpty() || m_state == Finished)
        return;
    if (m_communicator) {
        // Posted before fail(), which empties the list this command is taken from.
        QMetaObject::invokeMethod(m_communicator, "cancelCmd", Qt::QueuedConnection,
                                  Q_ARG(Pxa::DeviceCommand, m_pendingCommands.last()));
    }
    fail(Aborted);
}

void BasicRequest::end()
{
    m_state = Finished;
    releasePending();
    // Deferred deletion keeps the object alive for the signal that finish() or fail() emits next.
    deleteLater();
}

void BasicRequest::finish()
{
    if (m_state == Finished)
        return;
    // Ending first means that a slot sees isFinished() as true and that a cancel() from it has no
    // effect.
    end();
    emit finished();
}

void BasicRequest::fail(FailureReason reason)
{
    if (m_state == Finished)
        return;
    end();
    emit failed(reason);
}

void BasicRequest::failLater(FailureReason reason)
{
    // Keeps queueCommand() from scheduling another failure for each further command.
    m_endScheduled = true;
    // With the request as context object, the call is dropped if the request is destroyed first.
    QTimer::singleShot(0, this, [this, reason]() { fail(reason); });
}

// Clears the allowed bits and accepts only if nothing remains: flags 0b101 with bit 0 allowed
// leave 0b100. On false the request has already failed, so the caller must just return.
bool BasicRequest::checkCrtFlags(quint8 flags, const QList<int> &allowedBits)
{
    quint8 rest = flags;
    for (int bit : allowedBits) {
        if (bit >= 0 && bit < 8)
            rest &= static_cast<quint8>(~(1u << bit));
    }
    if (rest == 0)
        return true;
    qCDebug(lcRequest).noquote() << "Received unsupported CRT flags" << QStringLiteral("0b%1").arg(flags, 0, 2);
    fail(ApplicationError);
    return false;
}

void BasicRequest::commandSent(const DeviceCommand &command)
{
    if (m_state == Finished || !isPending(command))
        return;
    m_state = Sent;
}

void BasicRequest::commandProgressed(const DeviceCommand &command, double progress)
{
    if (m_state == Finished || !isPending(command))
        return;
    m_progress = mapProgress(progress);
    emit progressed(m_progress);
}

void BasicRequest::commandTimedOut(const DeviceCommand &command)
{
    if (m_state == Finished || !isPending(command))
        return;
    fail(TimedOut);
}

void BasicRequest::commandAnswered(const DeviceCommand &command, const AbstractHeaderPtr &header,
                                   const QByteArray &data)
{
    if (m_state == Finished || !isPending(command))
        return;
    if (header && header->isError()) {
        // Stored before fail() so that slots connected to failed() can read the code.
        m_errorCode = header->errorCode();
        qCDebug(lcRequest).noquote() << command.toString() << "rejected by device:" << m_errorCode.toString();
        fail(Rejected);
        return;
    }
    // Removed before the answer is handled, so the handler sees only commands still outstanding
    // and can queue new ones.
    m_pendingCommands.removeOne(command);
    if (m_communicator)
        m_communicator->releaseCommand(command, this);
    if (!header) {
        fail(ApplicationError);
        return;
    }
    // Nothing thrown while an answer is handled may leave this slot: the
    // request ends with an application error instead.
    try {
        handleResponse(header, data);
    } catch (const std::exception &e) {
        qCWarning(lcRequest).noquote() << "Error handling answer to" << command.toString() << ":" << e.what();
        // Has no effect if the handler had already ended the request before it threw.
        fail(ApplicationError);
    } catch (...) {
        qCWarning(lcRequest).noquote() << "Error handling answer to" << command.toString();
        fail(ApplicationError);
    }
}

} // namespace Pxa
