#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;
class QAction;
class QMenu;
class QPushButton;

namespace Pxl {
struct RowCommand;
}

namespace PxaGui {

// Shows the row command's text, state and visibility on the action (all but
// its icon, which rowCommandAction sets once).
void showRowCommand(QAction *action, const Pxl::RowCommand &command);

// An action, child of parent, that shows the row command with its icon from
// the application style and hands it back to the cell's model
// (RunRowCommandRole on the cell) when triggered.
QAction *rowCommandAction(const QModelIndex &index, const Pxl::RowCommand &command, QObject *parent);

// The menu entries of a menu cell or a row (the cell's data of that role):
// QActions of a model of the windows (a list of QAction pointers, of QObject
// pointers or of variants that each hold one) are their own entries; row
// commands (Pxl::RowCommands) become new entries, children of parent
// (rowCommandAction). Other entries are left out.
QList<QAction *> menuActionsFor(const QModelIndex &index, int role, QObject *parent);

// Fills the menu with the entries of the cell's data of that role
// (menuActionsFor) now and each time it opens, so that they show the state
// the model gives at that moment.
void fillMenuWhenShown(QMenu *menu, const QModelIndex &index, int role);

// A delegate whose editors, buttons and menus are chosen by the model through
// the delegate roles (see delegateroles.h): value lists and offered models are
// edited in combo boxes whose choice is committed at once, "scalar" cells in
// spin boxes with the cell's range, resolution and unit, "button" cells trigger
// their action or hand back their row command on a click, and "menu" cells
// carry a push button with the menu.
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
