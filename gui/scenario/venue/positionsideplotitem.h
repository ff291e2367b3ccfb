#pragma once

#include <QAction>

#include "scenario/venue/positionplotitem.h"

class SideViewWidget;

// A listener position in the side view: a pin at (d, z) that fades with its
// distance from the plane (hidden from 15 m on), without direction line or
// handle; its menu can drop it onto the plane.
class PositionSidePlotItem : public PositionPlotItem
{
public:
    PositionSidePlotItem(QObject *position, SideViewWidget *view);
    ~PositionSidePlotItem() override;

    Geometry geometry() override;
    void setHandlesVisible(bool) override {}
    void setHoveredHandle(int) override {}
    Handle handleAt(const QPointF &) override { return {}; }
    QList<QAction *> contextActions() override;

    // Drops the position perpendicularly onto the plane line; the height stays.
    void moveToCurrentPlane();

private:
    SideViewWidget *m_view;
    QAction *m_separator;
    QAction *m_moveToPlane;
};
