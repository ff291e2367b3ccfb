/*
 * Paints each row header as a coloured tab with the channel's outputs in bold followed by its
 * name. Colour, texts and the inactive flag are read from the model at each paint, so the view
 * stores nothing.
 */
#include "controller/routing/routingtableheaderviewinput.h"

#include <QPainter>

#include <algorithm>

#include "common/styleparams/globalstyleparams.h"
#include "controller/routing/routingtableroles.h"

namespace TarnixCon {

namespace {

// Half the saturation, and the lightness halfway towards 51 (a dark grey).
QColor dimmed(const QColor &colour)
{
    // White becomes lightness 153 and black 25, so both text colours move towards grey.
    return QColor::fromHsl(colour.hue(), int(colour.saturation() * 0.5), int((colour.lightness() + 51) * 0.5), 255);
}

} // namespace

RoutingTableHeaderViewInput::RoutingTableHeaderViewInput(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
}

void RoutingTableHeaderViewInput::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!model())
        return;
    const QColor colour = model()->headerData(logicalIndex, Qt::Vertical, Qt::BackgroundRole).value<QColor>();
    const QString name = model()->headerData(logicalIndex, Qt::Vertical, Qt::DisplayRole).toString();
    const QString outputs = model()->headerData(logicalIndex, Qt::Vertical, OutputListRole).toString();
    const bool inactive = model()->headerData(logicalIndex, Qt::Vertical, InactiveRole).toBool();

    const QRect r = rect.adjusted(0, 2, 0, -2);

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(inactive ? dimmed(colour) : colour);
    painter->drawRoundedRect(r, 2, 2);
    // Covers the rounded corners on the right, leaving only the left ones round.
    painter->drawRect(r.adjusted(2, 0, 0, 0));

    // Contrast is judged on the undimmed colour; the text is dimmed separately afterwards.
    QColor textColour = brightness(colour) > 150 ? QColor(Qt::black) : QColor(Qt::white);
    if (inactive)
        textColour = dimmed(textColour);
    painter->setPen(textColour);

    QFont bold;
    bold.setWeight(75);
    painter->setFont(bold);
    QRect outputBounds;
    painter->drawText(r.adjusted(7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, outputs, &outputBounds);

    QFont normal;
    normal.setWeight(50);
    painter->setFont(normal);
    // The outputs start at 7, so their width plus 9 leaves a gap of 2. The minimum of 24 aligns
    // names after short lists: width 10 gives 24, width 30 gives 39.
    painter->drawText(r.adjusted(std::max(outputBounds.width() + 9, 24), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      name);
    painter->restore();
}

} // namespace TarnixCon
