#include "pxa/devices/presetbackup.h"

#include <QDebug>
#include <exception>
#include <utility>

#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/submitpresetrequest.h"

namespace Pxa {

PresetBackup::PresetBackup(QObject *parent)
    : QObject(parent)
{
}

PresetBackup::~PresetBackup() = default;

bool PresetBackup::isEmpty() const
{
    return !m_activePreset && m_remaining <= 0;
}

// --- download ----------------------------------------------------------------

void PresetBackup::download(PresetListSyncer *syncer, quint8 component)
{
    // The reads ask for list positions counted from the presets read so far,
    // so a new download starts from nothing.
    qDeleteAll(m_presets);
    m_presets.clear();
    delete m_activePreset;
    m_activePreset = nullptr;
    m_pendingRequests.clear();

    m_syncer = syncer;
    m_component = component;
    int count = 0;
    if (syncer) {
        const PresetInfoList &list = syncer->presetList();
        // A list without any component holds no presets: only the active
        // preset is read.
        if (list.componentCount() > 0)
            count = list.count(component == FirstComponent ? 0 : component);
    }
    m_total = m_remaining = count + 1;

    RetrievePresetRequest *read = syncer ? syncer->retrieveLivePreset(component) : nullptr;
    watchRead(read, true);
}

void PresetBackup::downloadNext()
{
    if (m_remaining == 0) {
        emit downloadFinished();
        return;
    }
    RetrievePresetRequest *read = m_syncer ? m_syncer->retrievePresetAt(m_presets.size(), m_component) : nullptr;
    watchRead(read, false);
}

void PresetBackup::watchRead(AbstractRequest *request, bool active)
{
    auto *read = qobject_cast<RetrievePresetRequest *>(request);
    if (!read) {
        qCWarning(lcDevices).noquote() << "Preset backup: the device cannot be read.";
        // Like the failure of a read, reported from the event loop.
        QMetaObject::invokeMethod(this, &PresetBackup::failDownload, Qt::QueuedConnection);
        return;
    }
    m_pendingRequests = {read};
    connect(read, &AbstractRequest::progressed, this, [this, read](double p) {
        if (m_pendingRequests.contains(read))
            reportProgress(p);
    });
    connect(read, &AbstractRequest::failed, this, [this, read]() {
        if (!m_pendingRequests.contains(read))
            return;
        m_pendingRequests.clear();
        failDownload();
    });
    connect(read, &AbstractRequest::finished, this, [this, read, active]() {
        if (!m_pendingRequests.contains(read))
            return;
        m_pendingRequests.clear();
        DPreset *preset = read->preset();
        if (!preset) {
            qCWarning(lcDevices).noquote() << "Preset backup: a read ended without a preset.";
            failDownload();
            return;
        }
        // The preset belongs to the request until it gets a parent here.
        preset->setParent(this);
        if (active)
            m_activePreset = preset;
        else
            m_presets.append(preset);
        --m_remaining;
        downloadNext();
    });
}

void PresetBackup::failDownload()
{
    emit downloadFailed();
}

// --- restore -----------------------------------------------------------------

void PresetBackup::restore(PresetListSyncer *syncer, bool replace)
{
    m_pendingRequests.clear();
    m_total = m_remaining = m_presets.size() + 1;
    const int count = syncer ? syncer->presetList().count(0) : 0;
    qCDebug(lcDevices).noquote() << "Before restore:" << count << "Presets in device library.";
    try {
        if (!syncer)
            throw Exception(QStringLiteral("no preset-list syncer"));
        keepUpload(syncer->uploadLivePreset(m_activePreset, false));
        for (int i = 0; i < m_presets.size(); ++i) {
            if (replace && i < count)
                keepUpload(syncer->submitPresetAtPosition(i, m_presets.at(i)));
            else
                keepUpload(syncer->uploadPreset(m_presets.at(i), PresetInfoList::Index(0, false, 0), false));
        }
    } catch (const std::exception &e) {
        // No place for a new preset, or no device: the uploads started so far
        // are withdrawn like after a failed upload.
        qCWarning(lcDevices).noquote() << "Preset backup: cannot upload the presets:" << e.what();
        uploadFailed(AbstractRequest::ApplicationError);
    }
}

void PresetBackup::keepUpload(AbstractRequest *request)
{
    if (!request)
        throw Exception(QStringLiteral("the syncer has no device"));
    m_pendingRequests.append(request);
    connect(request, &AbstractRequest::progressed, this, &PresetBackup::reportProgress);
    connect(request, &AbstractRequest::finished, this, [this, request]() { uploadFinished(request); });
    connect(request, &AbstractRequest::failed, this, &PresetBackup::uploadFailed);
}

void PresetBackup::uploadFinished(AbstractRequest *request)
{
    m_pendingRequests.removeAll(request);
    if (m_remaining < 0) {
        qCDebug(lcDevices).noquote() << "One preset has been restored, but another operation had already failed.";
        return;
    }
    if (--m_remaining == 0)
        emit restoreFinished();
}

void PresetBackup::uploadFailed(AbstractRequest::FailureReason reason)
{
    qCDebug(lcDevices).noquote() << "Preset upload failed. Reason" << AbstractRequest::failureReasonText(reason)
                                 << ", tasks left" << m_remaining;
    if (m_remaining < 0)
        return;
    m_remaining = -1;
    // Cancelled requests report their end at once; the list is cleared first.
    const QList<QPointer<AbstractRequest>> pending = std::exchange(m_pendingRequests, {});
    for (const QPointer<AbstractRequest> &request : pending) {
        if (request)
            request->cancel();
    }
    emit restoreFailed();
}

void PresetBackup::reportProgress(double progress)
{
    // Nothing is counted any more once a restore has failed.
    if (m_total > 0 && m_remaining >= 0)
        emit operationProgressed((m_total - m_remaining + progress) / m_total);
}

} // namespace Pxa
