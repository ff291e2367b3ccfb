/*
 * Plots FIR coefficients against time and gives each FIR curve a companion window curve.
 * extraItemsForCurve() creates the companion and files it under the curve's id; setWindowCurve()
 * later finds it there and fills it. Samples for an id must therefore come after its curve has
 * been created.
 */
#include "designer/plots/fircoeffplot.h"

#include <QCoreApplication>

#include "common/plots/axisadjuster.h"
#include "common/plots/curveplotcurve.h"
#include "designer/plots/curveplotpicker.h"
#include "designer/plots/plotlogcategories.h"
#include "pxl/core/curvestyles.h"

#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>

FirCoeffPlot::FirCoeffPlot(QWidget *parent)
    : PlotGroupPlot(QCoreApplication::translate("FirCoeffPlot", "amplitude"), false, parent)
    , m_adjuster(new AxisAdjuster(QwtPlot::yLeft, -2.0, 2.0, 0.01, this))
{
    setAxisScale(QwtPlot::yLeft, -1.1, 1.1);
    connect(m_adjuster, &AxisAdjuster::limitsChanged, this, [this](double lo, double hi) {
        setAxisScale(QwtPlot::yLeft, lo, hi);
        updateAxes();
        scheduleReplot();
    });
    new CurvePlotPicker(canvas(), QStringLiteral(" ms"), 1, QString(), 2);
    // The bottom axis shows time, so it gets a linear engine, plain number labels and limits that
    // follow the data.
    setAxisScaleEngine(QwtPlot::xBottom, new QwtLinearScaleEngine(10));
    setAxisAutoScale(QwtPlot::xBottom, true);
    setAxisTitle(QwtPlot::xBottom, QCoreApplication::translate("FirCoeffPlot", "time [ms]"));
    setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDraw);
}

QList<QwtPlotItem *> FirCoeffPlot::extraItemsForCurve(const Pxl::FullCurveId &id)
{
    // Other curve types get no window, so setWindowCurve() drops data for them with a debug
    // message.
    if (id.type() != Pxl::FullCurveId::Fir)
        return {};
    CurvePlotCurve *window = addCurve(Pxl::markerPen(id));
    m_windowCurves.insert(id, window);
    return {window};
}

void FirCoeffPlot::setWindowCurve(const Pxl::FullCurveId &id, const QVector<double> &x, const QVector<double> &y)
{
    CurvePlotCurve *window = m_windowCurves.value(id);
    if (!window) {
        qCDebug(lcDesignerPlots).noquote() << "No window curve for" << id.toString() << "in the plot; data dropped.";
        return;
    }
    if (y.isEmpty()) {
        window->setVisible(false);
    } else {
        // The shorter vector decides: 3 times and 5 values draw 3 points.
        window->setSamples(x.constData(), y.constData(), std::min(x.size(), y.size()));
        window->setVisible(true);
    }
    scheduleReplot();
}
