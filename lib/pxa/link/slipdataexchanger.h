#pragma once

#include <QHash>
#include <QSharedPointer>
#include <QString>

#include "pxa/link/abstractdataexchanger.h"
#include "pxa/link/abstractdeprotocol.h"
#include "pxa/link/devicecommunicator.h"

namespace Pxa {

class SlipUdpPort;

// The device communicator of devices on serial ports: one SLIP/UDP port and one
// version-2 engine (without connection supervision) per port, opened when the
// first command for the port arrives. Ports are keyed by system location.
class SlipDataExchanger : public DeviceCommunicator, public AbstractDataExchanger
{
    Q_OBJECT
public:
    static constexpr quint16 OwnUdpPort = 5002;
    static constexpr quint16 DeviceUdpPort = 5001;

    explicit SlipDataExchanger(QObject *parent = nullptr);
    ~SlipDataExchanger() override;

    bool isPortBusy(const QString &systemLocation) const;
    bool isPortBusy(const QSerialPortInfo &port) const { return isPortBusy(port.systemLocation()); }
    // The engine of a port, for diagnostics and tests.
    AbstractDEProtocol *engineFor(const QString &systemLocation) const;

    bool sendData(AbstractDEProtocol *engine, const QByteArray &bytes) override;
    bool isReadyToSend(AbstractDEProtocol *engine) override;
    void reportCmdSent(const DeviceCommand &command) override;
    void reportCmdTimedOut(const DeviceCommand &command) override;
    void prepareCommand(AbstractDEProtocol *engine, const DeviceCommand &command) override;

public slots:
    void queueCmd(Pxa::DeviceCommand command) override;
    void cancelCmd(Pxa::DeviceCommand command) override;

signals:
    // The busy state of a port may have changed; ask isPortBusy.
    void portBusyChanged(QString systemLocation);

private:
    bool openPort(const QString &location);
    void onPacket(const SlipUdpPort *origin, const QByteArray &data);
    void onEngineOnlineStateChanged(AbstractDEProtocol *engine, uint uniqueId, int versionIndex, bool online);
    QString locationOfEngine(const AbstractDEProtocol *engine) const;
    SlipUdpPort *portOfEngine(const AbstractDEProtocol *engine) const;

    QHash<QString, QSharedPointer<SlipUdpPort>> m_ports;
    QHash<QString, QSharedPointer<AbstractDEProtocol>> m_engines;
    bool m_closing = false;
};

} // namespace Pxa
