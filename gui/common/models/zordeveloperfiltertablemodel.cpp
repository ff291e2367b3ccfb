/*
 * Extends the filter table by a maximum order and a remove button, and colours rows by their
 * state. The overrides answer for the added columns and for row-wide roles first and leave the
 * rest to FilterTableModel, whose own columns end at 4. isSurplusSpecialFilter() decides both the
 * warning colour and the tooltip, reading the tree elements and not the cells.
 */
#include "common/models/zordeveloperfiltertablemodel.h"

#include <QCoreApplication>
#include <QColor>

#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

ZorDeveloperFilterTableModel::ZorDeveloperFilterTableModel(QObject *parent) : FilterTableModel(parent)
{
}

int ZorDeveloperFilterTableModel::columnCount(const QModelIndex &parent) const
{
    // RemoveColumn must stay the last column, as the count derives from it: 6 + 1 = 7.
    return parent.isValid() ? 0 : RemoveColumn + 1;
}

QString ZorDeveloperFilterTableModel::headerText(int column) const
{
    switch (column) {
    case FilterTypeColumn:
        return tr("Type");
    case FrequencyColumn:
        return tr("Freq.");
    case MaxOrderColumn:
        return tr("Max.");
    case RemoveColumn:
        return QString();
    default:
        return FilterTableModel::headerText(column);
    }
}

QString ZorDeveloperFilterTableModel::columnTag(int column) const
{
    if (column == MaxOrderColumn)
        return QStringLiteral("max-order");
    if (column == RemoveColumn)
        return QString();
    return FilterTableModel::columnTag(column);
}

QPair<int, int> ZorDeveloperFilterTableModel::columnRangeForTag(const QString &tag) const
{
    // The background of the entire row depends on the active state, so a change of it concerns
    // each cell and not just the first.
    if (tag == QLatin1String("active"))
        return {0, RemoveColumn};
    if (tag == QLatin1String("max-order"))
        return {OrderColumn, MaxOrderColumn};
    return FilterTableModel::columnRangeForTag(tag);
}

// Looks only at earlier rows, so the first special filter of a type is never surplus. If rows 0, 2
// and 3 are special and share a type, the answer is false for 0 and true for 2 and 3. A row
// without an element or a type item is not surplus.
bool ZorDeveloperFilterTableModel::isSurplusSpecialFilter(int row) const
{
    const Pxa::TreeItem *element = elementItem(row);
    if (!element || !element->childValue(QStringLiteral("is-special")).toBool())
        return false;
    const Pxa::TreeItem *typeItem = element->findChild(QStringLiteral("filtertype"));
    if (!typeItem)
        return false;
    const int type = typeItem->description()->binaryValueFromVariant(typeItem->value());
    for (int earlier = 0; earlier < row; ++earlier) {
        const Pxa::TreeItem *other = elementItem(earlier);
        if (!other || !other->childValue(QStringLiteral("is-special")).toBool())
            continue;
        const Pxa::TreeItem *otherType = other->findChild(QStringLiteral("filtertype"));
        if (otherType && otherType->description()->binaryValueFromVariant(otherType->value()) == type)
            return true;
    }
    return false;
}

QVariant ZorDeveloperFilterTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Handled before the remove column is split off, so that the button cell is coloured like its
    // row. Surplus takes precedence over inactive, and an active row returns nothing, which leaves
    // the view's own background.
    if (role == Qt::BackgroundRole) {
        if (isSurplusSpecialFilter(index.row()))
            return QColor(243, 243, 35, 217);
        return isElementActive(index.row()) ? QVariant() : QVariant(QColor::fromHsv(37, 5, 235, 255));
    }
    if (role == Qt::ToolTipRole && isSurplusSpecialFilter(index.row())) {
        // The type name comes from the type column, whichever cell the pointer is over.
        return tr("surplus %1 filter unusable in %2 Controller")
            .arg(this->index(index.row(), FilterTypeColumn).data(Qt::DisplayRole).toString(),
                 QCoreApplication::applicationName());
    }
    // The button cell has no tree value behind it, so its other roles end here and do not reach
    // the base class.
    if (index.column() == RemoveColumn) {
        if (role == EditorKindRole)
            return QStringLiteral("button");
        if (role == ButtonKindRole)
            return QStringLiteral("remove");
        return QVariant();
    }
    return FilterTableModel::data(index, role);
}

Qt::ItemFlags ZorDeveloperFilterTableModel::flags(const QModelIndex &index) const
{
    // Enabled even in an inactive row, but neither selectable nor editable.
    if (index.isValid() && index.column() == RemoveColumn)
        return Qt::ItemIsEnabled;
    return FilterTableModel::flags(index);
}
