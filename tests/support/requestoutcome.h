#pragma once

#include <QObject>

#include "pxa/request/abstractrequest.h"

// How a request ended, counted by signal: tests wait on finished/failed and
// then read the reason and the device's error code.
struct Outcome
{
    int finished = 0;
    int failed = 0;
    Pxa::AbstractRequest::FailureReason reason = Pxa::AbstractRequest::Aborted;
    int errorCode = -1;
};

inline void watch(Pxa::AbstractRequest *r, Outcome &o)
{
    QObject::connect(r, &Pxa::AbstractRequest::finished, [&o]() { ++o.finished; });
    QObject::connect(r, &Pxa::AbstractRequest::failed, [&o, r](Pxa::AbstractRequest::FailureReason reason) {
        ++o.failed;
        o.reason = reason;
        o.errorCode = r->errorCode().code;
    });
}
