#include "common/plots/geomgraphicsitem.h"

#include <QPainter>

#include <qwt_scale_map.h>

#include "pxl/geometry/geomjsonrenderer.h"

namespace PxaGui {

GeomGraphicsItem::GeomGraphicsItem(std::shared_ptr<Pxl::GeomJsonRenderer> renderer, const QwtText &title)
    : QwtPlotItem(title), m_renderer(std::move(renderer))
{
    setProjection(m_projection);
}

GeomGraphicsItem::~GeomGraphicsItem() = default;

void GeomGraphicsItem::setProjection(const Pxl::PlaneProjection &projection)
{
    m_projection = projection;
    const QRectF bounds = m_renderer ? m_renderer->boundingRect(projection) : QRectF();
    m_localBounds = bounds.adjusted(-0.02, -0.02, 0.02, 0.02);
}

QRectF GeomGraphicsItem::boundingRect() const
{
    return m_transform.mapRect(m_localBounds);
}

void GeomGraphicsItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &) const
{
    if (!m_renderer)
        return;
    painter->setPen(m_pen);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const double dx = xMap.transform(0.0);
    const double dy = yMap.transform(0.0);
    const QTransform scale(xMap.transform(1.0) - dx, 0, 0, yMap.transform(1.0) - dy, dx, dy);
    m_renderer->draw(painter, m_projection, m_transform * scale);
}

} // namespace PxaGui
