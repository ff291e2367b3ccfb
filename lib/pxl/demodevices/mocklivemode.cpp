/*
 * Drives a demo device's connection time-out and monitoring with two timers. Each connection
 * command restarts the time-out and sets the monitoring period anew; when no further command
 * arrives in time, the time-out stops monitoring.
 */
#include "pxl/demodevices/mocklivemode.h"

#include <QDebug>

#include "pxl/core/logcategories.h"
#include "pxl/demodevices/mockcommand.h"

namespace Pxl {

MockLiveMode::MockLiveMode(QObject *device, std::function<void()> tick)
    : m_liveMode(new QTimer(device)), m_monitoring(new QTimer(device))
{
    m_liveMode->setSingleShot(true);
    // The lambda captures the timer itself, so it does not depend on this object's address.
    QTimer *monitoring = m_monitoring;
    QObject::connect(m_liveMode, &QTimer::timeout, device, [monitoring]() {
        qCDebug(lcDevices).noquote() << "Mock: Live Mode connection timed out";
        monitoring->stop();
    });
    QObject::connect(m_monitoring, &QTimer::timeout, device, std::move(tick));
}

void MockLiveMode::connect(const MockCommand &command)
{
    // The time-out is little-endian: bytes B8 0B give 0x0BB8, or 3000 ms.
    const int timeout = command.bodyByte(2) | (command.bodyByte(3) << 8);
    const int period = command.bodyByte(4);
    // Logged for a new connection but not for a renewal while the time-out is still running.
    if (!m_liveMode->isActive())
        qCDebug(lcDevices).noquote() << "Connection, monitoring period:" << period << "cs,"
                                     << "timeout:" << timeout << "ms";
    if (period > 0)
        m_monitoring->start(period * 10);
    else
        m_monitoring->stop();
    // Starting a running QTimer restarts it, so the command extends the connection by the full
    // time-out.
    m_liveMode->start(timeout);
}

} // namespace Pxl
