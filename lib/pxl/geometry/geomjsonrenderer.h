#pragma once

#include <QObject>
#include <QRectF>
#include <QTransform>
#include <QVector3D>
#include <QVector>

#include "pxl/geometry/planeprojection.h"

class QPainter;

namespace Pxa {
class JsonPathObject;
}

namespace Pxl {

// The wireframe of a loudspeaker component or frame: 3-D edges in metres in
// the component's own frame, read once from the component's geometry file
// ({"format_version": 1, "edges": [[[x, y, z], [x, y, z]], ...]}) and shared
// by every record and plot item that draws it. Immutable after construction.
class GeomJsonRenderer : public QObject
{
    Q_OBJECT
public:
    struct Edge
    {
        QVector3D from;
        QVector3D to;
    };

    // The most edges a geometry file may hold.
    static constexpr int MaxEdges = 100000;

    // Reads the file's top object. Throws Pxa::ConfigurationErrorJP at the
    // position of the fault: a version other than 1, "edges" not an array of
    // arrays or longer than MaxEdges, an edge without exactly two points, a
    // point without three coordinates or with one that is not finite in
    // single precision.
    explicit GeomJsonRenderer(const Pxa::JsonPathObject &json, QObject *parent = nullptr);

    const QVector<Edge> &edges() const { return m_edges; }

    // The projected extent of all edges; null without edges. An edge whose
    // projection has neither width nor height adds nothing.
    QRectF boundingRect(const PlaneProjection &projection) const;
    // Draws every edge projected and then mapped through the transform.
    void draw(QPainter *painter, const PlaneProjection &projection, const QTransform &transform) const;

private:
    QVector<Edge> m_edges;
};

} // namespace Pxl
