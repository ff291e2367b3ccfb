/*
 * Hands out one ticker per interval and runs the subscribers' calls from its timer, which starts
 * with the first subscriber and stops with the last.
 */
#include "common/meters/redrawticker.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointer>

namespace PxaGui {

RedrawTicker *RedrawTicker::forInterval(int intervalMs)
{
    // The tickers belong to the application object and end with it.
    static QMap<int, QPointer<RedrawTicker>> tickers;
    QPointer<RedrawTicker> &ticker = tickers[intervalMs];
    // Null on first use, and again once the application object has deleted the ticker.
    if (!ticker)
        ticker = new RedrawTicker(intervalMs);
    return ticker;
}

RedrawTicker::RedrawTicker(int intervalMs)
    : QObject(QCoreApplication::instance())
{
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RedrawTicker::tick);
}

void RedrawTicker::subscribe(const QObject *receiver, std::function<void()> call)
{
    m_subscribers.insert(receiver, std::move(call));
    // Starting a running timer again would restart its interval and delay the other subscribers.
    if (!m_timer.isActive())
        m_timer.start();
}

void RedrawTicker::unsubscribe(const QObject *receiver)
{
    m_subscribers.remove(receiver);
    if (m_subscribers.isEmpty())
        m_timer.stop();
}

void RedrawTicker::tick()
{
    // A call may unsubscribe its own or another receiver.
    const auto calls = m_subscribers;
    // The copy keeps a call alive while it removes its own entry; the lookup skips receivers
    // removed earlier in this tick.
    for (auto it = calls.cbegin(); it != calls.cend(); ++it)
        if (m_subscribers.contains(it.key()))
            it.value()();
}

} // namespace PxaGui
