#include "manager/overview/deviceoverviewmodel.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMenu>

#include <utility>

#include "common/core/logcategories.h"
#include "common/modules/abstractconwindowfactory.h"
#include "common/models/deviceinconsistencies.h"
#include "common/models/recallablepresets.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "manager/overview/managerdeviceentry.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/core/devicetypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/demodevices/bsamockdevice.h"
#include "pxl/sync/syncmanagerbase.h"

namespace {

bool hasKnownFirmware(const Pxa::Device *device)
{
    return device && device->firmwareVersion() != Pxa::FirmwareVersionNumber(0, 0, 0, 0);
}

bool isEngaged(const Pxl::AbstractSyncManager *manager)
{
    return manager && manager->mayTakeOver();
}

bool isIdentifiableDeviceType(int type)
{
    return type == 154 || type == 176 || type == 273;
}

void setBold(QAction *action, bool bold)
{
    QFont font = action->font();
    font.setWeight(bold ? 75 : 50);
    action->setFont(font);
}

} // namespace

DeviceOverviewModel::DeviceOverviewModel(Pxl::DeviceManager *deviceManager, Pxl::DCRUniversal *registry,
                                         Pxl::FirmwareRepositoryUniversal *firmwareRepository, QWidget *parentWidget)
    : m_deviceManager(deviceManager),
      m_registry(registry),
      m_firmwareRepository(firmwareRepository),
      m_parentWidget(parentWidget)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    m_exchangeIcon = style->icon(QStringLiteral("exchange32"), true, QString());
    m_lockIcon = style->icon(QStringLiteral("lock32"), true, QString());
    m_unlockIcon = style->icon(QStringLiteral("unlock32"), true, QString());
    connect(m_deviceManager, &Pxl::DeviceManager::deviceFound, this, &DeviceOverviewModel::onDeviceFound);
    connect(m_deviceManager, &Pxl::DeviceManager::portBusyStateChanged, this,
            &DeviceOverviewModel::onPortBusyStateChanged);
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(ChangeBatchMs);
    connect(&m_changeTimer, &QTimer::timeout, this, &DeviceOverviewModel::emitScheduledChanges);
}

DeviceOverviewModel::~DeviceOverviewModel() = default;

void DeviceOverviewModel::setWindowFactory(AbstractConWindowFactory *factory)
{
    m_windowFactory = factory;
    for (const auto &entry : m_entries)
        updateEntry(entry.get());
    if (!m_entries.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void DeviceOverviewModel::setProjectDeviceType(int deviceTypeId)
{
    m_projectDeviceType = deviceTypeId;
    for (const auto &entry : m_entries)
        updateEntry(entry.get());
}

QAction *DeviceOverviewModel::actionOf(const Pxa::Device *device, int actionIndex) const
{
    ManagerDeviceEntry *entry = entryOf(device);
    return entry ? entry->action(actionIndex) : nullptr;
}

const ManagerDeviceEntry *DeviceOverviewModel::entryAt(int row) const
{
    return row >= 0 && row < int(m_entries.size()) ? m_entries[size_t(row)].get() : nullptr;
}

ManagerDeviceEntry *DeviceOverviewModel::entryOf(const Pxa::Device *device) const
{
    const int row = rowOf(device);
    return row < 0 ? nullptr : m_entries[size_t(row)].get();
}

DeviceOverviewModel::SyncAvailable DeviceOverviewModel::syncAvailable(Pxa::Device *device) const
{
    if (!device || !device->isOnline())
        return No;
    Pxl::SyncManagerBase *manager = m_deviceManager->syncManager(device);
    if (!manager || manager->combinedSyncState() != Pxl::AbstractSyncManager::OutOfSync)
        return No;
    return isEngaged(manager) ? MayTakeOver : MayRetry;
}

// A cell has no children: a valid parent has no rows and no columns, or views
// would take every cell for a subtree.
int DeviceOverviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int DeviceOverviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Pxa::Device *DeviceOverviewModel::deviceAt(int row) const
{
    const ManagerDeviceEntry *entry = entryAt(row);
    return entry ? entry->device() : nullptr;
}

int DeviceOverviewModel::rowOf(const Pxa::Device *device) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->device() == device)
            return int(i);
    }
    return -1;
}

void DeviceOverviewModel::emitRowChanged(int row)
{
    scheduleChanged(row, 0, ColumnCount - 1);
}

void DeviceOverviewModel::scheduleChanged(int row, int firstColumn, int lastColumn)
{
    if (row < 0)
        return;
    auto it = m_scheduledChanges.find(row);
    if (it == m_scheduledChanges.end()) {
        m_scheduledChanges.insert(row, {firstColumn, lastColumn});
    } else {
        it->first = qMin(it->first, firstColumn);
        it->second = qMax(it->second, lastColumn);
    }
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
}

void DeviceOverviewModel::emitScheduledChanges()
{
    // Rows are only ever appended, so a scheduled row is still the same device.
    const QMap<int, QPair<int, int>> changes = std::exchange(m_scheduledChanges, {});
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.key() < rowCount())
            emit dataChanged(index(it.key(), it->first), index(it.key(), it->second));
    }
}

void DeviceOverviewModel::onDeviceFound(Pxa::Device *device)
{
    int row = rowOf(device);
    if (row == -1) {
        Pxl::SyncManagerBase *manager = m_deviceManager->syncManager(device);
        if (manager) {
            manager->resyncDemandedCategories(true);
            // The link state shows in the cells before the buttons only: the
            // button cells (and their widgets) are not repainted for it.
            connect(manager, &Pxl::AbstractSyncManager::linkStateChanged, this, [this, device]() {
                scheduleChanged(rowOf(device), NameColumn, PresetColumn);
            });
        } else {
            qCDebug(PxaGui::lcViews).noquote() << "Detected unsupported device " << device->displayName() << "("
                                       << Pxa::DeviceIdentity::fromDeviceData(device->deviceData(), device->deviceDataExtensions()).toString() << ")";
        }
        row = int(m_entries.size());
        beginInsertRows(QModelIndex(), row, row);
        m_entries.push_back(std::make_unique<ManagerDeviceEntry>(device, this));
        updateEntry(m_entries.back().get());
        endInsertRows();
        connect(device, &Pxa::Device::onlineStateChanged, this, &DeviceOverviewModel::onOnlineStateChanged);
        if (device->presetListSyncer) {
            connect(device->presetListSyncer, &Pxa::PresetListSyncer::retrievedPresetList, this,
                    &DeviceOverviewModel::onPresetListRetrieved);
        }
        connect(device, &Pxa::Device::deviceDataChanged, this, &DeviceOverviewModel::onDeviceDataChanged);
        if (device->presetListSyncer) {
            connect(device->presetListSyncer, &Pxa::PresetListSyncer::activePresetReferenceChanged, this,
                    [this, device]() { updatePresetSelector(device); });
        }
    } else {
        updateEntry(m_entries[size_t(row)].get());
    }
    emitRowChanged(row);
    emit deviceOnlineStateChanged(device);
}

void DeviceOverviewModel::onDeviceDataChanged(Pxa::Device *device)
{
    qCDebug(PxaGui::lcViews) << "Received device data for" << device->toString();
    ManagerDeviceEntry *entry = entryOf(device);
    if (!entry)
        return;
    updateEntry(entry);
    emitRowChanged(rowOf(device));
}

void DeviceOverviewModel::onOnlineStateChanged(Pxa::Device *device)
{
    ManagerDeviceEntry *entry = entryOf(device);
    if (!entry)
        return;
    updateEntry(entry);
    Pxl::SyncManagerBase *manager = entry->syncManager();
    if (manager && device->isOnline() && !isEngaged(manager))
        manager->resyncDemandedCategories(false);
    emitRowChanged(rowOf(device));
    emit deviceOnlineStateChanged(device);
}

void DeviceOverviewModel::onPresetListRetrieved(Pxa::Device *device)
{
    ManagerDeviceEntry *entry = entryOf(device);
    if (!entry)
        return;
    updateEntry(entry);
    updatePresetSelector(device);
}

void DeviceOverviewModel::updatePresetSelector(Pxa::Device *device)
{
    qCDebug(PxaGui::lcViews) << "Updating preset selector for" << device->toString();
    scheduleChanged(rowOf(device), PresetColumn, PresetColumn);
}

void DeviceOverviewModel::onPortBusyStateChanged(const QSerialPortInfo &port)
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->device()->connectionInfo().serialLocation() == port.systemLocation()
            && !port.systemLocation().isEmpty()) {
            scheduleChanged(int(i), 0, ConnectionColumn);
            return;
        }
    }
}

QStringList DeviceOverviewModel::recallablePresetNames(const Pxa::Device *device)
{
    return ::recallablePresetNames(device);
}

QList<Pxa::PresetInfoList::Index> DeviceOverviewModel::recallablePresetIndexes(const Pxa::Device *device)
{
    return ::recallablePresetIndexes(device);
}

QString DeviceOverviewModel::activePresetName(const Pxa::Device *device, bool markModified)
{
    const Pxa::PresetListSyncer *syncer = device ? device->presetListSyncer : nullptr;
    const Pxa::PresetInfoList list = syncer ? syncer->presetList() : Pxa::PresetInfoList();
    if (list.entries().isEmpty()) {
        qCDebug(PxaGui::lcViews) << "activePresetName: invalid preset list";
        return QStringLiteral("-");
    }
    if (!list.isConsistent())
        return QStringLiteral("inconsistent");
    const std::optional<Pxa::PresetInfoList::Index> active = syncer->activeIdx();
    if (!active)
        return QStringLiteral("-");
    const QString name = list.nameOf(*active);
    if (name.isEmpty()) {
        qCDebug(PxaGui::lcViews) << "Couldn't find name for active preset idx:" << *active;
        return QStringLiteral("-");
    }
    return markModified && syncer->activeDirty() ? name + QLatin1Char('*') : name;
}

bool DeviceOverviewModel::isPresetListInconsistent(const Pxa::Device *device)
{
    if (!device || !device->presetListSyncer)
        return false;
    const Pxa::PresetInfoList &list = device->presetListSyncer->presetList();
    return !list.entries().isEmpty() && !list.isConsistent();
}

QString DeviceOverviewModel::typeName(const Pxa::Device *device) const
{
    const int type = device->deviceTypeId();
    const QString name = Pxl::deviceTypeName(type);
    return name.isEmpty() ? QStringLiteral("0x%1").arg(type, 0, 16) : name;
}

bool DeviceOverviewModel::controllerWindowSupported(const Pxa::Device *device) const
{
    return device && m_windowFactory
        && m_windowFactory->handlesDeviceType(device->deviceData(), device->firmwareVersion());
}

QVariant DeviceOverviewModel::data(const QModelIndex &index, int role) const
{
    const ManagerDeviceEntry *entry = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!entry || index.column() < 0 || index.column() >= ColumnCount)
        return QVariant();
    Pxa::Device *d = entry->device();
    const int c = index.column();
    const Pxa::DeviceData deviceData = d->deviceData();
    const int kind = Pxl::deviceKindCode(deviceData);
    const bool inconsistent = isPresetListInconsistent(d);

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (c) {
        case NameColumn:
            return d->displayName();
        case TypeColumn:
            return typeName(d);
        case ConnectionColumn:
            return !entry->serialPort().isNull() ? entry->serialPort().portName() : Pxl::deviceConnectionText(d);
        case PresetColumn:
            return activePresetName(d, role == Qt::DisplayRole);
        case InputColumn:
            return Pxl::deviceInputText(d);
        default:
            return QVariant();
        }
    case Qt::DecorationRole:
        if (c == NameColumn && syncAvailable(d) != No)
            return m_exchangeIcon;
        return QVariant();
    case Qt::ToolTipRole: {
        const SyncAvailable sync = syncAvailable(d);
        if (sync == MayRetry)
            return tr("\"%1\" is out of sync - click to resync").arg(d->displayName());
        if (sync == MayTakeOver)
            return tr("\"%1\" is engaged by another control unit - click to take over connection").arg(d->displayName());
        switch (c) {
        case NameColumn:
            // The name comes from the device: escaped before it goes into rich text.
            return QStringLiteral("<h3>") + d->displayName().toHtmlEscaped() + QStringLiteral("</h3>")
                + Pxl::deviceProblemText(d);
        case TypeColumn:
            return typeName(d);
        case ConnectionColumn:
            return data(index, Qt::DisplayRole);
        case PresetColumn:
            if (inconsistent)
                return tr("The preset list on \"%1\" is inconsistent. Click to repair.").arg(d->displayName());
            return activePresetName(d, true);
        default:
            return QVariant();
        }
    }
    case Qt::FontRole:
        if (c == PresetColumn && inconsistent) {
            QFont font = QApplication::font();
            font.setItalic(true);
            return font;
        }
        return QVariant();
    case Qt::ForegroundRole:
        if (c == PresetColumn && inconsistent)
            return GlobalStyleParams::instance()->alertFontColor();
        if (syncAvailable(d) != No)
            return GlobalStyleParams::instance()->semiAlertFontColor();
        return QVariant();
    case Qt::SizeHintRole:
        switch (c) {
        case TypeColumn:
            return PxaGui::itemSizeHintForChars(16);
        case ConnectionColumn:
            return PxaGui::itemSizeHintForChars(14);
        case PresetColumn:
            return PxaGui::itemSizeHintForChars(15);
        case InputColumn:
            return PxaGui::itemSizeHintForChars(9);
        default:
            return QVariant();
        }
    case ConnectionInfoRole:
        return QVariant::fromValue(d->connectionInfo());
    case CellKindRole:
        switch (c) {
        case NameColumn:
            return QStringLiteral("warning");
        case ConnectionColumn:
            return QStringLiteral("connection");
        case PresetColumn:
            return inconsistent ? QStringLiteral("pseudobutton") : QStringLiteral("valuelist");
        case InputColumn:
            return kind != 0 ? QStringLiteral("button") : QStringLiteral("valuelist");
        case ControllerColumn:
            return QStringLiteral("button");
        case MenuColumn:
            return QStringLiteral("menu");
        default:
            return QString();
        }
    case ChoicesRole:
        switch (c) {
        case PresetColumn:
            return recallablePresetNames(d);
        case InputColumn:
            if (kind == 0)
                return Pxl::inputSourceNames(deviceData);
            return QVariant::fromValue<QObject *>(entry->action(ManagerDeviceEntry::ConfigureInput));
        case ControllerColumn:
            return QVariant::fromValue<QObject *>(entry->action(ManagerDeviceEntry::Controller));
        case MenuColumn:
            return QVariant::fromValue(entry->menuActions());
        default:
            return QStringList();
        }
    case ChoiceValuesRole:
        if (c == PresetColumn) {
            QVariantList values;
            for (const Pxa::PresetInfoList::Index &i : recallablePresetIndexes(d))
                values.append(QVariant::fromValue(i));
            return values;
        }
        if (c == InputColumn) {
            QVariantList values;
            for (int id : Pxl::inputSources(deviceData))
                values.append(id);
            return values;
        }
        return QVariant();
    case BusyRole:
        return d->isOnline() && m_deviceManager->isPortBusy(d->connectionInfo());
    case SyncAvailableRole:
        return QVariant::fromValue(syncAvailable(d));
    case SyncManagerRole:
        return QVariant::fromValue<QObject *>(static_cast<QObject *>(entry->syncManager()));
    case PresetLibraryProblemRole:
        return Pxl::deviceProblemText(d);
    case CustomFirmwareUploadVisibleRole:
        return entry->action(ManagerDeviceEntry::UploadCustomFirmware)->isVisible();
    case FirmwareUpdateVisibleRole:
        return entry->action(ManagerDeviceEntry::UpdateFirmware)->isVisible();
    default:
        return QVariant();
    }
}

QVariant DeviceOverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case NameColumn:
            return tr("Name");
        case TypeColumn:
            return tr("Type");
        case ConnectionColumn:
            return tr("Connection");
        case PresetColumn:
            return tr("Current Preset");
        case InputColumn:
            return tr("Input");
        case ControllerColumn:
            return tr("Controller");
        case MenuColumn:
            return tr("Menu");
        default:
            break;
        }
    }
    return Pxl::AbstractDeviceOverviewModel::headerData(section, orientation, role);
}

Qt::ItemFlags DeviceOverviewModel::flags(const QModelIndex &index) const
{
    const ManagerDeviceEntry *entry = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!entry)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Pxl::AbstractDeviceOverviewModel::flags(index);
    const int c = index.column();
    if (c == PresetColumn || c == InputColumn)
        f |= Qt::ItemIsEditable;
    Pxa::Device *d = entry->device();
    const bool online = d->isOnline();
    bool enabled = online;
    if (c == PresetColumn) {
        const bool inconsistent = isPresetListInconsistent(d);
        const bool hasEntries = d->presetListSyncer && !d->presetListSyncer->presetList().entries().isEmpty();
        enabled = online && ((inconsistent && hasKnownFirmware(d)) || hasEntries);
    } else if (c == InputColumn) {
        const Pxa::DeviceData data = d->deviceData();
        enabled = online
            && (Pxl::deviceKindCode(data) == 2 ? controllerWindowSupported(d) : !Pxl::inputSources(data).isEmpty());
    } else if (c == ControllerColumn) {
        enabled = online && hasKnownFirmware(d) && controllerWindowSupported(d);
    }
    if (!enabled)
        f &= ~Qt::ItemIsEnabled;
    if (online)
        f |= Qt::ItemIsDropEnabled;
    return f;
}

bool DeviceOverviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const ManagerDeviceEntry *entry = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!entry || role != Qt::EditRole)
        return false;
    Pxa::Device *d = entry->device();
    if (index.column() == PresetColumn) {
        if (isPresetListInconsistent(d)) {
            emit deviceDoctorRequested(entry);
            return true;
        }
        const Pxa::PresetInfoList::Index presetIndex =
            value.canConvert<Pxa::PresetInfoList::Index>() ? value.value<Pxa::PresetInfoList::Index>()
                                                           : Pxa::PresetInfoList::Index();
        emit presetRecallRequested(d, presetIndex);
        return true;
    }
    if (index.column() == InputColumn) {
        Pxl::SyncManagerBase *manager = m_deviceManager->syncManager(d);
        if (!manager) {
            qCCritical(PxaGui::lcViews) << "Input Select fail: No syncer for" << d->toString();
            return false;
        }
        const quint8 source = quint8(value.toInt());
        qCDebug(PxaGui::lcViews) << "Setting input" << Pxl::inputSourceName(source) << "...";
        Pxa::AbstractRequest *request = manager->setUserInput(source);
        if (request) {
            connect(request, &Pxa::AbstractRequest::failed, this,
                    [this, request](Pxa::AbstractRequest::FailureReason reason) { emit setInputFailed(request, reason); });
        }
        return true;
    }
    return false;
}

bool DeviceOverviewModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                          const QModelIndex &) const
{
    const auto *presets = qobject_cast<const Pxl::XoverPresetMimeData *>(data);
    if (!presets || action != Qt::CopyAction || row < 0 || row >= rowCount())
        return false;
    const Pxa::Device *device = m_entries.at(size_t(row))->device();
    return device && device->isOnline() && presets->acceptsDevice(device);
}

bool DeviceOverviewModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &)
{
    const auto *presets = qobject_cast<const Pxl::XoverPresetMimeData *>(data);
    if (!presets) {
        qCWarning(PxaGui::lcViews) << "Trying to drop unknown mimeData" << data;
        return false;
    }
    if (row < 0 || row >= rowCount()) {
        qCWarning(PxaGui::lcViews) << "Trying to drop mimeData at unknown row" << row;
        return false;
    }
    emit uploadSelectionRequested(m_entries.at(size_t(row)).get(), presets);
    return true;
}

Qt::DropActions DeviceOverviewModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

void DeviceOverviewModel::updateEntry(ManagerDeviceEntry *entry)
{
    Pxa::Device *d = entry->device();
    const Pxa::DeviceData data = d->deviceData();
    Pxl::SyncManagerBase *manager = entry->syncManager();
    const bool online = d->isOnline();
    const bool engaged = isEngaged(manager);
    const bool emergency = (data.diagnosticState() & (1u << 5)) != 0;
    const bool isFree = online && !engaged;
    const bool ready = isFree && !emergency;
    const bool serial = d->connectionInfo().isSerial();
    const bool direct = qobject_cast<Pxa::DirectlyConnectedDevice *>(d) != nullptr;
    const bool knownFirmware = hasKnownFirmware(d);
    const Pxa::FirmwareVersionNumber firmware = d->firmwareVersion();
    const int type = data.deviceTypeId();
    const int pti = Pxl::presetTypeIdForDeviceType(type);
    // The registry knows the device's preset family.
    const bool familyConfig = m_registry && m_registry->presetDescriptionForPti(pti);
    const bool description = m_registry && m_registry->presetDescriptionForDeviceType(type) && pti != 251 && pti != 252;
    const bool userPresets = Pxl::userPresetKindForType(type) != 3 && !Pxl::isOldZorFirmware(data);
    const bool daVendor4 = Pxl::isDaOfVendor4(data);
    const bool daFirmware103 = Pxl::isDaWithFirmware01031(data);
    const bool pinCapable = type == 176 && firmware >= Pxa::FirmwareVersionNumber(0, 104, 3, 10);
    const bool pinSet = pinCapable && (data.flags() & (1u << 1));
    const bool uiLocked = pinCapable && (data.flags() & (1u << 2));
    const bool zorAmp = Pxl::isZorAmpType(type);
    const Pxa::DeviceIdentity identity = Pxa::DeviceIdentity::fromDeviceData(data, d->deviceDataExtensions());
    const bool encoderModel = identity.vendor == 29 && identity.deviceTypeId == 273 && !identity.modelIds.isEmpty()
        && identity.modelIds.first() >= 1 && identity.modelIds.first() <= 3;
    const bool simulatedBsa = qobject_cast<Pxl::BsaMockDevice *>(d) != nullptr;
    const bool controllerType = controllerWindowSupported(d);
    const bool projectMatch = m_projectDeviceType == type || (type == 135 && Pxl::isZorAmpType(m_projectDeviceType))
        || (m_projectDeviceType == 135 && zorAmp);
    bool firmwareNewer = false;
    if (m_firmwareRepository) {
        const Pxa::FirmwareVersionNumber available = m_firmwareRepository->availableVersion(data);
        firmwareNewer = available.major() >= 0 && available.minor() >= 0 && available.patch() >= 0
            && available.build() >= 0 && available > firmware;
    }
    // Newer preset libraries have no source yet.
    const bool libraryNewer = false;
    const bool needsRepair = isDeviceInconsistent(d);
    const int kind = Pxl::deviceKindCode(data);

    auto set = [entry](int index, bool visible, bool enabled) {
        QAction *action = entry->action(index);
        action->setVisible(visible);
        action->setEnabled(enabled);
    };
    set(ManagerDeviceEntry::DeviceInfo, true, true);
    set(ManagerDeviceEntry::Identify, isIdentifiableDeviceType(type), online);
    set(ManagerDeviceEntry::ForceResync, true, online || serial);
    set(ManagerDeviceEntry::UpdateFirmware, knownFirmware && familyConfig, direct && ready);
    setBold(entry->action(ManagerDeviceEntry::UpdateFirmware), direct && firmwareNewer);
    set(ManagerDeviceEntry::UploadCustomFirmware, knownFirmware, (direct && ready) || serial);
    set(ManagerDeviceEntry::SwitchToFirmwareUpload, true, serial);
    set(ManagerDeviceEntry::SetPin, pinCapable, isFree);
    entry->action(ManagerDeviceEntry::SetPin)->setText(pinSet ? tr("Change Device PIN...") : tr("Set Device PIN..."));
    set(ManagerDeviceEntry::RemovePin, pinSet, isFree);
    set(ManagerDeviceEntry::LockScreen, pinCapable, isFree);
    QAction *lock = entry->action(ManagerDeviceEntry::LockScreen);
    lock->setText(uiLocked ? tr("Unlock Device UI") : tr("Lock Device UI"));
    lock->setIcon(uiLocked ? m_unlockIcon : m_lockIcon);
    set(ManagerDeviceEntry::UpdatePresetLib, knownFirmware && daVendor4, knownFirmware && daVendor4 && ready);
    setBold(entry->action(ManagerDeviceEntry::UpdatePresetLib), libraryNewer);
    set(ManagerDeviceEntry::UploadPresetLib, daVendor4, daVendor4 && ready);
    set(ManagerDeviceEntry::UploadDesignerProject, description, ready && projectMatch && knownFirmware);
    entry->action(ManagerDeviceEntry::Separator0)->setVisible(true);
    set(ManagerDeviceEntry::EraseFlash, true, isFree);
    set(ManagerDeviceEntry::ResetAudioState, knownFirmware && daFirmware103, isFree);
    set(ManagerDeviceEntry::EraseCustomControllers, knownFirmware && daFirmware103, isFree);
    set(ManagerDeviceEntry::ResetFlash, knownFirmware && (type == 273 || type == 176 || type == 257 || type == 1025),
        isFree);
    set(ManagerDeviceEntry::ResetToGeneric, zorAmp, isFree);
    set(ManagerDeviceEntry::Reboot, emergency, knownFirmware && online);
    set(ManagerDeviceEntry::ChangeVendorId, true, ready);
    set(ManagerDeviceEntry::EditModelInfo, true, isFree);
    set(ManagerDeviceEntry::SendVendorData, online, true);
    set(ManagerDeviceEntry::Controller, knownFirmware && controllerType, ready);
    set(ManagerDeviceEntry::UploadDdd, knownFirmware && description, ready);
    set(ManagerDeviceEntry::ManageUserPresets, knownFirmware && userPresets, ready);
    set(ManagerDeviceEntry::Monitor, knownFirmware && (type == 273 || type == 257 || type == 1025), online);
    set(ManagerDeviceEntry::ReturnToEncoderSetting, knownFirmware && encoderModel, ready);
    set(ManagerDeviceEntry::EncoderSimulation, simulatedBsa, true);
    set(ManagerDeviceEntry::RestoreConsistency, knownFirmware && needsRepair, online);
    setBold(entry->action(ManagerDeviceEntry::RestoreConsistency), knownFirmware && needsRepair);
    QAction *configure = entry->action(ManagerDeviceEntry::ConfigureInput);
    configure->setVisible(true);
    if (kind == 1) {
        configure->setEnabled(online);
        configure->setText(Pxl::deviceInputText(d));
    }

    QAction *ddd = entry->action(ManagerDeviceEntry::UploadDdd);
    QAction *project = entry->action(ManagerDeviceEntry::UploadDesignerProject);
    const QString dddName = QStringLiteral("DDD");
    if (!knownFirmware) {
        project->setText(tr("Upload Project Blocked (HW incompatible)"));
        ddd->setText(tr("Upload %1 Blocked (HW incompatible)").arg(dddName));
        const QString tip = tr("Device hardware is incompatible with this software version.");
        project->setStatusTip(tip);
        ddd->setStatusTip(tip);
    } else {
        ddd->setText(tr("Upload %1...").arg(dddName));
        ddd->setStatusTip(QString());
        if (!projectMatch) {
            project->setText(tr("Upload Project Blocked (type incompatible)"));
            project->setStatusTip(tr("device: %1, project: %2")
                                      .arg(Pxl::stringTableText(type), Pxl::stringTableText(m_projectDeviceType)));
        } else {
            project->setText(tr("Upload Designer Project"));
            project->setStatusTip(QString());
        }
    }
}
