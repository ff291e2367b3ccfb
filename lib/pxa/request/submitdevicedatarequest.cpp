/*
 * Writes device data through every command factory of a device and finishes when all queued
 * commands are answered. send() builds and queues the commands and counts them in
 * m_expectedAnswers; handleResponse() counts up to that number. The two constructors choose the
 * mode: one takes an entry, the other sets m_rawOnly and fills the entry with zero bytes.
 */
#include "pxa/request/submitdevicedatarequest.h"

#include <QDebug>
#include <exception>

#include "pxa/core/logcategories.h"
#include "pxa/identity/devicedata.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

namespace {
// Used while the base class is being constructed, when m_device does not exist yet. A null device
// or a communicator of another type gives null.
DeviceCommunicator *submitDeviceDataRequestCommunicatorOf(Device *device)
{
    return device ? qobject_cast<DeviceCommunicator *>(device->communicator()) : nullptr;
}
} // namespace

// The entry is brought to exactly DeviceData::EntrySize bytes: a longer one is cut off, a shorter
// one is filled up with zero bytes at its end.
SubmitDeviceDataRequest::SubmitDeviceDataRequest(Device *device, const QByteArray &entry, const QByteArray &extra,
                                                 quint8 component)
    : BasicRequest(submitDeviceDataRequestCommunicatorOf(device))
    , m_device(device)
    , m_entry(entry.left(DeviceData::EntrySize).leftJustified(DeviceData::EntrySize, '\0'))
    , m_extra(extra)
    , m_component(component)
{
}

SubmitDeviceDataRequest::SubmitDeviceDataRequest(Device *device, const QByteArray &extra, quint8 component)
    : BasicRequest(submitDeviceDataRequestCommunicatorOf(device))
    , m_device(device)
    , m_entry(DeviceData::EntrySize, '\0')
    , m_extra(extra)
    , m_rawOnly(true)
    , m_component(component)
{
}

void SubmitDeviceDataRequest::send()
{
    if (isFinished())
        return;
    m_expectedAnswers = 0;
    try {
        if (m_device) {
            const auto factories = m_device->commandFactories();
            for (int i = 0; i < factories.size(); ++i) {
                // Each factory gets its own version of the entry, chosen by its index in the list.
                const QByteArray entry = m_device->patchDeviceDataEntry(m_entry, i);
                for (const DeviceCommand &command :
                     factories.at(i)->submitDeviceData(entry, m_extra, m_rawOnly, m_component)) {
                    queueCommand(command);
                    // Counted per command and not per factory, since one factory may return
                    // several commands.
                    ++m_expectedAnswers;
                }
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcRequest).noquote() << "Could not build the commands of a request:" << e.what();
    }
    // With nothing queued no answer would ever end the request, so it has to fail here.
    if (m_expectedAnswers == 0) {
        qCWarning(lcRequest).noquote() << "Request queued no command";
        failLater(ApplicationError);
    }
}

void SubmitDeviceDataRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(header);
    Q_UNUSED(blockData);
    ++m_answers;
    if (m_answers == m_expectedAnswers)
        finish();
}

Device *SubmitDeviceDataRequest::device() const
{
    return m_device.data();
}

} // namespace Pxa
