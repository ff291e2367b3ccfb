/*
 * Fetches the contents of a preset slot as one or more binary images and, outside raw mode, turns
 * them into a single preset. The commands from buildCommands() set how many answers are expected,
 * and handleResponse() handles one image per call until that count is reached. Each image is
 * converted as it arrives, so a broken part ends the request early, while joining waits for the
 * last one. Outside raw mode m_images and m_presets grow in step, in order of arrival.
 */
#include "pxa/request/retrievepresetrequest.h"

#include <QDebug>

#include "pxa/core/exception.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/image/abstractpresetpreprocessor.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/preset/dpreset.h"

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
        Device *dev = device();
        if (!dev || !dev->binaryConverter) {
            qCWarning(lcRequest).noquote() << "Failed to import the received preset:" << "no binary converter";
            fail(ApplicationError);
            return;
        }
        try {
            DPreset *part = dev->binaryConverter->presetFromBinary(blockData);
            // As a child of the request the part is deleted with it, also when a later part fails
            // to convert.
            part->setParent(this);
            qCDebug(lcRequest).noquote() << "Received preset: type=" << QStringLiteral("PTI%1").arg(part->presetTypeId())
                               << ", part" << m_receivedCount + 1 << "of" << commandCount();
            m_presets.append(part);
        } catch (const TreeImportFailure &e) {
            qCWarning(lcRequest).noquote() << "Failed to import the received preset:" << e.message();
            fail(ApplicationError);
            return;
        }
    }
    // Reached in raw mode or after a successful conversion, so a part that could not be imported
    // is neither stored nor counted.
    m_images.append(blockData);
    ++m_receivedCount;
    if (m_receivedCount < commandCount())
        return;
    if (m_rawOnly) {
        finish();
        return;
    }
    Device *dev = device();
    if (!dev || !dev->presetPreprocessor) {
        // A device without preprocessor keeps its presets whole.
        if (m_presets.size() == 1) {
            m_preset = m_presets.first();
            finish();
        } else {
            qCWarning(lcRequest).noquote() << "Failed to re-assemble Preset:" << "no preset preprocessor";
            fail(ApplicationError);
        }
        return;
    }
    try {
        // The result may be one of the parts or a new object. The parts already belong to the
        // request, so only a new object is given its parent here.
        m_preset = dev->presetPreprocessor->unprocess(m_presets, dev->deviceData());
        if (m_preset && !m_presets.contains(m_preset))
            m_preset->setParent(this);
    } catch (const Exception &e) {
        qCWarning(lcRequest).noquote() << "Failed to re-assemble Preset:" << e.message();
        fail(ApplicationError);
        return;
    }
    finish();
}

double RetrievePresetRequest::mapProgress(double progress)
{
    // Each answer is an equal share of the whole: with 4 commands, 1 image received and the next
    // one half done, (1 + 0.5) / 4 gives 0.375. Without commands the value passes through, which
    // avoids a division by zero.
    return commandCount() > 0 ? (m_receivedCount + progress) / commandCount() : progress;
}

} // namespace Pxa
