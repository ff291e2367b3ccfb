#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/scenario/presetdevicespec.h"

namespace Pxa {
class PresetListSyncer;
class RetrievePresetRequest;
} // namespace Pxa

namespace Pxl {

class PresetsSystemModel;

// Downloads presets from a device into the scenario's library under one
// device profile. Downloads started one after another share the pending
// list: downloadFinished comes when the last pending preset is stored; the
// first failure cancels every pending download (which then stay silent) and
// is reported once. Presets stored before a failure stay in the library.
class PresetLibraryDownloads : public QObject
{
    Q_OBJECT
public:
    // The presets model is not owned.
    explicit PresetLibraryDownloads(PresetsSystemModel *presets, QObject *parent = nullptr);
    ~PresetLibraryDownloads() override;

    void download(Pxa::PresetListSyncer *source, const QList<Pxa::PresetInfoList::Index> &indexes,
                  const PresetDeviceSpec &spec);
    void cancelPendingDownloads();
    int pendingCount() const { return m_pending.size(); }

signals:
    void downloadStarted(const QString &text);
    void downloadFinished();
    void downloadFailed(const QString &report);

private:
    void onPresetDownloaded(Pxa::RetrievePresetRequest *request, const PresetDeviceSpec &spec);
    void onDownloadFailed(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason,
                          const QString &deviceName);

    QPointer<PresetsSystemModel> m_presets;
    QList<QPointer<Pxa::AbstractRequest>> m_pending;
};

} // namespace Pxl
