/*
 * Gives all requests the same weight, so four of them count 0.25 each, and finishes with the last.
 */
#include "pxa/request/simplesequentialrequest.h"

namespace Pxa {

SimpleSequentialRequest::SimpleSequentialRequest(const QVector<AbstractRequest *> &requests)
    : m_total(requests.size())
{
    for (AbstractRequest *r : requests)
        addRequest(r, 1.0 / m_total);
}

void SimpleSequentialRequest::onSubRequestFinished(AbstractRequest *request)
{
    Q_UNUSED(request);
    ++m_finishedCount;
    if (m_finishedCount == m_total)
        finish();
}

} // namespace Pxa
