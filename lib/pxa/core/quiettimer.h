#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace Pxa {

// A single-shot timer that gathers a burst of changes into one piece of
// work: every change restarts the quiet time, so the work waits until the
// changes pause; but it fires at the latest `longestWaitMs` after the first
// change it waits for, so that a steady stream of changes closer together
// than the quiet time (a drag) still gets its work done while it lasts.
class QuietTimer : public QObject
{
    Q_OBJECT
public:
    QuietTimer(int quietMs, int longestWaitMs, QObject *parent = nullptr);

    // A change: fire once the changes have paused for the quiet time, or
    // when the first change waiting has waited the longest wait.
    void restart();
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    int quietMs() const { return m_quietMs; }
    int longestWaitMs() const { return m_longestWaitMs; }

signals:
    void timeout();

private:
    QTimer m_timer;
    QElapsedTimer m_waiting;
    int m_quietMs;
    int m_longestWaitMs;
};

} // namespace Pxa
