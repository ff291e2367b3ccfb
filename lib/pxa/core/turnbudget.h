#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace Pxa {

// A share of one turn of the thread's event loop for work that waits when
// its turn's share is spent: the first ask of a turn starts the turn's clock
// and posts an event that marks its end (a posted event is handled in a
// later turn than the one that posts it); there `nextTurn` runs, so that the
// waiting work goes on in the next turn, with input and paints handled in
// between.
class TurnBudget : public QObject
{
public:
    TurnBudget(int budgetMs, std::function<void()> nextTurn, QObject *parent = nullptr);

    // Whether work may still be done in this turn; the first ask of a turn
    // marks it and is always granted.
    bool withinBudget();
    // The turn's budget counts from here, and the next turn is asked for.
    void markTurn();
    void setBudgetMs(int ms) { m_budgetMs = ms; }

protected:
    void customEvent(QEvent *event) override;

private:
    int m_budgetMs;
    std::function<void()> m_nextTurn;
    QElapsedTimer m_clock;
    bool m_turnMarked = false;
};

} // namespace Pxa
