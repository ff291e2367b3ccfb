#pragma once

#include "scenario/venue/positionplotitem.h"

// A listener position in the top view: a pin with its direction line, whose
// line is the handle of the modify mode.
class PositionTopPlotItem : public PositionPlotItem
{
public:
    PositionTopPlotItem(QObject *position, QwtPlot *view);

    Geometry geometry() override;
    void setHandlesVisible(bool visible) override;
    void setHoveredHandle(int index) override;
    Handle handleAt(const QPointF &point) override;
    QList<QAction *> contextActions() override;

    void updateAimLinePen();
    int hoveredHandle() const { return m_hoveredHandle; }

private:
    int m_hoveredHandle = -1;
    QwtPlot *m_view;
};
