/*
 * Makes sure the meta types are registered whenever a request is constructed, and turns failure
 * reasons into translated messages.
 */
#include "pxa/request/abstractrequest.h"

#include "pxa/core/metatypes.h"

#include <QCoreApplication>

namespace Pxa {

AbstractRequest::AbstractRequest()
    : QObject(nullptr)
{
    // Queued calls carry their arguments through Qt's meta-type system, so registration has to
    // come before a request posts its first command.
    registerMetaTypes();
}

AbstractRequest::~AbstractRequest() = default;

QString AbstractRequest::failureReasonText(int reason)
{
    switch (reason) {
    case Rejected:
        return QCoreApplication::translate("Pxa::AbstractRequest", "Request rejected by device.");
    case TimedOut:
        return QCoreApplication::translate("Pxa::AbstractRequest", "Request timed out.");
    case ApplicationError:
        return QCoreApplication::translate("Pxa::AbstractRequest", "Error processing request.");
    default:
        return QCoreApplication::translate("Pxa::AbstractRequest", "The request has been aborted.");
    }
}

} // namespace Pxa
