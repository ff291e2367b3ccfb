/*
 * Starts uploads of project presets into the crossover slots that carry their row numbers, and
 * maps entries of a project's crossover list back to their rows. Both submit functions first check
 * the row range and the syncer, then start one request per row and return names and requests in
 * the same order. The binary variant also checks its images before sending, while the other copies
 * each preset just before its own upload. The remaining functions only compute lists and send
 * nothing.
 */
#include "pxl/upload/presethelpers.h"

#include <exception>
#include <memory>
#include <variant>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/image/presetvalues.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/upload/projectdeviceuploader.h"
#include "pxl/upload/uploaderrors.h"

namespace Pxl {

namespace {

using Position = Pxa::XoverPresetInfoList::Position;

int rowOfEntry(const Pxa::XoverPresetInfoList &list, const Position &p)
{
    const auto &location = list.infoAt(p).location;
    // location is a variant; only its int alternative is a project row, and an entry that holds
    // anything else is refused.
    if (const int *row = std::get_if<int>(&location))
        return *row;
    throw XoverEntryWithoutRow(p.entry, p.component, p.productLine);
}

// The crossover slot of a project row; the slot field is one byte wide.
Pxa::PresetInfoList::Index slotOfRow(int row)
{
    // The cast would wrap, turning row 256 into slot 0, so checkRows must have accepted the row
    // before this is called.
    return Pxa::PresetInfoList::Index(quint8(row), false, 0);
}

void checkRows(const QVector<int> &rows)
{
    for (int row : rows) {
        if (row < 0 || row > 255)
            throw PresetRowOutOfRange(row);
    }
}

Pxa::PresetListSyncer *syncerOf(const ProjectDeviceUploader &uploader)
{
    Pxa::PresetListSyncer *syncer = uploader.presetListSyncer();
    if (!syncer)
        throw Pxa::Exception(QStringLiteral("No device to upload the project presets to"));
    return syncer;
}

} // namespace

QVector<int> presetIdsOf(const Pxa::XoverPresetInfoList &list)
{
    // The position advances like an odometer: entry first, then component, then product line, with
    // the lower parts reset to 0. Groups of 2 and 1 entries in one product line are visited as
    // entries 0 and 1 of component 0, then entry 0 of component 1. presetCount() must equal the
    // number of positions visited, and each group visited must have an entry, because entry 0 is
    // read before the count is asked.
    QVector<int> ids(list.presetCount());
    int next = 0;
    Position p{0, 0, 0};
    while (p.productLine < list.productLineCount()) {
        ids[next++] = rowOfEntry(list, p);
        if (p.entry + 1 < list.infoCountAt(p)) {
            ++p.entry;
        } else if (p.component + 1 < list.groupCountAt(p)) {
            p.entry = 0;
            ++p.component;
        } else {
            p.entry = 0;
            p.component = 0;
            ++p.productLine;
        }
    }
    return ids;
}

QVector<XoverDuplicatePair> filterDuplicatesByIds(const QVector<XoverDuplicatePair> &pairs,
                                                  const Pxa::XoverPresetInfoList &projectList,
                                                  const QVector<int> &ids)
{
    QVector<XoverDuplicatePair> kept;
    for (const XoverDuplicatePair &pair : pairs) {
        // The row is looked up for each pair before it is filtered, so one entry without a row
        // ends the call with no partial result.
        if (ids.contains(rowOfEntry(projectList, pair.project)))
            kept.append(pair);
    }
    return kept;
}

QVector<PresetUpload> submitPresetRows(const QVector<int> &rows, ProjectDeviceUploader &uploader)
{
    // Row range, syncer and table are checked before the loop, so a failure in any of them leaves
    // nothing sent.
    checkRows(rows);
    Pxa::PresetListSyncer *syncer = syncerOf(uploader);
    const PresetListSqlModel *table = uploader.presetTable();
    if (!table)
        throw Pxa::Exception(QStringLiteral("No project preset table to upload"));

    QVector<PresetUpload> uploads(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const int row = rows.at(i);
        std::unique_ptr<Pxa::DPreset> copy;
        try {
            copy = table->presetCopyAt(row, true);
        } catch (const Pxa::Exception &) {
            throw;
        } catch (const std::exception &e) {
            throw PresetRowFailed(row, QString::fromUtf8(e.what()));
        }
        uploads[i].name = Pxa::presetDeviceName(*copy);
        // The unique_ptr keeps ownership, so the copy is destroyed at the end of this pass; its
        // name has been taken before that.
        uploads[i].request = syncer->submitPresetAt(copy.get(), slotOfRow(row), true);
    }
    return uploads;
}

QVector<PresetUpload> submitBinaryPresetRows(const QVector<int> &rows, ProjectDeviceUploader &uploader,
                                             BinaryPresetListSqlModel &binaryTable)
{
    checkRows(rows);
    Pxa::PresetListSyncer *syncer = syncerOf(uploader);
    // Every image is checked before the first is sent.
    for (const int row : rows) {
        try {
            uploader.requireSendableImage(binaryTable.presetData(row));
        } catch (const Pxa::Exception &e) {
            // The converted exception adds the row number to the reason.
            throw PresetRowFailed(row, e.message());
        }
    }

    QVector<PresetUpload> uploads(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const int row = rows.at(i);
        // The submit takes a list of images; a binary row supplies exactly one.
        const QVector<QByteArray> images{binaryTable.presetData(row)};
        uploads[i].name = binaryTable.presetName(row);
        uploads[i].request = syncer->submitPresetImageAt(images, slotOfRow(row), true);
    }
    return uploads;
}

QVector<QByteArray> patchedPresetImages(const QVector<QByteArray> &images, const Pxa::BinaryConverter &converter,
                                        const QString &name)
{
    // The inputs stay unchanged. If one image cannot be named, the exception discards the copies
    // already made.
    QVector<QByteArray> patched(images.size());
    for (int i = 0; i < images.size(); ++i)
        patched[i] = converter.patchPresetName(images.at(i), name);
    return patched;
}

} // namespace Pxl
