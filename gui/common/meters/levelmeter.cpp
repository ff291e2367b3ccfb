/*
 * Draws a level bar with a held peak marker and animates its fall. setLevel scales a value to 0 at
 * the empty end and 1 at the full end; in the hold modes it applies rises at once, and onTick,
 * called by the shared ticker, later lowers bar and peak from clock time. barRect and peakRect
 * turn these normalised levels into pixels, and paintEvent shows those areas of one gradient laid
 * over the whole frame. The show, hide and change events start and stop the ticks through
 * updateTicking.
 */
#include "common/meters/levelmeter.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "common/meters/redrawticker.h"

int LevelMeter::redrawIntervalMs = 20;

namespace {

// Shared by all meters; the function-local static is built on first use, so setClock may run at
// any point of start-up.
LevelMeter::Clock &clockFunction()
{
    static LevelMeter::Clock clock;
    return clock;
}

constexpr qint64 kHoldMs = 2000;

} // namespace

void LevelMeter::setClock(Clock clock)
{
    clockFunction() = std::move(clock);
}

qint64 LevelMeter::now()
{
    if (clockFunction())
        return clockFunction()();
    // Started by the first call, so times count from there; the meters use differences of these
    // times.
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

LevelMeter::LevelMeter(QWidget *parent)
    : QWidget(parent)
{
    m_fallStart = m_holdStart = now();
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LevelMeter::~LevelMeter()
{
    // The ticker's stored call holds a bare pointer to this meter, so it must be removed here.
    // m_ticker is null if the ticker was destroyed first.
    if (m_ticking && m_ticker)
        m_ticker->unsubscribe(this);
}

double LevelMeter::currentLevel() const
{
    // Undoes the scaling of setLevel: with a range of -60 to 0, a displayed level of 0.75 gives
    // -15, or -45 when inverted.
    return m_emptyLevel + (m_fullLevel - m_emptyLevel) * m_displayedLevel;
}

void LevelMeter::reset()
{
    // In the hold modes the next tick computes the bar from this rise level, so it drops to 0
    // without a slow fall.
    m_riseLevel = 0.0;
    m_heldPeak = 0.0;
    repaint();
}

void LevelMeter::setLevel(double value)
{
    // Also right for an inverted range, where both differences change sign. In a range of -60 to
    // 0, -15 gives 0.75. The result is not clamped: a value above full scale exceeds 1.
    const double n = (value - m_emptyLevel) / (m_fullLevel - m_emptyLevel);
    // Without hold the bar follows each value up and down. In the hold modes only a rise is taken
    // over, and it restarts the fall; a lower value leaves the bar to onTick.
    if (m_peakHold == NoHold || n > m_displayedLevel) {
        m_riseLevel = m_displayedLevel = n;
        m_fallStart = now();
        if (m_peakHold == NoHold) {
            update();
            return;
        }
    }
    if (n > m_heldPeak) {
        m_heldPeak = m_displayedLevel;
        m_holdStart = now();
    }
    update();
}

void LevelMeter::setInverted(bool inverted)
{
    // The swap below is a toggle, so repeating the current state must not reach it.
    if (inverted == m_inverted)
        return;
    m_inverted = inverted;
    std::swap(m_emptyLevel, m_fullLevel);
    update();
}

void LevelMeter::setColorScheme(QColor low, QColor mid, QColor limit, double section)
{
    m_lowColour = low;
    m_midColour = mid;
    m_limitColour = limit;
    // The position of the middle colour along the bar, from 0 to 1. Changed colours reach the
    // cached image at the next paint, where gradientPixmap compares the stops.
    m_colourSection = section;
}

void LevelMeter::setInlineText(const QString &text)
{
    m_inlineText = text;
}

void LevelMeter::setPeakHold(LevelMeter::PeakHoldMode mode)
{
    m_peakHold = mode;
}

void LevelMeter::setWidth(int width)
{
    m_width = width;
    applyWidthRule();
}

void LevelMeter::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    applyWidthRule();
}

// m_width is the thickness across the bar: the minimum width of a vertical meter, the minimum
// height of a horizontal one. The meter may grow along its other direction.
void LevelMeter::applyWidthRule()
{
    if (m_orientation == Qt::Vertical) {
        setMinimumSize(m_width, 0);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    } else {
        setMinimumSize(0, m_width);
        setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    }
}

void LevelMeter::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
}

void LevelMeter::setLeftSideUnrounded(bool unrounded)
{
    m_leftSideUnrounded = unrounded;
}

void LevelMeter::setRange(double min, double max)
{
    // Keeps the ends swapped while inverted, so setRange and setInverted may be called in either
    // order.
    if (m_inverted) {
        m_emptyLevel = max;
        m_fullLevel = min;
    } else {
        m_emptyLevel = min;
        m_fullLevel = max;
    }
}

void LevelMeter::onTick()
{
    // Without hold, setLevel alone moves the bar.
    if (m_peakHold == NoHold)
        return;
    const qint64 t = now();
    const double displayed = m_displayedLevel;
    const double peak = m_heldPeak;
    // Computed from the time since the last rise, not step by step, so late or missed ticks do not
    // change the speed. At 0.0002 per ms, a bar that rose to 0.9 stands at 0.6 after 1500 ms.
    m_displayedLevel = std::max(0.0, m_riseLevel - double(t - m_fallStart) * m_fallRate);
    // An expired peak drops to the bar's present level and is held anew, so it comes down in
    // steps. With LatchingHold a peak of 1.0 or more is not lowered here, which keeps the alarm
    // background on.
    if (t - m_holdStart > kHoldMs && (m_peakHold != LatchingHold || m_heldPeak < 1.0)) {
        m_heldPeak = m_displayedLevel;
        m_holdStart = t;
    }
    // A meter at rest is not repainted.
    if (m_displayedLevel != displayed || m_heldPeak != peak)
        update();
}

void LevelMeter::updateTicking(bool hiding)
{
    // Qt counts a minimised window as visible, so hideEvent reports the hiding through the
    // argument.
    const bool wanted = !hiding && isEnabled() && isVisible();
    if (wanted == m_ticking)
        return;
    if (wanted) {
        // Kept in m_ticker so that unsubscribing reaches the same ticker even if redrawIntervalMs
        // has changed since.
        m_ticker = PxaGui::RedrawTicker::forInterval(redrawIntervalMs);
        m_ticker->subscribe(this, [this] { onTick(); });
    } else if (m_ticker) {
        m_ticker->unsubscribe(this);
    }
    m_ticking = wanted;
}

void LevelMeter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTicking();
}

void LevelMeter::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTicking(true);
}

void LevelMeter::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    updateTicking();
}

QRect LevelMeter::mirrored(const QRect &r, const QRect &frame) const
{
    if (r.isEmpty())
        return r;
    // QRect's bottom is its last row, inside the rectangle. In a frame of rows 0 to 99, a bar on
    // rows 70 to 99 gets the top 0 + 99 - 99 = 0 and covers rows 0 to 29.
    if (m_orientation == Qt::Vertical)
        return QRect(r.left(), frame.top() + frame.bottom() - r.bottom(), r.width(), r.height());
    return QRect(frame.left() + frame.right() - r.right(), r.top(), r.width(), r.height());
}

QRect LevelMeter::barRect() const
{
    const QRect frame = contentsRect();
    QRect bar;
    if (m_orientation == Qt::Vertical) {
        // A level of 0.3 in a frame of 100 rows gives 30 rows, from 99 + 1 - 30 = 70 down to 99.
        const int h = int(std::lround(m_displayedLevel * frame.height()));
        bar = QRect(frame.left(), frame.bottom() + 1 - h, frame.width(), h);
    } else {
        const int w = int(std::lround(m_displayedLevel * frame.width()));
        bar = QRect(frame.left(), frame.top(), w, frame.height());
    }
    // A zero or negative level gives an empty rectangle; a level above 1 is cut at the frame.
    bar = (bar.width() > 0 && bar.height() > 0) ? bar.intersected(frame) : QRect();
    return m_inverted ? mirrored(bar, frame) : bar;
}

QRect LevelMeter::peakRect() const
{
    const QRect frame = contentsRect();
    QRect marker;
    if (m_orientation == Qt::Vertical) {
        // Four rows from the peak downwards: 0.75 in 100 rows gives rows 25 to 28, level with the
        // top of a bar of that height. A peak of 0 puts the top below the frame, so no marker
        // results.
        const int top = frame.top() + int(std::lround(frame.height() * std::max(0.0, 1.0 - m_heldPeak)));
        marker = QRect(QPoint(frame.left(), top), QPoint(frame.right(), std::min(frame.bottom(), top + 3)));
    } else {
        const int right = frame.left() + int(std::lround(frame.width() * std::min(m_heldPeak, 1.0))) - 1;
        marker = QRect(QPoint(std::max(frame.left(), right - 3), frame.top()), QPoint(right, frame.bottom()));
    }
    marker = (marker.width() > 0 && marker.height() > 0) ? marker.intersected(frame) : QRect();
    return m_inverted ? mirrored(marker, frame) : marker;
}

void LevelMeter::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect frame = contentsRect();
    // Square corners need no rounded paths, and a frame that covers the
    // widget leaves nothing of the window background to show.
    const bool square = m_cornerRadius <= 0.0;
    if (!square || frame != rect())
        painter.fillRect(event->rect(), palette().window());
    painter.setPen(Qt::NoPen);
    auto fillFrame = [&painter, square, this](const QRect &r, const QBrush &brush) {
        if (square) {
            painter.fillRect(r, brush);
        } else {
            painter.setBrush(brush);
            painter.drawRoundedRect(r, m_cornerRadius, m_cornerRadius);
        }
    };
    const bool vertical = m_orientation == Qt::Vertical;
    // The half of the frame that is drawn square when the left side is unrounded.
    const QRect squareHalf = vertical ? QRect(frame.left(), frame.top(), frame.width() / 2, frame.height())
                                      : QRect(frame.left(), frame.top(), frame.width(), frame.height() / 2);

    // A disabled meter shows neither bar nor marker, just the patterned background and the inline
    // text.
    if (!isEnabled()) {
        QBrush patterned = m_background;
        patterned.setStyle(Qt::Dense4Pattern);
        if (!square)
            painter.fillRect(frame, palette().window());
        fillFrame(frame, patterned);
        if (m_leftSideUnrounded)
            painter.fillRect(squareHalf, patterned);
    } else {
        const QBrush &back = m_heldPeak >= 1.0 ? m_backgroundAlarm : m_background;
        fillFrame(frame, back);
        if (m_leftSideUnrounded)
            painter.fillRect(squareHalf, back);

        // The gradient runs from the empty to the full end of the frame, not of the bar, so a
        // colour belongs to a fixed level and a rising bar uncovers more of it.
        QPointF from = frame.bottomLeft();
        QPointF to = vertical ? QPointF(frame.topLeft()) : QPointF(frame.bottomRight());
        if (m_inverted) {
            if (vertical)
                std::swap(from, to);
            else
                from = frame.bottomRight(), to = frame.bottomLeft();
        }
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0.0, m_lowColour);
        gradient.setColorAt(m_colourSection, m_midColour);
        gradient.setColorAt(1.0, m_limitColour);
        const QBrush fill(gradient);

        const QRect marker = peakRect();
        const QRect bar = barRect();
        if (square) {
            // The gradient is drawn once into a pixmap of the frame's size;
            // each paint copies the marker's and the bar's part of it.
            const QPixmap &gradientImage = gradientPixmap(frame.size(), fill, frame.topLeft());
            if (!marker.isEmpty())
                painter.drawPixmap(marker, gradientImage, marker.translated(-frame.topLeft()));
            if (!bar.isEmpty())
                painter.drawPixmap(bar, gradientImage, bar.translated(-frame.topLeft()));
        } else {
            if (!marker.isEmpty())
                painter.fillRect(marker, fill);
            if (!bar.isEmpty())
                fillFrame(bar, fill);
        }
        if (!bar.isEmpty()) {
            if (m_leftSideUnrounded)
                painter.fillRect(bar.intersected(squareHalf), fill);
        }
    }

    if (!m_inlineText.isEmpty()) {
        // The text reads along the meter: upwards from the bottom edge of a
        // vertical meter (an inverted one too), left to right on a
        // horizontal one, always inside the meter.
        const QRect textFrame = frame;
        painter.setPen(m_textColour);
        painter.setBrush(QBrush(m_textColour, Qt::SolidPattern));
        if (m_orientation == Qt::Vertical) {
            // With the origin in the bottom left corner and a turn by 270 degrees, x runs up the
            // meter and y to the right, hence the exchanged height and width in the text
            // rectangle.
            painter.translate(textFrame.bottomLeft());
            painter.rotate(270);
            painter.drawText(QRect(m_textPadding, 0, textFrame.height(), textFrame.width()),
                             Qt::AlignLeft | Qt::AlignVCenter, m_inlineText);
        } else {
            painter.drawText(textFrame.adjusted(m_textPadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             m_inlineText);
        }
    }
}

// The fill must hold a linear gradient, as the cast relies on it. Subtracting the origin turns its
// widget coordinates into those of the pixmap, which starts at 0, 0.
const QPixmap &LevelMeter::gradientPixmap(const QSize &size, const QBrush &fill, const QPoint &origin)
{
    const QGradientStops stops = fill.gradient()->stops();
    const QLinearGradient *linear = static_cast<const QLinearGradient *>(fill.gradient());
    const QPointF start = linear->start() - origin;
    const QPointF finalStop = linear->finalStop() - origin;
    // Inverting or turning the meter moves the end points, so these are compared besides size and
    // colours.
    if (m_gradientImage.size() != size || m_gradientStops != stops || m_gradientStart != start
        || m_gradientFinal != finalStop) {
        m_gradientImage = QPixmap(size);
        QPainter painter(&m_gradientImage);
        QLinearGradient moved(start, finalStop);
        moved.setStops(stops);
        painter.fillRect(QRect(QPoint(0, 0), size), moved);
        m_gradientStops = stops;
        m_gradientStart = start;
        m_gradientFinal = finalStop;
    }
    return m_gradientImage;
}
