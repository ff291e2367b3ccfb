#pragma once

#include <QObject>
#include <QString>

#include "pxa/link/deviceerrorcode.h"

namespace Pxa {

// The interface of every action on a device. A request ends exactly once,
// with finished() or with failed() and its reason, and deletes itself
// afterwards; results are read inside the slot connected to finished().
class AbstractRequest : public QObject
{
    Q_OBJECT
public:
    enum FailureReason {
        Aborted = 0,
        Rejected = 1,
        TimedOut = 2,
        ApplicationError = 3,
    };
    Q_ENUM(FailureReason)

    AbstractRequest();
    ~AbstractRequest() override;

    virtual bool isStarted() const = 0;
    virtual bool isFinished() const = 0;
    virtual double progress() const = 0;
    virtual DeviceErrorCode errorCode() const = 0;
    virtual void cancel() = 0;

    // The message shown for a failure; values outside 1 to 3 read as aborted.
    static QString failureReasonText(int reason);

signals:
    void progressed(double progress);
    void finished();
    void failed(Pxa::AbstractRequest::FailureReason reason);
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::AbstractRequest::FailureReason)
