/*
 * Reads a wireframe from JSON once and then projects its edges onto a plane on demand, either to
 * measure or to paint them. All validation happens during construction, so the measuring and
 * drawing code can take each edge as two finite points.
 */
#include "pxl/geometry/geomjsonrenderer.h"

#include <QLineF>
#include <QPainter>
#include <QVarLengthArray>

#include <cmath>

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonpathobject.h"

namespace Pxl {

namespace {

// Point i of an edge: an array of three numbers that stay finite as floats.
QVector3D geomRendererPoint(const Pxa::JsonPathArray &edge, int i)
{
    const QJsonValue value = edge.array().at(i);
    const Pxa::JsonPath path = edge.path().child(i);
    if (!value.isArray())
        throw Pxa::ConfigurationErrorJP(path.toString(), QStringLiteral("Expecting an array with 3 coordinates."));
    const Pxa::JsonPathArray point(value.toArray(), path);
    const std::array<double, 3> p = point.requireVector3();
    const QVector3D v{float(p[0]), float(p[1]), float(p[2])};
    // The input is read in double precision, so a value such as 1e39 is finite there but exceeds
    // the float range of about 3.4e38.
    if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z()))
        throw Pxa::ConfigurationErrorJP(point.path().toString(), QStringLiteral("coordinate out of range"));
    return v;
}

} // namespace

GeomJsonRenderer::GeomJsonRenderer(const Pxa::JsonPathObject &json, QObject *parent)
    : QObject(parent)
{
    // The version is checked first, so a file of another format is reported as such and not as
    // having faulty edges.
    const int version = json.requireInt(QStringLiteral("format_version"));
    if (version != 1)
        throw Pxa::ConfigurationErrorJP(json.path().child(QStringLiteral("format_version")).toString(),
                                        QStringLiteral("Unsupported version: %1").arg(version));
    const Pxa::JsonPathArray edges = json.requireArray(QStringLiteral("edges"));
    // Checked before the edges are unpacked, which bounds the memory and time spent on an
    // oversized file.
    if (edges.size() > MaxEdges)
        throw Pxa::ConfigurationErrorJP(edges.path().toString(),
                                        QStringLiteral("%1 edges (at most %2)").arg(edges.size()).arg(MaxEdges));
    const QVector<Pxa::JsonPathArray> edgeArrays = edges.requireArrays();
    m_edges.reserve(edgeArrays.size());
    for (const Pxa::JsonPathArray &edge : edgeArrays) {
        // geomRendererPoint() reads the positions 0 and 1 without checking the length itself.
        if (edge.size() != 2)
            throw Pxa::ConfigurationErrorJP(edge.path().toString(),
                                            QStringLiteral("edge has %1 elements (needs 2)").arg(edge.size()));
        m_edges.append({geomRendererPoint(edge, 0), geomRendererPoint(edge, 1)});
    }
}

QRectF GeomJsonRenderer::boundingRect(const PlaneProjection &projection) const
{
    QRectF bounds;
    // The second point may be projected left of or above the first, which gives a negative width
    // or height; normalized() swaps the sides before uniting. A purely horizontal or vertical edge
    // still counts, as only one of its dimensions is zero.
    for (const Edge &edge : m_edges)
        bounds |= QRectF(projection.project(edge.from), projection.project(edge.to)).normalized();
    return bounds;
}

void GeomJsonRenderer::draw(QPainter *painter, const PlaneProjection &projection, const QTransform &transform) const
{
    // One call for all edges: the painter strokes each line as it would alone.
    QVarLengthArray<QLineF, 256> lines;
    // Up to 256 lines stay on the stack; larger wireframes make the array allocate on the heap.
    lines.reserve(m_edges.size());
    for (const Edge &edge : m_edges)
        lines.append(transform.map(QLineF(projection.project(edge.from), projection.project(edge.to))));
    // The lines are stroked with whatever pen the caller has set on the painter.
    painter->drawLines(lines.constData(), lines.size());
}

} // namespace Pxl
