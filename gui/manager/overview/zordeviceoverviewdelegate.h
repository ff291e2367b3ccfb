#pragma once

#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws the device overview and turns its cells into live controls, by the
// kind each cell reports: value lists edited in a combo box, a click target
// for the inconsistent preset cell, a busy animation beside the connection, a
// warning icon beside the name and push buttons carrying the row's actions
// (the model's QActions, or actions made for its row commands, which hand the
// chosen command back to the model).
class ZorDeviceOverviewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Installs itself on the view, which becomes its parent.
    explicit ZorDeviceOverviewDelegate(QAbstractItemView *view);

    // Closes the value-list editor open at the index, if there is one.
    void closeEditorAt(const QModelIndex &index);
    // Uses the cell as a click would (its button, its menu, its value list
    // or its click target); false when the cell has nothing to use.
    bool useCell(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QAbstractItemView *m_view;
    mutable QMap<QPersistentModelIndex, QPointer<QWidget>> m_openEditors;
};
