/*
 * Limits work per event-loop turn: the first query starts a clock and posts an event, whose
 * arrival ends the turn.
 */
#include "pxa/core/turnbudget.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace Pxa {

TurnBudget::TurnBudget(int budgetMs, std::function<void()> nextTurn, QObject *parent)
    : QObject(parent), m_budgetMs(budgetMs), m_nextTurn(std::move(nextTurn))
{
}

bool TurnBudget::withinBudget()
{
    if (!m_turnMarked) {
        markTurn();
        // The first query always agrees, so even a zero budget makes progress.
        return true;
    }
    return m_clock.elapsed() < m_budgetMs;
}

void TurnBudget::markTurn()
{
    if (m_turnMarked)
        return;
    m_turnMarked = true;
    m_clock.start();
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

void TurnBudget::customEvent(QEvent *event)
{
    if (event->type() != QEvent::User)
        return QObject::customEvent(event);
    // Cleared before the callback, so that its first query opens a new turn.
    m_turnMarked = false;
    if (m_nextTurn)
        m_nextTurn();
}

} // namespace Pxa
