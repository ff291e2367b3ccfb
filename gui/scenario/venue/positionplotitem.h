#pragma once

#include <QLineF>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <memory>

#include "scenario/venue/objectcontextactions.h"
#include "scenario/venue/plotitemlabel.h"
#include "scenario/venue/scenarioplotitem.h"

class QwtPlotCurve;
class QwtPlotMarker;

namespace Pxl {
class ListenerPosition;
}

// A listener position as a pin (its tip marks the position) with a label
// while hovered and, in the top view, its direction line. The kinds place it
// in their view.
class PositionPlotItem : public ScenarioPlotItem
{
public:
    struct Geometry
    {
        QPointF position;
        QLineF directionLine;
        double opacity = 1.0;
    };

    PositionPlotItem(QObject *position, bool showLine, QwtPlot *view);
    ~PositionPlotItem() override;

    virtual Geometry geometry() = 0;
    virtual void updateDecorations() {}

    bool hitTest(const QPointF &point) override;
    double z() const override;
    QObject *object() const override;
    void refresh() override { updateSymbol(); }
    void viewChanged() override { updateDecorations(); }

    // The map's update: geometry, symbol, label.
    void update();
    // The map's update for a change of the position's key; whether the view
    // must be drawn again for it. The position's computed level shows in the
    // hover label alone: while that is hidden, a new level (every position's
    // after each move of a system) leaves the view as it is.
    bool takeChange(const QString &key);
    void updateSymbol();

    double opacity() const { return m_opacity; }
    QwtPlotMarker *marker() const { return m_marker.get(); }
    QwtPlotCurve *directionLine() const { return m_line.get(); }
    PlotItemLabel *label() const { return m_label.get(); }

protected:
    Pxl::ListenerPosition *position() const;
    ObjectContextActions &actionHolder() { return m_actions; }

private:
    void updateLabel();

    bool m_showLine;
    std::unique_ptr<QwtPlotMarker> m_marker;
    std::unique_ptr<PlotItemLabel> m_label;
    std::unique_ptr<QwtPlotCurve> m_line;
    QPointer<Pxl::ListenerPosition> m_position;
    double m_opacity = 1.0;
    ObjectContextActions m_actions;
};
