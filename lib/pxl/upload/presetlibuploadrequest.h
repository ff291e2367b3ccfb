#pragma once

#include <QByteArray>
#include <QPair>
#include <QPointer>
#include <QVector>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/sequentialrequest.h"

namespace Pxa {
class Device;
class DPreset;
class SimpleCommandRequest;
} // namespace Pxa

namespace Pxl {

// Writes a preset library into a device in one go: empties the library area
// of the flash, erases the presets that are to go, stores the presets that
// are to be written, uploads the library image and reads the preset list
// again. Every step is queued at once, in this order, with equal weights; the
// request finishes when the list read has finished and fails with the first
// step that fails, cancelling the others.
class PresetLibUploadRequest : public Pxa::SequentialRequest
{
    Q_OBJECT
public:
    using PresetAt = QPair<const Pxa::DPreset *, Pxa::PresetInfoList::Index>;

    // The presets are converted into the device's images before the
    // constructor returns; they are not kept. The leading value goes in front
    // of the image, little-endian.
    PresetLibUploadRequest(const QVector<PresetAt> &presetsToStore,
                           const QVector<Pxa::PresetInfoList::Index> &indicesToErase, const QByteArray &libraryImage,
                           quint32 leadingValue, Pxa::Device *device);
    ~PresetLibUploadRequest() override;

    // 0 flash reset, 1 erases, 2 stores, 3 library upload, 4 list read, 5 done.
    int phase() const;

signals:
    void uploadPhaseChanged();

protected:
    void onSubRequestFinished(Pxa::AbstractRequest *request) override;

private:
    QPointer<Pxa::SimpleCommandRequest> m_resetRequest;
    QVector<QPointer<Pxa::AbstractRequest>> m_eraseRequests;
    QVector<QPointer<Pxa::AbstractRequest>> m_submitRequests;
    QPointer<Pxa::SimpleCommandRequest> m_libraryUploadRequest;
    QPointer<Pxa::AbstractRequest> m_listReadRequest;
};

} // namespace Pxl
