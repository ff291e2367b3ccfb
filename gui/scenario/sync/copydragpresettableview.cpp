#include "scenario/sync/copydragpresettableview.h"

#include <QDrag>
#include <QItemSelectionModel>
#include <QMimeData>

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
    // The result is not acted on: no drop removes the dragged rows here.
    drag->exec(supportedActions | Qt::CopyAction, Qt::CopyAction);
}
