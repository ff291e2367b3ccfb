#pragma once

#include <QLineF>
#include <QPointer>
#include <QVector>

#include <memory>

#include "scenario/venue/objectcontextactions.h"
#include "scenario/venue/plotitemlabel.h"
#include "scenario/venue/scenarioplotitem.h"

class GappedQwtPlotCurve;
class SideViewWidget;

namespace Pxl {
class ListenerAreaObject;
}

// An audience area in the side view: the profile of its surface where the
// side plane cuts it, one piece per pair of crossings of the plane line with
// its outline.
class ListenerAreaSidePlotItem : public ScenarioPlotItem
{
public:
    ListenerAreaSidePlotItem(QObject *area, SideViewWidget *view);
    ~ListenerAreaSidePlotItem() override;

    void setHandlesVisible(bool) override {}
    void setHoveredHandle(int) override {}
    bool hitTest(const QPointF &point) override;
    Handle handleAt(const QPointF &) override { return {}; }
    double z() const override;
    QList<QAction *> contextActions() override;
    QObject *object() const override;
    // Computes and styles the profile.
    void refresh() override;

    // The crossings of the plane line with an outline paired into pieces:
    // none for one crossing; of three the middle one is dropped; any other
    // odd count gives none and sets odd.
    static QVector<QPointF> pieceEnds(QVector<QPointF> hits, bool *odd);
    // The (d, z) profile of the area over paired crossings (pieceEnds) with
    // the plane line: a NaN point before each piece, the two ends of a piece
    // of a planar area, else samples every half metre; d is the signed
    // distance from the line's start along its direction.
    static QVector<QPointF> profileAlong(Pxl::ListenerAreaObject *area, const QLineF &planeLine,
                                         const QVector<QPointF> &hits);

    // (d, z) points with NaN points before each piece.
    const QVector<QPointF> &profile() const { return m_profile; }
    bool isProfileShown() const;
    GappedQwtPlotCurve *outerCurve() const { return m_outer.get(); }
    GappedQwtPlotCurve *innerCurve() const { return m_inner.get(); }
    PlotItemLabel *label() const { return m_label.get(); }

private:
    QPointer<Pxl::ListenerAreaObject> m_area;
    SideViewWidget *m_view;
    QVector<QPointF> m_profile;
    std::unique_ptr<GappedQwtPlotCurve> m_outer;
    std::unique_ptr<GappedQwtPlotCurve> m_inner;
    std::unique_ptr<PlotItemLabel> m_label;
    ObjectContextActions m_actions;
    // The crossing count last warned about, so a drag does not repeat it.
    int m_warnedCount = -1;
};
