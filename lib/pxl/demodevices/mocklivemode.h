#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace Pxl {

class MockCommand;

// The live-mode connection and the monitoring stream of a demo device:
// a single-shot timer that stands for the connection and a repeating timer
// that makes one monitoring record per period. Both timers are children of
// the device.
class MockLiveMode
{
public:
    // tick is called on each monitoring period.
    MockLiveMode(QObject *device, std::function<void()> tick);

    // A connection command: payload bytes 2-3 the time-out in ms, byte 4 the
    // monitoring period in units of 10 ms (0 stops monitoring).
    void connect(const MockCommand &command);

    QTimer *liveModeTimer() const { return m_liveMode; }
    QTimer *monitoringTimer() const { return m_monitoring; }

private:
    QTimer *m_liveMode;
    QTimer *m_monitoring;
};

} // namespace Pxl
