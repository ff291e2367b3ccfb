#pragma once

#include <QList>
#include <QPointF>
#include <memory>
#include <type_traits>

#include <qwt_scale_map.h>

class QAction;
class QObject;
class QLineF;
class QwtPlot;
class QwtPlotMarker;

// One scenario object drawn in a venue view: a bundle of plot items that
// knows whether its object is hovered or edited, answers hit tests and handle
// queries of the interaction modes and offers the object's context menu. The
// views' maps own the items.
class ScenarioPlotItem
{
public:
    // A handle under the mouse: its index and priority ((-1, -1) for none).
    // The modify mode takes the handle of the highest priority: lines 0,
    // vertices of audience areas 1.
    struct Handle
    {
        int index = -1;
        int priority = -1;
    };

    explicit ScenarioPlotItem(QwtPlot *plot);
    virtual ~ScenarioPlotItem();
    ScenarioPlotItem(const ScenarioPlotItem &) = delete;
    ScenarioPlotItem &operator=(const ScenarioPlotItem &) = delete;

    virtual void setHandlesVisible(bool visible) = 0;
    virtual void setHoveredHandle(int index) = 0;
    // Whether the point (plot coordinates) lies on the item.
    virtual bool hitTest(const QPointF &point) = 0;
    virtual Handle handleAt(const QPointF &point) = 0;
    virtual double z() const = 0;
    virtual QList<QAction *> contextActions() = 0;
    // The view's scale changed.
    virtual void viewChanged() {}
    // The item's scenario object; null once it is gone.
    virtual QObject *object() const = 0;
    // Re-applies the hovered and active look.
    virtual void refresh() = 0;

    // The canvas maps of the bottom and of the left axis.
    QwtScaleMap xMap() const;
    QwtScaleMap yMap() const;
    // Each calls refresh() only when the flag changes.
    void setHovered(bool hovered);
    void setActive(bool active);
    bool isHovered() const { return m_hovered; }
    bool isActive() const { return m_active; }
    QwtPlot *plot() const { return m_plot; }

    // Metres along the x axis in pixels.
    double metresToPixels(double metres) const;

protected:
    // Whether the marker's symbol, drawn at the marker's position, covers the
    // point (compared in pixels).
    bool symbolContains(const QwtPlotMarker *marker, const QPointF &point) const;
    // (0, 0) when the point lies within 20 pixels of the line, else none.
    Handle lineHandleAt(const QLineF &line, const QPointF &point) const;

private:
    QwtPlot *m_plot;
    bool m_hovered = false;
    bool m_active = false;
};

// The plot items of the views' item maps (null maps skipped), map by map.
template<typename... Maps>
QList<ScenarioPlotItem *> scenarioPlotItemsOf(const Maps &... maps)
{
    QList<ScenarioPlotItem *> items;
    const auto add = [&items](const auto &map) {
        if (map)
            for (const auto &item : map->items())
                items << item.get();
    };
    (add(maps), ...);
    return items;
}

// The shared handle of a plot item held by one of the maps; null when none
// holds it.
template<typename... Maps>
std::shared_ptr<ScenarioPlotItem> sharedScenarioPlotItem(ScenarioPlotItem *item, const Maps &... maps)
{
    std::shared_ptr<ScenarioPlotItem> found;
    const auto look = [&found, item](const auto &map) {
        if (found || !item || !map)
            return;
        for (const auto &entry : map->items())
            if (entry.get() == item) {
                found = entry;
                return;
            }
    };
    (look(maps), ...);
    return found;
}

// The item a view's map holds for an object of the map's class; null for a
// null map, an object of another class or one without an item.
template<typename Map>
auto scenarioPlotItemFor(const Map &map, QObject *object)
{
    using Object = std::remove_pointer_t<typename std::decay_t<decltype(*map)>::Items::key_type>;
    auto *typed = qobject_cast<Object *>(object);
    return typed && map ? map->itemOf(typed) : nullptr;
}

// The item of the first map that holds one for the object; null when none
// does.
template<typename... Maps>
ScenarioPlotItem *firstScenarioPlotItemFor(QObject *object, const Maps &... maps)
{
    ScenarioPlotItem *found = nullptr;
    const auto look = [&found, object](const auto &map) {
        if (!found)
            found = scenarioPlotItemFor(map, object);
    };
    (look(maps), ...);
    return found;
}
