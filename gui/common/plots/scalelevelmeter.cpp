/*
 * Places a Qwt scale next to a level meter and keeps the two in step. Most calls are passed on to
 * the meter; the range goes to both, so that ticks and levels agree. The ends of the scale are
 * matched to the bar when the widget is shown, from the geometry the layout has given both
 * children.
 */
#include "common/plots/scalelevelmeter.h"

#include <QBoxLayout>
#include <QMouseEvent>

#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

ScaleLevelMeter::ScaleLevelMeter(QWidget *parent, Qt::Orientation orientation, int spacing, bool centred)
    : QWidget(parent), m_orientation(orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    // These alignments put the ticks on the far side, away from the meter, which follows the scale
    // in the layout.
    m_scale = new QwtScaleWidget(vertical ? QwtScaleDraw::LeftScale : QwtScaleDraw::TopScale, this);
    m_meter = new LevelMeter(this);
    m_meter->setOrientation(orientation);
    QBoxLayout *layout = nullptr;
    if (vertical) {
        layout = new QHBoxLayout(this);
        // The margins shorten the bar within its widget. showEvent reads them back through
        // contentsRect to place the ends of the scale.
        m_meter->setContentsMargins(0, 8, 0, 6);
    } else {
        layout = new QVBoxLayout(this);
        m_meter->setContentsMargins(8, 0, 15, 0);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (centred)
        layout->addStretch();
    layout->addWidget(m_scale);
    layout->addWidget(m_meter);
    if (centred)
        layout->addStretch();
    m_scale->setMargin(0);
}

void ScaleLevelMeter::setScaleRange(double minimum, double maximum, int maxMajorSteps)
{
    m_meter->setRange(minimum, maximum);
    QwtLinearScaleEngine engine(10);
    // divideScale puts ticks at round steps but keeps the limits as given, so the scale spans the
    // same range as the meter.
    m_scale->setScaleDiv(engine.divideScale(minimum, maximum, maxMajorSteps, 5));
}

void ScaleLevelMeter::setScaleDraw(QwtScaleDraw *draw)
{
    m_scale->setScaleDraw(draw);
}

double ScaleLevelMeter::emptyLevel() const
{
    return m_meter->emptyLevel();
}

void ScaleLevelMeter::setWidth(int width)
{
    m_meter->setWidth(width);
}

void ScaleLevelMeter::setCornerRadius(double radius)
{
    m_meter->setCornerRadius(radius);
}

void ScaleLevelMeter::setInverted(bool inverted)
{
    // Kept here as well because showEvent needs it for the border distances; set it before the
    // widget is shown.
    m_inverted = inverted;
    m_meter->setInverted(inverted);
}

void ScaleLevelMeter::setPeakHold(LevelMeter::PeakHoldMode mode)
{
    m_meter->setPeakHold(mode);
}

void ScaleLevelMeter::setColorScheme(QColor low, QColor mid, QColor limit, double section)
{
    // Called through the interface type, so the name is looked up there and not among LevelMeter's
    // own members.
    static_cast<LevelMeterInterface *>(m_meter)->setColorScheme(low, mid, limit, section);
}

void ScaleLevelMeter::setLevel(double value)
{
    static_cast<LevelMeterInterface *>(m_meter)->setLevel(value);
}

double ScaleLevelMeter::currentLevel() const
{
    return static_cast<const LevelMeterInterface *>(m_meter)->currentLevel();
}

void ScaleLevelMeter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Both rectangles are moved into this widget's coordinates so that their edges can be
    // compared.
    const QRect meter = m_meter->contentsRect().translated(m_meter->pos());
    const QRect scale = m_scale->contentsRect().translated(m_scale->pos());
    if (m_orientation == Qt::Vertical) {
        const int m = m_inverted ? 1 : 0;
        // With both children 200 high and no margins on the scale, the bar runs from 8 to 193 and
        // the distances are 8 and 199 - 193 + 1 = 7. An inverted meter gets 9 and 8.
        m_scale->setBorderDist(meter.top() - scale.top() + m, scale.bottom() - meter.bottom() + 1 + m);
    } else {
        m_scale->setBorderDist(meter.left() - scale.left(), scale.right() - meter.right());
    }
}

void ScaleLevelMeter::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
