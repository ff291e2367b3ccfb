/*
 * Passes one preset of the local speaker library on to the device uploader. The request and its
 * target are logged first, so a refused call still shows in the log, and nothing starts unless
 * both the library's store for the definition and the device are there.
 */
#include "controller/actions/speakerpresetupload.h"

#include <QSharedPointer>

#include "common/core/logcategories.h"
#include "common/dialogs/promptuploaddialogs.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/db/abstractpresetdb.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/upload/projectdeviceuploader.h"

namespace TarnixCon {

bool uploadSpeakerPresetFromLibrary(Pxl::SpeakerLibrary *library, const QString &dsdId, int presetIndex,
                                    Pxa::Device *device, QObject *window)
{
    const QSharedPointer<Pxl::AbstractPresetDb> store = library ? library->presetStore(dsdId) : nullptr;
    qCInfo(PxaGui::lcController).noquote() << "Uploading to" << (device ? device->displayName() : QString()) << ":"
                                           << QStringLiteral("DsdId(%1)").arg(dsdId) << presetIndex;
    if (!store || !device) {
        qCWarning(PxaGui::lcController).noquote()
            << "The speaker preset" << presetIndex << "of" << dsdId << "is in no library at hand";
        return false;
    }
    Pxl::ProjectDeviceUploader::uploadPresets(store, device, {presetIndex},
                                              std::make_shared<PxaGui::PromptUploadDialogs>(), window);
    // True says only that the upload was handed over; its outcome is not known here.
    return true;
}

} // namespace TarnixCon
