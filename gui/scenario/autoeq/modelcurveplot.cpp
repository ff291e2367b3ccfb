/*
 * Draws three curves over frequency: the source curve, the computed model curve and, as the main
 * curve, the target response. Source and model samples arrive through setModelCurves(), while the
 * target is built in additionalFilter() from the parameters given to setConfig(), with bands
 * coming from the EQ model. Each added curve has a dimmed pen for drawing and a full pen kept in
 * the pens object, which the colour properties read and write.
 */
#include "scenario/autoeq/modelcurveplot.h"

#include <QFutureWatcherBase>
#include <QPen>

#include <qwt_plot_legenditem.h>
#include <qwt_scale_div.h>

#include "common/plots/curveplotcurve.h"
#include "common/plots/hideablelegend.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/dsp/targetresponse.h"
#include "scenario/autoeq/autoeqcurvepens.h"
#include "scenario/venue/mappingprogressindicator.h"
#include "scenario/views/scenarioviewhelpers.h"

namespace {

QPen modelCurveSourcePen(const QColor &colour)
{
    return QPen(QBrush(colour), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

ModelCurvePlot::ModelCurvePlot(QWidget *parent)
    : EqGui(parent)
    , m_pens(new AutoEqCurvePens(this))
    , m_progress(new MappingProgressIndicator(canvas()))
{
    m_config.biquads.clear();
    m_sourceCurve = addCurve(::dimmedPen(modelCurveSourcePen(Qt::blue)), tr("Source Curve"));
    // The pens object is given the full pen, as the dimmed one passed to addCurve() can't give
    // back the original colour.
    m_pens->setCurvePen(m_sourceCurve, modelCurveSourcePen(Qt::blue));
    const auto model = curvePenAndFill(Qt::yellow);
    m_modelCurve = addCurve(::dimmedPen(model.first), tr("Model Curve"));
    m_pens->setCurvePen(m_modelCurve, model.first);
    m_modelCurve->setBrush(model.second);
    mainCurve()->setTitle(tr("Target Response"));
    // Virtual calls made while the base constructor runs don't reach this class, so the pen is
    // applied here.
    applyMainCurvePen();

    setAxisScale(QwtPlot::yLeft, -30, 20);
    // Fixed division of the level axis: major ticks every 10 dB, medium ones halfway, such as -25,
    // and no minor ones, as that list stays empty.
    QList<double> ticks[QwtScaleDiv::NTickTypes];
    ticks[QwtScaleDiv::MajorTick] = {-30, -20, -10, 0, 10, 20};
    ticks[QwtScaleDiv::MediumTick] = {-25, -15, -5, 5, 15};
    setAxisScaleDiv(QwtPlot::yLeft, QwtScaleDiv(-30, 20, ticks));
    updateCurves();
}

void ModelCurvePlot::setConfig(const Pxa::AutoEqConfig &config)
{
    m_config = config;
    // The bands come from the EQ model; kept here as well, they would enter the target response a
    // second time.
    m_config.biquads.clear();
    updateCurves();
}

void ModelCurvePlot::setModelCurves(const Pxl::Orv::AutoEqCurves &curves)
{
    // Both curves lie on the same frequency grid, so they share its step; one replot after both
    // avoids drawing a new curve beside an old one.
    setDbCurveSamples(m_modelCurve, curves.modelCurve, curves.grid.angularStep);
    setDbCurveSamples(m_sourceCurve, curves.sourceCurve, curves.grid.angularStep);
    replot();
}

void ModelCurvePlot::setProgressWatcher(QFutureWatcherBase *watcher)
{
    // Only the latest computation is followed; null just ends the display of the previous one.
    m_progress->clearWatchers();
    if (watcher)
        m_progress->addWatcher(watcher);
}

void ModelCurvePlot::setCurvePen(QwtPlotCurve *curve, const QPen &pen)
{
    m_pens->setCurvePen(curve, pen);
}

void ModelCurvePlot::applyMainCurvePen()
{
    mainCurve()->setPen(::dimmedPen(QPen(QBrush(mainCurveColor()), mainCurveWidth(), Qt::SolidLine, Qt::SquareCap,
                                         Qt::BevelJoin)));
}

std::unique_ptr<Pxa::Filter> ModelCurvePlot::additionalFilter()
{
    // Parameters no target response can be built from show no curve.
    try {
        // The filter is built anew from the current parameters on each call, so setConfig() only
        // has to store them and update the curves.
        return std::make_unique<Pxa::TargetResponse>(m_config, Pxa::FrequencyGrid::standard());
    } catch (const std::exception &) {
        return nullptr;
    }
}

QColor ModelCurvePlot::fontColor() const
{
    // The legend holds the font colour and background; the plot keeps no copy of its own.
    return m_pens->legend()->textPen().color();
}

void ModelCurvePlot::setFontColor(const QColor &colour)
{
    m_pens->legend()->setTextPen(QPen(colour));
}

QBrush ModelCurvePlot::fontBackground() const
{
    return m_pens->legend()->backgroundBrush();
}

void ModelCurvePlot::setFontBackground(const QBrush &brush)
{
    m_pens->legend()->setBackgroundBrush(brush);
}

QColor ModelCurvePlot::modelCurveColor() const
{
    // Read from the full pen, so the property returns the colour that was set and not its dimmed
    // form.
    return m_pens->fullPen(m_modelCurve).color();
}

void ModelCurvePlot::setModelCurveColor(const QColor &colour)
{
    // Pen and fill both derive from the one colour and must change together; the fill goes
    // straight to the curve, as the pens object is only given pens.
    const auto model = curvePenAndFill(colour);
    m_pens->setCurvePen(m_modelCurve, model.first);
    m_modelCurve->setBrush(model.second);
}

QColor ModelCurvePlot::srcCurveColor() const
{
    return m_pens->fullPen(m_sourceCurve).color();
}

void ModelCurvePlot::setSrcCurveColor(const QColor &colour)
{
    m_pens->setCurvePen(m_sourceCurve, modelCurveSourcePen(colour));
}
