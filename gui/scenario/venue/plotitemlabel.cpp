/*
 * Works out a padded text box in canvas pixels for the chosen placement, then draws the text into
 * it with colours taken from the plot's properties.
 */
#include "scenario/venue/plotitemlabel.h"

#include <QPainter>

#include <qwt_plot.h>
#include <qwt_scale_map.h>

namespace {

// For pixels at (100, 50) sized 20 x 32 and text of 60 x 20, the box is 70 x 30 at (75, 17):
// centred, with its bottom 3 pixels above the rectangle.
QRectF labelBoxAbove(const QRectF &pixels, const QSizeF &textSize)
{
    const QSizeF size = textSize + QSizeF(10, 10);
    QRectF box(pixels.topLeft(), size);
    box.translate((pixels.width() - size.width()) / 2.0, -(size.height() + 3.0));
    return box;
}

} // namespace

PlotItemLabel::PlotItemLabel(int placement)
    : m_placement(placement)
{
    // Keeps labels above the pins and direction lines, which use z 29.
    setZ(100);
}

void PlotItemLabel::setText(const QString &text, QwtText::TextFormat format)
{
    m_text = QwtText(text, format);
}

QRectF PlotItemLabel::textBox(const QwtScaleMap &xMap, const QwtScaleMap &yMap) const
{
    const QSizeF textSize = m_text.textSize();
    if (m_placement == AboveAnchoredPixels) {
        const QPointF anchor(xMap.transform(m_anchor.x()), yMap.transform(m_anchor.y()));
        return labelBoxAbove(m_rect.translated(anchor), textSize);
    }
    // Normalizing gives labelBoxAbove() a true top left corner and a positive width, whichever way
    // the axes run.
    const QRectF pixels = QwtScaleMap::transform(xMap, yMap, m_rect).normalized();
    if (m_placement == AbovePlotRect)
        return labelBoxAbove(pixels, textSize);
    const QSizeF size = textSize + QSizeF(10, 10);
    QRectF box(QPointF(), size);
    box.moveCenter(pixels.center());
    return box;
}

void PlotItemLabel::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &) const
{
    // Colours go on a copy since drawing is const; reading the properties each time lets a changed
    // plot style show at the next draw.
    QwtText text = m_text;
    if (QwtPlot *owner = plot()) {
        const QVariant colour = owner->property("fontColor");
        text.setColor(colour.canConvert<QColor>() ? colour.value<QColor>() : QColor());
        const QVariant brush = owner->property("fontBackground");
        text.setBackgroundBrush(brush.canConvert<QBrush>() ? brush.value<QBrush>() : QBrush());
    }
    text.draw(painter, textBox(xMap, yMap));
}
