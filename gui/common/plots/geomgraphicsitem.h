#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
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
//
// A wireframe that a raster painter draws again in the same place (a venue
// view repainting while something else moves) is drawn once into an image in
// device pixels and then copied: the second drawing with the same item
// transform, projection, pen, scales, painter transform and render hints
// keeps the image, and any change of one of them drops it. Drawing at an
// opacity below 1, in another composition mode or on a vector device (print,
// export) always draws the edges. A wireframe wholly outside the canvas
// rectangle is not drawn and lets its image go.
class GeomGraphicsItem : public QwtPlotItem
{
public:
    GeomGraphicsItem(std::shared_ptr<Pxl::GeomJsonRenderer> renderer, const QwtText &title = QwtText());
    ~GeomGraphicsItem() override;

    void setPen(const QPen &pen);
    QPen pen() const { return m_pen; }
    // Recomputes the item's bounds.
    void setProjection(const Pxl::PlaneProjection &projection);
    Pxl::PlaneProjection projection() const { return m_projection; }
    void setTransform(const QTransform &transform);
    QTransform transform() const { return m_transform; }

    const std::shared_ptr<Pxl::GeomJsonRenderer> &renderer() const { return m_renderer; }

    // Whether the last draw() copied the kept image (for tests).
    bool drewFromCache() const { return m_cache.used; }

    // The wireframe's projected extent grown by 0.02 m on each side, under the
    // item transform; a wireframe without edges gives the 0.04 m square about
    // the plane's origin.
    QRectF boundingRect() const override;
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

private:
    // The last raster drawing: where it went and, once asked for twice, its
    // image.
    struct DeviceCache
    {
        QTransform toDevice; // item coordinates to device pixels
        QPainter::RenderHints hints;
        bool known = false;
        QImage image;
        QPoint origin; // the device pixel of the image's top left
        bool used = false;
    };

    // Copies the kept image, making it on the second drawing in the same
    // place; false when the edges must be drawn.
    bool drawCached(QPainter *painter, const QTransform &toPlot) const;
    void dropCache() const;
    // The extent of every projected edge end, points included.
    const QRectF &inkBounds() const;

    std::shared_ptr<Pxl::GeomJsonRenderer> m_renderer;
    Pxl::PlaneProjection m_projection;
    QTransform m_transform;
    QPen m_pen{Qt::white};
    QRectF m_localBounds;
    mutable DeviceCache m_cache;
    mutable QRectF m_inkBounds;
    mutable bool m_inkKnown = false;
};

} // namespace PxaGui
