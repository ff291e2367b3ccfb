/*
 * Derives pens and brushes from a curve's identity. The hue comes from one shared helper, so the
 * line, fill and marker of an output channel agree in colour, while each function sets its own
 * saturation, value and opacity.
 */
#include "pxl/core/curvestyles.h"

#include <QLinearGradient>

namespace Pxl {

namespace {

// Outputs 0 to 5 get 37 to 337, and output 6 is back at 37. The second reduction is for negative
// indexes: -1 gives -23, which % leaves negative, and adding 360 makes it 337, within the range
// fromHsv() accepts.
int curveHueOf(const FullCurveId &id)
{
    if (id.side() != FullCurveId::OutputSide)
        return 37;
    // Channels from 6 on would leave the hue range: the colours repeat.
    return ((37 + 60 * id.index()) % 360 + 360) % 360;
}

QPen styledCurvePen(const QColor &colour, double width, Qt::PenStyle style)
{
    QPen pen(QBrush(colour), width, style, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

} // namespace

QPen penForCurve(const FullCurveId &id)
{
    const bool output = id.side() == FullCurveId::OutputSide;
    const int hue = curveHueOf(id);
    int saturation = output ? 135 : 5;
    int value = output ? 210 : 220;
    double width = 1.0;
    Qt::PenStyle style = Qt::SolidLine;
    // The cases change only what differs from the solid, one unit wide default above.
    switch (id.type()) {
    case FullCurveId::Measurement:
        width = 2.0;
        style = Qt::DotLine;
        break;
    case FullCurveId::Iir:
    case FullCurveId::MasterEq:
        style = Qt::DashLine;
        break;
    case FullCurveId::RoomEq:
        value = output ? 210 : 250;
        style = Qt::DashLine;
        break;
    case FullCurveId::Fir:
        style = Qt::DashDotLine;
        break;
    case FullCurveId::Net:
        saturation = output ? 245 : 5;
        value = output ? 210 : 250;
        width = 2.0;
        break;
    case FullCurveId::NetFilter:
        saturation = output ? 245 : 5;
        value = output ? 210 : 250;
        break;
    // This kind returns at once with a fixed colour, so neither side nor channel affects it.
    case FullCurveId::Extra:
        return styledCurvePen(QColor::fromHsv(217, 90, 200), 2.0, Qt::SolidLine);
    default:
        // Sum, and kinds never drawn with this pen.
        break;
    }
    return styledCurvePen(QColor::fromHsv(hue, saturation, value), width, style);
}

QPen penForOutput(int index)
{
    return penForCurve(FullCurveId(FullCurveId::Net, FullCurveId::OutputSide, index));
}

QBrush brushForCurve(const FullCurveId &id)
{
    if (!id.isFilterCurve())
        return QBrush(Qt::NoBrush);
    const bool output = id.side() == FullCurveId::OutputSide;
    // An alpha of 40 out of 255 is about 16 % opacity, so whatever lies beneath the fill stays
    // visible.
    return QBrush(QColor::fromHsv(curveHueOf(id), output ? 130 : 5, 200, 40));
}

// The kind of curve plays no part here. Input markers have value 90, much darker than the 220 or
// 250 of the input curves.
QPen markerPen(const FullCurveId &id)
{
    const bool output = id.side() == FullCurveId::OutputSide;
    return styledCurvePen(QColor::fromHsv(curveHueOf(id), output ? 130 : 5, output ? 200 : 90, 255), 1.0,
                          Qt::SolidLine);
}

QBrush gradientBrush(const QColor &top, const QColor &bottom, int halfHeight)
{
    // The gradient is centred on y = 0, so the shape filled with it has to be drawn around its own
    // origin. Beyond halfHeight the end colours simply continue.
    QLinearGradient gradient(0.0, -halfHeight, 0.0, halfHeight);
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    return QBrush(gradient);
}

} // namespace Pxl
