/*
 * Paints a brush as an ellipse or rectangle, and blinks by animating the color property, whose
 * setter repaints at each step. One run of the animation goes one way between the two colours;
 * when it finishes, onAnimationFinished swaps the ends and starts it again. Stopping it does not
 * emit finished, which is how blinking ends.
 */
#include "common/indicators/ledindicator.h"

#include <QPainter>
#include <QPropertyAnimation>

LedIndicator::LedIndicator(QWidget *parent) : QWidget(parent), m_animation(new QPropertyAnimation(this, "color", this))
{
    m_animation->setEasingCurve(QEasingCurve::InOutCirc);
    connect(m_animation, &QPropertyAnimation::finished, this, &LedIndicator::onAnimationFinished);
}

void LedIndicator::setLedSize(const QSize &size)
{
    m_size = size;
    updateGeometry();
    update();
}

void LedIndicator::setRectangle(bool rectangle)
{
    m_rectangle = rectangle;
    update();
}

void LedIndicator::setColor(const QColor &colour)
{
    // A default brush has no style and would paint nothing even with a colour, so the first colour
    // makes it solid.
    if (m_brush.style() == Qt::NoBrush)
        m_brush = QBrush(colour, Qt::SolidPattern);
    else
        m_brush.setColor(colour);
    update();
}

void LedIndicator::setColorImmediately(const QBrush &brush)
{
    m_animation->stop();
    m_brush = brush;
    update();
}

void LedIndicator::animateColor(const QColor &from, const QColor &to, int periodMs)
{
    m_animation->stop();
    setColor(from);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    // One run covers half the period: 1000 ms gives 500 ms there and 500 ms back.
    m_animation->setDuration(periodMs / 2);
    m_animation->start();
}

bool LedIndicator::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void LedIndicator::onAnimationFinished()
{
    const QVariant start = m_animation->startValue();
    m_animation->setStartValue(m_animation->endValue());
    m_animation->setEndValue(start);
    m_animation->start();
}

void LedIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(m_brush);
    painter.setPen(Qt::NoPen);
    if (m_rectangle) {
        painter.fillRect(contentsRect(), m_brush);
        return;
    }
    // Centres the LED: 24 by 24 in a 40 by 30 widget starts at (8, 3).
    const QSize offset = (size() - m_size) / 2;
    painter.drawEllipse(QRect(QPoint(offset.width(), offset.height()), m_size));
}
