/*
 * Offers the conflicting values of several devices as a table with one selectable row. The
 * constructor takes the device rows and the conflicting items from the controller and sorts them;
 * data() and headerData() then translate a column into an item and ask the controller for its
 * current value or name. setData() moves the selection, which selectedDevice() turns into a
 * device. Controller and devices are held by guarded pointers, so either may disappear while the
 * table is shown.
 */
#include "cuscon/conflicts/cusconresolveconflictmodel.h"

#include <algorithm>

#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/devicesyncer.h"

CusConResolveConflictModel::CusConResolveConflictModel(Pxl::Cus::DeviceSyncer *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
    // Without a controller the table has no rows and just the device and select columns.
    if (!controller)
        return;
    QList<Pxa::Device *> devices = controller->devices().values();
    std::sort(devices.begin(), devices.end(),
              [](const Pxa::Device *a, const Pxa::Device *b) { return a->uniqueId() < b->uniqueId(); });
    for (Pxa::Device *device : devices)
        m_devices.append(device);
    m_items = controller->conflictingCtls().values();
    // Ascending order puts the bypass flag first. Items 4, -1 and 1 become -1, 1 and 4 in columns
    // 1 to 3, and the select column is 4.
    std::sort(m_items.begin(), m_items.end());
}

int CusConResolveConflictModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_devices.size();
}

int CusConResolveConflictModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size() + 2;
}

QVariant CusConResolveConflictModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size() || index.column() >= columnCount())
        return QVariant();
    Pxa::Device *device = m_devices.at(index.row());
    const int column = index.column();
    const bool conflictColumn = column > 0 && column < selectColumn();
    // The 0 is a filler for the device and select columns, which return below before the item is
    // used.
    const int item = conflictColumn ? m_items.at(column - 1) : 0;

    if (role == Qt::TextAlignmentRole) {
        if (!conflictColumn)
            return QVariant();
        // The bypass item -1 is not a control and has no type to ask for, so it is aligned right
        // like the plain values.
        const bool eq = item >= 0 && m_controller && item < m_controller->controlCount()
                        && m_controller->controlType(item) == Pxa::EqParametric;
        return int((eq ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    // Answered before the device is checked, so the radio button keeps its state even in the row
    // of a device that is gone.
    if (column == selectColumn())
        return index.row() == m_selectedRow;
    if (!device)
        return QVariant();
    if (column == 0)
        return device->displayName();
    if (!m_controller)
        return QVariant();
    const Pxa::CusConValues values = m_controller->valuesOfDevice(device);
    if (item < 0)
        return values.isBypass ? tr("On") : tr("Off");
    // A device may report fewer values than the item index needs; its cell then stays empty.
    if (item >= values.ctlValues.size())
        return QVariant();
    return Pxl::Cus::valueText(values.ctlValues.at(item));
}

QVariant CusConResolveConflictModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    if (section == 0)
        return tr("Device");
    if (section == selectColumn())
        return tr("Select");
    const int item = m_items.at(section - 1);
    if (item < 0)
        return tr("Bypass");
    if (!m_controller || item >= m_controller->controlCount())
        return QVariant();
    return m_controller->controlName(item);
}

Qt::ItemFlags CusConResolveConflictModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (index.column() == selectColumn())
        f |= Qt::ItemIsEditable;
    return f;
}

// Accepts nothing but switching a button on. A false value is refused, so the selection can be
// moved to another row but never cleared.
bool CusConResolveConflictModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.model() != this || role != Qt::EditRole || index.column() != selectColumn()
        || index.row() >= m_devices.size() || !value.toBool())
        return false;
    const int old = m_selectedRow;
    m_selectedRow = index.row();
    if (old != m_selectedRow) {
        // The old and the new row both need repainting: going from row 0 to row 2 clears one
        // button and sets the other.
        emit dataChanged(this->index(old, selectColumn()), this->index(old, selectColumn()));
        emit dataChanged(this->index(m_selectedRow, selectColumn()), this->index(m_selectedRow, selectColumn()));
    }
    return true;
}

Pxa::Device *CusConResolveConflictModel::selectedDevice() const
{
    // The selection starts at row 0, so the first device is preselected; the size check matters
    // when there are no rows.
    return m_selectedRow < m_devices.size() ? m_devices.at(m_selectedRow).data() : nullptr;
}
