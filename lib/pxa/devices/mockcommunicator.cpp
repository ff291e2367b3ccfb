#include "pxa/devices/mockcommunicator.h"

#include <QDebug>

#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/mockdeviceerror.h"
#include "pxa/link/basicheader.h"

namespace Pxa {

MockCommunicator::MockCommunicator(MockDevice *device)
    : DeviceCommunicator(device)
    , m_device(device)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &MockCommunicator::answerNext);
}

MockCommunicator::~MockCommunicator() = default;

void MockCommunicator::queueCmd(Pxa::DeviceCommand command)
{
    m_queue.append(command);
    if (!m_timer->isActive())
        m_timer->start();
}

void MockCommunicator::cancelCmd(Pxa::DeviceCommand command)
{
    m_queue.removeOne(command);
}

void MockCommunicator::lockIp(QHostAddress address)
{
    Q_UNUSED(address);
}

void MockCommunicator::unlockIp(QHostAddress address)
{
    Q_UNUSED(address);
}

AbstractHeaderPtr MockCommunicator::errorHeader(const DeviceErrorCode &code) const
{
    auto header = QSharedPointer<BasicHeader>::create();
    header->setFlag(BasicHeader::RES, true);
    header->setFlag(BasicHeader::EXP, false);
    header->setUniqueId(m_device->uniqueId());
    header->setError(code);
    return header;
}

void MockCommunicator::answerNext()
{
    if (m_queue.isEmpty())
        return;
    const DeviceCommand command = m_queue.takeFirst();
    if (!m_device->isOnline()) {
        emit cmdTimedOut(command);
    } else {
        // The handler's own errors become the device's refusal. Anything
        // else it throws is a fault of the program, not an answer of the
        // device: it is answered with no header at all, which ends the
        // request as unusable. Nothing thrown may leave this timer slot.
        MockDevice::Answer answer;
        try {
            answer = m_device->handleMockCommand(command);
        } catch (const MockDeviceError &e) {
            qCDebug(lcDevices).noquote() << "Demo device refuses" << command.toString() << ":" << e.what();
            answer = {errorHeader(e.errorCode()), QByteArray()};
        } catch (const Exception &e) {
            qCDebug(lcDevices).noquote() << "Demo device failed on" << command.toString() << ":" << e.message();
            answer = {errorHeader(DeviceErrorCode(DeviceErrorCode::Internal)), QByteArray()};
        } catch (const std::exception &e) {
            qCWarning(lcDevices).noquote() << "Demo device cannot answer" << command.toString() << ":" << e.what();
            answer = {AbstractHeaderPtr(), QByteArray()};
        } catch (...) {
            qCWarning(lcDevices).noquote() << "Demo device cannot answer" << command.toString();
            answer = {AbstractHeaderPtr(), QByteArray()};
        }
        emit receivedResponse(command, answer.first, answer.second);
    }
    if (!m_queue.isEmpty())
        m_timer->start();
}

} // namespace Pxa
