/*
 * Runs the command queue of one peer on two single-shot timers. queueCmd() appends, sendNext()
 * makes one command current and sends it, and the command ends either with a matching response
 * that processPacket() hands to reportHeader() or when onCmdTimeout() runs out of tries; both then
 * call finishCurrent(), which starts the next. An active m_cmdTimer is the mark of a command in
 * flight, and m_current keeps its old value after that. Incoming packets also push the connection
 * deadline forward; when it passes, or the peer's unique id changes, the pending commands are
 * reported as timed out.
 */
#include "pxa/link/abstractdeprotocol.h"

#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/link/linktiming.h"

namespace Pxa {

AbstractDEProtocol::AbstractDEProtocol(AbstractDataExchanger &exchanger, QObject *parent)
    : QObject(parent), m_exchanger(exchanger), m_cmdTimer(this), m_connectionTimer(this)
{
    m_cmdTimer.setSingleShot(true);
    m_connectionTimer.setSingleShot(true);
    connect(&m_cmdTimer, &QTimer::timeout, this, &AbstractDEProtocol::onCmdTimeout);
    connect(&m_connectionTimer, &QTimer::timeout, this, &AbstractDEProtocol::onConnectionTimerExpired);
    // The clock must run before startConnectionTimer(), which computes its deadline from it. The
    // timer starts right away, so a peer that never answers also ends in onConnectionTimeout().
    m_clock.start();
    startConnectionTimer(LinkTiming::current().connectionTimeoutMs);
}

AbstractDEProtocol::~AbstractDEProtocol() = default;

QSharedPointer<AbstractDEProtocol> AbstractDEProtocol::makeShared(AbstractDEProtocol *engine)
{
    // abortAll() reports to the exchanger, which must therefore outlive the last reference.
    // deleteLater() keeps the object alive if that reference is dropped inside one of the engine's
    // own signals.
    return QSharedPointer<AbstractDEProtocol>(engine, [](AbstractDEProtocol *e) {
        e->abortAll();
        e->deleteLater();
    });
}

QString AbstractDEProtocol::peerAddressText() const
{
    return m_current.connectionInfo.toString();
}

void AbstractDEProtocol::queueCmd(const DeviceCommand &command)
{
    m_queue.append(command);
    if (!m_cmdTimer.isActive())
        sendNext();
}

void AbstractDEProtocol::sendNext()
{
    if (m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    m_exchanger.prepareCommand(this, m_current);

    const int n = actionNo();
    // A negative number, the default of actionNo(), leaves the command as it was queued, and
    // request headers are not stamped.
    if (n >= 0 && (!m_current.header || !m_current.header->isRequest())) {
        qCDebug(lcLink).noquote() << "Setting action no in cmd to" << n;
        m_current.setActionNo(n);
    }

    if (m_exchanger.isReadyToSend(this)) {
        if (m_current.header && m_current.header->isBlockTransfer())
            startBlockTransfer(m_current);
        sendActually();
        const int t = currentCmdTimeout();
        m_cmdTimer.start(t);
        const int connectionTimeout = LinkTiming::current().connectionTimeoutMs;
        // A slow command must not be cut off by the supervision. With a command time-out of 30000
        // ms and a connection time-out of 10000 ms, the connection would otherwise expire after 10
        // s and fail the command.
        if (m_supervising && t > connectionTimeout) {
            qCDebug(lcLink).noquote() << "Extending connection timeout to" << t / 1000 << "seconds";
            startConnectionTimer(t);
        }
    } else {
        qCWarning(lcLink).noquote() << "Forcing timeout, not ready for" << m_current.connectionInfo.toString();
        // Makes the next expiry the last: onCmdTimeout() raises the count from 3 to 4, above
        // MaxResends. Failing through the timer also keeps the report out of the caller's
        // queueCmd().
        m_tries = MaxResends;
        m_cmdTimer.start(LinkTiming::current().forcedTimeoutMs);
    }
}

void AbstractDEProtocol::sendActually()
{
    qCDebug(lcLinkPacket).noquote() << "Sending (actually)" << m_current.toString();
    const QByteArray bytes = m_current.header ? m_current.header->toByteArray() : QByteArray();
    m_exchanger.sendData(this, bytes);
    m_exchanger.reportCmdSent(m_current);
}

void AbstractDEProtocol::onCmdTimeout()
{
    qCDebug(lcLink).noquote() << m_current.toString() << "timed out after" << m_cmdTimer.interval() << "ms.";
    ++m_tries;
    // Expiries 1 to 3 resend and the fourth gives up, so a command goes out at most four times
    // unless reportProgress() resets the count.
    if (m_tries > MaxResends) {
        m_exchanger.reportCmdTimedOut(m_current);
        finishCurrent();
        return;
    }
    if (m_exchanger.isReadyToSend(this)) {
        // In a block transfer the subclass may resend just the block in question. When
        // resendBlock() returns false, the whole command packet goes out again.
        const bool block = m_current.header && m_current.header->isBlockTransfer() ? resendBlock() : false;
        qCDebug(lcLink).noquote() << "Resend" << m_current.toString() << "(try #" << m_tries << (block ? "blk" : "cmd")
                           << ")";
        if (!block)
            sendActually();
        m_cmdTimer.start(currentCmdTimeout());
    } else {
        m_tries = MaxResends;
        m_cmdTimer.start(LinkTiming::current().forcedTimeoutMs);
    }
}

void AbstractDEProtocol::finishCurrent()
{
    m_tries = 0;
    m_cmdTimer.stop();
    resetBlockTransfer();
    if (!m_queue.isEmpty() && !m_cmdTimer.isActive())
        sendNext();
}

void AbstractDEProtocol::reportProgress(double fraction)
{
    // Progress starts the count and the time-out anew, so a long transfer is limited by the
    // silence between steps and not by its total duration.
    m_tries = 0;
    m_cmdTimer.start(currentCmdTimeout());
    emit cmdProgressed(m_current, fraction);
}

void AbstractDEProtocol::processPacket(const QByteArray &bytes)
{
    const AbstractHeaderPtr header = handleIncoming(bytes);
    if (header) {
        // After a change of id the response is dropped, since it comes from another device than
        // the one addressed.
        if (checkUniqueId(header->uniqueId()) && isResponseComplete(*header))
            reportHeader(header);
    }
    refreshConnection();
}

void AbstractDEProtocol::noteAlive(quint32 uniqueId)
{
    checkUniqueId(uniqueId);
    refreshConnection();
}

void AbstractDEProtocol::refreshConnection()
{
    if (m_uniqueId == UnknownUniqueId || !m_supervising)
        return;
    // A stopped timer means the peer was offline. A first packet that arrives while the
    // constructor's timer still runs raises newProtocolStarted but not this signal.
    if (!m_connectionTimer.isActive())
        emit onlineStateChanged(this, m_uniqueId, protocolVersionIndex(), true);
    const int timeout = LinkTiming::current().connectionTimeoutMs;
    const qint64 deadline = m_clock.elapsed() + timeout;
    if (m_connectionTimer.isActive() && deadline >= m_connectionTimerExpiry) {
        // Restarting a timer walks through every timer of the thread, and a
        // thousand peers have thousands: a packet only moves the deadline,
        // and the timer, when it expires, waits on until the deadline.
        m_connectionDeadline = deadline;
    } else {
        // Not running, or running longer than one connection time-out from
        // now (a long command extended it): started anew.
        startConnectionTimer(timeout);
    }
}

void AbstractDEProtocol::startConnectionTimer(int milliseconds)
{
    m_connectionTimer.start(milliseconds);
    m_connectionInterval = milliseconds;
    m_connectionDeadline = m_connectionTimerExpiry = m_clock.elapsed() + milliseconds;
}

void AbstractDEProtocol::onConnectionTimerExpired()
{
    // With a time-out of 5000 ms, a timer started at 0 and a packet at 3000, the deadline is 8000.
    // The expiry at 5000 finds 3000 ms left and waits on for those.
    const qint64 left = m_connectionDeadline - m_clock.elapsed();
    if (left > 0) {
        // Started directly and not through startConnectionTimer(), so connectionTimerInterval()
        // keeps the full interval and not this remainder.
        m_connectionTimer.start(int(left));
        m_connectionTimerExpiry = m_connectionDeadline;
        return;
    }
    onConnectionTimeout();
}

bool AbstractDEProtocol::checkUniqueId(quint32 u)
{
    bool ok = true;
    if (m_uniqueId != UnknownUniqueId && m_uniqueId != u) {
        qCWarning(lcLink).noquote() << "uniqueId changed from" << QStringLiteral("0x%1").arg(m_uniqueId, 0, 16) << "to"
                             << QStringLiteral("0x%1").arg(u, 0, 16)
                             << ". It seems we're not talking to the device we addressed.";
        m_connectionTimer.stop();
        // Runs before m_uniqueId is overwritten, so the offline signal carries the old id.
        // refreshConnection() then announces the new one as online.
        onConnectionTimeout();
        ok = false;
    } else if (m_uniqueId == UnknownUniqueId && u != m_uniqueId) {
        emit newProtocolStarted(this, u, protocolVersionIndex());
    }
    m_uniqueId = u;
    return ok;
}

void AbstractDEProtocol::reportHeader(const AbstractHeaderPtr &header)
{
    const int currentSeq = m_current.seqNumber();
    if (currentSeq == int(header->seqNumber())) {
        qCDebug(lcLinkPacket).noquote() << "Reporting response:" << header->toString();
        // Fetched before finishCurrent(), which resets the block transfer.
        const QByteArray data = blockTransferData(header->seqNumber());
        // Emitted while the pending command's timer still runs, so a command queued by a directly
        // connected slot is only appended and goes out from finishCurrent().
        emit receivedResponse(m_current, header, data);
        finishCurrent();
    } else if (header->type() != 0) {
        qCDebug(lcLink).noquote() << "Reporting unasked response:" << header->toString();
    }
}

void AbstractDEProtocol::onConnectionTimeout()
{
    qCDebug(lcLink).noquote() << "Connection to" << QStringLiteral("0x%1").arg(m_uniqueId, 0, 16) << "timed out";
    m_connectionTimer.stop(); // already expired, unless called directly
    // m_current still holds the last command when the engine is idle; the test keeps a finished
    // command from being reported as timed out.
    if (m_cmdTimer.isActive())
        m_exchanger.reportCmdTimedOut(m_current);
    while (!m_queue.isEmpty())
        m_exchanger.reportCmdTimedOut(m_queue.takeFirst());
    emit onlineStateChanged(this, m_uniqueId, protocolVersionIndex(), false);
    m_tries = 0;
    m_cmdTimer.stop();
    resetBlockTransfer();
}

void AbstractDEProtocol::cancelCmd(const DeviceCommand &command)
{
    for (int i = 0; i < m_queue.size(); ++i) {
        if (m_queue.at(i) == command) {
            // A command that was still waiting is removed without any report to the exchanger.
            const DeviceCommand removed = m_queue.takeAt(i);
            qCDebug(lcLink).noquote() << "Cancelled cmd seqNumber:" << QStringLiteral("0x%1").arg(removed.seqNumber(), 0, 16);
            return;
        }
    }
    if (command == m_current && m_cmdTimer.isActive()) {
        if (abortBlockTransfer()) {
            qCDebug(lcLink).noquote() << "Successfully aborted" << m_current.toString();
            finishCurrent();
        } else {
            qCDebug(lcLink).noquote() << m_current.toString() << "could not be aborted.";
            // The command stays current and may still be answered, but it is not resent: the next
            // expiry fails it.
            m_tries = MaxResends;
        }
    }
}

void AbstractDEProtocol::stopConnectionSupervision()
{
    // From here on silence no longer takes the peer offline, while commands keep their own
    // time-outs.
    m_supervising = false;
    m_connectionTimer.stop();
}

void AbstractDEProtocol::abortAll()
{
    // finishCurrent() is not used here because it would send the next queued command.
    if (m_cmdTimer.isActive()) {
        m_cmdTimer.stop();
        m_exchanger.reportCmdTimedOut(m_current);
    }
    while (!m_queue.isEmpty())
        m_exchanger.reportCmdTimedOut(m_queue.takeFirst());
}

} // namespace Pxa
