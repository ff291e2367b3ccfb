/*
 * Draws a rounded mark for a true or hovered cell and turns a mouse release into a write of true
 * to the model. Nothing here writes false, so clearing other cells is left to the model.
 */
#include "common/views/radiobuttondelegate.h"

#include <QEvent>
#include <QPainter>

#include "common/styleparams/globalstyleparams.h"

void RadioButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    GlobalStyleParams *params = GlobalStyleParams::instance();
    QBrush brush;
    // A true value wins over hovering; a cell that is neither gets no painting at all.
    if (index.data(Qt::DisplayRole).toBool())
        brush = params ? params->tableRadioCheckedBrush() : QBrush(Qt::white);
    else if (option.state & QStyle::State_MouseOver)
        brush = params ? params->tableRadioHoveredBrush() : QBrush(Qt::gray);
    else
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    // The inset of 5 on each side turns a cell of 30 by 30 into a mark of 20 by 20.
    painter->drawRoundedRect(option.rect.adjusted(5, 5, -5, -5), 5, 5);
    painter->restore();
}

bool RadioButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                                      const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease)
        model->setData(index, true, Qt::EditRole);
    // Reporting each event as handled keeps the view from opening an editor for it.
    return true;
}
