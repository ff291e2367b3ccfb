/*
 * Sends a request's commands to one device: send() asks the subclass's buildCommands() for the
 * commands of each command factory, queues them and counts them. Several subclasses compare their
 * answers with commandCount() to know when the last one is in. An address fixed by retainLocalIp()
 * applies only to commands queued afterwards, so call it before send().
 */
#include "pxa/request/devicerequest.h"

#include <QDebug>
#include <QThread>
#include <exception>

#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

DeviceRequest::DeviceRequest(Device *device)
    : BasicRequest(device ? qobject_cast<DeviceCommunicator *>(device->communicator()) : nullptr)
    , m_device(device)
{
}

DeviceRequest::~DeviceRequest() = default;

void DeviceRequest::send()
{
    if (isFinished())
        return;
    m_commandCount = 0;
    try {
        // The device is held weakly: once it is deleted the loop is skipped, the count stays 0 and
        // the request fails below.
        if (m_device) {
            for (AbstractDeviceCommandFactory *factory : m_device->commandFactories()) {
                if (!factory)
                    continue;
                for (DeviceCommand command : buildCommands(factory)) {
                    // A null address leaves the command's own local address as the factory set it.
                    if (!m_localAddress.isNull())
                        command.localAddress = m_localAddress;
                    queueCommand(command);
                    ++m_commandCount;
                }
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcRequest).noquote() << "Could not build the commands of a request:" << e.what();
        // Commands already queued are answered without effect.
        failLater(ApplicationError);
        return;
    }
    // Nothing to wait for: no answer would ever end the request.
    if (m_commandCount == 0) {
        qCWarning(lcRequest).noquote() << "Request queued no command";
        failLater(ApplicationError);
    }
}

void DeviceRequest::retainLocalIp()
{
    const QHostAddress ip = m_device ? m_device->ipAddress() : QHostAddress();
    if (ip.isNull()) {
        qCDebug(lcRequest).noquote() << "No IP to retain.";
        return;
    }
    QObject *comm = m_device->communicator();
    if (!comm)
        return;
    // A blocking queued call into the caller's own thread would deadlock, so that case is called
    // directly; from another thread the caller waits until local is filled.
    QHostAddress local;
    const Qt::ConnectionType type =
        comm->thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
    if (!QMetaObject::invokeMethod(comm, "localIpForIpAddr", type, Q_RETURN_ARG(QHostAddress, local),
                                   Q_ARG(QHostAddress, ip))) {
        qCWarning(lcRequest).noquote() << "Communicator cannot tell its local address";
        return;
    }
    qCDebug(lcRequest).noquote() << "Fixing local ip for DeviceRequest to" << local.toString();
    m_localAddress = local;
}

Device *DeviceRequest::device() const
{
    return m_device.data();
}

} // namespace Pxa
