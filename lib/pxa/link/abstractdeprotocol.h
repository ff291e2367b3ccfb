#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

#include "pxa/link/abstractdataexchanger.h"
#include "pxa/link/abstractheader.h"
#include "pxa/link/devicecommand.h"

namespace Pxa {

// The protocol engine of one peer (a device address or a serial port): queues
// the peer's commands, sends one at a time, resends it on time-out, matches
// the response by sequence number and supervises the connection. What differs
// between protocol versions is left to the subclasses.
class AbstractDEProtocol : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 UnknownUniqueId = 0xFFFFFFFFu;
    // Resends after the first send; the command fails at the next expiry.
    static constexpr int MaxResends = 3;

    AbstractDEProtocol(AbstractDataExchanger &exchanger, QObject *parent = nullptr);
    ~AbstractDEProtocol() override;

    // Wraps an engine for its exchanger: releasing the last reference fails
    // every pending command (abortAll) and deletes the engine later.
    static QSharedPointer<AbstractDEProtocol> makeShared(AbstractDEProtocol *engine);

    virtual int protocolVersionIndex() const = 0;
    virtual void startBlockTransfer(const DeviceCommand &command) = 0;
    virtual void resetBlockTransfer() = 0;
    virtual AbstractHeaderPtr handleIncoming(const QByteArray &bytes) = 0;
    virtual QByteArray blockTransferData(quint16 seqNumber) = 0;
    virtual bool abortBlockTransfer() { return false; }
    virtual bool resendBlock() = 0;
    virtual bool isResponseComplete(const AbstractHeader &header) = 0;
    virtual int currentCmdTimeout() const = 0;
    virtual int actionNo() const { return -1; }

    void queueCmd(const DeviceCommand &command);
    void cancelCmd(const DeviceCommand &command);
    void processPacket(const QByteArray &bytes);
    void noteAlive(quint32 uniqueId);
    void reportProgress(double fraction);
    bool isBusy() const { return m_cmdTimer.isActive(); }
    void stopConnectionSupervision();
    void abortAll();

    quint32 uniqueId() const { return m_uniqueId; }
    const DeviceCommand &currentCommand() const { return m_current; }
    int queuedCount() const { return m_queue.size(); }
    int tries() const { return m_tries; }
    bool isSupervising() const { return m_supervising; }
    bool isConnectionTimerActive() const { return m_connectionTimer.isActive(); }
    // The interval the connection timer was last started with.
    int connectionTimerInterval() const { return m_connectionInterval; }

signals:
    void newProtocolStarted(Pxa::AbstractDEProtocol *engine, uint uniqueId, int versionIndex);
    void onlineStateChanged(Pxa::AbstractDEProtocol *engine, uint uniqueId, int versionIndex, bool online);
    void cmdProgressed(Pxa::DeviceCommand command, double progress);
    void receivedResponse(Pxa::DeviceCommand command, Pxa::AbstractHeaderPtr header, QByteArray data);

public slots:
    void onCmdTimeout();
    void onConnectionTimeout();

protected:
    AbstractDataExchanger &exchanger() const { return m_exchanger; }
    QString peerAddressText() const;

private:
    void sendNext();
    void sendActually();
    void finishCurrent();
    bool checkUniqueId(quint32 u);
    void refreshConnection();
    void startConnectionTimer(int milliseconds);
    void onConnectionTimerExpired();
    void reportHeader(const AbstractHeaderPtr &header);

    AbstractDataExchanger &m_exchanger;
    QList<DeviceCommand> m_queue;
    DeviceCommand m_current;
    QTimer m_cmdTimer;
    QTimer m_connectionTimer;
    // Packets move the connection's deadline without restarting the timer:
    // times in milliseconds of m_clock.
    QElapsedTimer m_clock;
    qint64 m_connectionDeadline = 0;
    qint64 m_connectionTimerExpiry = 0;
    int m_connectionInterval = 0;
    quint32 m_uniqueId = UnknownUniqueId;
    bool m_supervising = true;
    int m_tries = 0;
};

} // namespace Pxa
