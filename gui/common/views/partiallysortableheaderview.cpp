/*
 * Filters a header's mouse events by the logical section under the pointer: those over a listed
 * section go on to QHeaderView, the others are dropped.
 */
#include "common/views/partiallysortableheaderview.h"

#include <QMouseEvent>

PartiallySortableHeaderView::PartiallySortableHeaderView(const QVector<int> &sortableSections, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_sortable(sortableSections)
{
    // A QHeaderView made on its own is not clickable until told so.
    setSectionsClickable(true);
}

bool PartiallySortableHeaderView::isOverSortableSection(const QMouseEvent *event) const
{
    // Beside the last section the index is -1, which matches no listed section.
    return m_sortable.contains(logicalIndexAt(event->pos()));
}

void PartiallySortableHeaderView::mousePressEvent(QMouseEvent *event)
{
    if (isOverSortableSection(event))
        QHeaderView::mousePressEvent(event);
}

void PartiallySortableHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    if (isOverSortableSection(event))
        QHeaderView::mouseMoveEvent(event);
}

void PartiallySortableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    if (isOverSortableSection(event))
        QHeaderView::mouseReleaseEvent(event);
}
