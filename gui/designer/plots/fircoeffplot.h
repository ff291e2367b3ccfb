#pragma once

#include <QHash>

#include "designer/plots/plotgroupplot.h"

class AxisAdjuster;
class CurvePlotCurve;

// The FIR coefficients over time in ms, each FIR curve with the window its
// design applied, shown and hidden together with it.
class FirCoeffPlot : public PlotGroupPlot
{
    Q_OBJECT
public:
    explicit FirCoeffPlot(QWidget *parent = nullptr);

    // Shows the id's window curve with the samples; empty y hides it. Replots.
    void setWindowCurve(const Pxl::FullCurveId &id, const QVector<double> &x, const QVector<double> &y);
    CurvePlotCurve *windowCurve(const Pxl::FullCurveId &id) const { return m_windowCurves.value(id); }
    AxisAdjuster *axisAdjuster() const { return m_adjuster; }

protected:
    QList<QwtPlotItem *> extraItemsForCurve(const Pxl::FullCurveId &id) override;

private:
    AxisAdjuster *m_adjuster;
    QHash<Pxl::FullCurveId, CurvePlotCurve *> m_windowCurves;
};
