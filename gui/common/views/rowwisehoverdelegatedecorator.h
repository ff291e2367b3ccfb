#pragma once

#include <QAbstractItemDelegate>

class RowWiseHoverTableView;

namespace PxaGui {

// Wraps the delegate of a RowWiseHoverTableView so that every selectable cell of
// the hovered row paints as hovered; a selected cell whose AlertWhenSelectedRole
// is set shows its text in the alert colour. Everything but painting is the
// inner delegate's, which is also the decorator's parent.
class RowWiseHoverDelegateDecorator : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    RowWiseHoverDelegateDecorator(QAbstractItemDelegate *inner, RowWiseHoverTableView *view);

    QAbstractItemDelegate *innerDelegate() const { return m_inner; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    QVector<int> paintingRoles() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemDelegate *m_inner;
    RowWiseHoverTableView *m_view;
};

} // namespace PxaGui
