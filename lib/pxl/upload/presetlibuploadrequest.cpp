/*
 * Queues the whole chain of device commands in the constructor and afterwards only observes it
 * through guarded pointers. Commands built here need an explicit send(), while the syncer's calls
 * hand back requests that are just added to the sequence. Progress is worked out on demand from
 * what is still running, so no step counter has to be kept up to date.
 */
#include "pxl/upload/presetlibuploadrequest.h"

#include <QtEndian>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"

namespace Pxl {

namespace {

constexpr quint8 presetLibUploadRequestAllComponents = 255;
constexpr int FlashResetTimeoutMs = 20000;

// A null pointer counts as not running, so a request that is already destroyed does not hold
// phase() back.
bool isRunning(const QPointer<Pxa::AbstractRequest> &request)
{
    return request && !request->isFinished();
}

} // namespace

PresetLibUploadRequest::PresetLibUploadRequest(const QVector<PresetAt> &presetsToStore,
                                               const QVector<Pxa::PresetInfoList::Index> &indicesToErase,
                                               const QByteArray &libraryImage, quint32 leadingValue,
                                               Pxa::Device *device)
{
    Pxa::PresetListSyncer *syncer = device->presetListSyncer;
    // The 3 covers reset, library upload and list read, and keeps the divisor above zero. Two
    // stores and one erase give 1/6 per step.
    const double weight = 1.0 / double(presetsToStore.size() + indicesToErase.size() + 3);

    m_resetRequest = new Pxa::SimpleCommandRequest(device, [](Pxa::AbstractDeviceCommandFactory *factory) {
        return factory->resetFlash(1);
    });
    m_resetRequest->setTimeout(FlashResetTimeoutMs);
    addRequest(m_resetRequest, weight);
    m_resetRequest->send();

    // 0x01020304 becomes the bytes 04 03 02 01 on any host.
    QByteArray leading(4, '\0');
    qToLittleEndian<quint32>(leadingValue, leading.data());
    m_libraryUploadRequest =
        new Pxa::SimpleCommandRequest(device, [libraryImage, leading](Pxa::AbstractDeviceCommandFactory *factory) {
            return factory->uploadPresetLibrary(presetLibUploadRequestAllComponents, libraryImage, leading);
        });

    for (const Pxa::PresetInfoList::Index &index : indicesToErase) {
        Pxa::AbstractRequest *erase = syncer->erasePreset(index, true, presetLibUploadRequestAllComponents);
        m_eraseRequests.append(erase);
        addRequest(erase, weight);
    }
    for (const PresetAt &preset : presetsToStore) {
        Pxa::AbstractRequest *submit = syncer->submitPresetAt(preset.first, preset.second, true);
        m_submitRequests.append(submit);
        addRequest(submit, weight);
    }

    addRequest(m_libraryUploadRequest, weight);
    m_libraryUploadRequest->send();

    m_listReadRequest = syncer->retrievePresetList();
    addRequest(m_listReadRequest, weight);
}

PresetLibUploadRequest::~PresetLibUploadRequest() = default;

// The tests follow the queue order and the first running step wins, so a later step cannot hide an
// earlier one.
int PresetLibUploadRequest::phase() const
{
    if (isRunning(m_resetRequest.data()))
        return 0;
    for (const auto &erase : m_eraseRequests) {
        if (isRunning(erase))
            return 1;
    }
    for (const auto &submit : m_submitRequests) {
        if (isRunning(submit))
            return 2;
    }
    if (isRunning(m_libraryUploadRequest.data()))
        return 3;
    if (isRunning(m_listReadRequest))
        return 4;
    return 5;
}

// The signal goes out before finish(), so listeners can still query phase() at the last step.
void PresetLibUploadRequest::onSubRequestFinished(Pxa::AbstractRequest *request)
{
    emit uploadPhaseChanged();
    if (request == m_listReadRequest)
        finish();
}

} // namespace Pxl
