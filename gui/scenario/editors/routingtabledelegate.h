#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

// The cells of the routing table: a choice of sockets for the port cells and
// a removal button in the last column, which deletes its connection.
class RoutingTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit RoutingTableDelegate(QAbstractItemView *view);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private slots:
    void forceCommit();

private:
    QPointer<QAbstractItemView> m_view;
};
