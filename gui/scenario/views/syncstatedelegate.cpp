/*
 * Shows list rows through child widgets: paint() creates a cell for an index that has none, draws
 * the background with the painter, then pushes the index's state and text into the cell.
 * sizeHint() asks the same cell, so before the first paint the size comes from the base delegate.
 */
#include "scenario/views/syncstatedelegate.h"

#include <QAbstractItemView>
#include <QPainter>

#include "common/styleparams/globalstyleparams.h"
#include "pxl/core/orv.h"
#include "scenario/views/dspchanwidget.h"

namespace {
constexpr int kSyncStateRole = Qt::UserRole + 2;
}

SyncStateDelegate::SyncStateDelegate(QAbstractItemView *view, const QSize &ledSize)
    : QItemDelegate(view)
    , m_view(view)
    , m_ledSize(ledSize)
{
    // setItemDelegate() does not take ownership; the view owns the delegate as its parent.
    if (m_view)
        m_view->setItemDelegate(this);
}

void SyncStateDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An index widget of another class makes the cast null and is left in place; such an index
    // gets only its background.
    auto *cell = m_view ? qobject_cast<DspChanWidget *>(m_view->indexWidget(index)) : nullptr;
    if (m_view && !m_view->indexWidget(index)) {
        cell = new DspChanWidget(m_ledSize, m_view);
        cell->clearState();
        m_view->setIndexWidget(index, cell);
    }

    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid() && background.canConvert<QBrush>()) {
        GlobalStyleParams *style = GlobalStyleParams::instance();
        const qreal radius = style ? style->defaultCornerRadius() : 0;
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(background.value<QBrush>());
        painter->drawRoundedRect(option.rect, radius, radius, Qt::AbsoluteSize);
        painter->restore();
    } else {
        drawBackground(painter, option, index);
    }

    if (!cell)
        return;
    // Cells are reused between paints, so an absent state must clear the LED or the previous one
    // would stay.
    const QVariant state = index.data(kSyncStateRole);
    if (state.isValid())
        cell->showState(state.toInt());
    else
        cell->clearState();
    cell->setText(index.data(Qt::DisplayRole).toString());
}

QSize SyncStateDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_view) {
        if (QWidget *cell = m_view->indexWidget(index))
            return cell->sizeHint();
    }
    return QItemDelegate::sizeHint(option, index);
}
