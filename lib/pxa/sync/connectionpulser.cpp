/*
 * Runs the pulse cycle that keeps a device connection open. startPulsing() sets the parameters,
 * starts the timer, locks the IP and pulses at once; pulse() then sends a request on each tick
 * unless one is still pending. An answer moves the state to Active, while a rejection, a timeout
 * or a broken answer leads to stopPulsing(), which undoes the setup. m_pendingPulse ties this
 * together: it has to be cleared when a request ends, or no further pulse goes out.
 */
#include "pxa/sync/connectionpulser.h"

#include <QTimer>

#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/request/simplecommandrequest.h"

namespace Pxa {

namespace {

// The lambda holds copies of the parameters, so later changes in the pulser do not reach a request
// already created.
SimpleCommandRequest *pulseRequest(Device *device, quint16 timeout, quint8 monitoringPeriod, bool forceTakeOver)
{
    return new SimpleCommandRequest(device, [=](AbstractDeviceCommandFactory *factory) {
        return QList<DeviceCommand>{factory->connectionPulse(timeout, monitoringPeriod, forceTakeOver)};
    });
}

QString deviceText(const Device *device)
{
    return device ? device->toString() : QStringLiteral("(gone)");
}

} // namespace

ConnectionPulser::ConnectionPulser(Device *device)
    : QObject(device)
    , m_device(device)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &ConnectionPulser::pulse);
    if (device)
        connect(device, &Device::actionGlitch, this, &ConnectionPulser::onActionGlitch);
}

ConnectionPulser::~ConnectionPulser()
{
    // The device may be half destroyed already (this is its child): end the
    // running pulse without touching the device.
    m_timer->stop();
    if (m_pendingPulse) {
        m_pendingPulse->disconnect(this);
        m_pendingPulse->cancel();
    }
}

bool ConnectionPulser::isTimerRunning() const
{
    return m_timer->isActive();
}

SimpleCommandRequest *ConnectionPulser::startPulsing(int pulsePeriodMs, qint64 connectionModeTimeoutMs,
                                                     bool forceTakeOver)
{
    qCDebug(lcSync).noquote().nospace() << "Start pulsing " << deviceText(m_device) << " with pulsePeriod "
                                        << pulsePeriodMs / 1000.0 << "s and connectionModeTimeout "
                                        << connectionModeTimeoutMs / 1000.0 << "s, forceTakeOver = "
                                        << forceTakeOver;
    if (!m_device) {
        qCWarning(lcSync) << "Cannot pulse a device that is gone";
        return nullptr;
    }
    // A restart while Active falls back to Pulsing until the next answer. StopRequested is just
    // the neutral code 0 here, so receivers of the signal must look at the state first.
    if (m_state != Pulsing)
        setState(Pulsing, StopRequested);
    m_connectionModeTimeout = connectionModeTimeoutMs;
    m_forceTakeOver = forceTakeOver;
    m_timer->start(pulsePeriodMs);
    m_device->lockIp();
    pulse();
    // If an earlier pulse was still pending, pulse() sent nothing and this is that earlier
    // request, with its old parameters.
    return m_pendingPulse.data();
}

void ConnectionPulser::pulse()
{
    if (m_pendingPulse) {
        qCDebug(lcSync) << "Skipping LiveModePulse...";
    } else if (!m_device) {
        m_timer->stop();
    } else {
        SimpleCommandRequest *request = pulseRequest(m_device, static_cast<quint16>(m_connectionModeTimeout & 0xFFFF),
                                                     m_monitoringPeriod, m_forceTakeOver);
        // The pointer and the connections are in place before send(), so a result that arrives
        // during the call is handled too.
        m_pendingPulse = request;
        connect(request, &AbstractRequest::finished, this, &ConnectionPulser::onPulseFinished);
        connect(request, &AbstractRequest::failed, this,
                [this](AbstractRequest::FailureReason reason) { onPulseFailed(reason); });
        request->send();
    }
    // Keeps the later pulses of the timer from asking for a take-over again.
    m_forceTakeOver = false;
}

void ConnectionPulser::onPulseFinished()
{
    m_pendingPulse.clear();
    qCDebug(lcSync).noquote() << "Connection to" << deviceText(m_device) << "is active.";
    if (m_state != Active)
        setState(Active, StopRequested);
}

void ConnectionPulser::onPulseFailed(int reason)
{
    // The error is read before the pointer is cleared. Clearing it before stopPulsing() keeps that
    // method from cancelling a request that has already ended.
    const DeviceErrorCode error = m_pendingPulse ? m_pendingPulse->errorCode() : DeviceErrorCode();
    m_pendingPulse.clear();
    switch (reason) {
    case AbstractRequest::Rejected:
        // Set before stopPulsing(), which keeps the value for PulseRejected and resets it for
        // other reasons. mayTakeOver() reports it once the state is Stopped.
        m_mayTakeOver = error.code == DeviceErrorCode::Busy && error.flag(0);
        qCDebug(lcSync).noquote() << "ConnectionPulse rejected:" << error.toString() << "mayTakeOver="
                                  << m_mayTakeOver << ". Turning pulse off.";
        stopPulsing(PulseRejected);
        break;
    case AbstractRequest::TimedOut:
        qCDebug(lcSync) << "ConnectionPulse timed out. Turning it off.";
        stopPulsing(PulseTimedOut);
        break;
    case AbstractRequest::ApplicationError:
        qCWarning(lcSync) << "Received broken answer to connection pulse. Turning it off.";
        stopPulsing(BrokenAnswer);
        break;
    // Other reasons leave the state and the timer alone, so the next tick pulses again.
    default:
        qCDebug(lcSync) << "ConnectionPulse aborted.";
        break;
    }
}

// Ignored while Pulsing, when no answer has confirmed the connection yet.
void ConnectionPulser::onActionGlitch()
{
    if (m_state == Active)
        stopPulsing(ActionGlitch);
}

void ConnectionPulser::stopPulsing(ErrorCode reason)
{
    if (m_state == Stopped)
        return;
    qCDebug(lcSync).noquote() << "Stop pulsing" << deviceText(m_device) << "because" << int(reason);
    m_forceTakeOver = false;
    m_timer->stop();
    if (m_device)
        m_device->unlockIp();
    if (m_pendingPulse) {
        // The member is cleared and the signals are cut before cancel(), so a failure raised by
        // the cancelling cannot come back into onPulseFailed().
        SimpleCommandRequest *running = m_pendingPulse.data();
        m_pendingPulse.clear();
        running->disconnect(this);
        running->cancel();
    }
    if (reason != PulseRejected)
        m_mayTakeOver = false;
    if (reason != ActionGlitch)
        sendClosingPulse();
    // Comes last, so a slot that calls startPulsing() in response finds the old cycle wound up.
    setState(Stopped, reason);
}

void ConnectionPulser::sendClosingPulse()
{
    if (!m_device)
        return;
    // A timeout of 0 asks the device to keep the connection no longer. The request is neither
    // stored nor connected, so its outcome does not affect the state.
    pulseRequest(m_device, 0, 0, false)->send();
}

void ConnectionPulser::setState(ConnectionState state, ErrorCode error)
{
    m_state = state;
    emit connectionStateChanged(state, error);
}

} // namespace Pxa
