#include "manager/overview/devicemanagertableview.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include "manager/overview/zordeviceoverviewdelegate.h"

DeviceManagerTableView::DeviceManagerTableView(QWidget *parent) : FixedRelativeColumnSizeTableView(parent) {}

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
