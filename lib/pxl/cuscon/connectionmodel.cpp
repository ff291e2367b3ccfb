/*
 * Keeps one control's connections as a flat table of rows, each pairing a device id with a channel
 * address. The rows hold no verdicts: the state of the device, the state of the channel and the
 * free EQ bands are worked out anew on each data() call from the device model, the device's sync
 * manager and a short-lived preset helper. Signals from those sources lead only to dataChanged(),
 * which makes views ask again. Edits and the remove button come in through setData(), which
 * changes the row, rewires it when its device changes, and then tells the views.
 */
#include "pxl/cuscon/connectionmodel.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVariantList>

#include <algorithm>

#include "pxa/deviceinterface/device.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"
#include "pxl/core/logcategories.h"
#include "pxl/cuscon/cusconeqat.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/devicemodels.h"
#include "pxl/cuscon/manager.h"
#include "pxl/cuscon/modeldecorations.h"
#include "pxl/cuscon/presethelper.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/sync/syncmanagerbase.h"

namespace Pxl {
namespace Cus {

// One connection with the signal links that keep it current. Rows live on the heap because the
// slots capture a Row pointer, which has to stay valid when the vector moves its elements.
struct ConnectionModel::Row
{
    quint32 deviceUniqueId = 0;
    Pxa::TIAddr address;
    // The remove button's command: running it removes the row.
    RowCommand removeAction;
    // Handles of the preset links, kept so that a row can cut its own links without touching those
    // of other rows on the same device.
    QVector<QMetaObject::Connection> watchConnections;
    QMetaObject::Connection onlineConnection;
    QMetaObject::Connection linkConnection;

    // May be called repeatedly and on a row that was never wired, since disconnecting an empty or
    // already cut handle does nothing.
    void disconnectAll()
    {
        for (const QMetaObject::Connection &c : qAsConst(watchConnections))
            QObject::disconnect(c);
        watchConnections.clear();
        QObject::disconnect(onlineConnection);
        QObject::disconnect(linkConnection);
    }

    // Cuts the links together with the row, so that no slot is called later with a pointer to a
    // destroyed row.
    ~Row() { disconnectAll(); }
};

namespace {

// Turns an invalid size into an empty variant, which leaves the view to its own default size.
QVariant sizeHint(int chars)
{
    const QSize size = ModelDecorations::instance().sizeHintForChars(chars);
    return size.isValid() ? QVariant(size) : QVariant();
}

// Loads the icon on the first call and shares it afterwards, as data() asks for it on every
// repaint of the remove column.
const QIcon &removeIcon()
{
    static const QIcon icon = ModelDecorations::instance().icon(QStringLiteral("minus32"));
    return icon;
}

} // namespace

// The device model has to be set before the rows are made, because makeRow() looks up each device
// to wire its signals. No insert signals are needed here, as no view can be attached yet.
ConnectionModel::ConnectionModel(const Pxa::CusConCtlDefinition &control, DeviceSelectionModel *devices,
                                 Manager *manager, const QByteArray &definitionId, QObject *parent)
    : QAbstractTableModel(parent)
    , m_ctlType(control.type)
    , m_definitionId(definitionId)
    , m_ownEqBands(control.defaultValueEq.bandCount())
    , m_devices(devices)
    , m_manager(manager)
{
    for (const Pxa::CusConConnection &connection : control.connections)
        makeRow(connection);
    // Rows whose device is not known yet stay unwired; this signal lets onDeviceFound() wire them
    // later.
    if (m_devices)
        connect(m_devices, &DeviceSelectionModel::deviceFound, this, &ConnectionModel::onDeviceFound);
}

ConnectionModel::~ConnectionModel() = default;

int ConnectionModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ConnectionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConnectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case DeviceColumn:
        return tr("Device");
    case AddressColumn:
        return tr("Address");
    case FreeEqsColumn:
        return tr("Free EQs");
    case RemoveColumn:
        return tr("Remove");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ConnectionModel::flags(const QModelIndex &index) const
{
    // Cells are enabled but not marked editable, so a view's own edit triggers open nothing; the
    // choices are offered through the editor roles in data() instead.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Appends without telling the views, so a caller outside the constructor has to wrap it in
// beginInsertRows() and endInsertRows().
void ConnectionModel::makeRow(const Pxa::CusConConnection &connection)
{
    auto row = std::make_unique<Row>();
    row->deviceUniqueId = connection.deviceUniqueId;
    row->address = connection.address;
    row->removeAction.id = RemoveConnectionCommand;
    row->removeAction.text = tr("Remove");
    row->removeAction.iconName = QStringLiteral("minus32");
    // Wiring before the push is fine: moving the unique_ptr leaves the Row at its address, and a
    // signal arriving earlier would find no row in rowOf() and be dropped.
    reconnectRow(*row);
    m_rows.push_back(std::move(row));
}

void ConnectionModel::removeConnection(int r)
{
    if (r < 0 || r >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), r, r);
    // Destroying the row also cuts its links. Later rows move up, so of rows 0, 1 and 2 the last
    // becomes 1 when row 1 goes; this is why slots hold a pointer and not a row number.
    m_rows.erase(m_rows.begin() + r);
    endRemoveRows();
}

// Finds a row's present number by pointer identity, or -1 when it is not in the table. The pointer
// is only compared, not dereferenced.
int ConnectionModel::rowOf(const Row *row) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == row)
            return int(i);
    }
    return -1;
}

// Null when there is no device model; callers have to test the result.
Pxa::Device *ConnectionModel::deviceOf(quint32 uniqueId) const
{
    return m_devices ? m_devices->deviceByUniqueId(uniqueId) : nullptr;
}

// Passes a missing device on as a missing sync manager, so callers can chain the lookups and test
// once at the end.
SyncManagerBase *ConnectionModel::syncManagerOf(Pxa::Device *device) const
{
    if (!device || !m_devices || !m_devices->deviceManager())
        return nullptr;
    return m_devices->deviceManager()->syncManager(device);
}

// Points the row's signal links at the device it names now. Call it after each change of the
// device id and when a device turns up.
void ConnectionModel::reconnectRow(Row &row)
{
    // The old links go first, or the row would keep following its former device and be refreshed
    // twice after a repeated call.
    row.disconnectAll();
    Pxa::Device *device = deviceOf(row.deviceUniqueId);
    SyncManagerBase *syncManager = syncManagerOf(device);
    // Also covers an unknown device, so device is not null below. The row then watches nothing
    // until onDeviceFound() calls again.
    if (!syncManager)
        return;
    const Row *raw = &row;
    row.onlineConnection =
        connect(device, &Pxa::Device::onlineStateChanged, this, [this, raw](Pxa::Device *) { refreshRow(raw); });
    row.linkConnection =
        connect(syncManager, &AbstractSyncManager::linkStateChanged, this, [this, raw] { refreshRow(raw); });
    // The helper is dropped at the end of this method; only the connection handles it returned are
    // kept.
    const std::unique_ptr<PresetHelper> helper(PresetHelper::create(syncManager));
    if (helper)
        row.watchConnections = helper->connectPresetChanges(this, [this, raw] { refreshRow(raw); });
}

void ConnectionModel::refreshRow(const Row *row)
{
    const int r = rowOf(row);
    // Reports the whole row without naming roles, because one change of state can alter text,
    // colour and tooltip in several columns.
    if (r >= 0)
        emit dataChanged(index(r, DeviceColumn), index(r, RemoveColumn));
}

void ConnectionModel::onDeviceFound(Pxa::Device *device)
{
    // The rows of the device follow it from now on, and show it at once.
    for (const std::unique_ptr<Row> &row : m_rows) {
        // The loop goes on after a match, since several rows can name different channels of one
        // device.
        if (row->deviceUniqueId == device->uniqueId()) {
            reconnectRow(*row);
            refreshRow(row.get());
        }
    }
}

void ConnectionModel::addConnection(const Pxa::CusConConnection &connection)
{
    addConnections({connection});
}

void ConnectionModel::addConnections(const QList<Pxa::CusConConnection> &connections)
{
    // An empty list would give a last row below the first, a range that beginInsertRows() does not
    // accept.
    if (connections.isEmpty())
        return;
    const int first = rowCount();
    // The range is inclusive: adding three connections to a table of two rows inserts rows 2 to 4.
    const int last = first + connections.size() - 1;
    beginInsertRows(QModelIndex(), first, last);
    for (const Pxa::CusConConnection &connection : connections)
        makeRow(connection);
    endInsertRows();
    emit dataChanged(index(first, DeviceColumn), index(last, RemoveColumn), {Qt::SizeHintRole});
    emit actualDataChanged();
}

void ConnectionModel::addEmptyConnection()
{
    // Device id 0 marks a row still to be filled in: deviceState() answers NoDevice for it and
    // data() shows a prompt in place of a name.
    addConnection(Pxa::CusConConnection{0, Pxa::inputAddress(0)});
}

void ConnectionModel::removeAllConnections()
{
    // Without rows the range would run from 0 to -1, which the model protocol forbids.
    if (m_rows.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
    m_rows.clear();
    endRemoveRows();
}

void ConnectionModel::replaceDevice(quint32 oldUniqueId, quint32 newUniqueId)
{
    for (const std::unique_ptr<Row> &row : m_rows) {
        if (row->deviceUniqueId == oldUniqueId)
            setDevice(*row, newUniqueId);
    }
    // One signal spans the table because matching rows may be scattered. It includes the address
    // column, as setDevice() can change the address too.
    if (!m_rows.empty())
        emit dataChanged(index(0, DeviceColumn), index(rowCount() - 1, AddressColumn));
    emit actualDataChanged();
}

// Gives the row another device and keeps its channel if the new device offers it. It emits
// nothing, so the caller has to report the device and address cells as changed.
void ConnectionModel::setDevice(Row &row, quint32 uniqueId)
{
    if (row.deviceUniqueId == uniqueId)
        return;
    row.deviceUniqueId = uniqueId;
    // Has to follow the assignment, since reconnectRow() looks the device up by the id stored in
    // the row.
    reconnectRow(row);
    const QList<Pxa::TIAddr> choices = connectableChannels(deviceOf(uniqueId), m_ctlType);
    // With no choices, as for a device that is not known yet, the address stays as it is;
    // otherwise an address outside the list is replaced by the first choice.
    if (!choices.isEmpty() && !choices.contains(row.address))
        row.address = choices.first();
}

QVector<Pxa::CusConConnection> ConnectionModel::connections() const
{
    QVector<Pxa::CusConConnection> out;
    out.reserve(int(m_rows.size()));
    for (const std::unique_ptr<Row> &row : m_rows)
        out.append(Pxa::CusConConnection{row->deviceUniqueId, row->address});
    return out;
}

bool ConnectionModel::contains(const Pxa::CusConConnection &connection) const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [&connection](const std::unique_ptr<Row> &row) {
        return row->deviceUniqueId == connection.deviceUniqueId && row->address == connection.address;
    });
}

// A row still without a device contributes id 0 to the set.
QSet<quint32> ConnectionModel::connectedDeviceIds() const
{
    QSet<quint32> ids;
    for (const std::unique_ptr<Row> &row : m_rows)
        ids.insert(row->deviceUniqueId);
    return ids;
}

// Works on a sorted copy, so that equal connections become neighbours and one pass finds them: ids
// 7, 9, 7 on the same channel sort to 7, 7, 9. The rows themselves keep their order.
bool ConnectionModel::isComplete() const
{
    QVector<Pxa::CusConConnection> all = connections();
    if (all.isEmpty())
        return false;
    const auto less = [](const Pxa::CusConConnection &a, const Pxa::CusConConnection &b) {
        if (a.deviceUniqueId != b.deviceUniqueId)
            return a.deviceUniqueId < b.deviceUniqueId;
        return a.address < b.address;
    };
    std::sort(all.begin(), all.end(), less);
    if (std::adjacent_find(all.cbegin(), all.cend()) != all.cend())
        return false;
    return std::all_of(all.cbegin(), all.cend(),
                       [this](const Pxa::CusConConnection &c) { return deviceOf(c.deviceUniqueId) != nullptr; });
}

// Takes the bands already claimed from those the channel offers. With 8 available, 3 used by the
// device's controllers, 2 by preceding controls and 4 of its own, the result is -1; a negative
// count is a valid answer and tells how many are missing.
ConnectionModel::FreeEqs ConnectionModel::freeEqCount(const Pxa::CusConConnection &connection,
                                                      bool includeOwn) const
{
    // Starts as not valid, which data() shows as a dash. This is the answer for other control
    // types and for channels that are not available.
    FreeEqs result;
    if (m_ctlType != Pxa::EqParametric)
        return result;
    Pxa::Device *device = deviceOf(connection.deviceUniqueId);
    const std::unique_ptr<PresetHelper> helper(PresetHelper::create(syncManagerOf(device)));
    if (!helper || !helper->isChannelAvailable(connection.address))
        return result;
    int count = helper->availableEqCount(connection.address);
    if (m_manager)
        count -= cusConEqBandCount(m_manager, device, connection.address);
    // Preceding controls and own bands are charged separately only when the manager does not list
    // this controller. Bands of listed controllers enter through cusConEqBandCount(), so charging
    // them here as well could count them twice.
    const bool known = m_manager && !m_definitionId.isEmpty() && m_manager->allCusConNames().contains(m_definitionId);
    if (!known) {
        count -= eqBandCountAt(m_precedingControls.toList(), *device, connection.address);
        if (includeOwn)
            count -= m_ownEqBands;
    }
    result.count = count;
    result.valid = true;
    return result;
}

// The tests run from the most basic obstacle onwards, so an offline device is reported as offline
// whatever its sync state. The row has to exist; at() throws otherwise.
ConnectionModel::DeviceState ConnectionModel::deviceState(int row) const
{
    const Row &r = *m_rows.at(size_t(row));
    if (r.deviceUniqueId == 0)
        return NoDevice;
    Pxa::Device *device = deviceOf(r.deviceUniqueId);
    if (!device || !device->isOnline())
        return Offline;
    SyncManagerBase *syncManager = syncManagerOf(device);
    // A device without a sync manager counts as out of sync.
    const AbstractSyncManager::LinkState state =
        syncManager ? syncManager->categorySyncState(4) : AbstractSyncManager::OutOfSync;
    switch (state) {
    case AbstractSyncManager::InSync:
        return Ready;
    case AbstractSyncManager::Syncing:
        return Syncing;
    default:
        return OutOfSync;
    }
}

// Returns the first problem found, in the order duplicate, inactive, lacking EQ bands, so a
// channel with several problems shows just one.
ConnectionModel::ChannelState ConnectionModel::channelState(int row) const
{
    const Row &r = *m_rows.at(size_t(row));
    const Pxa::CusConConnection own{r.deviceUniqueId, r.address};
    // The row counts itself, so a repeat means more than one. Two freshly added empty rows share
    // id 0 and the first input and therefore report Duplicate.
    const auto same = std::count_if(m_rows.cbegin(), m_rows.cend(), [&own](const std::unique_ptr<Row> &other) {
        return other->deviceUniqueId == own.deviceUniqueId && other->address == own.address;
    });
    if (same > 1)
        return Duplicate;
    const std::unique_ptr<PresetHelper> helper(PresetHelper::create(syncManagerOf(deviceOf(r.deviceUniqueId))));
    if (!helper || r.address.isEmpty() || !helper->isChannelAvailable(r.address))
        return Inactive;
    // Exactly 0 left is still enough. A count that is not valid is 0 as well and so raises no
    // complaint here.
    if (m_ctlType == Pxa::EqParametric && freeEqCount(own, true).count < 0)
        return NotEnoughEqs;
    return Valid;
}

// Prefers the helper's name for the channel and falls back to a general label when there is no
// helper, for instance while the device is unknown.
QString ConnectionModel::channelName(Pxa::Device *device, const Pxa::TIAddr &address) const
{
    const std::unique_ptr<PresetHelper> helper(PresetHelper::create(syncManagerOf(device)));
    return helper ? helper->channelText(address) : channelLabel(address);
}

QVariant ConnectionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Row &row = *m_rows.at(size_t(index.row()));
    const int column = index.column();
    Pxa::Device *device = deviceOf(row.deviceUniqueId);
    const ModelDecorations &decorations = ModelDecorations::instance();

    switch (role) {
    case Qt::DisplayRole:
        if (column == DeviceColumn)
            return row.deviceUniqueId == 0 ? tr("Click to Select Device...") : deviceLabel(device, row.deviceUniqueId);
        if (column == AddressColumn)
            return channelName(device, row.address);
        if (column == FreeEqsColumn) {
            // Counts this control's own bands as used, so the cell shows what would remain with
            // the control in place.
            const FreeEqs free = freeEqCount(Pxa::CusConConnection{row.deviceUniqueId, row.address}, true);
            return free.valid ? QString::number(free.count) : QStringLiteral("-");
        }
        return QVariant();
    case Qt::EditRole:
        if (column == DeviceColumn)
            return row.deviceUniqueId;
        if (column == AddressColumn)
            return QVariant::fromValue(row.address);
        return QVariant();
    case Qt::DecorationRole:
        return column == RemoveColumn ? QVariant(removeIcon()) : QVariant();
    case Qt::ToolTipRole:
        if (column == DeviceColumn) {
            switch (deviceState(index.row())) {
            case OutOfSync:
                return tr("Device is Out of Sync");
            case Offline:
                return tr("Device is Offline");
            // Ready, syncing and unset devices get no tooltip; syncing is reported through
            // SyncingRole.
            default:
                return QVariant();
            }
        }
        if (column == AddressColumn || column == FreeEqsColumn) {
            switch (channelState(index.row())) {
            case Inactive:
                return tr("Channel is Inactive");
            case Duplicate:
                return tr("Channel is connected more than once within this Control");
            case NotEnoughEqs:
                return tr("Not Enough EQs Available on this Channel");
            default:
                return QVariant();
            }
        }
        return QVariant();
    case Qt::ForegroundRole:
        if (column == DeviceColumn) {
            switch (deviceState(index.row())) {
            case NoDevice:
                return decorations.weakTextColour();
            case OutOfSync:
                return decorations.semiAlertTextColour();
            case Offline:
                return decorations.alertTextColour();
            default:
                return QVariant();
            }
        }
        // Both columns take the same colour, because a channel problem concerns the address and
        // its EQ count alike.
        if (column == AddressColumn || column == FreeEqsColumn) {
            switch (channelState(index.row())) {
            case Inactive:
                return decorations.weakTextColour();
            case Duplicate:
            case NotEnoughEqs:
                return decorations.alertTextColour();
            default:
                return QVariant();
            }
        }
        return QVariant();
    case Qt::SizeHintRole: {
        // Widths in characters, indexed by column: 32 for the device, 26 for the address, 3 for
        // the free EQs and 7 for the button.
        static const int chars[ColumnCount] = {32, 26, 3, 7};
        return column >= 0 && column < ColumnCount ? sizeHint(chars[column]) : QVariant();
    }
    case SyncingRole:
        return deviceState(index.row()) == Syncing;
    case UniqueIdRole:
        return row.deviceUniqueId;
    case EditorTypeRole:
        return column == RemoveColumn ? QVariant(QStringLiteral("button")) : QVariant();
    case EditorItemsRole:
        // The device column hands out the whole selection model as its list of choices, while the
        // address column builds a list of names.
        if (column == DeviceColumn)
            return QVariant::fromValue<QObject *>(m_devices);
        if (column == AddressColumn) {
            QStringList names;
            for (const Pxa::TIAddr &choice : connectableChannels(device, m_ctlType))
                names << channelName(device, choice);
            return names;
        }
        return QVariant();
    // Runs parallel to EditorItemsRole: both walk connectableChannels() with the same arguments,
    // so the name at position 2 belongs to the value at position 2. Change the two loops together.
    case EditorValuesRole:
        if (column == AddressColumn) {
            QVariantList values;
            for (const Pxa::TIAddr &choice : connectableChannels(device, m_ctlType))
                values << QVariant::fromValue(choice);
            return values;
        }
        return QVariant();
    case ButtonActionRole:
        return column == RemoveColumn ? QVariant::fromValue(row.removeAction) : QVariant();
    default:
        return QVariant();
    }
}

bool ConnectionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    qCDebug(lcCusCon) << "setData:" << index << value << role;
    // Has to come before the edit role test, since the button's command arrives under another
    // role. The method returns at once because the index no longer names the same row after the
    // removal.
    if (index.isValid() && index.column() == RemoveColumn
        && handedBackCommand(value, role) == RemoveConnectionCommand) {
        removeConnection(index.row());
        return true;
    }
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    Row &row = *m_rows.at(size_t(index.row()));
    if (index.column() == DeviceColumn) {
        // A value that is no number converts to 0 and leaves the row without a device.
        setDevice(row, value.toUInt());
        emit dataChanged(this->index(index.row(), DeviceColumn), this->index(index.row(), AddressColumn));
        emit actualDataChanged();
        return true;
    }
    if (index.column() == AddressColumn) {
        // A value of another type becomes an empty address, which channelState() does not accept
        // as an active channel.
        const Pxa::TIAddr address = value.canConvert<Pxa::TIAddr>() ? value.value<Pxa::TIAddr>() : Pxa::TIAddr();
        if (!(address == row.address))
            row.address = address;
        emit dataChanged(index, index);
        emit actualDataChanged();
        return true;
    }
    return false;
}

void ConnectionModel::setOwnEqBands(int bands)
{
    if (bands == m_ownEqBands)
        return;
    m_ownEqBands = bands;
    // The band count feeds the verdict on the address as well as the number of free EQs, so both
    // columns are reported. An empty table has no last row to name.
    if (!m_rows.empty())
        emit dataChanged(index(0, AddressColumn), index(rowCount() - 1, FreeEqsColumn));
    emit actualDataChanged();
}

// Feeds freeEqCount() with the bands claimed earlier in the same definition. It does not raise
// actualDataChanged(), because the change lies in other controls.
void ConnectionModel::setPrecedingControls(QVector<Pxa::CusConCtlDefinition> controls)
{
    m_precedingControls = std::move(controls);
    if (m_ctlType == Pxa::EqParametric && !m_rows.empty())
        emit dataChanged(index(0, AddressColumn), index(rowCount() - 1, AddressColumn));
}

} // namespace Cus
} // namespace Pxl
