/*
 * Passes the timeout of a repeating QTimer on as ticked, so the first tick comes one full interval
 * after start and not at once.
 */
#include "manager/logging/devicelogclock.h"

#include <QTimer>

DeviceLogClock::DeviceLogClock(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(IntervalMs);
    connect(m_timer, &QTimer::timeout, this, &DeviceLogClock::ticked);
}

DeviceLogClock::~DeviceLogClock() = default;

void DeviceLogClock::start()
{
    m_timer->start();
}

void DeviceLogClock::stop()
{
    m_timer->stop();
}

bool DeviceLogClock::isActive() const
{
    return m_timer->isActive();
}

QDateTime DeviceLogClock::now() const
{
    return QDateTime::currentDateTime();
}
