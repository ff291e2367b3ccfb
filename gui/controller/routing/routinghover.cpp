/*
 * Turns hover events on a table's viewport into HoverRole writes, leaving the model to decide what
 * to highlight.
 */
#include "controller/routing/routinghover.h"

#include <QAbstractItemView>
#include <QHoverEvent>

#include "controller/routing/routingtableroles.h"

namespace TarnixCon {

bool forwardRoutingHover(const QAbstractItemView *table, QAbstractItemModel *model, const QObject *watched,
                         const QEvent *event)
{
    if (watched != table->viewport())
        return false;
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Over an empty area indexAt gives an invalid index, so the model must accept true without
        // a cell.
        model->setData(table->indexAt(static_cast<const QHoverEvent *>(event)->pos()), true, HoverRole);
        return true;
    case QEvent::HoverLeave:
        model->setData(QModelIndex(), false, HoverRole);
        return true;
    default:
        return false;
    }
}

} // namespace TarnixCon
