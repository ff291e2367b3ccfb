#include "request/retrievepresetrequest.h"

#include <QDebug>

#include "link/abstractdevicecommandfactory.h"

namespace Pxa {

RetrievePresetRequest::RetrievePresetRequest(Device *device, const PresetInfoList::Index &idx,
                                             std::optional<quint8> component, bool rawOnly)
    : DeviceRequest(device)
    , m_component(component)
    , m_idx(idx)
    , m_rawOnly(rawOnly)
{
}

QList<DeviceCommand> RetrievePresetRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    return factory->retrievePreset(m_idx.index, m_component, m_idx.up ? 1 : 0);
}

void RetrievePresetRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(header);
    if (!m_rawOnly) {
        // No binary converter is available to this request kind yet.
        qWarning().noquote() << "Failed to import the received preset:" << "no binary converter";
        fail(ApplicationError);
        return;
    }
    m_images.append(blockData);
    ++m_receivedCount;
    if (m_receivedCount == commandCount())
        finish();
}

double RetrievePresetRequest::mapProgress(double progress)
{
    return commandCount() > 0 ? (m_receivedCount + progress) / commandCount() : progress;
}

} // namespace Pxa
