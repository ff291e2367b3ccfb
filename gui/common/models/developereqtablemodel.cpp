/*
 * Adds column widths and row shading to the dynamic EQ table and passes other roles on to it.
 */
#include "common/models/developereqtablemodel.h"

#include <QColor>
#include <QSize>

DeveloperEqTableModel::DeveloperEqTableModel(QObject *parent) : DynamicEqTableModel(parent)
{
}

QVariant DeveloperEqTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::SizeHintRole && index.column() <= RemoveColumn) {
        static const int widths[RemoveColumn + 1] = {25, 98, 80, 50, 55, 25};
        return QSize(widths[index.column()], 20);
    }
    // An active band returns no colour, so the view keeps its default background.
    if (role == Qt::BackgroundRole)
        return isElementActive(index.row()) ? QVariant() : QVariant(QColor::fromHsv(37, 5, 235));
    return DynamicEqTableModel::data(index, role);
}
