/*
 * Tints one source image into a normal and a hover pixmap ahead of time, so that entering or
 * leaving only swaps them.
 */
#include "common/indicators/clickableicon.h"

#include "common/indicators/tintedpixmap.h"

#include <QMouseEvent>

ClickableIcon::ClickableIcon(const QImage &image, QWidget *parent) : QLabel(parent), m_image(image)
{
    setCursor(Qt::ArrowCursor);
    recolour();
}

void ClickableIcon::setColour(const QColor &colour)
{
    m_colour = colour;
    recolour();
}

void ClickableIcon::setColourHover(const QColor &colour)
{
    m_colourHover = colour;
    recolour();
}

QSize ClickableIcon::sizeHint() const
{
    return m_image.size();
}

void ClickableIcon::recolour()
{
    m_hover = PxaGui::tintedPixmap(m_image, m_colourHover);
    m_normal = PxaGui::tintedPixmap(m_image, m_colour);
    // The hover flag picks the pixmap, so a colour change under the mouse shows at once.
    setPixmap(m_hovered ? m_hover : m_normal);
}

void ClickableIcon::enterEvent(QEvent *event)
{
    m_hovered = true;
    setPixmap(m_hover);
    QLabel::enterEvent(event);
}

void ClickableIcon::leaveEvent(QEvent *event)
{
    m_hovered = false;
    setPixmap(m_normal);
    QLabel::leaveEvent(event);
}

void ClickableIcon::mousePressEvent(QMouseEvent *event)
{
    // Any mouse button counts, on press rather than release, and accepting keeps the press from
    // the parent.
    event->accept();
    emit clicked();
}
