/*
 * Appends a remove column to the EQ table. The column has no tag and so no tree item, which is why
 * its editor, button kind and flags are answered here before the base class is asked.
 */
#include "common/models/dynamiceqtablemodel.h"

DynamicEqTableModel::DynamicEqTableModel(QObject *parent) : EqTableModel(parent)
{
}

int DynamicEqTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RemoveColumn + 1;
}

QPair<int, int> DynamicEqTableModel::columnRangeForTag(const QString &tag) const
{
    // The active state affects the look of the entire row, so columns 0 to 5 are refreshed.
    if (tag == QLatin1String("active"))
        return {0, RemoveColumn};
    return EqTableModel::columnRangeForTag(tag);
}

QVariant DynamicEqTableModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() == RemoveColumn) {
        if (role == EditorKindRole)
            return QStringLiteral("button");
        if (role == ButtonKindRole)
            return QStringLiteral("remove");
    }
    return EqTableModel::data(index, role);
}

Qt::ItemFlags DynamicEqTableModel::flags(const QModelIndex &index) const
{
    // Permission is asked of the parent item, so the buttons of all rows are enabled or disabled
    // alike.
    if (index.isValid() && index.column() == RemoveColumn)
        return canRemoveElement() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    return EqTableModel::flags(index);
}
