#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>

namespace HalcyraTest {

// Runs the thread's event loop until condition() holds or budgetMs have
// passed; returns whether it holds. QTest::qWaitFor (and so every QTRY_*)
// sleeps 10 ms between passes of the event loop, and on a loaded machine the
// sleep lasts longer: an answer waiting on a socket is read only after it,
// while the link's attempt and connection time-outs count on. This wait
// sleeps only while no event is due, so that each answer and each timer is
// handled when it arrives; a tick every tickMs tests a condition that another
// thread changes without posting an event.
template <typename Condition>
bool waitUntil(Condition condition, int budgetMs, int tickMs = 20)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline(budgetMs);
    QTimer tick;
    tick.start(tickMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition())
            return true;
    }
    return condition();
}

// Waits as waitUntil does until the future has ended (finished or
// canceled); a watcher wakes the wait the moment it ends. A loop of
// processEvents(flags, maxtime) returns at once while no event is waiting and
// so spins, taking a processor from the workers it waits for.
template <typename T>
bool waitForFuture(const QFuture<T> &future, int budgetMs)
{
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    return waitUntil([&future] { return future.isFinished(); }, budgetMs);
}

} // namespace HalcyraTest
