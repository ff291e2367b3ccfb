/*
 * Draws phase curves, shifting total curves by a time offset. The phases are stored as received
 * and shifted on a copy at each update, so a new offset replaces the old one and does not add to
 * it. The offset comes from the on-canvas control; in automatic mode updateAutoOffset() gives the
 * control the smallest latency among the outputs concerned.
 */
#include "designer/plots/phaseplot.h"

#include <QCoreApplication>
#include <QSet>

#include <cmath>
#include <limits>

#include "common/plots/curveplotcurve.h"
#include "common/plots/logaxisseriesdata.h"
#include "common/plots/plotscales.h"
#include "designer/plots/curveplotpicker.h"
#include "designer/plots/phaseplotcontrol.h"

PhasePlot::PhasePlot(QWidget *parent)
    : PlotGroupPlot(QCoreApplication::translate("PhasePlot", "phase [°]"), false, parent)
    , m_control(new PhasePlotControl(canvas()))
{
    setAxisScale(QwtPlot::yLeft, -180.0, 180.0);
    setAxisScaleDiv(QwtPlot::yLeft, phaseScaleDiv());
    new CurvePlotPicker(canvas(), QStringLiteral(" Hz"), 0, QStringLiteral("°"), 0);
    connect(m_control, &PhasePlotControl::phaseOffsetChanged, this, &PhasePlot::setPhaseOffset);
    connect(m_control, &PhasePlotControl::autoPhaseChanged, this, &PhasePlot::updateAutoOffset);
}

// A delay of t ms turns the phase at f Hz by 0.36 * t * f degrees. For 1 ms, 500 Hz and a phase of
// 90, the sum with 180 is 450, which wraps to 90 and gives -90.
double PhasePlot::shiftedPhase(double offsetMs, double frequency, double phase)
{
    return std::fmod(offsetMs * 0.36 * frequency + phase + 180.0, 360.0) - 180.0;
}

void PhasePlot::setCurveData(const Pxl::FullCurveId &id, const QVector<double> &frequencies,
                             const QVector<double> &phases)
{
    if (!curveForData(id))
        return;
    if (frequencies.isEmpty())
        m_storedData.remove(id);
    else
        m_storedData.insert(id, qMakePair(frequencies, phases));
    updateCurve(id);
    scheduleReplot();
}

void PhasePlot::updateCurve(const Pxl::FullCurveId &id)
{
    CurvePlotCurve *plotCurve = curve(id);
    if (!plotCurve)
        return;
    const auto stored = m_storedData.constFind(id);
    if (stored == m_storedData.constEnd()) {
        plotCurve->setVisible(false);
        return;
    }
    const QVector<double> &f = stored->first;
    QVector<double> y = stored->second;
    const int n = std::min(f.size(), y.size());
    // Only total curves are shifted; others are drawn as stored.
    if (id.isTotalCurve())
        for (int k = 0; k < n; ++k)
            y[k] = shiftedPhase(m_phaseOffset, f[k], y[k]);
    plotCurve->setData(new LogAxisSeriesData(f, y));
    plotCurve->setVisible(true);
}

// Hiding a curve discards its data, so it no longer counts in updateAutoOffset() and needs
// setCurveData() to be drawn again.
void PhasePlot::curveVisibilityChanged(const Pxl::FullCurveId &id, bool visible)
{
    if (!visible)
        m_storedData.remove(id);
}

void PhasePlot::setPhaseOffset(double offsetMs)
{
    m_phaseOffset = offsetMs;
    // updateCurve() must leave m_storedData unchanged, since this loop is iterating over it.
    for (auto it = m_storedData.cbegin(); it != m_storedData.cend(); ++it)
        updateCurve(it.key());
    scheduleReplot();
}

void PhasePlot::setOutputCount(int count)
{
    m_outputCount = count;
    updateAutoOffset();
}

void PhasePlot::setOutputLatency(int output, double latencyMs)
{
    m_outputLatencies.insert(output, latencyMs);
    updateAutoOffset();
}

void PhasePlot::updateAutoOffset()
{
    if (!m_control->isAutoPhase())
        return;
    QSet<int> outputs;
    for (auto it = m_storedData.cbegin(); it != m_storedData.cend(); ++it) {
        const Pxl::FullCurveId &id = it.key();
        if (!id.isTotalCurve())
            continue;
        if (id.side() == Pxl::FullCurveId::OutputSide) {
            outputs.insert(id.index());
        } else {
            // A total curve that is not on the output side takes in every output, 0 to
            // m_outputCount - 1.
            for (int o = 0; o < m_outputCount; ++o)
                outputs.insert(o);
        }
    }
    // Without an output to take a latency from, the offset stays as it is.
    if (outputs.isEmpty())
        return;
    // An output without a reported latency counts as 0 ms: latencies of 3.0 and 1.5 give 1.5, but
    // a third, unreported output makes it 0.
    double smallest = std::numeric_limits<double>::infinity();
    for (int o : qAsConst(outputs))
        smallest = std::min(smallest, m_outputLatencies.value(o, 0.0));
    // Goes to the control and not to m_phaseOffset, which follows from the control's
    // phaseOffsetChanged signal.
    m_control->setPhaseOffset(smallest);
}
