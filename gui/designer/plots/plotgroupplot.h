#pragma once

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QSet>
#include <QVector>

#include "common/plots/curveplot.h"
#include "pxl/core/fullcurveid.h"

class CurvePlotCurve;
class QwtPlotItem;

// The base of the plot group's plots: one curve per curve id, all created
// once, shown exactly for a given set of ids and given new samples on request.
// Data for an id the plot made no curve for is dropped with a debug line.
class PlotGroupPlot : public CurvePlot
{
    Q_OBJECT
public:
    PlotGroupPlot(const QString &leftTitle, bool hasGainAxis, QWidget *parent = nullptr);

    // Creates a curve per id (once; ids that have one already are skipped).
    void createCurves(const QList<Pxl::FullCurveId> &ids);
    // Gives the id's curve the samples (as many as the shorter vector has) and
    // shows it; an empty x hides it. Replots.
    virtual void setCurveData(const Pxl::FullCurveId &id, const QVector<double> &x, const QVector<double> &y);
    // Shows exactly the curves of the set (with their extra items). Replots once.
    void applyShowState(const QSet<Pxl::FullCurveId> &shown);
    // The bottom axis from 20 Hz to upper. Replots.
    void setFrequencyRange(double upper);

    bool hasGainAxis() const { return m_hasGainAxis; }
    // The main curve of the id; null when the plot has none.
    CurvePlotCurve *curve(const Pxl::FullCurveId &id) const { return m_curves.value(id); }
    bool isCurveShown(const Pxl::FullCurveId &id) const;
    // Replots once in the next event-loop turn, however often it is asked
    // within this one: a change of many curves draws the plot once.
    void scheduleReplot();
    // While held, replots wait; releasing schedules one when any was asked for.
    void holdReplots(bool hold);

protected:
    virtual void curveVisibilityChanged(const Pxl::FullCurveId &id, bool visible);
    virtual QList<QwtPlotItem *> extraItemsForCurve(const Pxl::FullCurveId &id);
    // The id's curve, or null after a debug line naming what was dropped.
    CurvePlotCurve *curveForData(const Pxl::FullCurveId &id) const;

private:
    QHash<Pxl::FullCurveId, CurvePlotCurve *> m_curves;
    QMultiHash<Pxl::FullCurveId, QwtPlotItem *> m_items;
    bool m_hasGainAxis;
    bool m_replotScheduled = false;
    bool m_replotsHeld = false;
    bool m_replotWanted = false;
};
