/*
 * Draws a cell either as a progress bar, with the display text on it, or as an ordinary item,
 * depending on the sign of its ProgressRole value.
 */
#include "common/views/progressbardelegate.h"

#include <QProgressBar>
#include <QStyleOptionProgressBar>

#include "common/views/delegateroles.h"

namespace PxaGui {

ProgressBarDelegate::ProgressBarDelegate(QWidget *parent)
    : QStyledItemDelegate(parent)
    , m_bar(new QProgressBar(parent))
{
    m_bar->hide();
}

void ProgressBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The style option takes whole numbers, so the fraction is counted in thousandths: 0.256
    // becomes 256 of 1000. A cell without the role reads as 0 and shows an empty bar.
    const int progress = qRound(index.data(ProgressRole).toDouble() * 1000);
    if (progress < 0) {
        QStyleOptionViewItem cell = option;
        if (!(index.flags() & Qt::ItemIsEditable))
            cell.state |= QStyle::State_ReadOnly;
        QStyledItemDelegate::paint(painter, cell, index);
        return;
    }
    QStyleOptionProgressBar bar;
    // This also fills in the hidden bar's own rectangle, so the cell's must be set afterwards.
    bar.initFrom(m_bar);
    bar.minimum = 0;
    bar.maximum = 1000;
    bar.progress = progress;
    bar.rect = option.rect;
    bar.text = index.data(Qt::DisplayRole).toString();
    bar.textVisible = true;
    m_bar->style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, m_bar);
}

} // namespace PxaGui
