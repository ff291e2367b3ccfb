/*
 * Builds a table with one row for each input channel of the generation 2 amplifiers and turns a
 * press on an Add cell into addChannelRequested(). refresh() drops the rows and preset connections
 * and builds them anew, while onDeviceFound() appends one device; both fill m_entries through
 * addDevice() inside a model reset. The connection model is set separately: it supplies the free
 * EQ counts, and its row count decides whether the cells are enabled.
 */
#include "pxl/cuscon/channeloverview.h"

#include <QIcon>

#include "pxa/deviceinterface/device.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/devicemodels.h"
#include "pxl/cuscon/modeldecorations.h"
#include "pxl/cuscon/presethelper.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/sync/syncmanagerbase.h"

namespace Pxl {
namespace Cus {

// One table row. The device and the address together name the channel, as the address is built
// from the input's index alone and repeats from device to device.
struct ChannelOverview::Entry
{
    Pxa::Device *device = nullptr;
    Pxa::TIAddr address;
    // The Add button's command.
    RowCommand addAction;
};

namespace {

// The icon is made on the first call and not at program load, when no application object exists
// yet for Qt's image classes.
const QIcon &addIcon()
{
    static const QIcon icon = ModelDecorations::instance().icon(QStringLiteral("plus32"));
    return icon;
}

const QString DeviceTag = QStringLiteral("device");

} // namespace

ChannelOverview::ChannelOverview(DeviceSelectionModel *devices, QObject *parent)
    : QAbstractTableModel(parent)
    , m_devices(devices)
{
    refresh();
    if (m_devices)
        connect(m_devices, &DeviceSelectionModel::deviceFound, this, &ChannelOverview::onDeviceFound);
}

ChannelOverview::~ChannelOverview()
{
    // The connected functions use m_entries, so they are cut off before the members are destroyed.
    for (const QMetaObject::Connection &c : qAsConst(m_presetConnections))
        disconnect(c);
}

int ChannelOverview::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has to give 0.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int ChannelOverview::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ChannelOverview::headerData(int section, Qt::Orientation orientation, int role) const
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
    case AddColumn:
        return tr("Add");
    default:
        return QVariant();
    }
}

// The state is the same for the whole table: with 249 connections every cell is enabled, with 250
// none is. Without a connection model the cells are disabled too.
Qt::ItemFlags ChannelOverview::flags(const QModelIndex &index) const
{
    if (index.isValid() && m_connectionModel && m_connectionModel->rowCount() < MaxConnections)
        return Qt::ItemIsEnabled;
    return Qt::NoItemFlags;
}

// Null means that the device gets no rows here: it is missing, has no sync manager or is of
// another generation.
SyncManagerBase *ChannelOverview::amp2SyncManager(Pxa::Device *device) const
{
    if (!device || !m_devices || !m_devices->deviceManager())
        return nullptr;
    SyncManagerBase *manager = m_devices->deviceManager()->syncManager(device);
    return manager && manager->amplifierGeneration() == 2 ? manager : nullptr;
}

// The old connections go before addDevice() makes new ones; otherwise each rebuild would add
// another set and one preset change would cause several refreshes.
void ChannelOverview::refresh()
{
    for (const QMetaObject::Connection &c : qAsConst(m_presetConnections))
        disconnect(c);
    m_presetConnections.clear();
    beginResetModel();
    m_entries.clear();
    if (m_devices) {
        for (Pxa::Device *device : m_devices->devices()) {
            if (SyncManagerBase *syncManager = amp2SyncManager(device))
                addDevice(syncManager);
        }
    }
    endResetModel();
}

// The rows and connections of the other devices stay; only the new device's are appended.
void ChannelOverview::onDeviceFound(Pxa::Device *device)
{
    SyncManagerBase *syncManager = amp2SyncManager(device);
    if (!syncManager)
        return;
    beginResetModel();
    addDevice(syncManager);
    endResetModel();
}

// Appends rows without announcing them, so the caller must hold a model reset open around it.
void ChannelOverview::addDevice(SyncManagerBase *syncManager)
{
    Pxa::DPreset *preset = syncManager->livePreset();
    Pxa::Device *device = syncManager->device();
    if (!preset || !device)
        return;
    const Pxa::TIAddr deviceAddress{DeviceTag};
    const int n = preset->childCount(deviceAddress, QStringLiteral("input"));

    // Rebuilding drops these very connections, also the one being delivered,
    // which Qt allows.
    m_presetConnections << connect(preset, &Pxa::DPreset::presetChanged, this, &ChannelOverview::refresh);
    // Only a change reported at the device node itself can alter the list of inputs; changes
    // deeper in the tree do not rebuild the table.
    m_presetConnections << connect(preset, &Pxa::DPreset::structureChanged, this,
                                   [this, deviceAddress](const Pxa::TIAddr &parent) {
                                       if (parent == deviceAddress)
                                           refresh();
                                   });
    // A name counts only directly below an input, so renaming something else leaves the table
    // alone. A change of any input-ref rebuilds it.
    m_presetConnections << connect(preset, &Pxa::DPreset::valueChanged, this, [this](const Pxa::TIAddr &address) {
        const QString tag = address.lastTag();
        if ((tag == QLatin1String("name") && address.parent().lastTag() == QLatin1String("input"))
            || tag == QLatin1String("input-ref"))
            refresh();
    });
    // Updates the device names of all rows without searching for this device's own. With no rows
    // there would be no valid index to report.
    m_presetConnections << connect(device, &Pxa::Device::deviceDataChanged, this, [this] {
        if (!m_entries.empty())
            emit dataChanged(index(0, DeviceColumn), index(rowCount() - 1, DeviceColumn));
    });

    for (int i = 0; i < n; ++i) {
        auto entry = std::make_unique<Entry>();
        entry->device = device;
        entry->address = Pxa::inputAddress(i);
        entry->addAction.id = AddChannelCommand;
        entry->addAction.text = tr("Add");
        entry->addAction.iconName = QStringLiteral("plus32");
        m_entries.push_back(std::move(entry));
    }
}

QVariant ChannelOverview::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // The row is not checked beforehand: at() throws for an index that does not fit the current
    // entries.
    const Entry &entry = *m_entries.at(size_t(index.row()));
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == DeviceColumn)
            return entry.device->displayName();
        if (column == AddressColumn) {
            // The helper is made for this one read and freed with it. Without one the text falls
            // back to the label made from the address alone.
            const std::unique_ptr<PresetHelper> helper(PresetHelper::create(amp2SyncManager(entry.device)));
            return helper ? helper->channelText(entry.address) : channelLabel(entry.address);
        }
        if (column == FreeEqsColumn) {
            if (!m_connectionModel)
                return QStringLiteral("-");
            // A dash stands for no selected control or no valid count, so a shown 0 really is a
            // count of zero.
            const ConnectionModel::FreeEqs free =
                m_connectionModel->freeEqCount(Pxa::CusConConnection{entry.device->uniqueId(), entry.address}, false);
            return free.valid ? QString::number(free.count) : QStringLiteral("-");
        }
        return QVariant();
    case Qt::DecorationRole:
        return column == AddColumn ? QVariant(addIcon()) : QVariant();
    case EditorTypeRole:
        return column == AddColumn ? QVariant(QStringLiteral("button")) : QVariant();
    // The view gets the command here and hands it back through setData(), which compares its id.
    case ButtonActionRole:
        return column == AddColumn ? QVariant::fromValue(entry.addAction) : QVariant();
    default:
        return QVariant();
    }
}

// Stores nothing: true means that the request was sent out. The flags are tested again here, so a
// command that arrives once the limit is reached is refused.
bool ChannelOverview::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (handedBackCommand(value, role) != AddChannelCommand || !index.isValid() || index.column() != AddColumn
        || !(flags(index) & Qt::ItemIsEnabled))
        return false;
    // The receiver's change may rebuild the table: the entry is read first.
    const Entry &entry = *m_entries.at(size_t(index.row()));
    Pxa::Device *device = entry.device;
    const Pxa::TIAddr address = entry.address;
    emit addChannelRequested(device, address);
    return true;
}

void ChannelOverview::setConnectionModel(ConnectionModel *model)
{
    // The former model may live on, and its changes must no longer update this table.
    for (const QMetaObject::Connection &c : qAsConst(m_connectionModelConnections))
        disconnect(c);
    m_connectionModelConnections.clear();
    m_connectionModel = model;
    if (!m_entries.empty())
        emit dataChanged(index(0, FreeEqsColumn), index(rowCount() - 1, FreeEqsColumn));
    // With no control selected there is nothing to follow, and the connection list stays empty.
    if (!model)
        return;
    // Each of these signals can change the model's row count, on which the enabled state in
    // flags() depends.
    m_connectionModelConnections << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                            &ChannelOverview::refreshAddColumn)
                                 << connect(model, &QAbstractItemModel::rowsInserted, this,
                                            &ChannelOverview::refreshAddColumn)
                                 << connect(model, &QAbstractItemModel::modelReset, this,
                                            &ChannelOverview::refreshAddColumn)
                                 << connect(model, &QObject::destroyed, this, [this] {
                                        // Every cell is disabled now and Free EQs shows "-".
                                        if (!m_entries.empty())
                                            emit dataChanged(index(0, DeviceColumn),
                                                             index(rowCount() - 1, AddColumn));
                                    });
}

// Makes views read the Add cells again, since a row count going from 250 to 249 enables them and
// the way back disables them.
void ChannelOverview::refreshAddColumn()
{
    if (!m_entries.empty())
        emit dataChanged(index(0, AddColumn), index(rowCount() - 1, AddColumn));
}

// The row must be a current one: a negative value becomes a huge size_t and at() throws.
Pxa::Device *ChannelOverview::device(int row) const
{
    return m_entries.at(size_t(row))->device;
}

Pxa::TIAddr ChannelOverview::channelAddress(int row) const
{
    return m_entries.at(size_t(row))->address;
}

// Gives false as well when no helper can be had for the device.
bool ChannelOverview::isChannelActive(int row) const
{
    const Entry &entry = *m_entries.at(size_t(row));
    const std::unique_ptr<PresetHelper> helper(PresetHelper::create(amp2SyncManager(entry.device)));
    return helper && helper->isChannelActive(entry.address);
}

} // namespace Cus
} // namespace Pxl
