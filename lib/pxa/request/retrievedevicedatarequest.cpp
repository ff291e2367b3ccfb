/*
 * Reads device data entries and checks that they come from one device. send() queues and counts
 * the commands of the factory that commandFactory() finds; handleResponse() checks an answer's
 * size, unique id and name before storing its entry, and finishes when the counts match. Answers
 * with protocol version index 1 have two bytes before the entry and may carry extension bytes
 * after it.
 */
#include "pxa/request/retrievedevicedatarequest.h"

#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

namespace {

constexpr int EntrySize = DeviceData::EntrySize;
constexpr int NameOffset = 33;
constexpr int NameWidth = 32;

DeviceCommunicator *communicatorOf(Device *device)
{
    return device ? qobject_cast<DeviceCommunicator *>(device->communicator()) : nullptr;
}

} // namespace

RetrieveDeviceDataRequest::RetrieveDeviceDataRequest(Device *device)
    : BasicRequest(communicatorOf(device))
    , m_device(device)
    , m_forDevice(true)
    , m_expectedUniqueId(device ? device->uniqueId() : 0)
{
}

// The factory is kept as a raw pointer, so it must outlive its use in send() and targetAddress().
RetrieveDeviceDataRequest::RetrieveDeviceDataRequest(AbstractDeviceCommandFactory *factory,
                                                     DeviceCommunicator *communicator)
    : BasicRequest(communicator)
    , m_commandFactory(factory)
{
}

AbstractDeviceCommandFactory *RetrieveDeviceDataRequest::commandFactory() const
{
    if (!m_forDevice)
        return m_commandFactory;
    // The device was deleted or null from the start; send() then queues nothing and fails the
    // request.
    if (!m_device)
        return nullptr;
    const auto factories = m_device->commandFactories();
    return factories.isEmpty() ? nullptr : factories.first();
}

QHostAddress RetrieveDeviceDataRequest::targetAddress() const
{
    const AbstractDeviceCommandFactory *factory = commandFactory();
    return factory ? factory->connectionInfo().address : QHostAddress();
}

void RetrieveDeviceDataRequest::send()
{
    if (isFinished())
        return;
    m_expectedAnswers = 0;
    if (AbstractDeviceCommandFactory *factory = commandFactory()) {
        for (const DeviceCommand &command : factory->retrieveDeviceData()) {
            queueCommand(command);
            ++m_expectedAnswers;
        }
    }
    if (m_expectedAnswers == 0) {
        qCWarning(lcRequest).noquote() << "Request queued no command";
        failLater(ApplicationError);
    }
}

void RetrieveDeviceDataRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    // Without a data block the entry is taken from the header's own payload.
    const QByteArray data = blockData.isEmpty() ? header->payload() : blockData;
    const bool v2 = header->protocolVersionIndex() == 1;
    if (data.size() < EntrySize || (v2 && data.size() < EntrySize + 2)) {
        qCWarning(lcRequest).noquote() << "Size of received data is too small:" << data.size();
        fail(ApplicationError);
        return;
    }
    QByteArray entry;
    if (v2) {
        if (!checkCrtFlags(static_cast<quint8>(data.at(0)), {}))
            return;
        entry = data.mid(2, EntrySize);
        // The extension is whatever follows the entry, possibly nothing.
        m_deviceDataExtensions.append(data.mid(2 + EntrySize));
    } else {
        entry = data.left(EntrySize);
    }
    const quint32 uid = header->uniqueId();
    // An expected id of 0 means none is known yet, and the first answer sets it: once 0x12 has
    // answered, an answer from 0x13 fails the request.
    if (m_expectedUniqueId != 0 && m_expectedUniqueId != uid) {
        qCWarning(lcRequest).noquote() << "The request sent to" << QStringLiteral("0x%1").arg(m_expectedUniqueId, 0, 16)
                             << "was answered by" << QStringLiteral("0x%1").arg(uid, 0, 16)
                             << ". Is there an IP conflict?";
        fail(ApplicationError);
        return;
    }
    if (m_expectedUniqueId == 0)
        m_expectedUniqueId = uid;
    // The 32-byte name field must contain a zero byte, so a name has at most 31 bytes and a reader
    // that stops at the zero stays inside the field.
    if (!entry.mid(NameOffset, NameWidth).contains('\0')) {
        qCWarning(lcRequest).noquote() << "Received invalid data.";
        fail(ApplicationError);
        return;
    }
    m_deviceData.append(entry);
    ++m_answers;
    if (m_answers == m_expectedAnswers)
        finish();
}

} // namespace Pxa
