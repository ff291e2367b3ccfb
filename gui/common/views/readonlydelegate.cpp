/*
 * Adds the read-only state to a copy of the option and leaves the painting to QStyledItemDelegate.
 */
#include "common/views/readonlydelegate.h"

namespace PxaGui {

void ReadOnlyDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    cell.state |= QStyle::State_ReadOnly;
    QStyledItemDelegate::paint(painter, cell, index);
}

} // namespace PxaGui
