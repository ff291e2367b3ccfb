/*
 * Mirrors the rows of a device table and drives a chain of requests for a device, with one
 * UploadState per device kept in m_uploads. startUpload sends the reset, whose finished signal
 * leads to uploadPresets; the last preset to finish leads to uploadPresetMapping, and endUpload
 * closes the run. phaseOfState works out the stage from the requests that still run, and the
 * status, the progress and the refusal of a second start rest on it. The presets have to be set
 * before a start, because the later stages read them from the model when they are reached.
 */
#include "pxl/devicemanager/devicelibuploadmodel.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <memory>

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlibversion.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/devicemanager/abstractdeviceoverviewmodel.h"
#include "pxl/libraries/userpresetlistdecorations.h"
#include "pxl/scenario/presetobject.h"

namespace Pxl {

namespace {

constexpr int libUploadColumns = 4;
constexpr quint8 libUploadAllComponents = 255;
constexpr int libUploadResetTimeoutMs = 20000;
// Shares of the progress total: the reset counts 20, a preset 5 and the mapping 1.
constexpr double libUploadPreparationWeight = 20.0;
constexpr double libUploadPresetWeight = 5.0;

// The QPointer turns null once its request is deleted, so a deleted request counts as not running,
// just like a finished one.
bool libUploadRunning(const QPointer<Pxa::AbstractRequest> &request)
{
    return request && !request->isFinished();
}

// The context is given as a plain string without the namespace and has to match the one in the
// QT_TRANSLATE_NOOP marks, or the texts are not found in the translations.
QString libUploadTr(const char *text, const char *disambiguation = nullptr)
{
    return QCoreApplication::translate("DeviceLibUploadModel", text, disambiguation);
}

} // namespace

DeviceLibUploadModel::DeviceLibUploadModel(AbstractDeviceOverviewModel *source, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
    , m_decorations(std::make_shared<UserPresetListDecorations>())
{
    // Without a source the model stays empty: rowCount gives 0 and deviceAtRow gives null.
    if (!m_source)
        return;
    // Both tables have the same rows, so the row numbers are passed on unchanged. The source's
    // before and after signals drive the matching begin and end calls, which keeps the row count
    // steady for views until the change is done.
    connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(m_source, &QAbstractItemModel::rowsInserted, this, [this]() { endInsertRows(); });
    connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(m_source, &QAbstractItemModel::rowsRemoved, this, [this]() { endRemoveRows(); });
    connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this]() { beginResetModel(); });
    connect(m_source, &QAbstractItemModel::modelReset, this, [this]() { endResetModel(); });
    // A change in whichever source column is widened to the full row, because the version and
    // status cells are computed here from the device and have no counterpart in the source's
    // column range.
    connect(m_source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), libUploadColumns - 1), roles);
            });
}

DeviceLibUploadModel::~DeviceLibUploadModel() = default;

void DeviceLibUploadModel::setDecorations(std::shared_ptr<const UserPresetListDecorations> decorations)
{
    // A null pointer is replaced by default decorations, so data can use m_decorations without a
    // check.
    m_decorations = decorations ? std::move(decorations) : std::make_shared<UserPresetListDecorations>();
}

int DeviceLibUploadModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int DeviceLibUploadModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : libUploadColumns;
}

QVariant DeviceLibUploadModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0)
        return QVariant();
    // A section beyond the last column falls back to the texts of the first one.
    const int shown = section < libUploadColumns ? section : 0;
    if (role == Qt::DisplayRole) {
        // The macros only mark the texts for extraction. The translation itself happens in
        // libUploadTr at each call, so a language changed at run time takes effect.
        static const char *const names[] = {QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Name"),
                                            QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Type"),
                                            QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Version"),
                                            QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Status")};
        return libUploadTr(names[shown]);
    }
    if (role == Qt::ToolTipRole) {
        static const char *const tips[] = {
            QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Name of device"),
            QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Type or model of device"),
            QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Currently installed library version"),
            QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Connection status")};
        return libUploadTr(tips[shown]);
    }
    return QVariant();
}

Pxa::Device *DeviceLibUploadModel::deviceAtRow(int row) const
{
    return m_source && row >= 0 && row < m_source->rowCount() ? m_source->deviceAt(row) : nullptr;
}

QVariant DeviceLibUploadModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= libUploadColumns)
        return QVariant();
    Pxa::Device *device = deviceAtRow(index.row());
    // Read from the device at each call, not cached. Without a device the word is 0, which counts
    // as no version; 0x0105 gives version 5.
    const quint16 versionWord = device ? Pxa::presetLibVersionWord(device->presetListSyncer) : 0;
    // The high byte tells whether the device announced a version at all.
    const bool hasVersion = (versionWord >> 8) != 0;
    const quint8 version = quint8(versionWord & 0xFF);
    // Answered here for column 0 only. In column 1 the role goes on to the source, and in columns
    // 2 and 3 it ends in an empty value.
    if (role == DeviceRole && index.column() == 0)
        return QVariant::fromValue(static_cast<QObject *>(device));
    // The status and version roles do not depend on the column, so they are answered before the
    // split by column.
    if (role == StatusRole)
        return QVariant::fromValue(uploadStatus(index.row()));
    if (role == VersionRole)
        return hasVersion ? QVariant::fromValue<quint8>(version) : QVariant();
    // Name and type are columns 0 and 1 of the source as well. The source is not null here, since
    // without one rowCount is 0 and the first check has already returned.
    if (index.column() < 2)
        return m_source->data(m_source->index(index.row(), index.column()), role);
    const UploadStatus status = uploadStatus(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 2) {
            if (!hasVersion)
                return libUploadTr("no info", "Short: No info on preset library version available");
            if (version == 255)
                return libUploadTr("invalid", "Short: No valid preset library installed");
            return QString::number(version);
        }
        switch (status) {
        case NoUpload:
            return device && device->isOnline() ? libUploadTr("Ready") : libUploadTr("Offline");
        case Failed:
            return libUploadTr("Failed");
        case Success:
            return libUploadTr("Success");
        case InProgress: {
            static const char *const phases[] = {QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Preparing..."),
                                                 QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Uploading..."),
                                                 QT_TRANSLATE_NOOP("DeviceLibUploadModel", "Finishing...")};
            // During a running upload the phase is 0, 1 or 2. The clamp keeps the array access in
            // range for the other results of phaseOf, -1 and 3, too.
            const int phase = phaseOf(device);
            return libUploadTr(phases[qBound(0, phase, 2)]);
        }
        }
        return QVariant();
    case Qt::SizeHintRole: {
        // Room for 10 characters in the status column and 7 in the version column. An invalid size
        // becomes an empty value, so that a view works out its own size.
        const QSize size = m_decorations->sizeHintForChars(index.column() == 3 ? 10 : 7);
        return size.isValid() ? QVariant(size) : QVariant();
    }
    case ProgressRole:
        if (index.column() == 3) {
            if (status == InProgress)
                return progressOf(m_uploads.value(device));
            // Stands for "no progress to show", the same value progressOf gives for an ended
            // upload.
            return -1;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

bool DeviceLibUploadModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Q_UNUSED(value)
    Q_UNUSED(role)
    if (!index.isValid())
        return false;
    // The column is not looked at: setting any cell of the row starts the upload.
    Pxa::Device *device = deviceAtRow(index.row());
    return device && startUpload(device);
}

// Call this while isUploading is false. A running upload takes no copy at its start: the preset
// stage, the mapping stage and progressOf read these members when they run, and a change in
// between would mix two sets.
void DeviceLibUploadModel::setPresets(const QVector<ReadOnlyLibUploadEntry> &entries, quint8 libraryVersion)
{
    m_presets = entries;
    m_libraryVersion = libraryVersion;
}

// The phase is not stored but read off the requests, tested in the order of the stages. One
// running preset is enough for phase 1, even if the others are done.
int DeviceLibUploadModel::phaseOfState(const UploadState &state)
{
    if (libUploadRunning(state.preparation))
        return 0;
    for (const auto &upload : state.presetUploads) {
        if (libUploadRunning(upload))
            return 1;
    }
    if (libUploadRunning(state.mapping))
        return 2;
    // A preparation that finished hands over to the presets (or the mapping)
    // in the same turn; until then the upload still runs.
    return state.ended ? 3 : 1;
}

int DeviceLibUploadModel::phaseOf(const Pxa::Device *device) const
{
    const auto it = m_uploads.constFind(device);
    return it == m_uploads.constEnd() ? -1 : phaseOfState(*it);
}

// Entries stay in m_uploads after their end to show the result, so a filled map alone does not
// mean that an upload runs.
bool DeviceLibUploadModel::isUploading() const
{
    return std::any_of(m_uploads.cbegin(), m_uploads.cend(),
                       [](const UploadState &state) { return phaseOfState(state) != 3; });
}

// The result of an ended upload stays visible until the next start for the device replaces it or
// the device is destroyed.
DeviceLibUploadModel::UploadStatus DeviceLibUploadModel::uploadStatus(int row) const
{
    Pxa::Device *device = deviceAtRow(row);
    const auto it = device ? m_uploads.constFind(device) : m_uploads.constEnd();
    if (it == m_uploads.constEnd())
        return NoUpload;
    if (phaseOfState(*it) != 3)
        return InProgress;
    return it->failed ? Failed : Success;
}

// With 10 presets h is 70 and the total 71. If a request's progress runs from 0 to 1, a half-done
// reset gives 10/71, about 0.14; five presets done and five not begun give (25 + 20)/71, about
// 0.63; a half-done mapping gives 70.5/71, about 0.99.
double DeviceLibUploadModel::progressOf(const UploadState &state) const
{
    const double n = m_presets.size();
    const double h = libUploadPresetWeight * n + libUploadPreparationWeight;
    const double total = h + 1.0;
    // Phases 0 and 2 are reported only while their request exists and runs, so the pointers used
    // in those two cases are not null.
    switch (phaseOfState(state)) {
    case 0:
        return state.preparation->progress() * libUploadPreparationWeight / total;
    case 1: {
        // A preset request that has been deleted counts as complete, so the value does not fall
        // back when finished requests go away.
        double s = 0.0;
        for (const auto &upload : state.presetUploads)
            s += upload ? upload->progress() : 1.0;
        return (libUploadPresetWeight * s + libUploadPreparationWeight) / total;
    }
    case 2:
        return (state.mapping->progress() + h) / total;
    default:
        return -1.0;
    }
}

// A return of true means only that the reset was handed to its request. What follows is driven by
// the signals of the requests, and the outcome shows in uploadStatus.
bool DeviceLibUploadModel::startUpload(Pxa::Device *device)
{
    if (!device)
        return false;
    const auto running = m_uploads.constFind(device);
    if (running != m_uploads.constEnd() && phaseOfState(*running) != 3) {
        qDebug().noquote() << "Library upload already running for" << device->toString();
        return false;
    }
    auto *request = new Pxa::SimpleCommandRequest(device, [](Pxa::AbstractDeviceCommandFactory *factory) {
        return factory->resetFlash(1);
    });
    request->setTimeout(libUploadResetTimeoutMs);
    // The handlers may run after the device is gone; the guarded pointer is null then, where a
    // plain one would dangle.
    QPointer<Pxa::Device> guarded(device);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, guarded]() {
        if (guarded)
            uploadPresets(guarded);
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this, guarded](Pxa::AbstractRequest::FailureReason reason) {
        if (!guarded)
            return;
        qDebug().noquote() << "Reset failed for" << guarded->toString() << ": reason=" << int(reason);
        endUpload(guarded, true);
    });
    connect(request, &Pxa::AbstractRequest::progressed, this, [this, guarded]() {
        if (guarded)
            refreshStatus(guarded);
    });
    UploadState state;
    state.preparation = request;
    // The entry of an earlier upload stays in the map as long as the device lives, so a later
    // start finds it and does not connect the destroyed signal a second time.
    if (!m_uploads.contains(device)) {
        // A device destroyed during its upload never answers again: the
        // upload ends failed then. The pointer is taken now, while the
        // object is whole, and serves only as the key.
        const Pxa::Device *key = device;
        connect(device, &QObject::destroyed, this, [this, key]() { onDeviceGone(key); });
    }
    // Replaces the result of an earlier run. It has to happen before send(), because the handlers
    // look up the state in m_uploads.
    m_uploads.insert(device, state);
    request->send();
    refreshStatus(device);
    return true;
}

// Submits the presets in one pass without waiting for their answers; the handlers connected here
// find out when the last one is done. If one cannot be submitted, the pass stops and the ones
// already under way are cancelled.
void DeviceLibUploadModel::uploadPresets(Pxa::Device *device)
{
    UploadState &state = m_uploads[device];
    state.presetsStarted = true;
    refreshStatus(device);
    // A copy is sorted, so m_presets keeps its own order. The sort is stable: of two entries with
    // the same index, the one later in the list is also submitted later.
    QVector<ReadOnlyLibUploadEntry> sorted = m_presets;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ReadOnlyLibUploadEntry &a, const ReadOnlyLibUploadEntry &b) { return a.index < b.index; });
    Pxa::PresetListSyncer *syncer = device->presetListSyncer;
    QPointer<Pxa::Device> guarded(device);
    for (const ReadOnlyLibUploadEntry &entry : sorted) {
        Pxa::DPreset *source = entry.preset ? entry.preset->preset() : nullptr;
        // The preset is cloned because its beam-blob value is blanked for the upload and the
        // library's own preset has to stay as it is. The clone is deleted at the end of this pass
        // of the loop, so submitPresetAt has to be done with it on return.
        std::unique_ptr<Pxa::DPreset> clone(source ? source->clone() : nullptr);
        const Pxa::TIAddr beamBlob{"device", "beam-blob"};
        if (clone && clone->exists(beamBlob))
            clone->setValue(beamBlob, QString());
        Pxa::AbstractRequest *upload = syncer ? syncer->submitPresetAt(clone.get(), entry.index, true) : nullptr;
        if (!upload) {
            qDebug().noquote() << "Upload failed for" << device->toString() << ": reason=" << int(Pxa::AbstractRequest::ApplicationError);
            state.failed = true;
            break;
        }
        // Listed before its handlers are connected, since they search this list for requests that
        // still run.
        m_uploads[device].presetUploads.append(upload);
        connect(upload, &Pxa::AbstractRequest::finished, this, [this, guarded]() {
            if (guarded)
                onPresetUploaded(guarded);
        });
        connect(upload, &Pxa::AbstractRequest::failed, this,
                [this, guarded](Pxa::AbstractRequest::FailureReason reason) {
                    if (guarded)
                        onPresetUploadFailed(guarded, reason);
                });
        connect(upload, &Pxa::AbstractRequest::progressed, this, [this, guarded]() {
            if (guarded)
                refreshStatus(guarded);
        });
    }
    UploadState &after = m_uploads[device];
    // One failed preset fails the whole upload: the others are cancelled and no mapping is
    // written, so the library version is not sent for an incomplete library.
    if (after.failed) {
        for (const auto &upload : after.presetUploads) {
            if (upload)
                upload->cancel();
        }
        // Cancelled requests that still run end the upload later through their own handlers. If
        // none runs, as when the very first preset could not be submitted, no handler would do so
        // and it ends here. Phase 1 with nothing running also means that endUpload has not been
        // called yet.
        if (phaseOfState(after) == 1 && std::none_of(after.presetUploads.cbegin(), after.presetUploads.cend(),
                                                     [](const auto &u) { return libUploadRunning(u); }))
            endUpload(device, true);
        return;
    }
    // Without presets there is no finished signal that could lead on to the mapping.
    if (after.presetUploads.isEmpty())
        uploadPresetMapping(device);
}

// Runs for each preset that finishes, and the last one moves the upload on: of three presets, the
// first two find another still running and return. This relies on isFinished() being true by the
// time the finished signal comes.
void DeviceLibUploadModel::onPresetUploaded(Pxa::Device *device)
{
    refreshStatus(device);
    const UploadState &state = m_uploads[device];
    const bool stillRunning = std::any_of(state.presetUploads.cbegin(), state.presetUploads.cend(),
                                          [](const auto &u) { return libUploadRunning(u); });
    // A mapping request that already exists also stops here, so the mapping is not sent twice.
    if (stillRunning || state.mapping)
        return;
    // A preset can still finish after another one has failed; the upload then ends as failed
    // instead of writing the mapping.
    if (state.failed)
        endUpload(device, true);
    else
        uploadPresetMapping(device);
}

void DeviceLibUploadModel::onPresetUploadFailed(Pxa::Device *device, Pxa::AbstractRequest::FailureReason reason)
{
    qDebug().noquote() << "Upload failed for" << device->toString() << ": reason=" << int(reason);
    UploadState &state = m_uploads[device];
    state.failed = true;
    refreshStatus(device);
    // A failure with the reason Aborted cancels nothing, so requests that end this way do not set
    // off another round of cancelling.
    if (reason != Pxa::AbstractRequest::Aborted) {
        // The loop runs over a copy, because cancel() may lead back into this handler for another
        // request before it returns.
        const auto uploads = state.presetUploads;
        for (const auto &upload : uploads) {
            if (libUploadRunning(upload))
                upload->cancel();
        }
    }
    const UploadState &now = m_uploads[device];
    const bool stillRunning = std::any_of(now.presetUploads.cbegin(), now.presetUploads.cend(),
                                          [](const auto &u) { return libUploadRunning(u); });
    // The upload ends with the last request to stop. A nested call of this handler may have ended
    // it already, hence the second test.
    if (!stillRunning && !now.ended)
        endUpload(device, true);
}

void DeviceLibUploadModel::uploadPresetMapping(Pxa::Device *device)
{
    const QByteArray mapping = encoderMappingBytes(m_presets);
    // The length is given because the literal contains zero bytes, and without it the array would
    // stop at the first one. Byte 1 then takes the library version: version 7 gives 04 07 00 00.
    const QByteArray libraryWord{"\x04\x00\x00\x00", 4};
    QByteArray header = libraryWord;
    header[1] = char(m_libraryVersion);
    // The arrays are captured by value, as the request may build its command after this method has
    // returned.
    auto *request = new Pxa::SimpleCommandRequest(device, [mapping, header](Pxa::AbstractDeviceCommandFactory *factory) {
        return factory->uploadPresetLibrary(libUploadAllComponents, mapping, header);
    });
    QPointer<Pxa::Device> guarded(device);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, guarded]() {
        if (guarded)
            endUpload(guarded, false);
    });
    connect(request, &Pxa::AbstractRequest::failed, this, [this, guarded](Pxa::AbstractRequest::FailureReason reason) {
        if (!guarded)
            return;
        qDebug().noquote() << "Preset mapping upload failed for" << guarded->toString() << ": reason=" << int(reason);
        endUpload(guarded, true);
    });
    connect(request, &Pxa::AbstractRequest::progressed, this, [this, guarded]() {
        if (guarded)
            refreshStatus(guarded);
    });
    // Stored before send(), so that phaseOfState sees phase 2 and onPresetUploaded sees that the
    // mapping is under way.
    m_uploads[device].mapping = request;
    request->send();
    refreshStatus(device);
}

// Closes an upload once: a second call returns at the ended flag, so libUploadFinished is not
// emitted again. A failure noted earlier is kept even if the caller passes false.
void DeviceLibUploadModel::endUpload(Pxa::Device *device, bool failed)
{
    UploadState &state = m_uploads[device];
    if (state.ended)
        return;
    state.failed = state.failed || failed;
    state.ended = true;
    refreshStatus(device);
    // The list is read again after a failure too, since the reset and some of the presets may
    // already have changed what the device holds.
    if (device->presetListSyncer)
        device->presetListSyncer->retrievePresetList();
    emit libUploadFinished();
}

void DeviceLibUploadModel::onDeviceGone(const Pxa::Device *device)
{
    const auto it = m_uploads.find(device);
    if (it == m_uploads.end())
        return;
    // The entry is erased even for an upload that has ended, because a new device could get the
    // same address and would inherit its result. Only a running one is counted and reported, as an
    // ended one has sent its signal before.
    const bool running = !it->ended;
    // Requests that still run are the device's and are left alone: their
    // handlers find the device gone and do nothing.
    m_uploads.erase(it);
    if (!running)
        return;
    qDebug().noquote() << "Library upload failed: the device went away";
    ++m_lostUploads;
    emit libUploadFinished();
}

void DeviceLibUploadModel::refreshStatus(Pxa::Device *device)
{
    // The row is looked up at each call, as rows may have moved since the upload began. A device
    // that has left the table gives -1 and is skipped, while its upload goes on.
    const int row = m_source ? m_source->rowOf(device) : -1;
    if (row < 0)
        return;
    const QModelIndex cell = index(row, 3);
    // An empty role list means that every role may have changed, so views read the text, the
    // status and the progress again.
    emit dataChanged(cell, cell, {});
}

} // namespace Pxl
