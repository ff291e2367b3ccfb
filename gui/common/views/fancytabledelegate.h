#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;
class QAction;
class QPushButton;

namespace PxaGui {

// The menu entries of a menu cell or a row (the cell's data of that role):
// QActions of a model of the windows (a list of QAction pointers, of QObject
// pointers or of variants that each hold one) are their own entries; a row
// action of a model below the widgets (Pxl::RowAction) has an entry of its own
// (made at the first call, living as long as the row action) that triggers it
// and shows its state as it is at this call; row commands (Pxl::RowCommands)
// become new entries, children of parent, that hand the chosen command back to
// the cell's model (RunRowCommandRole). Other entries are left out.
QList<QAction *> menuActionsFor(const QModelIndex &index, int role, QObject *parent);

// A delegate whose editors, buttons and menus are chosen by the model through
// the delegate roles (see delegateroles.h): value lists and offered models are
// edited in combo boxes whose choice is committed at once, "scalar" cells in
// spin boxes with the cell's range, resolution and unit, "button" cells trigger
// their action on a click and "menu" cells carry a push button with the menu.
class FancyTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FancyTableDelegate(QAbstractItemView *view);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QAbstractItemView *view() const { return m_view; }

public slots:
    // Commits the sending combo box's choice right away, marked "justclicked".
    void commitEditorNow();

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // A push button with the cell's icon and text and a menu of its actions.
    QPushButton *createMenuButton(const QModelIndex &index) const;

private:
    void paintButtonCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    QAbstractItemView *m_view;
};

} // namespace PxaGui
