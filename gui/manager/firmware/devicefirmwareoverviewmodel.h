#pragma once

#include <QAbstractProxyModel>
#include <memory>
#include <unordered_map>

#include "pxa/identity/firmwareversionnumber.h"

namespace Pxa {
class Device;
class DirectlyConnectedDevice;
class FirmwareUploader;
} // namespace Pxa

namespace Pxl {
class AbstractDeviceOverviewModel;
class FirmwareRepositoryUniversal;
} // namespace Pxl

// The firmware view of the manager's device table: per device its name and
// type (from the device table), the firmware it runs, the firmware this
// software delivers for it and the state of an update started here. Writing
// a row starts an update of that row's device with its own uploader; all
// started updates run at the same time, and every uploader stays until the
// model goes, which cancels those still running.
class DeviceFirmwareOverviewModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, TypeColumn, DeviceFirmwareColumn, LatestFirmwareColumn, StatusColumn };
    static constexpr int ColumnCount = 5;

    enum Role {
        DeviceRole = Qt::UserRole + 64,
        StartFwuRole = Qt::UserRole + 65,
        FwuStateRole = Qt::UserRole + 66,
        FirmwareVersionRole = Qt::UserRole + 67,
        SortRole = Qt::UserRole + 68,
        ProgressRole = Qt::UserRole + 260,
    };

    enum FwuState { NoUpdate = 0, Failed = 1, Succeeded = 2, Running = 3 };
    Q_ENUM(FwuState)

    // Neither the source model nor the repository is owned. updateWording
    // chooses the tooltips of the firmware columns: those of the batch update
    // (true) or of the batch upload (false).
    DeviceFirmwareOverviewModel(Pxl::AbstractDeviceOverviewModel *source, Pxl::FirmwareRepositoryUniversal *repository,
                                bool updateWording, QObject *parent = nullptr);
    ~DeviceFirmwareOverviewModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Starts the update of the row's device with the file named by the value,
    // or with the repository's file for the device when the value is empty.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    Pxa::Device *deviceAt(int row) const;
    Pxa::FirmwareVersionNumber deviceVersion(int row) const;
    // -1.-1.-1.-1 when this software delivers no firmware for the device.
    Pxa::FirmwareVersionNumber availableVersion(int row) const;
    FwuState fwuState(int row) const;
    // True while an uploader of this model runs.
    bool isBusy() const;
    const Pxa::FirmwareUploader *uploaderOf(const Pxa::Device *device) const;

    static bool isKnown(const Pxa::FirmwareVersionNumber &version);

signals:
    // Once for every update that has ended, whatever its outcome.
    void fwUpdateFinished();

private:
    void setUpSourceConnections();
    void statusChanged(const Pxa::Device *device);
    QVariant firmwareTooltip(int row) const;

    Pxl::AbstractDeviceOverviewModel *m_source;
    Pxl::FirmwareRepositoryUniversal *m_repository;
    std::unordered_map<const Pxa::Device *, std::unique_ptr<Pxa::FirmwareUploader>> m_uploaders;
    bool m_updateWording;
};
