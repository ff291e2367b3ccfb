/*
 * Formats the position under the mouse, already in axis coordinates, as a two-line label that
 * follows the pointer without a rubber band.
 */
#include "designer/plots/curveplotpicker.h"

#include <qwt_plot.h>
#include <qwt_text.h>

CurvePlotPicker::CurvePlotPicker(QWidget *canvas, const QString &xUnit, int xDecimals, const QString &yUnit,
                                 int yDecimals)
    : QwtPlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand, QwtPicker::AlwaysOn, canvas)
    , m_xUnit(xUnit)
    , m_xDecimals(xDecimals)
    , m_yUnit(yUnit)
    , m_yDecimals(yDecimals)
{
}

QwtText CurvePlotPicker::trackerTextF(const QPointF &position) const
{
    // With " Hz", 0 and " dB", 1 the point (1000.4, -3.14) reads "1000 Hz" over "-3.1 dB"; the
    // units bring their own leading space.
    QwtText text(QStringLiteral("%1%2\n%3%4")
                     .arg(QString::number(position.x(), 'f', m_xDecimals), m_xUnit,
                          QString::number(position.y(), 'f', m_yDecimals), m_yUnit),
                 QwtText::AutoText);
    text.setBackgroundBrush(QBrush(QColor::fromHsv(217, 79, 43, 180)));
    text.setColor(QColor::fromHsv(217, 25, 245));
    text.setBorderRadius(2);
    return text;
}
