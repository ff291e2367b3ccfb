/*
 * Restarts one timer on each change, while a clock started by the first change of a burst caps the
 * total delay.
 */
#include "pxa/core/quiettimer.h"

#include <algorithm>

namespace Pxa {

QuietTimer::QuietTimer(int quietMs, int longestWaitMs, QObject *parent)
    : QObject(parent), m_quietMs(quietMs), m_longestWaitMs(std::max(quietMs, longestWaitMs))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QuietTimer::timeout);
}

void QuietTimer::restart()
{
    if (!m_timer.isActive()) {
        m_waiting.start();
        m_timer.start(m_quietMs);
        return;
    }
    const qint64 left = m_longestWaitMs - m_waiting.elapsed();
    // With quiet time 100 and longest wait 250, a change at 200 ms waits min(100, 50) = 50 ms.
    m_timer.start(int(std::max<qint64>(0, std::min<qint64>(m_quietMs, left))));
}

void QuietTimer::stop()
{
    m_timer.stop();
}

} // namespace Pxa
