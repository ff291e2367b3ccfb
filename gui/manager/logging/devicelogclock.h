#pragma once

#include <QDateTime>
#include <QObject>

class QTimer;

// The clock of the device logger: ticks every five seconds while started and
// tells the time that each record carries. Tests put in a clock that they
// tick themselves.
class DeviceLogClock : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 5000;

    explicit DeviceLogClock(QObject *parent = nullptr);
    ~DeviceLogClock() override;

    virtual void start();
    virtual void stop();
    virtual bool isActive() const;
    // The local date and time.
    virtual QDateTime now() const;

signals:
    void ticked();

private:
    QTimer *m_timer;
};
