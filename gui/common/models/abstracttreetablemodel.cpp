/*
 * Presents the repeated children of one preset tree item as an editable table, turning each row
 * and column into a tree item or address at the moment of the call. Reads run from data() through
 * itemAt() to the tree. Edits run from setData() through cellAddress() into the preset, whose
 * valueChanged signal ends in onValueChanged() and becomes dataChanged for the views. Adding and
 * removing rows is announced row by row, and m_ownStructureChange mutes the preset's signals
 * meanwhile. Until setPreset() has supplied a preset and a non-empty parent address, the table has
 * no rows.
 */
#include "common/models/abstracttreetablemodel.h"

#include <QLocale>
#include <QScopeGuard>

#include "pxa/core/exception.h"
#include "pxa/core/logcategories.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

AbstractTreeTableModel::AbstractTreeTableModel(const QString &rowTag, QObject *parent)
    : QAbstractTableModel(parent), m_rowTag(rowTag)
{
}

// Rebinds the model inside one reset, so views drop their indexes before the preset and the
// address change and read again after both are in place.
void AbstractTreeTableModel::setPreset(Pxa::DPreset *preset, const Pxa::TIAddr &parentAddress)
{
    beginResetModel();
    // The old connections go first. Without this, assigning the same preset again would connect it
    // twice and deliver each signal twice.
    if (m_preset)
        disconnect(m_preset, nullptr, this, nullptr);
    m_preset = preset;
    if (m_parentAddress != parentAddress)
        m_parentAddress = parentAddress;
    if (preset) {
        connect(preset, &Pxa::DPreset::valueChanged, this, &AbstractTreeTableModel::onValueChanged);
        connect(preset, &Pxa::DPreset::structureChanged, this,
                [this](const Pxa::TIAddr &changed, Pxa::ChangeType, const Pxa::TIAddr &) { onStructureChanged(changed); });
        // The preset's two signals bracket a model reset, so they must arrive as a pair, in this
        // order.
        connect(preset, &Pxa::DPreset::presetAboutToChange, this, &AbstractTreeTableModel::beginResetModel);
        connect(preset, &Pxa::DPreset::presetChanged, this, &AbstractTreeTableModel::endResetModel);
    }
    // Runs before the reset ends, so a subclass can adjust its state to the new binding before
    // views read it.
    presetAssigned();
    endResetModel();
}

// Empties the table by dropping the address alone. The preset stays assigned and connected, but
// parentItem() now yields null and rowCount() 0.
void AbstractTreeTableModel::clear()
{
    beginResetModel();
    m_parentAddress = Pxa::TIAddr();
    endResetModel();
}

// Looked up anew on each call instead of being cached, so no item pointer is held across changes
// of the tree. The result can be null, which the callers here test for.
Pxa::TreeItem *AbstractTreeTableModel::parentItem() const
{
    if (!m_preset || m_parentAddress.isEmpty())
        return nullptr;
    return m_preset->findItem(m_parentAddress);
}

// The row is the position among the parent's children tagged m_rowTag. A negative row or an
// unbound model gives null.
Pxa::TreeItem *AbstractTreeTableModel::elementItem(int row) const
{
    Pxa::TreeItem *parent = parentItem();
    if (!parent || row < 0)
        return nullptr;
    return parent->findChild(m_rowTag, row);
}

// Null for a column without a tag, such as one that holds just a button. Callers treat this as a
// cell without a value.
Pxa::TreeItem *AbstractTreeTableModel::itemAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const QString tag = columnTag(index.column());
    if (tag.isEmpty())
        return nullptr;
    Pxa::TreeItem *element = elementItem(index.row());
    return element ? element->findChild(tag, 0) : nullptr;
}

// Builds the address from parent, element and parameter without checking that the item exists. Row
// 2 of a column tagged "gain" gives the parent address, then m_rowTag with index 2, then "gain". A
// column without a tag gives an empty address, which setData() refuses.
Pxa::TIAddr AbstractTreeTableModel::cellAddress(const QModelIndex &index) const
{
    const QString tag = columnTag(index.column());
    if (tag.isEmpty())
        return Pxa::TIAddr();
    return m_parentAddress.child(m_rowTag, index.row()).child(tag);
}

bool AbstractTreeTableModel::isElementActive(int row) const
{
    const Pxa::TreeItem *element = elementItem(row);
    return element && element->childValue(QStringLiteral("active")).toBool();
}

bool AbstractTreeTableModel::canAddElement() const
{
    const Pxa::TreeItem *parent = parentItem();
    return parent && parent->canAddChild(m_rowTag);
}

bool AbstractTreeTableModel::canRemoveElement() const
{
    const Pxa::TreeItem *parent = parentItem();
    return parent && parent->canRemoveChild(m_rowTag);
}

QPair<double, double> AbstractTreeTableModel::valueRangeAt(const QModelIndex &index) const
{
    if (!m_preset)
        return {0.0, 0.0};
    return m_preset->valueRange(cellAddress(index));
}

int AbstractTreeTableModel::rowCount(const QModelIndex &parentIndex) const
{
    // A flat table: cells have no children.
    if (parentIndex.isValid())
        return 0;
    const Pxa::TreeItem *parent = parentItem();
    return parent ? parent->childCount(m_rowTag) : 0;
}

bool AbstractTreeTableModel::isItemEnabled(const Pxa::TreeItem *) const
{
    return true;
}

// The item must not be null. Values with a list show their list text, others a number with up to
// six significant digits and the unit: 1234.5 with unit "Hz" reads "1234.5 Hz" in an English
// locale, without a group separator.
QString AbstractTreeTableModel::displayText(const Pxa::TreeItem *item)
{
    const Pxa::TreeItemDescription *description = item->description();
    const QVariant value = item->value();
    if (!description->valueList().isEmpty()) {
        if (description->isEnum()) {
            // An index from a file beyond the list shows as its number.
            const int index = value.toInt();
            return index >= 0 && index < description->valueList().size() ? description->valueList().at(index)
                                                                          : QString::number(index);
        }
        return value.toString();
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value.toDouble(), 'g', 6) + QLatin1Char(' ') + description->unit();
}

QVariant AbstractTreeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Roles that need no item.
    switch (role) {
    // An empty answer keeps standard views from drawing a check box of their own.
    case Qt::CheckStateRole:
        return QVariant();
    case ButtonKindRole:
        return QStringLiteral("checkbox");
    case RowRole:
        return index.row();
    case HighlightedRole:
        return index.row() == m_highlightedRow;
    case SampleRateRole:
        return Pxa::sampleRateOf(m_preset);
    default:
        break;
    }
    // The roles below need the tree item, so an untagged column or a vanished row ends here.
    const Pxa::TreeItem *item = itemAt(index);
    if (!item)
        return QVariant();
    const Pxa::TreeItemDescription *description = item->description();
    const QVariant value = item->value();
    const bool hasList = !description->valueList().isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        if (!hasList && description->valueType() == QMetaType::Bool)
            return value.toBool();
        return displayText(item);
    case Qt::EditRole:
        return hasList ? QVariant(displayText(item)) : value;
    case ValueIndexRole:
        return hasList ? QVariant(description->binaryValueFromVariant(value)) : QVariant();
    case EditorKindRole:
        if (hasList)
            return QStringLiteral("valuelist");
        switch (description->valueType()) {
        case QMetaType::Bool:
            return QStringLiteral("button");
        case QMetaType::Int:
            return QStringLiteral("int");
        case QMetaType::Double:
            return QStringLiteral("scalar");
        case QMetaType::QString:
            return QStringLiteral("string");
        default:
            return QStringLiteral("unknown");
        }
    case MinimumRole:
        return valueRangeAt(index).first;
    case MaximumRole:
        return valueRangeAt(index).second;
    case ResolutionRole:
        // The step between neighbouring values is the reciprocal of the factor: 10 gives 0.1. A
        // factor of 0 yields no resolution instead of a division by zero.
        return description->transformFactor() != 0 ? QVariant(1.0 / description->transformFactor()) : QVariant();
    case UnitSuffixRole:
        return QString(QLatin1Char(' ') + description->unit());
    case ValueListRole:
        return description->valueList();
    // The values that belong to the entries of ValueListRole, in the same order: an enum with
    // three names gives 0, 1, 2, while other lists are their own data.
    case ValueListDataRole: {
        if (!hasList)
            return QVariant();
        if (!description->isEnum())
            return data(index, ValueListRole);
        QVariantList indices;
        for (int i = 0; i < description->valueList().size(); ++i)
            indices << i;
        return indices;
    }
    case RawValueRole:
        return value;
    default:
        return QVariant();
    }
}

// Emits no dataChanged itself; the refresh comes through the preset's valueChanged signal and
// onValueChanged().
bool AbstractTreeTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != RawValueRole) || !m_preset)
        return false;
    const Pxa::TIAddr address = cellAddress(index);
    if (address.isEmpty())
        return false;
    try {
        return m_preset->setValue(address, value);
    } catch (const Pxa::Exception &e) {
        // Edits come from views and delegates: a refused value changes nothing.
        qCWarning(Pxa::lcTree).noquote() << "Table value refused:" << address.toString() << e.message();
        return false;
    }
}

// Unlike setData(), this lets an exception from the preset reach the caller, and the row is then
// not reported.
void AbstractTreeTableModel::setElementValue(int row, const QString &tag, const QVariant &value)
{
    if (!m_preset)
        return;
    m_preset->setValue(m_parentAddress.child(m_rowTag, row).child(tag), value);
    emitRowChanged(row);
}

void AbstractTreeTableModel::emitRowChanged(int row)
{
    // The range check lets callers pass -1 for "no row" or a row that has since gone.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void AbstractTreeTableModel::setHighlightedRow(int row)
{
    emitRowChanged(m_highlightedRow);
    m_highlightedRow = row;
    emitRowChanged(m_highlightedRow);
}

QVariant AbstractTreeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return headerText(section);
}

// A cell is disabled when isItemEnabled() rejects its item. Cells without an item keep the enabled
// state of the base class.
Qt::ItemFlags AbstractTreeTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return result;
    result |= Qt::ItemIsEditable;
    const Pxa::TreeItem *item = itemAt(index);
    if (item && !isItemEnabled(item))
        result &= ~Qt::ItemIsEnabled;
    return result;
}

int AbstractTreeTableModel::addElement()
{
    Pxa::TreeItem *parent = parentItem();
    // Refused before the views hear of a row: beyond the description's maximum
    // the tree item would throw out of this slot.
    if (!parent || !parent->canAddChild(m_rowTag))
        return -1;
    // Taken before the child is added: with three elements the new one gets row 3, the index used
    // for both the announcement and the address below.
    const int row = parent->childCount(m_rowTag);
    m_ownStructureChange = true;
    // The guard clears the flag on each way out, exceptions included. A flag left set would
    // silence later changes to the preset.
    const auto reset = qScopeGuard([this] { m_ownStructureChange = false; });
    beginInsertRows(QModelIndex(), row, row);
    parent->addChild(m_rowTag);
    // The inserted row is reported whole; its value change needs no refresh.
    m_preset->setValue(m_parentAddress.child(m_rowTag, row).child(QStringLiteral("active")), true);
    endInsertRows();
    if (row == 0)
        emit dataChanged(index(0, 0), index(0, 0));
    return row;
}

// Removes one row per call; larger counts are refused. The tree's permission is checked before
// beginRemoveRows(), so views never hear of a removal that is not allowed.
bool AbstractTreeTableModel::removeRows(int row, int count, const QModelIndex &)
{
    if (count != 1)
        return false;
    Pxa::TreeItem *parent = parentItem();
    if (!parent || row < 0 || row >= rowCount() || !parent->canRemoveChild(m_rowTag))
        return false;
    // Writes false to column 0 while the row still exists. The call is virtual, so EqTableModel,
    // whose column 0 is the active state, signals here that an active band drops out.
    setData(index(row, 0), false, Qt::EditRole);
    Pxa::TreeItem *element = parent->child(m_rowTag, row);
    m_ownStructureChange = true;
    const auto reset = qScopeGuard([this] { m_ownStructureChange = false; });
    beginRemoveRows(QModelIndex(), row, row);
    parent->removeChild(element);
    endRemoveRows();
    return true;
}

void AbstractTreeTableModel::onValueChanged(const Pxa::TIAddr &changed)
{
    const int rows = rowCount();
    // The sample rate reaches views through SampleRateRole, so column 0 is refreshed in each row.
    // This comes before the address test because the value need not lie under the parent item.
    if (changed.lastTag() == QLatin1String("samplerate") && rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0));
    if (m_ownStructureChange || m_parentAddress.isEmpty() || !changed.startsWith(m_parentAddress))
        return;
    // The address part right after the parent's names the row. With a parent of two parts, a
    // band's gain has four: part 2 holds tag and row, part 3 the parameter. An address of three
    // parts is the element itself and is skipped.
    const int rowPart = m_parentAddress.size();
    if (changed.size() <= rowPart + 1 || changed.at(rowPart).tag != m_rowTag)
        return;
    const QPair<int, int> columns = columnRangeForTag(changed.lastTag());
    const int row = changed.at(rowPart).index;
    if (columns.first < 0 || row < 0 || row >= rows)
        return;
    emit dataChanged(index(row, columns.first), index(row, columns.second));
}

// Resets the table when the change lies at the parent item or above it, where the elements may
// have been replaced. Changes in other branches leave it alone.
void AbstractTreeTableModel::onStructureChanged(const Pxa::TIAddr &changed)
{
    if (m_ownStructureChange || m_parentAddress.isEmpty() || !m_parentAddress.startsWith(changed))
        return;
    beginResetModel();
    endResetModel();
}
