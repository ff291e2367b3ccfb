#pragma once

#include <qwt_plot_curve.h>

// A curve whose legend entry exists only while the curve is visible.
class CurvePlotCurve : public QwtPlotCurve
{
public:
    using QwtPlotCurve::QwtPlotCurve;

    QList<QwtLegendData> legendData() const override;
    void setVisible(bool visible) override;
};
