/*
 * Supplies the top view's geometry, with the pin at the start of the direction line, and treats
 * that line as the one handle for turning the position.
 */
#include "scenario/venue/positiontopplotitem.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/listenerposition.h"

PositionTopPlotItem::PositionTopPlotItem(QObject *position, QwtPlot *view)
    : PositionPlotItem(position, true, view)
    , m_view(view)
{
    updateAimLinePen();
}

PositionPlotItem::Geometry PositionTopPlotItem::geometry()
{
    Geometry g;
    if (Pxl::ListenerPosition *p = position()) {
        g.directionLine = p->directionLine(5000.0);
        g.position = g.directionLine.p1();
    }
    g.opacity = 1.0;
    return g;
}

void PositionTopPlotItem::setHandlesVisible(bool visible)
{
    // Hiding needs no work, as the line stays drawn; showing reads the pen colour again.
    if (!visible)
        return;
    updateAimLinePen();
    m_view->replot();
}

void PositionTopPlotItem::setHoveredHandle(int index)
{
    // Saves a replot for every mouse move that stays on the same handle.
    if (index == m_hoveredHandle)
        return;
    m_hoveredHandle = index;
    updateAimLinePen();
    m_view->replot();
}

ScenarioPlotItem::Handle PositionTopPlotItem::handleAt(const QPointF &point)
{
    Pxl::ListenerPosition *p = position();
    if (!p)
        return {};
    // Uses the same length as geometry(), so the line that is hit is the line that is drawn.
    return lineHandleAt(p->directionLine(5000.0), point);
}

QList<QAction *> PositionTopPlotItem::contextActions()
{
    return actionHolder().actionsFor(position());
}

void PositionTopPlotItem::updateAimLinePen()
{
    const QVariant colour = m_view->property("aimLineBaseColor");
    // Handle 0 is the direction line; any other index gives the pen without highlight.
    directionLine()->setPen(
        outlinePen(colour.canConvert<QColor>() ? colour.value<QColor>() : QColor(), m_hoveredHandle == 0));
}
