#include "manager/overview/devicemanagertableview.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>

#include "manager/overview/zordeviceoverviewdelegate.h"

DeviceManagerTableView::DeviceManagerTableView(QWidget *parent) : FixedRelativeColumnSizeTableView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
}

void DeviceManagerTableView::focusInEvent(QFocusEvent *event)
{
    if (!currentIndex().isValid() && model() && model()->rowCount(rootIndex()) > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0, rootIndex()), QItemSelectionModel::NoUpdate);
    FixedRelativeColumnSizeTableView::focusInEvent(event);
}

void DeviceManagerTableView::keyPressEvent(QKeyEvent *event)
{
    const bool use = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (use && event->modifiers() == Qt::NoModifier) {
        // The focused button of a cell (a key it leaves to its table), else
        // the current cell.
        QModelIndex cell = currentIndex();
        const QWidget *focus = QApplication::focusWidget();
        if (focus && focus != this && viewport()->isAncestorOf(focus))
            cell = indexAt(focus->mapTo(viewport(), focus->rect().center()));
        auto *delegate = cell.isValid() ? qobject_cast<ZorDeviceOverviewDelegate *>(itemDelegate(cell)) : nullptr;
        if (delegate && delegate->useCell(cell)) {
            event->accept();
            return;
        }
    }
    FixedRelativeColumnSizeTableView::keyPressEvent(event);
}

void DeviceManagerTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (previous.isValid()) {
        if (auto *delegate = qobject_cast<ZorDeviceOverviewDelegate *>(itemDelegate(previous)))
            delegate->closeEditorAt(previous);
    }
    FixedRelativeColumnSizeTableView::currentChanged(current, previous);
}

void DeviceManagerTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // Crossover preset drag data does not exist yet: nothing is taken.
    event->ignore();
}

void DeviceManagerTableView::dragMoveEvent(QDragMoveEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (model() && model()->canDropMimeData(event->mimeData(), event->proposedAction(), index.row(), index.column(),
                                            index.parent())) {
        event->setDropAction(event->proposedAction());
        event->accept();
    } else {
        event->ignore();
    }
}

void DeviceManagerTableView::dropEvent(QDropEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (model())
        model()->dropMimeData(event->mimeData(), event->proposedAction(), index.row(), index.column(), index.parent());
    event->setDropAction(event->proposedAction());
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}
