/*
 * Plots crossover target magnitudes over one frequency grid that the constructor builds once and
 * the curves share. The constructor also creates the curves in channel order, so a channel number
 * is an index into that list; one outside it yields a null curve and nothing is drawn. New targets
 * and visibility changes show at once through replot().
 */
#include "designer/pages/targetfrplot.h"

#include <cmath>
#include <complex>

#include <qwt_scale_engine.h>

#include "common/plots/curveplotcurve.h"
#include "common/plots/frequencyscaledraw.h"
#include "common/plots/plotscales.h"
#include "pxa/dsp/crossovertarget.h"
#include "pxl/core/curvestyles.h"
#include "pxl/core/fullcurveid.h"

TargetFrPlot::TargetFrPlot(QWidget *parent)
    : CurvePlot(parent, tr("frequency [Hz]"), tr("gain [dB]")), m_frequencies(targetFrequencies())
{
    setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
    setAxisScale(QwtPlot::xBottom, 20.0, 20000.0);
    // Comes after setAxisScale(), which would discard this fixed division and let the engine
    // compute its own ticks.
    setAxisScaleDiv(QwtPlot::xBottom, audioFrequencyScaleDiv());
    setAxisScaleDraw(QwtPlot::xBottom, new PxaGui::FrequencyScaleDraw);
    setAxisScale(QwtPlot::yLeft, -30.0, 10.0);
    for (int channel = 0; channel < ChannelCount; ++channel)
        m_curves.append(
            addCurve(Pxl::penForCurve(Pxl::FullCurveId(Pxl::FullCurveId::Net, Pxl::FullCurveId::OutputSide, channel))));
}

QVector<double> TargetFrPlot::targetFrequencies()
{
    QVector<double> frequencies(PointCount);
    // The last point, k = 499, is 20 * e^6.883, about 19.5 kHz, just inside the axis.
    for (int k = 0; k < PointCount; ++k)
        frequencies[k] = 20.0 * std::exp(k / 72.5);
    return frequencies;
}

void TargetFrPlot::setTarget(int channel, const Pxa::CrossoverTarget &target)
{
    CurvePlotCurve *curve = m_curves.value(channel);
    if (!curve)
        return;
    QVector<double> gains(m_frequencies.size());
    // response() is given the angular frequency, 2 pi f; a magnitude of 0.5 is drawn at about -6
    // dB.
    for (int k = 0; k < m_frequencies.size(); ++k)
        gains[k] = 20.0 * std::log10(std::abs(target.response(2.0 * M_PI * m_frequencies.at(k))));
    curve->setSamples(m_frequencies, gains);
    replot();
}

void TargetFrPlot::setChannelVisible(bool visible, int channel)
{
    if (CurvePlotCurve *curve = m_curves.value(channel))
        curve->setVisible(visible);
    replot();
}
