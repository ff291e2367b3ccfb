/*
 * Lets a table exchange rows with its model through the clipboard, drag and drop and a context
 * menu. Two actions carry the state: Copy follows the selection and the copy switch, Paste follows
 * the clipboard and what the model says it can drop. Both handlers test their action's enabled
 * state again before they act. Drags pass a type check on entry, then the base view does the work
 * while the overrides fix the drop action around it.
 */
#include "common/views/userpresettableview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>

#include "common/prompt/prompter.h"
#include "common/views/delegateroles.h"
#include "common/views/fancytabledelegate.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/userpresets/userpresetmimedata.h"

UserPresetTableView::UserPresetTableView(QWidget *parent)
    : QTableView(parent)
    , m_copyAction(new QAction(tr("Copy"), this))
    , m_pasteAction(new QAction(tr("Paste"), this))
{
    // The widget-with-children context limits the shortcuts to the focused table, so two such
    // tables in one window don't compete for the same keys.
    m_copyAction->setShortcut(QKeySequence::Copy);
    m_copyAction->setShortcutVisibleInContextMenu(true);
    m_copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_pasteAction->setShortcut(QKeySequence::Paste);
    m_pasteAction->setShortcutVisibleInContextMenu(true);
    m_pasteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_copyAction->setVisible(false);
    m_copyAction->setEnabled(false);
    m_pasteAction->setEnabled(false);
    addAction(m_copyAction);
    addAction(m_pasteAction);
    connect(m_copyAction, &QAction::triggered, this, &UserPresetTableView::copy);
    connect(m_pasteAction, &QAction::triggered, this, &UserPresetTableView::paste);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &UserPresetTableView::updatePasteAction);
}

void UserPresetTableView::setCopyEnabled(bool enabled)
{
    m_copyEnabled = enabled;
    m_copyAction->setVisible(enabled);
    if (selectionModel())
        updateCopyAction();
}

void UserPresetTableView::setModel(QAbstractItemModel *model)
{
    // The base call creates a new selection model and installs it through the virtual
    // setSelectionModel(), which connects it. No selectionChanged follows from that, so both
    // actions are refreshed by hand.
    QTableView::setModel(model);
    if (model) {
        updatePasteAction();
        updateCopyAction();
    }
}

void UserPresetTableView::setSelectionModel(QItemSelectionModel *selectionModel)
{
    // Without this, a replaced selection model that is still alive would go on triggering updates.
    if (m_selectionConnection)
        disconnect(m_selectionConnection);
    QTableView::setSelectionModel(selectionModel);
    if (selectionModel) {
        m_selectionConnection = connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
                                        &UserPresetTableView::updateCopyAction);
    }
}

void UserPresetTableView::updateCopyAction()
{
    // selectedRows() counts only rows selected in full, so a few single cells don't enable Copy.
    const bool selected = selectionModel() && !selectionModel()->selectedRows().isEmpty();
    m_copyAction->setEnabled(m_copyEnabled && selected);
}

void UserPresetTableView::updatePasteAction()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Row and column -1 with an invalid parent ask about the model as a whole, not a position;
    // paste() drops with the same arguments.
    m_pasteAction->setEnabled(model() && data && model()->canDropMimeData(data, Qt::CopyAction, -1, -1, QModelIndex()));
}

void UserPresetTableView::copy()
{
    // The action may fire through its shortcut although it is disabled in the menu.
    if (!model() || !selectionModel() || !m_copyAction->isEnabled())
        return;
    // Column 0 gives one index per selected row.
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    // The clipboard takes ownership of the data; a model that returns null leaves the clipboard as
    // it was.
    if (QMimeData *data = model()->mimeData(rows))
        QApplication::clipboard()->setMimeData(data);
}

void UserPresetTableView::paste()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!model() || !data || !m_pasteAction->isEnabled())
        return;
    model()->dropMimeData(data, Qt::CopyAction, -1, -1, QModelIndex());
}

void UserPresetTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addActions(actions());
    const QModelIndex index = indexAt(event->pos());
    // Row commands need exactly one selected row: with three selected, the menu holds just the
    // view's own actions.
    if (index.isValid() && selectionModel() && selectionModel()->selectedRows().size() == 1) {
        const QList<QAction *> rowActions = PxaGui::menuActionsFor(index, PxaGui::RowCommandsRole, &menu);
        if (!rowActions.isEmpty()) {
            menu.addSeparator();
            menu.addActions(rowActions);
        }
    }
    execContextMenu(&menu, event->globalPos());
}

// The menu lives on the caller's stack, so an override must be done with it before returning.
void UserPresetTableView::execContextMenu(QMenu *menu, const QPoint &globalPos)
{
    menu->exec(globalPos);
}

void UserPresetTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // The cast succeeds only for a mime object made in this process.
    if (!qobject_cast<const Pxl::UserPresetMimeData *>(event->mimeData())) {
        event->ignore();
        return;
    }
    QTableView::dragEnterEvent(event);
    // The base view may refuse the entry because of the spot under the mouse. Accepting it anyway
    // keeps move events coming, and those decide cell by cell.
    event->acceptProposedAction();
    setState(DraggingState);
}

void UserPresetTableView::dragMoveEvent(QDragMoveEvent *event)
{
    const Qt::DropAction action = event->source() == this ? Qt::MoveAction : Qt::CopyAction;
    event->setDropAction(action);
    QTableView::dragMoveEvent(event);
    // Set again because the base handler may accept the proposed action, which overwrites the one
    // chosen above.
    event->setDropAction(action);
}

void UserPresetTableView::dropEvent(QDropEvent *event)
{
    const Qt::DropAction action = event->source() == this ? Qt::MoveAction : Qt::CopyAction;
    event->setDropAction(action);
    QTableView::dropEvent(event);
    // The final action is what the drag's source gets back; an item view by default removes its
    // dragged rows after a move, so a copy must not end as one.
    event->setDropAction(action);
}

bool askTakeOverConnection(const Pxa::Device *device, QWidget *parent)
{
    const QString name = device ? device->displayName() : QString();
    return PxaGui::Prompter::instance().confirm(
        parent, QMessageBox::Information,
        QCoreApplication::translate("UserPresetTableView", "Take Over Connection to \"%1\"").arg(name),
        QCoreApplication::translate("UserPresetTableView",
                                    "\"%1\" is currently engaged with another control unit. Do you want to take "
                                    "over its connection?")
            .arg(name),
        QCoreApplication::translate("UserPresetTableView", "Take Over"));
}
