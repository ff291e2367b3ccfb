/*
 * Sets up a Qwt plot with two coupled vertical axes and with curves that start out dimmed. The
 * constructor creates the pen helper and the axis adjuster first, because later calls use both,
 * and then sets the starting limits through the same setLeftLimits that answers the adjuster's
 * signal. Legend font colour and background are not stored here; they are read from and written to
 * the legend of the pen helper.
 */
#include "scenario/autoeq/applyautoeqplot.h"

#include "common/plots/axisadjuster.h"
#include "common/plots/curveplotcurve.h"
#include "common/plots/hideablelegend.h"
#include "common/styleparams/globalstyleparams.h"
#include "scenario/autoeq/autoeqcurvepens.h"

ApplyAutoEqPlot::ApplyAutoEqPlot(QWidget *parent)
    : EqGui(parent)
    , m_pens(new AutoEqCurvePens(this))
    , m_adjuster(new AxisAdjuster(QwtPlot::yLeft, -150.0, 50.0, 5.0, this))
{
    setAxisTitle(QwtPlot::yLeft, tr("relative SPL [dB]"));
    enableAxis(QwtPlot::yRight, true);
    setAxisTitle(QwtPlot::yRight, tr("gain [dB]"));
    setCurveYAxis(QwtPlot::yRight);
    mainCurve()->setTitle(tr("IIR EQ"));
    // A virtual call made while EqGui is still being constructed cannot reach this class's
    // override, so the pen is applied here.
    applyMainCurvePen();
    connect(m_adjuster, &AxisAdjuster::limitsChanged, this, &ApplyAutoEqPlot::setLeftLimits);
    setLeftLimits(-30.0, 10.0);
}

CurvePlotCurve *ApplyAutoEqPlot::addCurve(const QPen &pen, const QString &title, bool relativeSpl)
{
    CurvePlotCurve *curve = CurvePlot::addCurve(::dimmedPen(pen), title);
    curve->setYAxis(relativeSpl ? QwtPlot::yLeft : QwtPlot::yRight);
    m_pens->setCurvePen(curve, pen);
    return curve;
}

void ApplyAutoEqPlot::setCurvePen(QwtPlotCurve *curve, const QPen &pen)
{
    m_pens->setCurvePen(curve, pen);
}

void ApplyAutoEqPlot::setLeftLimits(double lower, double upper)
{
    m_adjuster->setLimits(lower, upper);
    setAxisScale(QwtPlot::yLeft, lower, upper);
    // For limits of -30 and 10 the span is 40 and half of it is 20, so the gain axis runs from -20
    // to 20.
    const double half = (upper - lower) / 2.0;
    setAxisScale(QwtPlot::yRight, -half, half);
    replot();
}

void ApplyAutoEqPlot::applyMainCurvePen()
{
    mainCurve()->setPen(::dimmedPen(QPen(QBrush(mainCurveColor()), mainCurveWidth(), Qt::SolidLine, Qt::SquareCap,
                                         Qt::BevelJoin)));
}

QColor ApplyAutoEqPlot::fontColor() const
{
    return m_pens->legend()->textPen().color();
}

void ApplyAutoEqPlot::setFontColor(const QColor &colour)
{
    m_pens->legend()->setTextPen(QPen(colour));
}

QBrush ApplyAutoEqPlot::fontBackground() const
{
    return m_pens->legend()->backgroundBrush();
}

void ApplyAutoEqPlot::setFontBackground(const QBrush &brush)
{
    m_pens->legend()->setBackgroundBrush(brush);
}
