/*
 * Maintains the curves of a frequency plot and merges many changes into few redraws. createCurves
 * fills two tables: m_curves has the main curve that receives samples, while m_items has that
 * curve plus whatever extraItemsForCurve adds, so that applyShowState can switch them together.
 * Changes of data, visibility or range end in scheduleReplot, which queues one redraw at a time,
 * or merely notes the wish while holdReplots is on.
 */
#include "designer/plots/plotgroupplot.h"

#include <QCoreApplication>
#include "designer/plots/plotlogcategories.h"

#include "common/plots/curveplotcurve.h"
#include "common/plots/frequencyscaledraw.h"
#include "common/plots/logaxisseriesdata.h"
#include "common/plots/plotscales.h"
#include "pxl/core/curvestyles.h"

#include <qwt_scale_engine.h>


PlotGroupPlot::PlotGroupPlot(const QString &leftTitle, bool hasGainAxis, QWidget *parent)
    : CurvePlot(parent, QCoreApplication::translate("PlotGroupPlot", "frequency [Hz]"), leftTitle)
    , m_hasGainAxis(hasGainAxis)
{
    if (hasGainAxis)
        enableAxis(QwtPlot::yRight, true);
    setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
    setAxisScale(QwtPlot::xBottom, 20.0, 20000.0);
    // Has to follow setAxisScale, which would otherwise discard these ticks and let the scale
    // engine compute its own.
    setAxisScaleDiv(QwtPlot::xBottom, audioFrequencyScaleDiv());
    setAxisScaleDraw(QwtPlot::xBottom, new PxaGui::FrequencyScaleDraw);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void PlotGroupPlot::createCurves(const QList<Pxl::FullCurveId> &ids)
{
    for (const Pxl::FullCurveId &id : ids) {
        // m_items is a multi hash, so without this check a repeated id would get a second set of
        // items in it.
        if (m_curves.contains(id))
            continue;
        CurvePlotCurve *curve = addCurve(Pxl::penForCurve(id), id.displayName());
        // Spectra hold thousands of points crowded at the top of a logarithmic
        // axis: points that land on the same pixel are drawn once.
        curve->setPaintAttribute(QwtPlotCurve::FilterPoints, true);
        m_curves.insert(id, curve);
        if (m_hasGainAxis && id.isFilterCurve()) {
            curve->setBrush(Pxl::brushForCurve(id));
            curve->setYAxis(QwtPlot::yRight);
        }
        m_items.insert(id, curve);
        for (QwtPlotItem *item : extraItemsForCurve(id))
            m_items.insert(id, item);
    }
}

CurvePlotCurve *PlotGroupPlot::curveForData(const Pxl::FullCurveId &id) const
{
    CurvePlotCurve *curve = m_curves.value(id);
    if (!curve)
        qCDebug(lcDesignerPlots).noquote() << "No curve for" << id.toString() << "in the plot; data dropped.";
    return curve;
}

void PlotGroupPlot::setCurveData(const Pxl::FullCurveId &id, const QVector<double> &x, const QVector<double> &y)
{
    CurvePlotCurve *curve = curveForData(id);
    if (!curve)
        return;
    // The visibility set here holds until the next applyShowState, and curveVisibilityChanged is
    // not called for it.
    if (x.isEmpty()) {
        curve->setVisible(false);
    } else {
        // The vectors are shared, not copied.
        curve->setData(new LogAxisSeriesData(x, y));
        curve->setVisible(true);
    }
    scheduleReplot();
}

bool PlotGroupPlot::isCurveShown(const Pxl::FullCurveId &id) const
{
    const CurvePlotCurve *curve = m_curves.value(id);
    return curve && curve->isVisible();
}

void PlotGroupPlot::applyShowState(const QSet<Pxl::FullCurveId> &shown)
{
    for (const Pxl::FullCurveId &id : m_items.uniqueKeys()) {
        const bool visible = shown.contains(id);
        bool changed = false;
        for (QwtPlotItem *item : m_items.values(id)) {
            if (item->isVisible() != visible) {
                item->setVisible(visible);
                changed = true;
            }
        }
        // The hook runs once per id, and only if an item flipped: with A and B visible and only A
        // in the set, it is called for B with false and not for A.
        if (changed)
            curveVisibilityChanged(id, visible);
    }
    scheduleReplot();
}

void PlotGroupPlot::setFrequencyRange(double upper)
{
    setAxisScale(QwtPlot::xBottom, 20.0, upper);
    setAxisScaleDiv(QwtPlot::xBottom, frequencyScaleDivUpTo(upper));
    scheduleReplot();
}

// The hold is a flag, not a counter: one release ends it however often it was set. Five data
// changes while held leave m_replotWanted true, and the release then queues a single replot.
void PlotGroupPlot::holdReplots(bool hold)
{
    m_replotsHeld = hold;
    if (!hold && m_replotWanted)
        scheduleReplot();
}

void PlotGroupPlot::scheduleReplot()
{
    if (m_replotsHeld) {
        m_replotWanted = true;
        return;
    }
    m_replotWanted = false;
    if (m_replotScheduled)
        return;
    m_replotScheduled = true;
    // With this as the context, the queued call is dropped if the plot is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // Cleared before drawing, so that a request made during replot queues another one.
            m_replotScheduled = false;
            replot();
        },
        Qt::QueuedConnection);
}

void PlotGroupPlot::curveVisibilityChanged(const Pxl::FullCurveId &, bool)
{
}

// Items returned by an override join the id's entry in m_items and are shown and hidden with its
// curve.
QList<QwtPlotItem *> PlotGroupPlot::extraItemsForCurve(const Pxl::FullCurveId &)
{
    return {};
}
