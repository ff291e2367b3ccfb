/*
 * Records the small state pictures that diagram blocks show for an EQ, a limiter or a crossover.
 * Each function paints a rounded box with a label, a curve or both into a QPicture, then gives it
 * the same fixed bounds. The label and curve helpers share that box geometry and change the
 * painter's pen or brush as they go, so the order of calls within a picture matters.
 */
#include "designer/signalflow/signalflowpictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <cfloat>
#include <cmath>

namespace SignalFlowPictures {

namespace {

// The size of every picture here; its height stays within the 32 units a block keeps free for a
// picture.
const QRect pictureRect(0, 0, 65, 30);

// One unit inside the picture on each side, from (1, 1) to (64, 29), which leaves room for the
// outline.
QRectF pictureBox()
{
    return QRectF(pictureRect).adjusted(1, 1, -1, -1);
}

// The font of a picture's label: sized in pixels, as the picture is, so that
// the label keeps its place in the picture at every screen resolution.
QFont labelFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(15);
    font.setBold(true);
    return font;
}

// The box with its label: centred in the box, or, where a curve shares the
// box (beside), at its left end.
void drawLabelBox(QPainter &painter, const QString &text, bool beside = false)
{
    // The box takes the pen and brush the caller has set. Afterwards the pen is the light one of
    // the text, so a caller that goes on drawing must set its own again.
    const QRectF box = pictureBox();
    painter.drawRoundedRect(box, 2, 2);
    painter.setPen(QPen(QColor::fromHsv(37, 5, 240)));
    painter.setFont(labelFont());
    if (beside)
        painter.drawText(box.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    else
        painter.drawText(box, Qt::AlignCenter, text);
}

// The part of the box that a curve beside the label has.
QRectF besideLabel(const QString &text)
{
    // Leaves the label's indent of 4, its width and a gap of 3. A label 25 wide gives a curve area
    // from x = 33 to x = 61.
    const double label = QFontMetricsF(labelFont()).horizontalAdvance(text);
    return pictureBox().adjusted(4 + label + 3, 3, -3, -3);
}

// Draws the curve's level over a logarithmic frequency axis, 20 Hz at the left edge and 20 kHz at
// the right, with -20 dB at the bottom and +20 dB at the top. In the default area, x from 4 to 61
// and y from 4 to 26, a value of 1 at 200 Hz is 0 dB and lands at x = 23, y = 15.
void drawMagnitude(QPainter &painter, const Curve &curve, const QRectF &area = pictureBox().adjusted(3, 3, -3, -3))
{
    const QRectF box = area;
    const double logLow = std::log10(20.0);
    const double logHigh = std::log10(20000.0);
    QPainterPath path;
    bool started = false;
    // Lists of different length are read up to the shorter one.
    const int n = std::min(curve.frequencies.size(), curve.values.size());
    for (int i = 0; i < n; ++i) {
        const double f = curve.frequencies.at(i);
        // Zero and negative frequencies have no place on a logarithmic axis; written this way, the
        // test rejects NaN too.
        if (!(f > 0))
            continue;
        const std::complex<double> v = curve.values.at(i);
        // Ten times the logarithm of the squared magnitude equals twenty times that of the
        // magnitude, without a square root. The floor of DBL_MIN keeps a value of zero finite, at
        // about -3077 dB.
        const double db = 10.0 * std::log10(std::max(v.real() * v.real() + v.imag() * v.imag(), DBL_MIN));
        const double x = box.left() + (std::log10(f) - logLow) / (logHigh - logLow) * box.width();
        const double y = box.bottom() - (db + 20.0) / 40.0 * box.height();
        // The first point that is kept opens the path; the index cannot tell, since earlier points
        // may have been skipped.
        if (!started) {
            path.moveTo(x, y);
            started = true;
        } else {
            path.lineTo(x, y);
        }
    }
    // Without this, the open path would be filled with the brush left over from the box.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void finishPicture(QPicture &picture)
{
    // Fixed bounds keep a block from centring the picture differently as its curve changes.
    picture.setBoundingRect(pictureRect);
}

const QColor pictureGreen(int alpha)
{
    return QColor::fromHsv(127, 217, 166, alpha);
}

} // namespace

// An unknown type gives an empty string, for which limiterPicture() draws neither a visible box
// nor a label.
QString labelOfLimiterType(int limiterType)
{
    switch (limiterType) {
    case 0:
        return QStringLiteral("Simple");
    case 1:
        return QStringLiteral("2 Band");
    case 2:
        return QStringLiteral("Custom");
    case 3:
        return QStringLiteral("Off");
    default:
        return QString();
    }
}

QPicture eqPicture(const Curve &curve)
{
    // In these functions the painter lives in an inner scope, so that it has ended before the
    // picture gets its bounds and is returned.
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromHsv(37, 10, 10)));
        QLinearGradient gradient(QPointF(0, -20), QPointF(0, 20));
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, QColor::fromHsv(54, 5, 253));
        painter.setBrush(gradient);
        painter.drawRoundedRect(pictureBox(), 2, 2);
        painter.setPen(QPen(QColor::fromHsv(37, 10, 10)));
        drawMagnitude(painter, curve);
    }
    finishPicture(picture);
    return picture;
}

QPicture limiterPicture(int limiterType)
{
    QPicture picture;
    {
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        switch (limiterType) {
        case 0:
        case 1:
            painter.setBrush(pictureGreen(200));
            break;
        case 2:
            painter.setBrush(QColor::fromHsv(217, 217, 166, 200));
            break;
        case 3:
            painter.setBrush(QColor::fromHsv(0, 217, 166, 200));
            break;
        default:
            painter.setBrush(Qt::NoBrush);
            break;
        }
        drawLabelBox(painter, labelOfLimiterType(limiterType));
    }
    finishPicture(picture);
    return picture;
}

// Kind 0 is a red "Off" box that ignores the curve, 1 and 2 are labelled FIR, 3 IIR, and 4 has no
// label and gives its curve the whole box. Any other kind returns a picture with bounds but no
// drawing.
QPicture crossoverPicture(int kind, const Curve &curve)
{
    QPicture picture;
    if (kind > 4 || kind < 0) {
        finishPicture(picture);
        return picture;
    }
    {
        QPainter painter(&picture);
        if (kind == 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromHsv(0, 217, 166, 200));
            drawLabelBox(painter, QStringLiteral("Off"));
        } else {
            painter.setPen(QPen(QColor::fromHsv(37, 10, 10)));
            QString text;
            if (kind == 4) {
                painter.setBrush(QColor::fromHsv(217, 217, 166, 100));
            } else {
                painter.setBrush(pictureGreen(100));
                text = kind == 3 ? QStringLiteral("IIR") : QStringLiteral("FIR");
            }
            // The label beside its curve, not under it.
            drawLabelBox(painter, text, !text.isEmpty());
            // Set only after the box, because drawing the label leaves its light pen behind.
            QPen curvePen(QColor::fromHsv(37, 10, 10, 110));
            curvePen.setWidth(2);
            painter.setPen(curvePen);
            drawMagnitude(painter, curve, text.isEmpty() ? pictureBox().adjusted(3, 3, -3, -3) : besideLabel(text));
        }
    }
    finishPicture(picture);
    return picture;
}

} // namespace SignalFlowPictures
