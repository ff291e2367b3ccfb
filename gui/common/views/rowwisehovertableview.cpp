/*
 * Keeps the index of the row under the mouse, repaints when it changes and announces it by signal;
 * -1 stands for no row.
 */
#include "common/views/rowwisehovertableview.h"

#include <QMouseEvent>

RowWiseHoverTableView::RowWiseHoverTableView(QWidget *parent)
    : QTableView(parent)
{
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(true);
}

void RowWiseHoverTableView::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->pos());
    const int row = index.isValid() ? index.row() : -1;
    if (row == m_hoveredRow)
        return;
    m_hoveredRow = row;
    // Both the row left and the row entered change their look, so the whole viewport is repainted.
    viewport()->update();
    emit hoveredRowChanged(row);
}

void RowWiseHoverTableView::leaveEvent(QEvent *event)
{
    QTableView::leaveEvent(event);
    m_hoveredRow = -1;
    viewport()->update();
    emit hoveredRowChanged(-1);
}
