#pragma once

#include <QObject>
#include <QPointer>

class QTimer;

namespace Pxa {

class Device;
class SimpleCommandRequest;

// Keeps one device in connection mode: a device takes configuration commands
// from one controller at a time, and only while that controller pulses. Every
// pulse tells the device how long to keep the connection without a further
// pulse, whether to take it over from another controller, and how often to
// stream monitoring data. Its Qt parent is the device.
class ConnectionPulser : public QObject
{
    Q_OBJECT
public:
    enum ConnectionState {
        Stopped = 0,
        Pulsing = 1, // pulses sent, none answered yet
        Active = 2,  // the device answered a pulse
    };
    Q_ENUM(ConnectionState)

    // Why pulsing stopped.
    enum ErrorCode {
        StopRequested = 0,
        PulseRejected = 1,
        PulseTimedOut = 2,
        BrokenAnswer = 3,
        ActionGlitch = 4,
    };
    Q_ENUM(ErrorCode)

    explicit ConnectionPulser(Device *device);
    ~ConnectionPulser() override;

    // Pulses now and then every pulsePeriodMs; a second call while pulsing
    // only changes the parameters and restarts the timer. Returns the pulse
    // request that runs, if any.
    SimpleCommandRequest *startPulsing(int pulsePeriodMs, qint64 connectionModeTimeoutMs, bool forceTakeOver);
    void stop() { stopPulsing(StopRequested); }
    void stopPulsing(ErrorCode reason);

    bool isActive() const { return m_state == Active; }
    // Stopped, and the device's last refusal allowed a take-over.
    bool mayTakeOver() const { return m_state == Stopped && m_mayTakeOver; }
    ConnectionState state() const { return m_state; }

    // In units of 10 ms; carried by every later pulse, 0 asks for no monitoring.
    void setMonitoringPeriod(quint8 period) { m_monitoringPeriod = period; }
    quint8 monitoringPeriod() const { return m_monitoringPeriod; }
    qint64 connectionModeTimeout() const { return m_connectionModeTimeout; }
    bool isTimerRunning() const;

signals:
    void connectionStateChanged(Pxa::ConnectionPulser::ConnectionState state,
                                Pxa::ConnectionPulser::ErrorCode error);

private slots:
    void pulse();

private:
    void onPulseFinished();
    void onPulseFailed(int reason);
    void onActionGlitch();
    void setState(ConnectionState state, ErrorCode error);
    void sendClosingPulse();

    QPointer<Device> m_device;
    QTimer *m_timer = nullptr;
    QPointer<SimpleCommandRequest> m_pendingPulse;
    bool m_mayTakeOver = false;
    bool m_forceTakeOver = false;
    quint8 m_monitoringPeriod = 0;
    qint64 m_connectionModeTimeout = -1;
    ConnectionState m_state = Stopped;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::ConnectionPulser::ConnectionState)
Q_DECLARE_METATYPE(Pxa::ConnectionPulser::ErrorCode)
