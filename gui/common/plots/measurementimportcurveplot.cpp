/*
 * Sets up a plot with a fixed decibel range and a logarithmic frequency axis, then shows a single
 * curve whose samples are replaced as a whole.
 */
#include "common/plots/measurementimportcurveplot.h"

#include <QPen>

#include <qwt_scale_engine.h>

#include "common/plots/curveplotcurve.h"
#include "common/plots/frequencyscaledraw.h"
#include "common/plots/plotscales.h"

MeasurementImportCurvePlot::MeasurementImportCurvePlot(QWidget *parent)
    : CurvePlot(parent, tr("frequency [Hz]"), tr("sensitivity [dB]"))
{
    setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
    // The division is set by hand, so the axis does not rescale itself to the frequencies of a new
    // curve.
    setAxisScaleDiv(QwtPlot::xBottom, audioFrequencyScaleDiv());
    setAxisScaleDraw(QwtPlot::xBottom, new PxaGui::FrequencyScaleDraw);
    setAxisScale(QwtPlot::yLeft, 70, 130);
    m_curve = addCurve(QPen(QBrush(QColor::fromHsv(217, 90, 200)), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}

void MeasurementImportCurvePlot::setCurve(const QVector<double> &frequencies, const QVector<double> &values)
{
    m_curve->setSamples(frequencies, values);
    replot();
}
