#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QVector>

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/request/abstractrequest.h"

namespace Pxa {
class BinaryConverter;
}

namespace Pxl {

class BinaryPresetListSqlModel;
class ProjectDeviceUploader;

// An entry of the project's crossover list and the entry with the same key in
// the device's crossover list.
struct XoverDuplicatePair
{
    Pxa::XoverPresetInfoList::Position project;
    Pxa::XoverPresetInfoList::Position device;

    bool operator==(const XoverDuplicatePair &o) const { return project == o.project && device == o.device; }
};

// A project preset on its way to a device: its name and the running request
// that stores it. The request deletes itself when it ends.
struct PresetUpload
{
    QString name;
    QPointer<Pxa::AbstractRequest> request;
};

// The project row of every entry of the list, product lines first, then
// groups, then entries. Throws XoverEntryWithoutRow for an entry that names
// a device slot.
QVector<int> presetIdsOf(const Pxa::XoverPresetInfoList &list);

// The pairs whose project entry has its row in ids, in the order of pairs.
// Every pair's project position must address an entry of projectList; an
// entry that names a device slot throws XoverEntryWithoutRow.
QVector<XoverDuplicatePair> filterDuplicatesByIds(const QVector<XoverDuplicatePair> &pairs,
                                                  const Pxa::XoverPresetInfoList &projectList,
                                                  const QVector<int> &ids);

// Starts one upload per row of the uploader's preset table, each into the
// crossover slot of the row's number, and gives the presets' names with their
// requests in the order of rows. Every row is checked before anything is
// sent: a row outside 0 to 255 throws PresetRowOutOfRange. A row whose preset
// cannot be copied throws PresetRowFailed; uploads started for earlier rows
// keep running.
QVector<PresetUpload> submitPresetRows(const QVector<int> &rows, ProjectDeviceUploader &uploader);

// As submitPresetRows, with the stored images and names of a binary preset
// table, sent as they are; an image that is not one whole image the device
// reads throws PresetRowFailed with the reason before anything is sent.
QVector<PresetUpload> submitBinaryPresetRows(const QVector<int> &rows, ProjectDeviceUploader &uploader,
                                             BinaryPresetListSqlModel &binaryTable);

// Copies of the images with the name written into each; throws
// TreeImportFailure when the converter cannot name an image.
QVector<QByteArray> patchedPresetImages(const QVector<QByteArray> &images, const Pxa::BinaryConverter &converter,
                                        const QString &name);

} // namespace Pxl
