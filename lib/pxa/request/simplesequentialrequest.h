#pragma once

#include <QVector>

#include "pxa/request/sequentialrequest.h"

namespace Pxa {

// Waits until every one of a set of running requests has finished.
class SimpleSequentialRequest : public SequentialRequest
{
    Q_OBJECT
public:
    explicit SimpleSequentialRequest(const QVector<AbstractRequest *> &requests);

protected:
    void onSubRequestFinished(AbstractRequest *request) override;

private:
    int m_total = 0;
    int m_finishedCount = 0;
};

} // namespace Pxa
