/*
 * Picks the item under a point and moves the hover mark between items, holding the marked one
 * weakly so that hovering does not keep it alive.
 */
#include "scenario/venue/plotitemhover.h"

#include "scenario/venue/scenarioplotitem.h"

namespace PlotItemHover {

ScenarioPlotItem *topmostAt(const QList<ScenarioPlotItem *> &items, const QPointF &point)
{
    ScenarioPlotItem *found = nullptr;
    for (ScenarioPlotItem *item : items) {
        // The strict comparison lets the earlier item in the list win when z is equal.
        if (item->hitTest(point) && (!found || item->z() > found->z()))
            found = item;
    }
    return found;
}

void move(std::weak_ptr<ScenarioPlotItem> &hovered, const std::shared_ptr<ScenarioPlotItem> &next)
{
    // The old mark is cleared before the new one is set, so an item passed as its own successor
    // ends up hovered.
    if (std::shared_ptr<ScenarioPlotItem> old = hovered.lock())
        old->setHovered(false);
    hovered = next;
    if (next)
        next->setHovered(true);
}

QObject *objectOf(const std::weak_ptr<ScenarioPlotItem> &hovered)
{
    std::shared_ptr<ScenarioPlotItem> item = hovered.lock();
    return item ? item->object() : nullptr;
}

} // namespace PlotItemHover
