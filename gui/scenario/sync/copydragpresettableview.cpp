#include "scenario/sync/copydragpresettableview.h"

#include <QDrag>
#include <QItemSelectionModel>
#include <QMimeData>
#include <utility>

namespace {

CopyDragPresetTableView::DragRunner &dragRunner()
{
    static CopyDragPresetTableView::DragRunner runner;
    return runner;
}

} // namespace

CopyDragPresetTableView::DragRunner CopyDragPresetTableView::setDragRunner(DragRunner runner)
{
    return std::exchange(dragRunner(), std::move(runner));
}

void CopyDragPresetTableView::startDrag(Qt::DropActions supportedActions)
{
    if (!model() || !selectionModel())
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    QMimeData *data = model()->mimeData(rows);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropActions offered = supportedActions | Qt::CopyAction;
    if (const DragRunner &runner = dragRunner()) {
        runner(drag, offered, Qt::CopyAction);
        drag->deleteLater(); // the windowing system's drag deletes itself
    } else {
        drag->exec(offered, Qt::CopyAction);
    }
    // The result is not acted on: no drop, not even one the target took as a
    // move, removes the dragged rows here.
}
