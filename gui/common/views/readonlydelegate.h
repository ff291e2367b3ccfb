#pragma once

#include <QStyledItemDelegate>

namespace PxaGui {

// Paints every cell with the read-only state, so that style-sheet rules for
// read-only items apply; editing is as QStyledItemDelegate's.
class ReadOnlyDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace PxaGui
