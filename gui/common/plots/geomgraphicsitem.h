#pragma once

#include <QPen>
#include <QRectF>
#include <QTransform>

#include <memory>

#include <qwt_plot_item.h>
#include <qwt_text.h>

#include "pxl/geometry/planeprojection.h"

namespace Pxl {
class GeomJsonRenderer;
}

namespace PxaGui {

// Draws the wireframe of one loudspeaker component or frame in a top or side
// view: the edges projected onto the view's plane, placed by the item
// transform, then mapped to pixels with the plot's scales. The projection
// starts as (x, z), the pen white.
class GeomGraphicsItem : public QwtPlotItem
{
public:
    GeomGraphicsItem(std::shared_ptr<Pxl::GeomJsonRenderer> renderer, const QwtText &title = QwtText());
    ~GeomGraphicsItem() override;

    void setPen(const QPen &pen) { m_pen = pen; }
    QPen pen() const { return m_pen; }
    // Recomputes the item's bounds.
    void setProjection(const Pxl::PlaneProjection &projection);
    Pxl::PlaneProjection projection() const { return m_projection; }
    void setTransform(const QTransform &transform) { m_transform = transform; }
    QTransform transform() const { return m_transform; }

    // The wireframe's projected extent grown by 0.02 m on each side, under the
    // item transform; a wireframe without edges gives the 0.04 m square about
    // the plane's origin.
    QRectF boundingRect() const override;
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    std::shared_ptr<Pxl::GeomJsonRenderer> m_renderer;
    Pxl::PlaneProjection m_projection;
    QTransform m_transform;
    QPen m_pen{Qt::white};
    QRectF m_localBounds;
};

} // namespace PxaGui
