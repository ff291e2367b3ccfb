#pragma once

#include <QPointer>
#include <QVector>

#include "pxa/request/abstractrequest.h"

namespace Pxa {

// A request made of weighted sub-requests: one progress (the weighted sum,
// a deleted step counting 1), one result, and the first failure of any step.
// Subclasses decide what happens when a step finishes.
class SequentialRequest : public AbstractRequest
{
    Q_OBJECT
public:
    struct SubRequest
    {
        QPointer<AbstractRequest> request;
        double weight = 0.0;
    };

    SequentialRequest();
    ~SequentialRequest() override;

    bool isStarted() const override;
    bool isFinished() const override;
    double progress() const override;
    DeviceErrorCode errorCode() const override;
    void cancel() override;

    bool isDone() const { return m_done; }
    const QVector<SubRequest> &subRequests() const { return m_subRequests; }

protected:
    virtual void onSubRequestFinished(AbstractRequest *request) = 0;

    void addRequest(AbstractRequest *request, double weight);
    void finish();
    void fail(FailureReason reason);

private:
    void onSubRequestFailed(FailureReason reason);

    QVector<SubRequest> m_subRequests;
    bool m_done = false;
};

} // namespace Pxa
