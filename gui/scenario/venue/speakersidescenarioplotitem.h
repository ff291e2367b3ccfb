#pragma once

#include <QAction>
#include <QPointer>

#include <memory>

#include "scenario/venue/objectcontextactions.h"
#include "scenario/venue/plotitemlabel.h"
#include "scenario/venue/scenarioplotitem.h"

class SideViewWidget;
class SpeakerSidePlotItem;

namespace Pxl {
class LoudspeakerSystemObject;
}

// A loudspeaker system in the side view: its outlines in the plane, fading
// with the system's distance from it (hidden from 15 m on), aim lines while
// it is edited, a label while hovered, and "Move to current plane".
class SpeakerSideScenarioPlotItem : public ScenarioPlotItem
{
public:
    SpeakerSideScenarioPlotItem(QObject *system, SideViewWidget *view);
    ~SpeakerSideScenarioPlotItem() override;

    void setHandlesVisible(bool) override {}
    void setHoveredHandle(int) override {}
    bool hitTest(const QPointF &point) override;
    Handle handleAt(const QPointF &) override { return {}; }
    double z() const override;
    QList<QAction *> contextActions() override;
    QObject *object() const override;
    void refresh() override;
    // The plane moved or turned: as refresh(), but the outlines built for the
    // system as it is are moved rather than built again.
    void followPlane();

    void moveToCurrentPlane();

    SpeakerSidePlotItem *speakerItem() const { return m_item.get(); }
    PlotItemLabel *label() const { return m_label.get(); }

private:
    void update(bool planeOnly);
    void updateLabel();

    std::unique_ptr<SpeakerSidePlotItem> m_item;
    std::unique_ptr<PlotItemLabel> m_label;
    SideViewWidget *m_view;
    QPointer<Pxl::LoudspeakerSystemObject> m_system;
    QAction *m_separator;
    QAction *m_moveToPlane;
    ObjectContextActions m_actions;
};
