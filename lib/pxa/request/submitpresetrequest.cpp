/*
 * Uploads the images of a preset strictly one after another. Each image goes to all command
 * factories of the device, and the next one follows only when all of them have answered. send()
 * starts with image 0; after that handleResponse() counts the answers down in m_remainingAnswers
 * and either calls sendCurrentImage() for the next image or finishes.
 */
#include "pxa/request/submitpresetrequest.h"

#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

namespace {
// Fetches the communicator for the base class, which is constructed before m_device is set.
DeviceCommunicator *submitPresetRequestCommunicatorOf(Device *device)
{
    return device ? qobject_cast<DeviceCommunicator *>(device->communicator()) : nullptr;
}
} // namespace

SubmitPresetRequest::SubmitPresetRequest(Device *device, const QVector<QByteArray> &images,
                                         const PresetInfoList::Index &idx)
    : BasicRequest(submitPresetRequestCommunicatorOf(device))
    , m_device(device)
    , m_idx(idx)
    , m_images(images)
{
}

void SubmitPresetRequest::send()
{
    if (isFinished())
        return;
    if (m_images.isEmpty()) {
        failLater(ApplicationError);
        return;
    }
    sendCurrentImage();
}

void SubmitPresetRequest::sendCurrentImage()
{
    m_remainingAnswers = 0;
    if (m_device) {
        for (AbstractDeviceCommandFactory *factory : m_device->commandFactories()) {
            queueCommand(factory->submitPreset(m_idx, m_images.at(m_currentImage),
                                               static_cast<quint8>(m_currentImage)));
            ++m_remainingAnswers;
        }
    }
    // No device or no factory means that no answer can arrive to move the upload on.
    if (m_remainingAnswers == 0) {
        qCWarning(lcRequest).noquote() << "Request queued no command";
        failLater(ApplicationError);
    }
}

double SubmitPresetRequest::mapProgress(double progress)
{
    // With 4 images, the one at index 1 half sent gives (1 + 0.5) / 4 = 0.375.
    return (m_currentImage + progress) / m_images.size();
}

void SubmitPresetRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(header);
    Q_UNUSED(blockData);
    --m_remainingAnswers;
    if (m_remainingAnswers > 0) {
        qCDebug(lcRequest).noquote() << m_remainingAnswers << "members left to answer...";
        return;
    }
    // With three factories the first two answers return above and the third gets here, so the
    // index moves once per image.
    ++m_currentImage;
    if (m_currentImage < m_images.size())
        sendCurrentImage();
    else
        finish();
}

Device *SubmitPresetRequest::device() const
{
    return m_device.data();
}

} // namespace Pxa
