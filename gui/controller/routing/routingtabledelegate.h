#pragma once

#include <QStyledItemDelegate>

namespace TarnixCon {

// Paints the cells of a routing table (free, set or in conflict; highlighted
// when a click would change them) and toggles a cell's EditRole value on a
// mouse press. It opens no editors.
class RoutingTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RoutingTableDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Cells are only toggled: a double click or a key opens no editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};

} // namespace TarnixCon
