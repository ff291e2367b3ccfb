#pragma once

#include <QStyledItemDelegate>

// Paints a cell whose display value is true as a filled radio mark (a hovered
// false cell faintly) and sets the value true when the cell is clicked.
class RadioButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
