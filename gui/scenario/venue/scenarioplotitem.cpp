/*
 * Keeps the hovered and active flags of a plot item and measures hits in canvas pixels. The flag
 * setters redraw through the subclass's refresh(), while the hit tests convert plot coordinates
 * with the canvas maps, taken anew at each call so that they follow zooming and resizing.
 */
#include "scenario/venue/scenarioplotitem.h"

#include <QLineF>

#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include "pxl/geometry/scenariogeometry.h"

#include <cmath>

ScenarioPlotItem::ScenarioPlotItem(QwtPlot *plot)
    : m_plot(plot)
{
}

ScenarioPlotItem::~ScenarioPlotItem() = default;

QwtScaleMap ScenarioPlotItem::xMap() const
{
    return m_plot->canvasMap(QwtPlot::xBottom);
}

QwtScaleMap ScenarioPlotItem::yMap() const
{
    return m_plot->canvasMap(QwtPlot::yLeft);
}

void ScenarioPlotItem::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    refresh();
}

void ScenarioPlotItem::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    refresh();
}

double ScenarioPlotItem::metresToPixels(double metres) const
{
    const QwtScaleMap map = xMap();
    const double sDist = map.sDist();
    if (sDist == 0.0)
        return 0.0;
    // The quotient is pixels per metre, made positive for an inverted axis: with 600 pixels over
    // 30 m, 2 m become 40 pixels.
    return metres * std::abs(map.pDist() / sDist);
}

bool ScenarioPlotItem::symbolContains(const QwtPlotMarker *marker, const QPointF &point) const
{
    const QwtSymbol *symbol = marker->symbol();
    if (!symbol || !marker->isVisible())
        return false;
    const QwtScaleMap xm = xMap();
    const QwtScaleMap ym = yMap();
    const QPointF at(xm.transform(marker->xValue()), ym.transform(marker->yValue()));
    const QPointF p(xm.transform(point.x()), ym.transform(point.y()));
    // The symbol's rectangle is relative to the marker's position, so the point is made relative
    // to it too.
    return QRectF(symbol->boundingRect()).contains(p - at);
}

ScenarioPlotItem::Handle ScenarioPlotItem::lineHandleAt(const QLineF &line, const QPointF &point) const
{
    const float metres = Pxl::pointSegmentDistance(point, line);
    // The x scale stands for every direction, so the limit assumes that both axes share one scale.
    if (metresToPixels(metres) < 20.0)
        return {0, 0};
    return {};
}
