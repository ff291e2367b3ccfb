#include "common/plots/curveplotcurve.h"

#include <qwt_legend_data.h>

QList<QwtLegendData> CurvePlotCurve::legendData() const
{
    if (!isVisible())
        return {};
    return QwtPlotCurve::legendData();
}

void CurvePlotCurve::setVisible(bool visible)
{
    if (visible == isVisible())
        return;
    QwtPlotCurve::setVisible(visible);
    legendChanged();
}
