/*
 * Serves the device's model entries to a table view and overlays them with the user's edits. Reads
 * go through entryOf(), which prefers the pending copy of a row to the stored entry. setData()
 * changes one field in such a copy and keeps the whole entry in m_pending, so edits of different
 * columns in a row add up. Nothing here writes to the device; the pending entries are there for
 * the caller to send.
 */
#include "manager/devicedialogs/modelinfotablemodel.h"

#include <QColor>

#include "common/styleparams/globalstyleparams.h"
#include "manager/devicedialogs/devicedataentries.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/identity/modelrecords.h"
#include "pxl/deviceinfo/devicedataelements.h"

namespace {
// Vendor id for which data() shows the serial as text instead of as a number.
constexpr quint8 SerialTextVendor = 4;
}

ModelInfoTableModel::ModelInfoTableModel(Pxa::Device *device, QObject *parent)
    : QAbstractTableModel(parent), m_device(device)
{
}

// The table is flat, so a valid parent has no rows. A destroyed device also gives 0 rows, which
// makes data() and setData() return early, before they use the device.
int ModelInfoTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_device)
        return 0;
    return m_device->deviceDataExtensions().size();
}

int ModelInfoTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ModelInfoTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case ModelIdColumn:
            return tr("Model ID");
        case ModelNameColumn:
            return tr("Model Name");
        case VendorSerialColumn:
            return tr("Vendor Serial");
        default:
            break;
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

QByteArray ModelInfoTableModel::entryOf(int row) const
{
    if (m_pending.contains(row))
        return m_pending.value(row);
    return Pxa::modelInfoElement(m_device ? m_device->deviceDataExtensions() : QVector<QByteArray>(), row);
}

// Tells a missing entry from one that exists, which the bytes of entryOf() alone do not show;
// data() then puts "-" in the serial column.
bool ModelInfoTableModel::hasEntry(int row) const
{
    return m_pending.contains(row)
        || (m_device && Pxa::modelInfoLength(m_device->deviceDataExtensions(), row) != 0);
}

QVariant ModelInfoTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    if (role == Qt::ForegroundRole) {
        if (m_pending.contains(row))
            return GlobalStyleParams::instance()->semiAlertFontColor();
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const QByteArray entry = entryOf(row);
    switch (index.column()) {
    case ModelIdColumn: {
        // An id of 42 is displayed as "0x002a", while the editor gets the plain number 42 for its
        // spin box.
        const quint16 id = DeviceDataEntries::modelId(entry);
        if (role == Qt::EditRole)
            return int(id);
        return QStringLiteral("0x%1").arg(id, 4, 16, QLatin1Char('0'));
    }
    case ModelNameColumn:
        return DeviceDataEntries::modelName(entry);
    case VendorSerialColumn:
        if (!hasEntry(row))
            return QStringLiteral("-");
        if (quint8(m_device->deviceData().vendorId()) == SerialTextVendor)
            return DeviceDataEntries::vendorSerialText(entry);
        if (DeviceDataEntries::hasVendorSerialNumber(entry))
            return int(DeviceDataEntries::vendorSerialNumber(entry));
        return QStringLiteral("-");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ModelInfoTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !m_device)
        return Qt::NoItemFlags;
    // Model id and name can be edited even in a row without a stored entry; the edit then starts
    // from a blank one.
    if (index.column() != VendorSerialColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    // The serial's flags depend on the stored entry, not the pending one: typing a model id into a
    // row without a model does not unlock its serial yet.
    const Pxl::ModelInfo stored =
        Pxl::deviceModelInfo(m_device->deviceData(), m_device->deviceDataExtensions(), index.row());
    switch (stored.kind) {
    case Pxl::ModelInfo::ModelId:
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    case Pxl::ModelInfo::ModelName:
        return Qt::ItemIsEnabled;
    case Pxl::ModelInfo::NoModel:
        break;
    }
    return Qt::NoItemFlags;
}

bool ModelInfoTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    const int row = index.row();
    QByteArray entry = entryOf(row);
    switch (index.column()) {
    case ModelIdColumn:
        DeviceDataEntries::setModelId(entry, quint16(value.toInt() & 0xFFFF));
        break;
    case ModelNameColumn:
        DeviceDataEntries::setModelName(entry, value.toString());
        break;
    case VendorSerialColumn:
        DeviceDataEntries::setVendorSerialNumber(entry, quint16(value.toInt() & 0xFFFF));
        break;
    default:
        return false;
    }
    // The row counts as edited even if the new value equals the old one.
    m_pending.insert(row, entry);
    // Covers all three columns, since the first edit changes the text color of the whole row.
    emit dataChanged(this->index(row, ModelIdColumn), this->index(row, VendorSerialColumn));
    return true;
}
