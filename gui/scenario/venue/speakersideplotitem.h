#pragma once

#include <QObject>
#include <QPen>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <cstddef>
#include <memory>
#include <vector>

#include <qwt_plot_item.h>

#include "pxl/geometry/planeprojection.h"

class QwtPlotCurve;

namespace PxaGui {
class GeomGraphicsItem;
}
namespace Pxl {
class RiggableDeviceObject;
}

// The outlines of all components of a loudspeaker system projected onto a
// plane, with the aim line of each speaker component. Origin, axes and pens
// take effect at the next rebuild; opacity and aim-line visibility at the
// next drawing. The item rebuilds itself when the system's component count,
// a component's type or mount angle or its cluster setup changes.
class SpeakerSidePlotItem : public QObject, public QwtPlotItem
{
    Q_OBJECT
public:
    explicit SpeakerSidePlotItem(QObject *system);
    ~SpeakerSidePlotItem() override;

    void setPlaneOrigin(const QPointF &origin) { m_origin = origin; }
    void setPlaneAxes(const Pxl::PlaneProjection &axes) { m_axes = axes; }
    void setOpacity(double opacity) { m_opacity = opacity; }
    void setAimLinesVisible(bool visible) { m_aimLinesVisible = visible; }
    void setEdgePen(const QPen &pen) { m_edgePen = pen; }
    void setAimLinePen(const QPen &pen) { m_aimLinePen = pen; }

    double opacity() const { return m_opacity; }
    bool aimLinesVisible() const { return m_aimLinesVisible; }
    int componentItemCount() const { return int(m_components.size()); }
    int aimLineCount() const { return int(m_aimLines.size()); }
    const std::vector<std::unique_ptr<QwtPlotCurve>> &aimLines() const { return m_aimLines; }
    const std::vector<std::unique_ptr<PxaGui::GeomGraphicsItem>> &componentItems() const { return m_components; }
    // How many times the outlines were built (for tests).
    int rebuildCount() const { return m_rebuilds; }
    // Whether draw() would draw (the system exists and no rebuild is pending).
    bool isDrawable() const;

    void rebuild();
    // Takes a new plane origin: the built wireframes and aim lines move when
    // nothing else changed since the last rebuild (axes, pens, and no change
    // of the system or a component); otherwise rebuilds.
    void follow();

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
    QRectF boundingRect() const override { return m_bounds; }

signals:
    void speakerItemChanged();

private:
    void onKeyChanged(const QString &key);

    QPointer<Pxl::RiggableDeviceObject> m_system;
    std::vector<std::unique_ptr<PxaGui::GeomGraphicsItem>> m_components;
    std::vector<std::unique_ptr<QwtPlotCurve>> m_aimLines;
    QPointF m_origin;
    QRectF m_bounds;
    // The component count of the last rebuild; -1 before one.
    int m_builtCount = -1;
    // An aim line's component and its ends in the component's plane.
    struct AimEnds
    {
        std::size_t component;
        QPointF near;
        QPointF far;
    };

    // What the last rebuild read besides the origin, each component's
    // placement, and the aim lines' ends.
    Pxl::PlaneProjection m_builtAxes;
    QPen m_builtEdgePen;
    QPen m_builtAimLinePen;
    std::vector<QTransform> m_placed;
    std::vector<AimEnds> m_aimEnds;
    // A key of the system or a component changed since the last rebuild.
    bool m_changed = true;
    int m_rebuilds = 0;
    QPen m_edgePen{Qt::white};
    QPen m_aimLinePen;
    double m_opacity = 1.0;
    bool m_aimLinesVisible = true;
    Pxl::PlaneProjection m_axes{QVector3D(1, 0, 0), QVector3D(0, 0, 1)};
};
