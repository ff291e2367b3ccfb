/*
 * Shows each "filter" element of the tree as a row of five columns and keeps a row's order
 * compatible with its characteristic. data() trims the offered orders by the characteristic now
 * stored, while setData() corrects the stored order before a new characteristic is written. Both
 * apply the same two limits, so a change to one needs the same change in the other. columnTag()
 * and columnRangeForTag() translate between columns and tree tags, and what is not special to
 * filters goes to AbstractTreeTableModel.
 */
#include "common/models/filtertablemodel.h"

#include <QSize>

#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace {

// Indexed by Column, so the entries must keep the order of that enum.
const char *const filterColumnTags[FilterTableModel::ColumnCount] = {"active", "filtertype", "characteristic",
                                                                     "frequency", "order"};

// Goes by the declared type and not by the current value. The item must not be null.
bool isNumberItem(const Pxa::TreeItem *item)
{
    const int type = item->description()->valueType();
    return type == QMetaType::Int || type == QMetaType::Double;
}

} // namespace

FilterTableModel::FilterTableModel(QObject *parent) : AbstractTreeTableModel(QStringLiteral("filter"), parent)
{
}

// A row without an element gives 0, which is even and not above 10, so setData() then leaves the
// order alone.
int FilterTableModel::orderOf(int row) const
{
    const Pxa::TreeItem *element = elementItem(row);
    return element ? element->childValue(QStringLiteral("order")).toInt() : 0;
}

int FilterTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QString FilterTableModel::headerText(int column) const
{
    // The active column has no case and gets an empty header.
    switch (column) {
    case FilterTypeColumn:
        return tr("Filter Type");
    case CharacteristicColumn:
        return tr("Characteristic");
    case FrequencyColumn:
        return tr("Frequency");
    case OrderColumn:
        return tr("Order");
    default:
        return QString();
    }
}

QString FilterTableModel::columnTag(int column) const
{
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QString::fromLatin1(filterColumnTags[column]);
}

QPair<int, int> FilterTableModel::columnRangeForTag(const QString &tag) const
{
    // The filter type stands for the whole row. columnCount() is virtual, so the range also takes
    // in columns that a subclass adds.
    if (tag == QLatin1String("filtertype"))
        return {0, columnCount() - 1};
    if (tag == QLatin1String("frequency"))
        return {FrequencyColumn, FrequencyColumn};
    if (tag == QLatin1String("characteristic"))
        return {CharacteristicColumn, CharacteristicColumn};
    if (tag == QLatin1String("order"))
        return {OrderColumn, OrderColumn};
    if (tag == QLatin1String("active"))
        return {ActiveColumn, ActiveColumn};
    return {-1, -1};
}

QVariant FilterTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    // The bound keeps columns added by a subclass from reading past the end of the widths.
    if (role == Qt::SizeHintRole && column < ColumnCount) {
        static const int widths[ColumnCount] = {30, 90, 90, 80, 50};
        return QSize(widths[column], 20);
    }
    if (role == Qt::TextAlignmentRole) {
        const Pxa::TreeItem *item = itemAt(index);
        if (item && isNumberItem(item))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    if (column == OrderColumn && role == ValueListRole) {
        const Pxa::TreeItem *item = itemAt(index);
        const Pxa::TreeItem *element = elementItem(index.row());
        if (!item || !element)
            return QVariant();
        const QStringList all = item->description()->valueList();
        // A characteristic from a file beyond the known codes keeps the whole list.
        const int characteristic = element->childValue(QStringLiteral("characteristic")).toInt();
        QStringList kept;
        for (const QString &entry : all) {
            // With Linkwitz-Riley "3" is dropped (3 % 2 = 1) and "4" stays; with Bessel "12" is
            // dropped and "10" stays. An entry that is no number parses as 0 and passes both
            // tests.
            const int order = entry.toInt();
            if (characteristic == LinkwitzRiley && order % 2 != 0)
                continue;
            if (characteristic == Bessel && order > 10)
                continue;
            kept << entry;
        }
        return kept;
    }
    return AbstractTreeTableModel::data(index, role);
}

bool FilterTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The new characteristic may come as text or as a number, and both forms are recognised.
    if (index.isValid() && index.column() == CharacteristicColumn && (role == Qt::EditRole || role == RawValueRole)) {
        const QString text = value.toString();
        const bool isNumber = value.userType() != QMetaType::QString;
        const bool toLinkwitzRiley = text == QLatin1String("Linkwitz-Riley") || (isNumber && value.toInt() == LinkwitzRiley);
        const bool toBessel = text == QLatin1String("Bessel") || (isNumber && value.toInt() == Bessel);
        const int order = orderOf(index.row());
        // An odd order goes up by one, 3 to 4; for Bessel, 12 comes down to 10. The nested call
        // addresses the order column, so it skips this block and cannot recurse further.
        if (toLinkwitzRiley && order % 2 != 0)
            setData(this->index(index.row(), OrderColumn), order + 1, Qt::EditRole);
        else if (toBessel && order > 10)
            setData(this->index(index.row(), OrderColumn), 10, Qt::EditRole);
        // A characteristic given by its text is stored as its index, so that
        // the order adjusted above never stands beside a refused characteristic.
        const Pxa::TreeItem *item = itemAt(index);
        // Text that is not in the value list falls through and reaches the base class unchanged.
        if (!isNumber && item && item->description()->isEnum()) {
            const int listIndex = item->description()->valueList().indexOf(text);
            if (listIndex >= 0)
                return AbstractTreeTableModel::setData(index, listIndex, role);
        }
    }
    return AbstractTreeTableModel::setData(index, value, role);
}
