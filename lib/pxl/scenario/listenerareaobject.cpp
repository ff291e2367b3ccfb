#include "pxl/scenario/listenerareaobject.h"

#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerobjectstyle.h"

#include <QPen>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace Pxl {

namespace {

const QStringList &listenerAreaGeometryColumns()
{
    static const QStringList columns{QStringLiteral("pos_x"), QStringLiteral("pos_y"), QStringLiteral("pos_z")};
    return columns;
}

} // namespace

ListenerAreaObject::ListenerAreaObject(ListenerObjectsModel *model, const QSqlRecord &row, AreaShape::Shape shape)
    : ListenerObject(model, row)
    , m_shape(shape)
{
}

ListenerAreaObject::~ListenerAreaObject() = default;

AreaShape ListenerAreaObject::shape()
{
    AreaShape s;
    s.shape = m_shape;
    s.p = QPointF(valueAt(3).toDouble(), valueAt(4).toDouble());
    s.z0 = valueAt(5).toDouble();
    s.phi = valueAt(6).toDouble();
    const QString key = s.vertexZeroKey() + QLatin1Char('.');
    s.a = value(key + QStringLiteral("pos_x")).toDouble();
    s.b = value(key + QStringLiteral("pos_y")).toDouble();
    s.rise = value(key + QStringLiteral("pos_z")).toDouble();
    const QString second = s.vertexOneColumn();
    if (!second.isEmpty())
        s.c = value(QStringLiteral("geom2.") + second).toDouble();
    return s.sanitised();
}

QPolygonF ListenerAreaObject::outline()
{
    return shape().outline();
}

double ListenerAreaObject::heightAt(const QPointF &q)
{
    return shape().heightAt(q);
}

QPointF ListenerAreaObject::centre()
{
    return shape().centre();
}

bool ListenerAreaObject::isPolygonal()
{
    return shape().isPolygonal();
}

double ListenerAreaObject::surfaceArea()
{
    return shape().surfaceArea();
}

QVector<QPointF> ListenerAreaObject::handlePoints()
{
    return shape().handlePoints();
}

QPainterPath ListenerAreaObject::outlinePath()
{
    return shape().outlinePath();
}

QSet<QString> ListenerAreaObject::moveHandle(int handle, const QPointF &target)
{
    QSet<QString> changed;
    const QVector<AreaShape::KeyValue> values = shape().handleMove(handle, target);
    for (const AreaShape::KeyValue &kv : values)
        changed.unite(setStoredValue(kv.first, kv.second));
    return changed;
}

QVector<QVector3D> ListenerAreaObject::samplePoints(double density)
{
    return shape().samplePoints(density);
}

QSet<QString> ListenerAreaObject::pointTowards(const QPointF &target)
{
    return setStoredValue(QStringLiteral("dir_phi"), shape().directionTowards(target));
}

void ListenerAreaObject::dragHandle(int handle, const QPointF &target)
{
    const QSet<QString> changed = moveHandle(handle, target);
    for (const QString &key : changed)
        emit somethingChanged(key);
}

QVector<QVector3D> ListenerAreaObject::vertices()
{
    QVector<QVector3D> result;
    for (const QSqlRecord &r : geometryRecords())
        result.append(QVector3D(r.value(QStringLiteral("pos_x")).toFloat(), r.value(QStringLiteral("pos_y")).toFloat(),
                                r.value(QStringLiteral("pos_z")).toFloat()));
    return result;
}

bool ListenerAreaObject::isGeometryComplete()
{
    const QVector<QSqlRecord> records = geometryRecords();
    return std::none_of(records.begin(), records.end(), [](const QSqlRecord &r) { return r.isEmpty(); });
}

int ListenerAreaObject::zOrderIndex()
{
    if (!listenerModel())
        return -1;
    QVector<ListenerAreaObject *> areas = listenerModel()->listenerAreas();
    std::stable_sort(areas.begin(), areas.end(), [](ListenerAreaObject *l, ListenerAreaObject *r) {
        return l->valueAt(5).toDouble() < r->valueAt(5).toDouble();
    });
    return int(areas.indexOf(this));
}

bool ListenerAreaObject::affectsGeometry(const QString &key)
{
    return key != QLatin1String("name") && key != QLatin1String("colour") && key != QLatin1String("is_computed");
}

QPolygonF ListenerAreaObject::fillPolygon()
{
    static const QTransform up = QTransform::fromScale(100, 100);
    static const QTransform down = QTransform::fromScale(0.01, 0.01);
    return down.map(outlinePath().toFillPolygon(up));
}

QVector<ListenerObject::WeightedPoint> ListenerAreaObject::weightedPoints(double density)
{
    const QVector<QVector3D> points = samplePoints(density);
    QVector<WeightedPoint> result;
    if (points.isEmpty())
        return result;
    const double weight = 1.0 / double(points.size());
    result.reserve(points.size());
    for (const QVector3D &point : points)
        result.append(WeightedPoint{point, weight});
    return result;
}

QVector<QSqlRecord> ListenerAreaObject::geometryRecords()
{
    if (m_shape == AreaShape::Rectangle)
        return {record(QStringLiteral("rect"))};
    if (m_shape == AreaShape::Sector)
        return {record(QStringLiteral("geom"))};
    return {record(QStringLiteral("geom")), record(QStringLiteral("geom2"))};
}

QRectF ListenerAreaObject::boundingRect()
{
    return outline().boundingRect();
}

QIcon ListenerAreaObject::icon()
{
    // Drawn on first use after a change of colour (pixmaps need the GUI).
    const QColor fill = colour();
    if (!m_iconValid || fill != m_iconColour) {
        const ListenerObjectStyle &style = ListenerObjectStyle::instance();
        m_cachedIcon = QIcon(iconPixmap(style.border(), fill));
        m_cachedIcon.addPixmap(iconPixmap(style.borderActive(), fill), QIcon::Active, QIcon::Off);
        m_iconColour = fill;
        m_iconValid = true;
    }
    return m_cachedIcon;
}

QPen ListenerAreaObject::iconPen(const QColor &border)
{
    return QPen(QBrush(border, Qt::SolidPattern), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void ListenerAreaObject::remove()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM listener_object_geometry WHERE listener_object_id=?;"));
    query.addBindValue(id());
    execQueryOrThrow(query);
    ListenerObject::remove();
}

void ListenerAreaObject::save()
{
    const QString key = shape().vertexZeroKey();
    // Only the geometry columns are written; a missing row has nothing to write.
    const QSqlRecord &first = record(key);
    QStringList assignments;
    QVariantList values;
    for (const QString &column : listenerAreaGeometryColumns()) {
        if (first.contains(column)) {
            assignments << column + QStringLiteral(" = ?");
            values << first.value(column);
        }
    }
    if (!assignments.isEmpty()) {
        QSqlQuery query(database());
        query.prepare(QStringLiteral("UPDATE listener_object_geometry SET %1 WHERE listener_object_id=? AND vertex_no=0;")
                          .arg(assignments.join(QStringLiteral(", "))));
        for (const QVariant &v : qAsConst(values))
            query.addBindValue(v);
        query.addBindValue(id());
        execQueryOrThrow(query);
    }
    const QString second = shape().vertexOneColumn();
    if (!second.isEmpty()) {
        const QSqlRecord &row = record(QStringLiteral("geom2"));
        if (row.contains(second)) {
            QSqlQuery query(database());
            query.prepare(QStringLiteral("UPDATE listener_object_geometry SET %1 = ? WHERE listener_object_id=? AND "
                                         "vertex_no=1;")
                              .arg(second));
            query.addBindValue(row.value(second));
            query.addBindValue(id());
            execQueryOrThrow(query);
        }
    }
    ListenerObject::save();
}

QSqlRecord ListenerAreaObject::selectGeometry(const QString &columns, int vertex)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT %1 FROM listener_object_geometry WHERE listener_object_id=? AND vertex_no=%2;")
                      .arg(columns)
                      .arg(vertex));
    query.addBindValue(id());
    if (!query.exec()) {
        qCCritical(lcScenario).noquote() << "SELECT geometry failed for id" << id() << query.lastError().text();
        return QSqlRecord();
    }
    if (!query.next()) {
        qCWarning(lcScenario).noquote() << "id" << id() << "not found in" << "listener_object";
        return QSqlRecord();
    }
    return query.record();
}

QSqlRecord ListenerAreaObject::load(const QString &table)
{
    AreaShape s;
    s.shape = m_shape;
    if (table == s.vertexZeroKey())
        return selectGeometry(QStringLiteral("pos_x, pos_y, pos_z"), 0);
    const QString second = s.vertexOneColumn();
    if (!second.isEmpty() && table.startsWith(QLatin1String("geom")))
        return selectGeometry(second, 1);
    return ListenerObject::load(table);
}

QStringList ListenerAreaObject::dependentKeys(const QString &key)
{
    return m_dependencies.value(key);
}

void ListenerAreaObject::adjustValue(const QString &key, QVariant &value)
{
    ListenerObject::adjustValue(key, value);
    const auto atLeast = [&value](double floor) {
        if (!(value.toDouble() >= floor))
            value = floor;
    };
    switch (m_shape) {
    case AreaShape::Rectangle:
        if (key == QLatin1String("rect.pos_x") || key == QLatin1String("rect.pos_y"))
            atLeast(AreaShape::minLength);
        break;
    case AreaShape::Trapezium:
    case AreaShape::RightTrapezium:
        if (key == QLatin1String("geom.pos_x") || key == QLatin1String("geom.pos_y")
            || key == QLatin1String("geom2.pos_y"))
            atLeast(AreaShape::minLength);
        break;
    case AreaShape::Sector:
        if (key == QLatin1String("geom.pos_x"))
            atLeast(AreaShape::minLength);
        break;
    case AreaShape::AnnularSector:
        if (key == QLatin1String("geom2.pos_x")) {
            atLeast(this->value(QStringLiteral("geom.pos_x")).toDouble() + AreaShape::minLength);
        } else if (key == QLatin1String("geom.pos_x")) {
            const double outer = this->value(QStringLiteral("geom2.pos_x")).toDouble() - AreaShape::minLength;
            const double ceiling = outer > 0.0 ? outer : 0.0;
            if (!(value.toDouble() <= ceiling))
                value = ceiling;
        }
        break;
    }
}

void ListenerAreaObject::beforeValueSet(const QString &key, const QVariant &)
{
    // The icon follows the colour when it is next drawn.
    if (key == QLatin1String("colour"))
        m_iconValid = false;
}

QVariant ListenerAreaObject::calcValue(const QString &name)
{
    if (name == QLatin1String("l_total"))
        return shape().slopeLength();
    if (m_shape == AreaShape::Rectangle) {
        const AreaShape s = shape();
        const QPointF front = s.p - (s.b / 2) * s.normal();
        const QPointF back = s.p + s.a * s.direction() + (s.b / 2) * s.normal();
        if (name == QLatin1String("fl_x"))
            return front.x();
        if (name == QLatin1String("fl_y"))
            return front.y();
        if (name == QLatin1String("br_x"))
            return back.x();
        if (name == QLatin1String("br_y"))
            return back.y();
    }
    return ListenerObject::calcValue(name);
}

AbstractPersistentObject::ChangeResult ListenerAreaObject::applyCalcValue(const QString &name, const QVariant &value)
{
    const double v = value.toDouble();
    if (m_shape == AreaShape::Rectangle && name != QLatin1String("l_total"))
        return setRectangleCorner(name, v);
    const AreaShape s = shape();
    const double depth = std::sqrt(std::max(v * v - s.rise * s.rise, 0.0001));
    QSet<QString> changed;
    switch (m_shape) {
    case AreaShape::Rectangle:
        changed = setStoredValue(QStringLiteral("rect.pos_x"), depth);
        break;
    case AreaShape::AnnularSector:
        changed = setStoredValue(QStringLiteral("geom2.pos_x"), s.a + depth);
        break;
    default:
        changed = setStoredValue(QStringLiteral("geom.pos_x"), depth);
        break;
    }
    return ChangeResult(changed, std::sqrt(depth * depth + s.rise * s.rise));
}

AbstractPersistentObject::ChangeResult ListenerAreaObject::setRectangleCorner(const QString &name, double v)
{
    const AreaShape s = shape();
    const QPointF d = s.direction();
    const QPointF n = s.normal();
    const auto dot = [](const QPointF &a, const QPointF &b) { return a.x() * b.x() + a.y() * b.y(); };
    QPointF front = s.p - (s.b / 2) * n;
    QPointF back = s.p + s.a * d + (s.b / 2) * n;
    const bool frontCorner = name == QLatin1String("fl_x") || name == QLatin1String("fl_y");
    const bool xCoordinate = name == QLatin1String("fl_x") || name == QLatin1String("br_x");
    double length = 0.0;
    double width = 0.0;
    QPointF origin;
    if (frontCorner) {
        (xCoordinate ? front.rx() : front.ry()) = v;
        length = std::max(dot(d, back - front), AreaShape::minLength);
        width = std::max(dot(n, back - front), AreaShape::minLength);
        origin = back - length * d - (width / 2) * n;
    } else {
        (xCoordinate ? back.rx() : back.ry()) = v;
        length = std::max(dot(d, back - front), AreaShape::minLength);
        width = std::max(dot(n, back - front), AreaShape::minLength);
        origin = front + (width / 2) * n;
    }
    QSet<QString> changed = setStoredValue(QStringLiteral("pos_x"), origin.x());
    changed.unite(setStoredValue(QStringLiteral("pos_y"), origin.y()));
    changed.unite(setStoredValue(QStringLiteral("rect.pos_x"), length));
    changed.unite(setStoredValue(QStringLiteral("rect.pos_y"), width));
    const QPointF corner = frontCorner ? origin - (width / 2) * n : origin + length * d + (width / 2) * n;
    return ChangeResult(changed, xCoordinate ? corner.x() : corner.y());
}

} // namespace Pxl
