#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

namespace PxaGui {

// One repeating timer per interval, shared by every widget that redraws
// periodically (level meters, busy animations). It runs only while it has
// subscribers and calls each of them once per tick.
class RedrawTicker : public QObject
{
    Q_OBJECT
public:
    // The ticker of an interval in milliseconds, created on first use.
    static RedrawTicker *forInterval(int intervalMs);

    int interval() const { return m_timer.interval(); }
    bool isRunning() const { return m_timer.isActive(); }
    int subscriberCount() const { return m_subscribers.size(); }
    bool isSubscribed(const QObject *receiver) const { return m_subscribers.contains(receiver); }

    // Adds the receiver (again: replaces its call); the call runs at every tick.
    void subscribe(const QObject *receiver, std::function<void()> call);
    void unsubscribe(const QObject *receiver);

    // Runs one tick at once.
    void tick();

private:
    explicit RedrawTicker(int intervalMs);

    QTimer m_timer;
    QHash<const QObject *, std::function<void()>> m_subscribers;
};

} // namespace PxaGui
