/*
 * Bundles several requests into one with a single progress, error code and end. addRequest()
 * connects each step's signals: a finished step goes to the subclass through
 * onSubRequestFinished(), which decides when to call finish(), and a failed one ends the whole
 * through fail(). m_done lets only the first call of finish() or fail() take effect. Steps are
 * held in weak pointers, so the methods that walk them allow for a step that has been deleted.
 */
#include "pxa/request/sequentialrequest.h"

#include <QDebug>
#include <exception>

#include "pxa/core/logcategories.h"

namespace Pxa {

SequentialRequest::SequentialRequest() = default;

SequentialRequest::~SequentialRequest() = default;

bool SequentialRequest::isStarted() const
{
    // A deleted step counts as started, just as isFinished() passes over it as finished. With no
    // steps the answer is false here and true there.
    for (const SubRequest &s : m_subRequests) {
        if (!s.request || s.request->isStarted())
            return true;
    }
    return false;
}

bool SequentialRequest::isFinished() const
{
    for (const SubRequest &s : m_subRequests) {
        if (s.request && !s.request->isFinished())
            return false;
    }
    return true;
}

double SequentialRequest::progress() const
{
    // With weights 0.25 and 0.75, a deleted first step and a second one at 0.5 give 0.25 + 0.375 =
    // 0.625. The sum reaches 1 only if the weights add up to 1.
    double sum = 0.0;
    for (const SubRequest &s : m_subRequests)
        sum += s.weight * (s.request ? s.request->progress() : 1.0);
    return sum;
}

DeviceErrorCode SequentialRequest::errorCode() const
{
    for (const SubRequest &s : m_subRequests) {
        if (s.request && s.request->isStarted())
            return s.request->errorCode();
    }
    return DeviceErrorCode();
}

void SequentialRequest::cancel()
{
    // A cancelled step may end this request, which then cancels the rest
    // itself; copy the pointers first.
    const QVector<SubRequest> steps = m_subRequests;
    for (const SubRequest &s : steps) {
        if (s.request)
            s.request->cancel();
    }
}

void SequentialRequest::addRequest(AbstractRequest *request, double weight)
{
    m_subRequests.append(SubRequest{request, weight});
    connect(request, &AbstractRequest::finished, this, [this, request]() {
        // A step that finishes after the request has ended must neither advance it nor report
        // progress.
        if (m_done)
            return;
        // The next step may throw while it is prepared; the whole request
        // then ends with an application error.
        try {
            onSubRequestFinished(request);
        } catch (const std::exception &e) {
            qCWarning(lcRequest).noquote() << "Error in a step of a sequential request:" << e.what();
            fail(ApplicationError);
            return;
        }
        emit progressed(progress());
    });
    connect(request, &AbstractRequest::failed, this, &SequentialRequest::onSubRequestFailed);
    connect(request, &AbstractRequest::progressed, this, [this]() { emit progressed(progress()); });
}

void SequentialRequest::finish()
{
    if (m_done)
        return;
    // Set before the signal, so that a slot calling back into finish() or fail() has no effect.
    // deleteLater() waits for the event loop, so directly connected slots can still read the
    // request.
    m_done = true;
    deleteLater();
    emit finished();
}

void SequentialRequest::fail(FailureReason reason)
{
    if (m_done)
        return;
    // Must come before cancel(): a cancelled step may report a failure, which leads back here and
    // has to find the request already done.
    m_done = true;
    cancel();
    deleteLater();
    emit failed(reason);
}

void SequentialRequest::onSubRequestFailed(FailureReason reason)
{
    fail(reason);
}

} // namespace Pxa
