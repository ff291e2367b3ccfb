/*
 * Fetches presets from a found device, one request each, and stores every result in the presets
 * model. m_pending lists the requests still awaited; both result handlers first take their request
 * off it and ignore one that is no longer listed. Storing the last awaited preset emits
 * downloadFinished, while the first failure cancels the others and emits downloadFailed, unless
 * the request was aborted.
 */
#include "pxl/libraries/presetlibrarydownloads.h"

#include <QCoreApplication>
#include <QDebug>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxl/scenario/presetssystemmodel.h"

namespace Pxl {

namespace {

QString downloadsTr(const char *text)
{
    return QCoreApplication::translate("Pxl::PresetLibraryDownloads", text);
}

} // namespace

PresetLibraryDownloads::PresetLibraryDownloads(PresetsSystemModel *presets, QObject *parent)
    : QObject(parent)
    , m_presets(presets)
{
}

PresetLibraryDownloads::~PresetLibraryDownloads()
{
    cancelPendingDownloads();
}

void PresetLibraryDownloads::download(Pxa::PresetListSyncer *source, const QList<Pxa::PresetInfoList::Index> &indexes,
                                      const PresetDeviceSpec &spec)
{
    Pxa::Device *device = source ? source->device() : nullptr;
    if (!device)
        return;
    // The name is copied into the failure handler, so the report does not need the device any
    // more.
    const QString deviceName = device->displayName();
    for (const Pxa::PresetInfoList::Index &index : indexes) {
        Pxa::RetrievePresetRequest *request = device->createRetrievePresetRequest(index, std::nullopt);
        // An index for which the device makes no request is passed over and the others go on.
        if (!request)
            continue;
        connect(request, &Pxa::AbstractRequest::finished, this,
                [this, request, spec]() { onPresetDownloaded(request, spec); });
        connect(request, &Pxa::AbstractRequest::failed, this,
                [this, request, deviceName](Pxa::AbstractRequest::FailureReason reason) {
                    onDownloadFailed(request, reason, deviceName);
                });
        m_pending.append(request);
    }
    emit downloadStarted(downloadsTr("Downloading Presets..."));
}

void PresetLibraryDownloads::cancelPendingDownloads()
{
    // The list is copied and cleared before the first cancel. A cancel that reports failure at
    // once then finds its request unlisted and returns early, and it cannot disturb this loop.
    const auto pending = m_pending;
    m_pending.clear();
    for (const auto &request : pending) {
        if (request)
            request->cancel();
    }
}

void PresetLibraryDownloads::onPresetDownloaded(Pxa::RetrievePresetRequest *request, const PresetDeviceSpec &spec)
{
    if (!m_pending.removeAll(request))
        return;
    // The id stays -1 when the model is gone or the request brought no preset, so both cases end
    // in the failure below.
    int id = -1;
    if (m_presets && request->preset())
        id = m_presets->findOrAddPreset(*request->preset(), spec);
    if (id >= 0) {
        // With three requests, the first two results leave 2 and 1 pending and stay silent; the
        // third leaves 0 and reports the end.
        if (m_pending.isEmpty())
            emit downloadFinished();
        return;
    }
    // Presets stored earlier stay in the model; only the outstanding requests are dropped.
    cancelPendingDownloads();
    emit downloadFailed(downloadsTr("<h3>Failed %1:</h3>").arg(downloadsTr("Inserting Preset into Scenario Lib"))
                        + downloadsTr("<p>Unexpected Error</p>"));
}

void PresetLibraryDownloads::onDownloadFailed(Pxa::AbstractRequest *request,
                                              Pxa::AbstractRequest::FailureReason reason, const QString &deviceName)
{
    // A download cancelled after the first failure is no longer pending.
    if (!m_pending.removeAll(request))
        return;
    const int errorCode = request->errorCode().code;
    cancelPendingDownloads();
    QString text;
    switch (reason) {
    case Pxa::AbstractRequest::Aborted:
        // An abort is not reported, but the other downloads have already been cancelled above.
        return;
    case Pxa::AbstractRequest::Rejected:
        // The report is HTML, so the device name is escaped. The error code is shown as an
        // unsigned 16-bit number: -1 reads as 65535.
        text = downloadsTr("<p>Our request was rejected by \"%1\" (error code %2)</p>")
                   .arg(deviceName.toHtmlEscaped())
                   .arg(uint(quint16(errorCode)));
        break;
    case Pxa::AbstractRequest::TimedOut:
        text = downloadsTr("<p>Our request to \"%1\" timed out</p>").arg(deviceName.toHtmlEscaped());
        break;
    default:
        text = downloadsTr("<p>Unexpected Error</p>");
        break;
    }
    emit downloadFailed(downloadsTr("<h3>Failed %1:</h3>").arg(downloadsTr("Downloading Presets")) + text);
}

} // namespace Pxl
