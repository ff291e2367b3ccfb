#include "manager/firmware/devicefirmwareoverviewmodel.h"

#include <QBrush>

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "pxa/core/logcategories.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/firmware/firmwarefile.h"
#include "pxa/update/firmwareuploader.h"
#include "pxl/devicemanager/abstractdeviceoverviewmodel.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"

using Pxa::FirmwareUploader;
using Pxa::FirmwareVersionNumber;

namespace {

// Network devices of the ZOR kind update automatically from this firmware on.
const FirmwareVersionNumber FirstAutoUpdatingZor(1, 0, 2, 0);

QVariant colour(QColor (GlobalStyleParams::*which)() const)
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    if (!style)
        return QVariant();
    return QBrush((style->*which)());
}

} // namespace

DeviceFirmwareOverviewModel::DeviceFirmwareOverviewModel(Pxl::AbstractDeviceOverviewModel *source,
                                                         Pxl::FirmwareRepositoryUniversal *repository,
                                                         bool updateWording, QObject *parent)
    : QAbstractProxyModel(parent), m_source(source), m_repository(repository), m_updateWording(updateWording)
{
    setSourceModel(source);
    setUpSourceConnections();
}

DeviceFirmwareOverviewModel::~DeviceFirmwareOverviewModel()
{
    // The uploaders go first: a running one cancels its update and emits nothing more.
    m_uploaders.clear();
}

void DeviceFirmwareOverviewModel::setUpSourceConnections()
{
    if (!m_source)
        return;
    connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(m_source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(m_source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(m_source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                if (!topLeft.isValid() || !bottomRight.isValid())
                    return;
                emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), ColumnCount - 1), roles);
            });
}

QModelIndex DeviceFirmwareOverviewModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex DeviceFirmwareOverviewModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int DeviceFirmwareOverviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int DeviceFirmwareOverviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QModelIndex DeviceFirmwareOverviewModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!m_source || !proxyIndex.isValid() || proxyIndex.column() > TypeColumn)
        return QModelIndex();
    return m_source->index(proxyIndex.row(), proxyIndex.column());
}

QModelIndex DeviceFirmwareOverviewModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.column() > TypeColumn)
        return QModelIndex();
    return index(sourceIndex.row(), sourceIndex.column());
}

Pxa::Device *DeviceFirmwareOverviewModel::deviceAt(int row) const
{
    return m_source ? m_source->deviceAt(row) : nullptr;
}

FirmwareVersionNumber DeviceFirmwareOverviewModel::deviceVersion(int row) const
{
    const Pxa::Device *device = deviceAt(row);
    return device ? device->firmwareVersion() : FirmwareVersionNumber();
}

bool DeviceFirmwareOverviewModel::isKnown(const FirmwareVersionNumber &version)
{
    return version.major() >= 0 && version.minor() >= 0 && version.patch() >= 0 && version.build() >= 0;
}

FirmwareVersionNumber DeviceFirmwareOverviewModel::availableVersion(int row) const
{
    const Pxa::Device *device = deviceAt(row);
    if (!device || !m_repository)
        return FirmwareVersionNumber();
    const Pxa::DeviceData data = device->deviceData();
    const int kind = Pxa::requiredFirmwareKind(data, device->connectionInfo().isSerial());
    if (kind == Pxa::FirmwareFile::ZOR && device->firmwareVersion() < FirstAutoUpdatingZor)
        return FirmwareVersionNumber();
    return m_repository->availableVersion(data);
}

const FirmwareUploader *DeviceFirmwareOverviewModel::uploaderOf(const Pxa::Device *device) const
{
    const auto it = m_uploaders.find(device);
    return it == m_uploaders.end() ? nullptr : it->second.get();
}

DeviceFirmwareOverviewModel::FwuState DeviceFirmwareOverviewModel::fwuState(int row) const
{
    const FirmwareUploader *uploader = uploaderOf(deviceAt(row));
    if (!uploader)
        return NoUpdate;
    if (uploader->state() != FirmwareUploader::Idle)
        return Running;
    return uploader->status() == FirmwareUploader::Success ? Succeeded : Failed;
}

bool DeviceFirmwareOverviewModel::isBusy() const
{
    for (const auto &entry : m_uploaders) {
        if (entry.second->state() != FirmwareUploader::Idle)
            return true;
    }
    return false;
}

QVariant DeviceFirmwareOverviewModel::firmwareTooltip(int row) const
{
    const FirmwareVersionNumber available = availableVersion(row);
    const FirmwareVersionNumber installed = deviceVersion(row);
    if (!isKnown(available))
        return tr("Firmware unknown");
    if (available < installed)
        return m_updateWording ? tr("The firmware provided by this software package is older than the one found on "
                                    "the device. Select to downgrade.")
                               : tr("Firmware on device is newer than the one provided with this software");
    if (available == installed)
        return m_updateWording ? tr("The device has already installed the same firmware as delivered with this "
                                    "software. Select to reinstall it.")
                               : tr("Firmware on device is up-to-date");
    return m_updateWording ? tr("The device can be upgraded to firmware version %1").arg(available.toDisplayString())
                           : tr("Firmware on device is out-of-date");
}

QVariant DeviceFirmwareOverviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (role == DeviceRole)
        return QVariant::fromValue(qobject_cast<Pxa::DirectlyConnectedDevice *>(deviceAt(row)));
    if (role == FwuStateRole)
        return int(fwuState(row));
    if (column <= TypeColumn) {
        if (!m_source)
            return QVariant();
        return m_source->index(row, column).data(role == SortRole ? int(Qt::DisplayRole) : role);
    }

    const Pxa::Device *device = deviceAt(row);
    const FirmwareUploader *uploader = uploaderOf(device);
    switch (role) {
    case Qt::DisplayRole:
        if (column == DeviceFirmwareColumn)
            return deviceVersion(row).toDisplayString();
        if (column == LatestFirmwareColumn)
            return availableVersion(row).toDisplayString();
        if (!device)
            return QVariant();
        if (uploader)
            return uploader->title();
        return device->isOnline() ? tr("Ready") : tr("Offline");
    case SortRole:
        if (column == DeviceFirmwareColumn)
            return deviceVersion(row).toUInt32();
        if (column == LatestFirmwareColumn)
            return availableVersion(row).toUInt32();
        return data(index, Qt::DisplayRole).toString();
    case FirmwareVersionRole:
        if (column == DeviceFirmwareColumn)
            return QVariant::fromValue(deviceVersion(row));
        if (column == LatestFirmwareColumn)
            return QVariant::fromValue(availableVersion(row));
        return QVariant();
    case Qt::ToolTipRole:
        if (column == StatusColumn)
            return uploader ? QVariant(uploader->message()) : QVariant();
        return firmwareTooltip(row);
    case Qt::ForegroundRole:
        if (column == StatusColumn) {
            const FwuState state = fwuState(row);
            if (state == Failed)
                return colour(&GlobalStyleParams::alertFontColor);
            if (state == Running)
                return colour(&GlobalStyleParams::semiAlertFontColor);
            return QVariant();
        } else {
            const FirmwareVersionNumber available = availableVersion(row);
            const FirmwareVersionNumber installed = deviceVersion(row);
            if (available < installed)
                return colour(&GlobalStyleParams::alertFontColor);
            if (available == installed)
                return colour(&GlobalStyleParams::tableFontColourWeak);
            return QVariant();
        }
    case Qt::SizeHintRole:
        return PxaGui::itemSizeHintForChars(column == StatusColumn ? 20 : 15);
    case ProgressRole:
        if (column != StatusColumn)
            return QVariant();
        if (uploader && uploader->state() != FirmwareUploader::Idle)
            return uploader->progress();
        return -1;
    default:
        return QVariant();
    }
}

QVariant DeviceFirmwareOverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const bool display = role == Qt::DisplayRole;
    switch (section) {
    case NameColumn:
        return display ? tr("Name") : tr("Name of device");
    case TypeColumn:
        return display ? tr("Type") : tr("Type or model of device");
    case DeviceFirmwareColumn:
        return display ? tr("Device Firmware") : tr("Firmware currently installed on device");
    case LatestFirmwareColumn:
        return display ? tr("Latest Firmware") : tr("Latest firmware delivered with this software package");
    case StatusColumn:
        return display ? tr("Status") : tr("Current update status");
    default:
        return QVariant();
    }
}

Qt::ItemFlags DeviceFirmwareOverviewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Pxa::Device *device = deviceAt(index.row());
    if (device && device->isOnline())
        return m_uploaders.empty() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    return index.column() == StatusColumn ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool DeviceFirmwareOverviewModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (!index.isValid() || index.model() != this)
        return false;
    auto *device = qobject_cast<Pxa::DirectlyConnectedDevice *>(deviceAt(index.row()));
    if (!device || m_uploaders.count(device))
        return false;
    QString path = value.toString();
    if (path.isEmpty() && m_repository)
        path = m_repository->firmwarePath(device->deviceData());
    qCDebug(Pxa::lcFirmware).noquote() << "Starting FWU on" << device->toString();

    auto owned = std::make_unique<FirmwareUploader>(QStringLiteral("batch_tftp_tmp"), m_repository);
    FirmwareUploader *uploader = owned.get();
    uploader->setSupervisionInterval(120000);
    uploader->identifyFile(path);
    // Connected (and kept) before the start: a failure inside start() is
    // reported at once, and its end must reach the batch's report too.
    connect(uploader, &FirmwareUploader::finished, this, [this, device](FirmwareUploader::Status status) {
        qCDebug(Pxa::lcFirmware).noquote() << "Finished FWU on" << device->displayName() << ":" << int(status);
        statusChanged(device);
        emit fwUpdateFinished();
    });
    connect(uploader, &FirmwareUploader::logOutputAvailable, this, [this, device](const QString &text) {
        qCDebug(Pxa::lcFirmware).noquote() << device->displayName() << ":" << text;
        statusChanged(device);
    });
    connect(uploader, &FirmwareUploader::transferProgressed, this, [this, device] { statusChanged(device); });
    m_uploaders.emplace(device, std::move(owned));
    // No row may be selected any more.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, ColumnCount - 1));
    uploader->start(device, true);
    return true;
}

void DeviceFirmwareOverviewModel::statusChanged(const Pxa::Device *device)
{
    const int row = m_source ? m_source->rowOf(device) : -1;
    if (row < 0)
        return;
    emit dataChanged(index(row, StatusColumn), index(row, StatusColumn));
}
