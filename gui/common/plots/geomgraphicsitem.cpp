#include "common/plots/geomgraphicsitem.h"

#include <QPaintEngine>
#include <QPainter>

#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

#include "pxl/geometry/geomjsonrenderer.h"

namespace PxaGui {

namespace {

// A kept image holds at most this many pixels (1 MiB); a wireframe larger on
// the screen is drawn edge by edge.
constexpr qint64 MaxCachePixels = 512 * 512;

} // namespace

GeomGraphicsItem::GeomGraphicsItem(std::shared_ptr<Pxl::GeomJsonRenderer> renderer, const QwtText &title)
    : QwtPlotItem(title), m_renderer(std::move(renderer))
{
    setProjection(m_projection);
}

GeomGraphicsItem::~GeomGraphicsItem() = default;

void GeomGraphicsItem::setPen(const QPen &pen)
{
    if (pen == m_pen)
        return;
    m_pen = pen;
    dropCache();
}

void GeomGraphicsItem::setProjection(const Pxl::PlaneProjection &projection)
{
    m_projection = projection;
    const QRectF bounds = m_renderer ? m_renderer->boundingRect(projection) : QRectF();
    m_localBounds = bounds.adjusted(-0.02, -0.02, 0.02, 0.02);
    m_inkKnown = false;
    dropCache();
}

void GeomGraphicsItem::setTransform(const QTransform &transform)
{
    if (transform == m_transform)
        return;
    m_transform = transform;
    dropCache();
}

const QRectF &GeomGraphicsItem::inkBounds() const
{
    if (!m_inkKnown) {
        double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
        if (m_renderer) {
            for (const Pxl::GeomJsonRenderer::Edge &edge : m_renderer->edges()) {
                for (const QVector3D &end : {edge.from, edge.to}) {
                    const QPointF p = m_projection.project(end);
                    left = std::min(left, p.x());
                    right = std::max(right, p.x());
                    top = std::min(top, p.y());
                    bottom = std::max(bottom, p.y());
                }
            }
        }
        m_inkBounds = left <= right ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
        m_inkKnown = true;
    }
    return m_inkBounds;
}

void GeomGraphicsItem::dropCache() const
{
    m_cache = DeviceCache();
}

QRectF GeomGraphicsItem::boundingRect() const
{
    return m_transform.mapRect(m_localBounds);
}

void GeomGraphicsItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect) const
{
    m_cache.used = false;
    if (!m_renderer || m_renderer->edges().isEmpty())
        return;
    painter->setPen(m_pen);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const double dx = xMap.transform(0.0);
    const double dy = yMap.transform(0.0);
    const QTransform scale(xMap.transform(1.0) - dx, 0, 0, yMap.transform(1.0) - dy, dx, dy);
    const QTransform toPlot = m_transform * scale;
    // The canvas clips its items to this rectangle: a wireframe whose edges
    // and pen stay outside it leaves no pixel.
    const double deviceScale = std::sqrt(std::abs(painter->deviceTransform().determinant()));
    if (canvasRect.isValid() && deviceScale > 0.0 && std::isfinite(deviceScale)) {
        const double pen = std::max(1.0, m_pen.widthF()) / (m_pen.isCosmetic() ? deviceScale : 1.0);
        const double margin = pen + 2.0 / deviceScale + 1.0;
        const QRectF ink = toPlot.mapRect(inkBounds()).adjusted(-margin, -margin, margin, margin);
        if (!ink.intersects(canvasRect)) {
            // Only what is on the canvas keeps an image: memory follows the
            // view, not every place an item was once seen.
            dropCache();
            return;
        }
    }
    m_cache.used = drawCached(painter, toPlot);
    if (!m_cache.used)
        m_renderer->draw(painter, m_projection, toPlot);
}

bool GeomGraphicsItem::drawCached(QPainter *painter, const QTransform &toPlot) const
{
    // Edges drawn into a transparent image and composed over the canvas give
    // the pixels of edges drawn on the canvas (source-over is associative)
    // only at full opacity and in that mode; a vector device keeps its lines.
    const QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform device = painter->deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0.0)
        return false;
    const QTransform toDevice = toPlot * device;
    const QPainter::RenderHints hints = painter->renderHints();
    const bool same = m_cache.known && m_cache.hints == hints && m_cache.toDevice == toDevice;
    if (!same) {
        // The first drawing in this place: it may be a move, so no image yet.
        m_cache = DeviceCache();
        m_cache.toDevice = toDevice;
        m_cache.hints = hints;
        m_cache.known = true;
        return false;
    }
    if (m_cache.image.isNull()) {
        // The edges' extent on the device, grown by the pen's reach beyond
        // the ends (half its width, a square cap across a diagonal) and the
        // anti-aliasing's pixel.
        const QRectF ink = toDevice.mapRect(inkBounds());
        const double width = std::max(1.0, m_pen.widthF() * (m_pen.isCosmetic() ? 1.0 : device.m11()));
        const double margin = std::ceil(width * 0.75) + 2.0;
        const double x0 = std::floor(ink.left() - margin), y0 = std::floor(ink.top() - margin);
        const double x1 = std::ceil(ink.right() + margin), y1 = std::ceil(ink.bottom() + margin);
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
            std::abs(x0) > 1e6 || std::abs(y0) > 1e6 || (x1 - x0) * (y1 - y0) > double(MaxCachePixels))
            return false;
        QImage image(int(x1 - x0), int(y1 - y0), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter cache(&image);
            cache.setRenderHints(hints);
            cache.setPen(m_pen);
            // The same device mapping moved by whole pixels: the edges fall
            // on the image's pixels as they would on the device's.
            cache.setWorldTransform(device * QTransform::fromTranslate(-x0, -y0));
            m_renderer->draw(&cache, m_projection, toPlot);
        }
        m_cache.image = std::move(image);
        m_cache.origin = QPoint(int(x0), int(y0));
    }
    painter->save();
    // A device mapping of whole pixels: the image is copied pixel for pixel.
    painter->setWorldTransform(QTransform::fromTranslate(m_cache.origin.x(), m_cache.origin.y()) *
                               device.inverted() * painter->worldTransform());
    painter->drawImage(QPointF(0.0, 0.0), m_cache.image);
    painter->restore();
    return true;
}

} // namespace PxaGui
