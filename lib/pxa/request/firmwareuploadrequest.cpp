/*
 * Uploads one byte array to a device and reports progress over all the commands it takes.
 * DeviceRequest::send() gets the commands from buildCommands(); each answer then moves the
 * progress on by one command, and the answer that reaches the command count finishes the request.
 */
#include "pxa/request/firmwareuploadrequest.h"

#include <QDebug>
#include <QFile>

#include "pxa/core/logcategories.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

FirmwareUploadRequest::FirmwareUploadRequest(Device *device, int kind, const QByteArray &bytes, quint8 component)
    : DeviceRequest(device)
    , m_kind(kind)
    , m_bytes(bytes)
    , m_component(component)
{
}

FirmwareUploadRequest *FirmwareUploadRequest::fromFile(Device *device, const QString &path, int kind,
                                                       quint8 component)
{
    QByteArray bytes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    else
        qCWarning(lcRequest).noquote() << "Cannot read firmware file" << path << ":" << file.errorString();
    return new FirmwareUploadRequest(device, kind, bytes, component);
}

QList<DeviceCommand> FirmwareUploadRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    return factory->uploadFirmware(m_bytes, m_kind == Bootloader, m_component);
}

double FirmwareUploadRequest::progress() const
{
    return isFinished() ? 1.0 : m_progress;
}

double FirmwareUploadRequest::mapProgress(double progress)
{
    // The count is 0 before send(); using 1 then avoids a division by zero.
    const int commands = qMax(1, commandCount());
    // Answered commands count whole and the running one by its clamped share: with 4 commands, 1
    // answered and 0.5 of the next, the result is (1 + 0.5) / 4 = 0.375.
    m_progress = (m_answerCount + qBound(0.0, progress, 1.0)) / commands;
    return m_progress;
}

void FirmwareUploadRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(header);
    Q_UNUSED(blockData);
    ++m_answerCount;
    if (m_answerCount == commandCount()) {
        finish();
        return;
    }
    // The next command has not moved yet.
    emit progressed(mapProgress(0.0));
}

} // namespace Pxa
