/*
 * Draws routing cells from model data and turns mouse presses into edits. For each cell, paint
 * reads the assignment state, hover value and enabled flag, draws the background from them, and
 * then puts a check mark or text on top. The delegate keeps no state: a press writes the inverted
 * value to the model, and what is painted next depends on what the model then reports.
 */
#include "controller/routing/routingtabledelegate.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "controller/routing/routingtableroles.h"

namespace TarnixCon {

namespace {

// The cell colours are part of the tables' look and do not follow the style.
const QColor setFill(107, 193, 72, 100);
const QColor hoveredSetFill(107, 193, 72, 140);
const QColor setOutline(88, 176, 52, 255);
const QColor hoveredFreeFill(107, 193, 72, 60);
const QColor highlightColour(107, 193, 72, 255);
const QColor conflictFill(255, 153, 109, 100);
const QColor hoveredConflictFill(255, 153, 109, 140);
const QColor conflictOutline(255, 153, 109, 255);
const QColor freeFill(34, 34, 34, 255);
const QColor disabledFill(51, 51, 51, 255);
const QColor disabledOutline(68, 68, 68, 255);

QPen outlinePen(const QColor &colour)
{
    return QPen(colour, 1, Qt::SolidLine);
}

QPen highlightPen()
{
    return QPen(highlightColour, 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
}

// State 0 is free, 1 is set and 2 is in conflict. Hover 1 gives a free cell a dotted outline,
// while hover 2 changes the fill in all three states. Values not handled here leave the painter's
// current pen and brush in place.
void setCellPenAndBrush(QPainter *painter, int state, int hover, bool enabled)
{
    switch (state) {
    case 0:
        if (!enabled) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(disabledFill);
        } else if (hover == 0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(freeFill);
        } else if (hover == 1) {
            painter->setPen(highlightPen());
            painter->setBrush(freeFill);
        } else if (hover == 2) {
            painter->setPen(outlinePen(setOutline));
            painter->setBrush(hoveredFreeFill);
        }
        break;
    case 1:
        if (enabled) {
            painter->setPen(outlinePen(setOutline));
            painter->setBrush(hover == 2 ? hoveredSetFill : setFill);
        } else {
            painter->setPen(outlinePen(disabledOutline));
            painter->setBrush(disabledFill);
        }
        break;
    case 2:
        // A conflict is drawn alike for enabled and disabled cells, so it stays visible in both.
        painter->setPen(outlinePen(conflictOutline));
        painter->setBrush(hover == 2 ? hoveredConflictFill : conflictFill);
        break;
    default:
        break;
    }
}

QPoint rounded(double x, double y)
{
    return QPoint(int(std::lround(x)), int(std::lround(y)));
}

void drawCheckMark(QPainter *painter, const QRect &r, bool enabled)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(enabled ? setOutline : disabledOutline, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The points lie on lines from the centre towards the edges, so the mark scales with the cell.
    // For a 21 by 21 rectangle at (0, 0) the centre is (10, 10) and the stroke runs from (8, 11)
    // through (10, 13) to (13, 7).
    const QPoint c = r.center();
    const QPoint p1 = rounded(0.2 * r.left() + 0.8 * c.x(), 0.1 * r.bottom() + 0.9 * c.y());
    const QPoint p2(c.x(), int(std::lround(0.3 * r.bottom() + 0.7 * c.y())));
    const QPoint p3 = r.topRight() * 0.3 + c * 0.7;
    painter->drawLine(p1, p2);
    painter->drawLine(p2, p3);
}

} // namespace

RoutingTableDelegate::RoutingTableDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void RoutingTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int state = index.data(AssignmentRole).toInt();
    const int hover = index.data(HoverRole).toInt();
    const bool enabled = index.flags().testFlag(Qt::ItemIsEnabled);
    // A one-pixel outline reaches one pixel past the rectangle on the right and bottom, hence the
    // extra pixel there; this leaves a one-pixel gap on each side.
    const QRect r = option.rect.adjusted(1, 1, -2, -2);

    painter->save();
    setCellPenAndBrush(painter, state, hover, enabled);
    painter->drawRoundedRect(r, 2, 2, Qt::AbsoluteSize);
    painter->restore();

    const QVariant content = index.data(Qt::DisplayRole);
    painter->save();
    // The type of the display value picks the content: a bool gives a check mark or nothing, a
    // string is centred, and other types draw nothing.
    if (content.userType() == QMetaType::Bool) {
        if (content.toBool())
            drawCheckMark(painter, r, enabled);
    } else if (content.userType() == QMetaType::QString) {
        painter->setPen(Qt::white);
        painter->drawText(r, Qt::AlignCenter, content.toString());
    }
    // Also undoes the antialiasing set for the check mark, which would otherwise carry over to the
    // next cell.
    painter->restore();
}

bool RoutingTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    Q_UNUSED(option)
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    // A press on a disabled cell is consumed as well but leaves the model unchanged.
    if (index.flags().testFlag(Qt::ItemIsEnabled))
        model->setData(index, !index.data(Qt::EditRole).toBool(), Qt::EditRole);
    return true;
}

QWidget *RoutingTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    Q_UNUSED(parent)
    Q_UNUSED(option)
    Q_UNUSED(index)
    return nullptr;
}

} // namespace TarnixCon
