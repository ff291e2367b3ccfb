/*
 * Paints a second value and an optional sum sign on top of a normal slider. The setters store the
 * state and ask for a repaint; paintEvent lets the base class draw first and then adds the marker,
 * and the sum indicator only together with the marker. Positions come from the style's own groove
 * and handle rectangles, so the additions follow whatever style is active.
 */
#include "common/inputs/fancyslider.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QStyleOptionSlider>

namespace PxaGui {

FancySlider::FancySlider(QWidget *parent)
    : QSlider(parent)
{
}

FancySlider::FancySlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
}

void FancySlider::setMarker(int value, bool shown)
{
    // A new value for a marker that stays hidden is stored without a repaint.
    const bool repaintNeeded = shown != m_markerShown || (shown && value != m_markerValue);
    m_markerValue = value;
    m_markerShown = shown;
    if (repaintNeeded)
        update();
}

void FancySlider::setSumIndicatorVisible(bool visible)
{
    if (visible == m_sumIndicatorShown)
        return;
    m_sumIndicatorShown = visible;
    if (m_markerShown)
        update();
}

int FancySlider::spaceRightOfGroove() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    // QRect::right is the last pixel inside: a widget 100 wide ends at 99, and a groove ending at
    // 89 leaves 10.
    return rect().right() - groove.right();
}

void FancySlider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    if (!m_markerShown)
        return;

    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // With the marker value in the option, the style tells where the handle would sit for it. The
    // real handle's rectangle must be taken before this change.
    option.sliderPosition = m_markerValue;
    option.sliderValue = m_markerValue;
    const QPoint centre =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).center();

    QRect marker = groove;
    if (orientation() == Qt::Horizontal) {
        // A centre at 50 and a width of 5 give pixels 48 to 52.
        marker.setLeft(centre.x() - m_markerWidth / 2);
        marker.setWidth(m_markerWidth);
    } else {
        marker.setTop(centre.y() - m_markerWidth / 2);
        marker.setHeight(m_markerWidth);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_markerColor);
    // Cutting the handle out of the clip region makes the marker appear to lie behind it.
    painter.setClipRegion(QRegion(marker).subtracted(QRegion(handle)));
    painter.drawRect(marker);
    // The arrow and the sign lie outside the marker's rectangle and would be clipped away.
    painter.setClipping(false);

    if (!m_sumIndicatorShown)
        return;
    // The arrow points away from the groove: with a groove starting at 20 and the default sizes,
    // its base is at 18 and its tip at 14.
    const int baseX = groove.left() - m_arrowPad;
    const int y = centre.y();
    const QPolygon arrow({QPoint(baseX, y - m_arrowHeight / 2), QPoint(baseX, y + m_arrowHeight / 2),
                          QPoint(baseX - m_arrowWidth, y)});
    painter.drawPolygon(arrow);
    painter.setPen(m_markerColor);
    // drawText takes the baseline, so half the capital height below y centres the sign on the
    // marker.
    painter.drawText(QPoint(groove.right() + m_textPad, y + QFontMetrics(font()).capHeight() / 2),
                     QStringLiteral("Σ"));
}

} // namespace PxaGui
