#pragma once

#include <QList>
#include <QPointF>
#include <memory>

class QObject;
class ScenarioPlotItem;

// What the top and the side view share in finding and marking the item under
// the mouse.
namespace PlotItemHover {

// The item with the highest z that the point hits; null when none does.
ScenarioPlotItem *topmostAt(const QList<ScenarioPlotItem *> &items, const QPointF &point);
// Takes the hover mark from the item hovered holds and gives it to next
// (null: to none); hovered then holds next.
void move(std::weak_ptr<ScenarioPlotItem> &hovered, const std::shared_ptr<ScenarioPlotItem> &next);
// The object of the hovered item; null when none is hovered.
QObject *objectOf(const std::weak_ptr<ScenarioPlotItem> &hovered);

} // namespace PlotItemHover
