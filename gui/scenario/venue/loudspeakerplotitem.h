#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

#include "pxl/geometry/planeprojection.h"
#include "scenario/venue/objectcontextactions.h"
#include "scenario/venue/plotitemlabel.h"
#include "scenario/venue/scenarioplotitem.h"

class QwtPlotCurve;
class QwtPlotMarker;

namespace PxaGui {
class GeomGraphicsItem;
}
namespace Pxl {
class LoudspeakerSystemObject;
}

// A loudspeaker system in the top view: its icon turned by dir_phi, the
// outlines of its components, its aim line (the handle of the modify mode),
// a ring while it belongs to the edited speaker group and a label while
// hovered. Colours come from the view's style properties.
class LoudspeakerPlotItem : public QObject, public ScenarioPlotItem
{
    Q_OBJECT
public:
    // Length of the drawn aim line, metres.
    static constexpr double aimLineLength = 5000.0;

    LoudspeakerPlotItem(QObject *system, QwtPlot *view);
    ~LoudspeakerPlotItem() override;

    void setHandlesVisible(bool visible) override;
    void setHoveredHandle(int index) override;
    bool hitTest(const QPointF &point) override;
    Handle handleAt(const QPointF &point) override;
    double z() const override;
    QList<QAction *> contextActions() override;
    QObject *object() const override;
    void refresh() override { updateIcon(); }

    // The map's update: icon, outlines, aim line, label.
    void update();
    void setGroupMarkerVisible(bool visible);
    bool isGroupMarkerVisible() const { return m_groupMarkerVisible; }
    void updateAimLinePen();
    void updateGroupMarkerSymbol();

    int hoveredHandle() const { return m_hoveredHandle; }
    int outlineCount() const { return int(m_outlines.size()); }
    const std::vector<std::unique_ptr<PxaGui::GeomGraphicsItem>> &outlines() const { return m_outlines; }
    QwtPlotCurve *aimLine() const { return m_aimLine.get(); }
    QwtPlotMarker *iconMarker() const { return m_icon.get(); }
    QwtPlotMarker *groupMarker() const { return m_group.get(); }
    PlotItemLabel *label() const { return m_label.get(); }

private:
    void updateIcon();
    void rebuildOutlines();
    void updateLabel();
    void onComponentChanged(const QString &key, int index);

    Pxl::PlaneProjection m_projection;
    std::vector<std::unique_ptr<PxaGui::GeomGraphicsItem>> m_outlines;
    std::unique_ptr<QwtPlotMarker> m_icon;
    std::unique_ptr<QwtPlotMarker> m_group;
    std::unique_ptr<QwtPlotCurve> m_aimLine;
    std::unique_ptr<PlotItemLabel> m_label;
    QPointer<Pxl::LoudspeakerSystemObject> m_system;
    int m_hoveredHandle = -1;
    bool m_groupMarkerVisible = false;
    QwtPlot *m_view;
    ObjectContextActions m_actions;
};
