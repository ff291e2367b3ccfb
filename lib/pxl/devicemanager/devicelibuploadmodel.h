#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QVector>

#include <memory>

#include "pxa/request/abstractrequest.h"
#include "pxl/libraries/readonlylib.h"

namespace Pxa {
class Device;
}

namespace Pxl {

class AbstractDeviceOverviewModel;
class UserPresetListDecorations;

// The devices of a found-devices table with the state of a preset library
// upload to each: name, type, the library version the device reports and the
// upload status. An upload to one device resets its library area, writes
// each preset to its place and then writes the encoder-preset mapping with
// the library version.
//
// A device whose preset upload failed gets no mapping: its row ends Failed
// and libUploadFinished comes once. With no presets the upload goes from the
// reset straight to the mapping. A start for a device whose upload runs is
// refused.
class DeviceLibUploadModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum UploadStatus { NoUpload = 0, Failed = 1, Success = 2, InProgress = 3 };
    Q_ENUM(UploadStatus)
    enum Role { DeviceRole = Qt::UserRole, StatusRole = Qt::UserRole + 65, VersionRole = Qt::UserRole + 66,
                ProgressRole = Qt::UserRole + 260 };

    // The source is not owned.
    explicit DeviceLibUploadModel(AbstractDeviceOverviewModel *source, QObject *parent = nullptr);
    ~DeviceLibUploadModel() override;

    void setDecorations(std::shared_ptr<const UserPresetListDecorations> decorations);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Starts the upload to the row's device, whatever the value and role;
    // false for a row without device or one whose upload still runs.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // What the next uploads write: the presets at their indexes and the
    // library version sent with the mapping.
    void setPresets(const QVector<ReadOnlyLibUploadEntry> &entries, quint8 libraryVersion);
    bool isUploading() const;
    UploadStatus uploadStatus(int row) const;
    // 0 preparing, 1 uploading presets, 2 writing the mapping, 3 idle; -1
    // for a device without upload.
    int phaseOf(const Pxa::Device *device) const;
    bool startUpload(Pxa::Device *device);
    // Uploads that ended failed because their device object was destroyed
    // while they ran (its row is gone, so no row reports it).
    int lostUploadCount() const { return m_lostUploads; }

signals:
    // An upload to one device has ended.
    void libUploadFinished();

private:
    struct UploadState
    {
        QPointer<Pxa::AbstractRequest> preparation;
        QVector<QPointer<Pxa::AbstractRequest>> presetUploads;
        QPointer<Pxa::AbstractRequest> mapping;
        bool failed = false;
        bool presetsStarted = false;
        bool ended = false;
    };

    static int phaseOfState(const UploadState &state);
    double progressOf(const UploadState &state) const;
    void uploadPresets(Pxa::Device *device);
    void onPresetUploaded(Pxa::Device *device);
    void onPresetUploadFailed(Pxa::Device *device, Pxa::AbstractRequest::FailureReason reason);
    void uploadPresetMapping(Pxa::Device *device);
    void endUpload(Pxa::Device *device, bool failed);
    // The device object is being destroyed: its address is only a key.
    void onDeviceGone(const Pxa::Device *device);
    void refreshStatus(Pxa::Device *device);
    Pxa::Device *deviceAtRow(int row) const;

    AbstractDeviceOverviewModel *m_source;
    QVector<ReadOnlyLibUploadEntry> m_presets;
    quint8 m_libraryVersion = 0;
    QHash<const Pxa::Device *, UploadState> m_uploads;
    int m_lostUploads = 0;
    std::shared_ptr<const UserPresetListDecorations> m_decorations;
};

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::DeviceLibUploadModel::UploadStatus)
