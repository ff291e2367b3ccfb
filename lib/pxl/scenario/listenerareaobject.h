#pragma once

#include <QColor>
#include <QIcon>
#include <QMap>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QSet>
#include <QVector3D>

#include "pxl/scenario/areashape.h"
#include "pxl/scenario/listenerobject.h"

namespace Pxl {

// An audience area: a listener object that covers a piece of floor, rising
// from its front (inner) edge to its back (outer) edge. Its parameters are the
// rows of listener_object_geometry: vertex 0 under the table key "rect" (the
// rectangle) or "geom" (the other shapes), vertex 1 under "geom2" (trapezia:
// back width in pos_y; annular sector: outer radius in pos_x). Everything else
// is derived from them through AreaShape; nothing is cached between calls.
class ListenerAreaObject : public ListenerObject
{
    Q_OBJECT
public:
    ListenerAreaObject(ListenerObjectsModel *model, const QSqlRecord &row, AreaShape::Shape shape);
    ~ListenerAreaObject() override;

    AreaShape::Shape shapeKind() const { return m_shape; }
    // The current parameters, kept in the ranges of values set through keys.
    AreaShape shape();

    virtual QPolygonF outline();
    virtual double heightAt(const QPointF &q);
    virtual QPointF centre();
    virtual bool isPolygonal();
    virtual double surfaceArea();
    virtual QVector<QPointF> handlePoints();
    virtual QPainterPath outlinePath();
    // Stores what a drag of the handle to the target gives (without the
    // floors of values set through keys); answers the changed keys.
    virtual QSet<QString> moveHandle(int handle, const QPointF &target);
    virtual QVector<QVector3D> samplePoints(double density);

    // Turns the area towards the point (dir_phi).
    QSet<QString> pointTowards(const QPointF &target);
    // moveHandle, then one change signal per changed key.
    void dragHandle(int handle, const QPointF &target);

    // (pos_x, pos_y, pos_z) of each geometry record, as floats.
    QVector<QVector3D> vertices();
    // False when a geometry row is missing.
    bool isGeometryComplete();
    // The place among all areas of the model sorted stably by height; -1 when
    // not found.
    int zOrderIndex();
    // False for the keys that change nothing of the area's shape.
    static bool affectsGeometry(const QString &key);
    // The outline path flattened finely into a polygon.
    QPolygonF fillPolygon();

    QVector<WeightedPoint> weightedPoints(double density) override;
    QVector<QSqlRecord> geometryRecords() override;
    QRectF boundingRect() override;
    QIcon icon() override;

protected:
    // The area's symbol in the colours.
    virtual QPixmap iconPixmap(const QColor &border, const QColor &fill) const = 0;
    void setDependencies(const QMap<QString, QStringList> &dependencies) { m_dependencies = dependencies; }
    // The pen of every shape's symbol.
    static QPen iconPen(const QColor &border);

    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;
    void adjustValue(const QString &key, QVariant &value) override;
    void beforeValueSet(const QString &key, const QVariant &value) override;
    QVariant calcValue(const QString &name) override;
    ChangeResult applyCalcValue(const QString &name, const QVariant &value) override;

private:
    ChangeResult setRectangleCorner(const QString &name, double value);
    QSqlRecord selectGeometry(const QString &column, int vertex);

    AreaShape::Shape m_shape;
    QMap<QString, QStringList> m_dependencies;
    QIcon m_cachedIcon;
    QColor m_iconColour;
    bool m_iconValid = false;
};

} // namespace Pxl
