// The geometry of audience areas over plain parameters: outlines, heights,
// surfaces, handle drags, the ranges kept for damaged values, and sample
// points checked against an independent NumPy program of the same rules.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <random>

#include "pxl/scenario/areashape.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

using Pxl::AreaShape;

// Checks an area shape by building it from plain numbers and comparing its outline, heights,
// surface, sample points and handle moves with values worked out by hand or by a Python program.
// The helpers at the top build a shape, apply the key and value pairs of a handle move to a copy,
// compare two shapes and turn one into JSON. Most tests take their cases from a data function of
// the same name, whose rows carry whole shapes, which is why the type is declared to the meta-type
// system here, at global scope.
Q_DECLARE_METATYPE(AreaShape)

namespace {

// Mind the argument order: rise comes before c, and z0 is last. A trapezium with widths 7 and 11
// is therefore written a = 10, b = 7, rise = 0, c = 11. For polygons a is the depth and b the
// front width, for sectors a is the (inner) radius and b the opening in degrees; c is the back
// width or the outer radius.
AreaShape areaOf(AreaShape::Shape shape, double px, double py, double phi, double a, double b, double rise = 0.0,
                 double c = 0.0, double z0 = 0.0)
{
    AreaShape s;
    s.shape = shape;
    s.p = QPointF(px, py);
    s.phi = phi;
    s.a = a;
    s.b = b;
    s.rise = rise;
    s.c = c;
    s.z0 = z0;
    return s;
}

// The shape after storing the values of a handle move.
AreaShape areaMoved(AreaShape s, const QVector<AreaShape::KeyValue> &values)
{
    for (const AreaShape::KeyValue &kv : values) {
        const QString &key = kv.first;
        // The bare keys belong to the position p. They cannot match the suffix tests below, which
        // require a dot before pos_x or pos_y.
        if (key == QLatin1String("pos_x"))
            s.p.setX(kv.second);
        else if (key == QLatin1String("pos_y"))
            s.p.setY(kv.second);
        else if (key == QLatin1String("dir_phi"))
            s.phi = kv.second;
        else if (key.endsWith(QLatin1String(".pos_x")) && !key.startsWith(QLatin1String("geom2")))
            s.a = kv.second;
        else if (key.endsWith(QLatin1String(".pos_y")) && !key.startsWith(QLatin1String("geom2")))
            s.b = kv.second;
        else if (key.startsWith(QLatin1String("geom2")))
            s.c = kv.second;
    }
    return s;
}

QString areaText(const AreaShape &s)
{
    return QStringLiteral("p (%1, %2) phi %3 a %4 b %5 c %6")
        .arg(s.p.x())
        .arg(s.p.y())
        .arg(s.phi)
        .arg(s.a)
        .arg(s.b)
        .arg(s.c);
}

// Compares only the values that areaMoved can write; shape, rise and z0 are left out. Angles are
// compared as plain numbers, so 270 and -90 count as different and the expected rows also fix the
// range of phi. A NaN on either side makes the result false.
bool areaClose(const AreaShape &x, const AreaShape &y)
{
    const auto near = [](double u, double v) { return std::abs(u - v) < 1e-9; };
    return near(x.p.x(), y.p.x()) && near(x.p.y(), y.p.y()) && near(x.phi, y.phi) && near(x.a, y.a)
        && near(x.b, y.b) && near(x.c, y.c);
}

// The source directory is read from the environment at run time, so HALCYRA_SOURCE_DIR must be set
// for the script to be found in the source tree.
const QString areaSamplesScript()
{
    return qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/pxl/scenario/area_samples.py");
}

// The shape goes out as its enum number, so the Python script has to use the same numbering, and
// renumbering the enum would break the comparison with it.
QJsonObject areaJson(const AreaShape &s)
{
    return QJsonObject{{"shape", int(s.shape)}, {"px", s.p.x()}, {"py", s.p.y()}, {"z0", s.z0}, {"phi", s.phi},
                       {"a", s.a},          {"b", s.b},       {"rise", s.rise}, {"c", s.c}};
}

} // namespace

// QtTest finds the private slots by name: before running heights() it calls heights_data() and
// then runs the test once for each row. Renaming one of a pair without the other separates the
// test from its rows.
class TestListenerAreas : public QObject
{
    Q_OBJECT

private slots:
    void outlinesOfNewAreas();
    void heights_data();
    void heights();
    void surfaces_data();
    void surfaces();
    void sampleCountsAndWeights_data();
    void sampleCountsAndWeights();
    void samplePointsMatchNumPy();
    void damagedValuesGiveFiniteResults_data();
    void damagedValuesGiveFiniteResults();
    void samplePointsAreCapped();
    void handleDrags_data();
    void handleDrags();
    void handleOntoItsOwnPointChangesNothing();
};

void TestListenerAreas::outlinesOfNewAreas()
{
    // p is the middle of the front edge and the depth runs along phi. The corners come in the
    // order front -n, front +n, back +n, back -n, then the first again; at phi 0 the +n side is
    // +y.
    const QPolygonF rect = areaOf(AreaShape::Rectangle, 0, 0, 0, 10, 10).outline();
    QCOMPARE(rect, QPolygonF({{0, -5}, {0, 5}, {10, 5}, {10, -5}, {0, -5}}));
    // The right trapezium W1 = 7, W2 = 11: straight side 4.5 on the +n side,
    // the front edge from 2.5 on the -n side.
    const QPolygonF right = areaOf(AreaShape::RightTrapezium, 0, 0, 0, 10, 7, 0, 11).outline();
    QCOMPARE(right, QPolygonF({{0, -2.5}, {0, 4.5}, {10, 4.5}, {10, -6.5}, {0, -2.5}}));
    // Turned by 90 degrees the trapezium's depth runs along +y, its front edge along x.
    const QPolygonF trap = areaOf(AreaShape::Trapezium, 1, 2, 90, 10, 7, 0, 11).outline();
    QCOMPARE(trap.size(), 5);
    QVERIFY(QLineF(trap[0], QPointF(4.5, 2)).length() < 1e-12);
    QVERIFY(QLineF(trap[2], QPointF(-4.5, 12)).length() < 1e-12);
    // A sector's outline is closed, runs through p and keeps to its radius
    // (the Bezier curves of an arc stray up to 0.03 % outside it) and its
    // opening of 90 degrees around +x.
    const QPolygonF sector = areaOf(AreaShape::Sector, 0, 0, 0, 7, 90).outline();
    QVERIFY(sector.isClosed());
    QVERIFY(sector.size() > 20);
    QVERIFY(sector.contains(QPointF(0, 0)));
    for (const QPointF &q : sector) {
        QVERIFY(std::hypot(q.x(), q.y()) < 7 * 1.0003);
        // Within 45 degrees to either side of +x, x is at least |y|; the small allowance covers
        // rounding on the two straight edges.
        QVERIFY(q.x() >= std::abs(q.y()) - 1e-6);
    }
    const QRectF ring = areaOf(AreaShape::AnnularSector, 0, 0, 90, 5, 90, 0, 10).outline().boundingRect();
    // Opening from 45 to 135 degrees: y from 5 sin 45 to 10, x within +-10 sin 45.
    QVERIFY(std::abs(ring.top() - 5 * std::sqrt(0.5)) < 1e-3);
    QVERIFY(std::abs(ring.bottom() - 10) < 1e-3);
    QVERIFY(std::abs(ring.right() - 10 * std::sqrt(0.5)) < 1e-3);
}

void TestListenerAreas::heights_data()
{
    QTest::addColumn<AreaShape>("area");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("height");
    // Heights rise linearly from the front (inner) edge: z0 + distance * rise / depth.
    QTest::newRow("rectangle front") << areaOf(AreaShape::Rectangle, 0, 0, 0, 10, 10, 2, 0, 1.5) << QPointF(0, 3)
                                     << 1.5;
    QTest::newRow("rectangle middle") << areaOf(AreaShape::Rectangle, 0, 0, 0, 10, 10, 2, 0, 1.5) << QPointF(5, 3)
                                      << 2.5;
    // Turned by 90 degrees the distance from the front edge is measured along y: 1.5 + 10 * 2 / 10
    // = 3.5. The -3 in x runs along the edge and does not count.
    QTest::newRow("rectangle turned") << areaOf(AreaShape::Rectangle, 0, 0, 90, 10, 10, 2, 0, 1.5)
                                      << QPointF(-3, 10) << 3.5;
    QTest::newRow("right trapezium") << areaOf(AreaShape::RightTrapezium, 0, 0, 0, 8, 7, 4, 11) << QPointF(6, -5)
                                     << 3.0;
    // For sectors only the distance from p counts: hypot(6, 8) = 10 gives 1 + 10 * 5 / 10 = 6. The
    // point lies at about 53 degrees, outside the opening of 45 degrees to each side, and still
    // gets a height.
    QTest::newRow("sector") << areaOf(AreaShape::Sector, 0, 0, 0, 10, 90, 5, 0, 1) << QPointF(6, 8) << 6.0;
    // The distance is counted from the inner radius and the depth is c - a: 1 + (7 - 5) * 5 / (10
    // - 5) = 3.
    QTest::newRow("annular sector") << areaOf(AreaShape::AnnularSector, 0, 0, 0, 5, 90, 5, 10, 1) << QPointF(0, 7)
                                    << 3.0;
}

void TestListenerAreas::heights()
{
    QFETCH(AreaShape, area);
    QFETCH(QPointF, point);
    QFETCH(double, height);
    // Distances are single precision: 1e-5 m over distances of at most 15 m.
    QVERIFY2(std::abs(area.heightAt(point) - height) < 1e-5, qPrintable(QString::number(area.heightAt(point))));
}

void TestListenerAreas::surfaces_data()
{
    QTest::addColumn<AreaShape>("area");
    QTest::addColumn<double>("surface");
    const double pi = M_PI;
    QTest::newRow("new rectangle") << areaOf(AreaShape::Rectangle, 0, 0, 0, 10, 10) << 100.0;
    // A 3-4-5 slope: the sloped depth is 5.
    QTest::newRow("sloped rectangle") << areaOf(AreaShape::Rectangle, 3, 4, 30, 4, 10, 3) << 50.0;
    // Mean width times sloped depth: (7 + 11) / 2 * 5 = 45. The right trapezium has the same
    // widths and so the same surface.
    QTest::newRow("sloped trapezium") << areaOf(AreaShape::Trapezium, 0, 0, 0, 4, 7, 3, 11) << 45.0;
    QTest::newRow("sloped right trapezium") << areaOf(AreaShape::RightTrapezium, 0, 0, 0, 4, 7, 3, 11) << 45.0;
    QTest::newRow("flat sector") << areaOf(AreaShape::Sector, 0, 0, 0, 7, 90) << pi * 49 / 4;
    // A full cone of radius 3 and height 4: lateral surface pi r s = 15 pi.
    QTest::newRow("cone") << areaOf(AreaShape::Sector, 0, 0, 0, 3, 360, 4) << 15 * pi;
    // The difference of two quarter discs: pi * (100 - 25) / 4.
    QTest::newRow("flat annular sector") << areaOf(AreaShape::AnnularSector, 0, 0, 0, 5, 90, 0, 10) << pi * 75 / 4;
    // A cone frustum of radii 3 and 6 rising 4 (slant 5): pi (r1 + r2) s = 45 pi;
    // a quarter of it for 90 degrees.
    QTest::newRow("frustum") << areaOf(AreaShape::AnnularSector, 0, 0, 0, 3, 360, 4, 6) << 45 * pi;
    QTest::newRow("quarter frustum") << areaOf(AreaShape::AnnularSector, 0, 0, 0, 3, 90, 4, 6) << 45 * pi / 4;
}

void TestListenerAreas::surfaces()
{
    QFETCH(AreaShape, area);
    QFETCH(double, surface);
    // The tolerance is relative, so small and large surfaces are held to the same number of
    // digits. It needs an expected surface above zero.
    QVERIFY2(std::abs(area.surfaceArea() - surface) < 1e-9 * surface, qPrintable(QString::number(area.surfaceArea())));
}

void TestListenerAreas::sampleCountsAndWeights_data()
{
    QTest::addColumn<AreaShape>("area");
    QTest::addColumn<double>("density");
    QTest::addColumn<int>("count");
    // (W d + 3) x (l_total d + 3) points.
    QTest::newRow("new rectangle, density 1") << areaOf(AreaShape::Rectangle, 0, 0, 0, 10, 10) << 1.0 << 169;
    QTest::newRow("new rectangle, density 2") << areaOf(AreaShape::Rectangle, 0, 0, 0, 10, 10) << 2.0 << 529;
    // l_total 5: 13 x 8.
    QTest::newRow("sloped rectangle") << areaOf(AreaShape::Rectangle, 0, 0, 0, 4, 10, 3) << 1.0 << 104;
    // 3 rows (t = 1/6, 1/2, 5/6) of a 2 m wide trapezium: ceil(2 * 2) = 4 each.
    QTest::newRow("tiny trapezium, density 2") << areaOf(AreaShape::Trapezium, 0, 0, 0, 0.01, 2, 0, 2) << 2.0 << 12;
    // 3 rings of a 90 degree sector of radius 0.01: one point each.
    QTest::newRow("tiny sector") << areaOf(AreaShape::Sector, 0, 0, 0, 0.01, 90) << 1.0 << 3;
    // No opening: no ring has a point.
    QTest::newRow("closed sector") << areaOf(AreaShape::Sector, 0, 0, 0, 5, 0) << 2.0 << 0;
}

// Compares the number of points, then requires each point, seen from above, to lie in the bounding
// rectangle of the outline. Heights are not looked at here.
void TestListenerAreas::sampleCountsAndWeights()
{
    QFETCH(AreaShape, area);
    QFETCH(double, density);
    QFETCH(int, count);
    const QVector<QVector3D> points = area.samplePoints(density);
    QCOMPARE(points.size(), count);
    // The rectangle is widened a little because the points are stored in single precision and may
    // round to just outside an edge.
    const QRectF bounds = area.outline().boundingRect().adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
    for (const QVector3D &p : points)
        QVERIFY2(bounds.contains(p.toPointF()), qPrintable(QStringLiteral("%1 %2").arg(p.x()).arg(p.y())));
}

// All areas are sent in one request per density, so Python is started once for each density and
// not once for each area. Results are matched by index, so both sides must keep the order of the
// list.
void TestListenerAreas::samplePointsMatchNumPy()
{
    // 30 random areas of each shape at densities 1 and 2 against the NumPy
    // program of the same rules: the same counts, and points within 1e-4 m
    // (both sides round to floats, coordinates of at most about 60 m).
    std::mt19937 engine(6101);
    const auto uniform = [&engine](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); };
    QVector<AreaShape> areas;
    // Counting through the enum relies on the shapes having consecutive numbers from Rectangle to
    // AnnularSector.
    for (int shape = AreaShape::Rectangle; shape <= AreaShape::AnnularSector; ++shape) {
        for (int i = 0; i < 30; ++i) {
            const double a = uniform(0.5, 20);
            // About three areas in ten are flat, so both rise = 0 and real slopes are covered.
            AreaShape s = areaOf(AreaShape::Shape(shape), uniform(-20, 20), uniform(-20, 20), uniform(0, 360), a,
                                 uniform(0.5, 25), uniform(0, 1) < 0.3 ? 0.0 : uniform(0, 8), uniform(0.5, 25),
                                 uniform(0, 3));
            // For these two shapes b is an opening in degrees, so the width drawn above is
            // replaced by an angle.
            if (shape == AreaShape::Sector || shape == AreaShape::AnnularSector)
                s.b = uniform(1, 360);
            // The outer radius stays at least 0.5 beyond the inner one, which keeps the random
            // rings away from the limits for damaged values.
            if (shape == AreaShape::AnnularSector)
                s.c = a + uniform(0.5, 15);
            areas.append(s);
        }
    }
    QJsonArray json;
    for (const AreaShape &s : qAsConst(areas))
        json.append(areaJson(s));
    // Counts the points that were really compared, so that the test cannot pass on empty lists
    // from both sides.
    int compared = 0;
    for (double density : {1.0, 2.0}) {
        QJsonDocument out;
        QString error;
        QVERIFY2(HalcyraTest::runPythonOracle(areaSamplesScript(),
                                              QJsonDocument(QJsonObject{{"density", density}, {"areas", json}}), &out,
                                              &error),
                 qPrintable(error));
        const QJsonArray expected = out.array();
        QCOMPARE(expected.size(), areas.size());
        for (int i = 0; i < areas.size(); ++i) {
            const QVector<QVector3D> points = areas[i].samplePoints(density);
            const QJsonArray want = expected[i].toArray();
            const QString where = QStringLiteral("area %1 (%2) at density %3").arg(i).arg(areaText(areas[i])).arg(density);
            // The script returns x, y and z of the points in one flat list, three numbers per
            // point. This check has to come before the loop, which reads up to index 3 * k + 2.
            QVERIFY2(want.size() == 3 * points.size(),
                     qPrintable(where + QStringLiteral(": %1 points, NumPy %2").arg(points.size()).arg(want.size() / 3)));
            for (int k = 0; k < points.size(); ++k) {
                // The expected values are rounded to float first, as QVector3D stores floats.
                const QVector3D w(float(want[3 * k].toDouble()), float(want[3 * k + 1].toDouble()),
                                  float(want[3 * k + 2].toDouble()));
                QVERIFY2((points[k] - w).length() < 1e-4f, qPrintable(where + QStringLiteral(" point %1").arg(k)));
            }
            compared += points.size();
        }
    }
    QVERIFY(compared > 10000);
}

// Each row breaks a value that the formulas depend on: a depth or radius of zero, a negative or
// missing width, radii that are equal or swapped, and values that are infinite or NaN.
void TestListenerAreas::damagedValuesGiveFiniteResults_data()
{
    QTest::addColumn<AreaShape>("area");
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("rectangle of depth 0") << areaOf(AreaShape::Rectangle, 0, 0, 0, 0, 10, 2);
    QTest::newRow("rectangle of width -3") << areaOf(AreaShape::Rectangle, 0, 0, 0, 10, -3, 2);
    QTest::newRow("trapezium without widths") << areaOf(AreaShape::Trapezium, 0, 0, 0, 10, 0, 1, 0);
    QTest::newRow("right trapezium of infinite depth") << areaOf(AreaShape::RightTrapezium, 0, 0, 0, inf, 7, 1, 11);
    QTest::newRow("sector of radius 0") << areaOf(AreaShape::Sector, 0, 0, 0, 0, 90, 3);
    QTest::newRow("sector of opening NaN") << areaOf(AreaShape::Sector, 0, 0, nan, 5, nan, 3);
    // Equal radii leave a depth of zero, by which the rise would be divided for the heights.
    QTest::newRow("annular sector r2 = r1") << areaOf(AreaShape::AnnularSector, 0, 0, 0, 5, 90, 3, 5);
    QTest::newRow("annular sector r2 < r1") << areaOf(AreaShape::AnnularSector, 0, 0, 0, 5, 90, 3, 2);
    QTest::newRow("position at infinity") << areaOf(AreaShape::Rectangle, inf, -inf, 0, 10, 10, inf);
}

void TestListenerAreas::damagedValuesGiveFiniteResults()
{
    QFETCH(AreaShape, area);
    // The checks below all use the sanitised copy, not the raw area. They ask only for finite
    // results and say nothing about which values replace the damaged ones.
    const AreaShape s = area.sanitised();
    QVERIFY(std::isfinite(s.surfaceArea()));
    // The slope length must also be above zero, even for a depth or radius of 0.
    QVERIFY(std::isfinite(s.slopeLength()) && s.slopeLength() > 0);
    for (const QPointF &q : {QPointF(0, 0), QPointF(3, 4), QPointF(-7, 1)})
        QVERIFY(std::isfinite(s.heightAt(q)));
    const QVector<QVector3D> points = s.samplePoints(2.0);
    for (const QVector3D &p : points)
        QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
    for (const QPointF &q : s.outline())
        QVERIFY(std::isfinite(q.x()) && std::isfinite(q.y()));
}

void TestListenerAreas::samplePointsAreCapped()
{
    // 100 km square at 2 points per metre would be 4e10 points.
    const AreaShape huge = areaOf(AreaShape::Rectangle, 0, 0, 0, 1e5, 1e5);
    // The message has to be announced before the call that prints it. QtTest also fails the test
    // if the warning does not come, so this line checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^Sample points of a listener area capped at 1000000: density 2 lowered to ")));
    const QVector<QVector3D> points = huge.samplePoints(2.0);
    QVERIFY(points.size() <= AreaShape::maxSamplePoints);
    // The lower bound makes sure that the density is reduced only as far as needed and not to a
    // handful of points.
    QVERIFY(points.size() > AreaShape::maxSamplePoints / 2);
    // The points still cover the area: the first and last rows lie near its edges.
    QVERIFY(points.first().y() > 4.9e4f && points.last().y() < -4.9e4f);
}

// On polygons handle 0 turns the area, 1 to 4 are the corners in outline order, and 5 to 8 are the
// front edge, the +n side, the back edge and the -n side. Each row gives the start, the handle,
// the target and the whole expected area, so values that must stay put are checked too.
void TestListenerAreas::handleDrags_data()
{
    QTest::addColumn<AreaShape>("area");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<AreaShape>("expected");
    using S = AreaShape;
    const AreaShape rect = areaOf(S::Rectangle, 0, 0, 0, 10, 10);
    // The direction from p to the target is -90 degrees, which is stored as 270.
    QTest::newRow("rect 0 points down") << rect << 0 << QPointF(0, -5) << areaOf(S::Rectangle, 0, 0, 270, 10, 10);
    // The opposite corner (10, 5) stays where it is. The depth becomes 10 - 2 = 8, the width 5 -
    // (-3) = 8, and p moves to the middle of the new front edge at y = 1.
    QTest::newRow("rect 1 front -n") << rect << 1 << QPointF(2, -3) << areaOf(S::Rectangle, 2, 1, 0, 8, 8);
    // The target lies beyond the fixed corner (10, 5), so depth and width stop at 0.01 instead of
    // turning negative: p = (10 - 0.01, 5 - 0.005).
    QTest::newRow("rect 1 past the back") << rect << 1 << QPointF(12, 7)
                                          << areaOf(S::Rectangle, 9.99, 4.995, 0, 0.01, 0.01);
    QTest::newRow("rect 2 front +n") << rect << 2 << QPointF(1, 7) << areaOf(S::Rectangle, 1, 1, 0, 9, 12);
    QTest::newRow("rect 3 back +n") << rect << 3 << QPointF(12, 7) << areaOf(S::Rectangle, 0, 1, 0, 12, 12);
    QTest::newRow("rect 4 back -n") << rect << 4 << QPointF(11, -6) << areaOf(S::Rectangle, 0, -0.5, 0, 11, 11);
    QTest::newRow("rect 5 front edge") << rect << 5 << QPointF(3, 0) << areaOf(S::Rectangle, 3, 0, 0, 7, 10);
    QTest::newRow("rect 6 +n side") << rect << 6 << QPointF(5, 8) << areaOf(S::Rectangle, 0, 1.5, 0, 10, 13);
    // An edge handle follows the target in one direction only: the depth becomes 4 and the 9 in y
    // is ignored.
    QTest::newRow("rect 7 length") << rect << 7 << QPointF(4, 9) << areaOf(S::Rectangle, 0, 0, 0, 4, 10);
    QTest::newRow("rect 8 -n side") << rect << 8 << QPointF(5, -8) << areaOf(S::Rectangle, 0, -1.5, 0, 10, 13);
    // At 90 degrees the depth is read from y and +n is -x, so the target (4, 2) lies at depth 2
    // and n = -4. With the far side at n = 5 the width is 9 and the middle n = 0.5, which is x =
    // -0.5.
    QTest::newRow("rect turned 1") << areaOf(S::Rectangle, 0, 0, 90, 10, 10) << 1 << QPointF(4, 2)
                                   << areaOf(S::Rectangle, -0.5, 2, 90, 8, 9);

    const AreaShape trap = areaOf(S::Trapezium, 0, 0, 0, 10, 7, 0, 11);
    // A trapezium stays symmetric about its axis, so a corner sets the whole width, 2 * 4 = 8, and
    // p does not move sideways. The width at the other end is kept.
    QTest::newRow("trap 1") << trap << 1 << QPointF(1, -4) << areaOf(S::Trapezium, 1, 0, 0, 9, 8, 0, 11);
    QTest::newRow("trap 2") << trap << 2 << QPointF(1, 4) << areaOf(S::Trapezium, 1, 0, 0, 9, 8, 0, 11);
    QTest::newRow("trap 3") << trap << 3 << QPointF(8, 7) << areaOf(S::Trapezium, 0, 0, 0, 8, 7, 0, 14);
    QTest::newRow("trap 4") << trap << 4 << QPointF(12, -3) << areaOf(S::Trapezium, 0, 0, 0, 12, 7, 0, 6);
    QTest::newRow("trap 5") << trap << 5 << QPointF(2, 0) << areaOf(S::Trapezium, 2, 0, 0, 8, 7, 0, 11);
    // The handle sits at half depth, where the width is the mean 9. Moving that side from 4.5 to
    // 6.5 with the other held at -4.5 gives a mean of 11, so both widths grow by 2 and p moves by
    // 1.
    QTest::newRow("trap 6 keeps W1 - W2") << trap << 6 << QPointF(5, 6.5) << areaOf(S::Trapezium, 0, 1, 0, 10, 9, 0, 13);
    QTest::newRow("trap 8 keeps W1 - W2") << trap << 8 << QPointF(5, -6.5)
                                          << areaOf(S::Trapezium, 0, -1, 0, 10, 9, 0, 13);

    const AreaShape right = areaOf(S::RightTrapezium, 0, 0, 0, 10, 7, 0, 11);
    // The straight side stays at 4.5, so W1 = 4.5 + 3.5 = 8. The mean width is now 9.5, and p must
    // shift to 4.5 - 4.75 = -0.25 to keep that side in place.
    QTest::newRow("right 1") << right << 1 << QPointF(1, -3.5) << areaOf(S::RightTrapezium, 1, -0.25, 0, 9, 8, 0, 11);
    // A corner on the straight side moves the whole side from 4.5 to 5.5, so both widths grow by
    // 1, while the slanted side keeps its two corners.
    QTest::newRow("right 2") << right << 2 << QPointF(1, 5.5) << areaOf(S::RightTrapezium, 1, 0.5, 0, 9, 8, 0, 12);
    QTest::newRow("right 3") << right << 3 << QPointF(12, 5.5) << areaOf(S::RightTrapezium, 0, 0.5, 0, 12, 8, 0, 12);
    QTest::newRow("right 4") << right << 4 << QPointF(11, -7.5)
                             << areaOf(S::RightTrapezium, 0, -0.25, 0, 11, 7, 0, 12);
    QTest::newRow("right 6") << right << 6 << QPointF(5, 5.5) << areaOf(S::RightTrapezium, 0, 0.5, 0, 10, 8, 0, 12);
    QTest::newRow("right 8") << right << 8 << QPointF(5, -5.5)
                             << areaOf(S::RightTrapezium, 0, -0.5, 0, 10, 8, 0, 12);

    const AreaShape sector = areaOf(S::Sector, 0, 0, 0, 7, 90);
    // The edge at -45 degrees stays and the one at +45 goes to 90. The opening is then 135 degrees
    // around 22.5, and the radius follows the target to 5. Handle 4 moves the same edge but keeps
    // the radius.
    QTest::newRow("sector 1") << sector << 1 << QPointF(0, 5) << areaOf(S::Sector, 0, 0, 22.5, 5, 135);
    QTest::newRow("sector 2 wraps") << sector << 2 << QPointF(0, -5) << areaOf(S::Sector, 0, 0, 337.5, 5, 135);
    QTest::newRow("sector 3 radius") << sector << 3 << QPointF(3, 4) << areaOf(S::Sector, 0, 0, 0, 5, 90);
    QTest::newRow("sector 4") << sector << 4 << QPointF(0, 5) << areaOf(S::Sector, 0, 0, 22.5, 7, 135);
    QTest::newRow("sector 5 own edge") << sector << 5 << QPointF(5, -5) << sector;
    // The edges lie at 170 and 180 degrees. The target at -170 has to be read as 190, so that the
    // opening grows to 20 degrees around 180 and does not jump to the other side.
    QTest::newRow("sector 4 opening wraps")
        << areaOf(S::Sector, 0, 0, 175, 7, 10) << 4
        << QPointF(3 * std::cos(-170 * M_PI / 180), 3 * std::sin(-170 * M_PI / 180))
        << areaOf(S::Sector, 0, 0, 180, 7, 20);
    QTest::newRow("sector 0") << sector << 0 << QPointF(-1, -1) << areaOf(S::Sector, 0, 0, 225, 7, 90);

    const AreaShape ring = areaOf(S::AnnularSector, 0, 0, 0, 5, 90, 0, 10);
    // The inner radius stops 0.01 short of the outer one, and in the next row the outer radius
    // stops 0.01 beyond the inner one, so the depth never reaches zero.
    QTest::newRow("ring 5 inner past outer") << ring << 5 << QPointF(12, 0)
                                             << areaOf(S::AnnularSector, 0, 0, 0, 9.99, 90, 0, 10);
    QTest::newRow("ring 6 outer inside inner") << ring << 6 << QPointF(2, 0)
                                               << areaOf(S::AnnularSector, 0, 0, 0, 5, 90, 0, 5.01);
    QTest::newRow("ring 1") << ring << 1 << QPointF(0, 8) << areaOf(S::AnnularSector, 0, 0, 22.5, 5, 135, 0, 8);
    QTest::newRow("ring 4") << ring << 4 << QPointF(0, -3) << areaOf(S::AnnularSector, 0, 0, 337.5, 3, 135, 0, 10);
    // Handle 7 moves the +n edge alone: from -45 to 180 degrees is an opening of 225 around 67.5,
    // with both radii kept.
    QTest::newRow("ring 7") << ring << 7 << QPointF(-1, 0) << areaOf(S::AnnularSector, 0, 0, 67.5, 5, 225, 0, 10);

    // Outside the list: nothing moves.
    QTest::newRow("rect 9") << rect << 9 << QPointF(3, 3) << rect;
    QTest::newRow("rect -1") << rect << -1 << QPointF(3, 3) << rect;
    // A sector has six handles, 0 to 5, so 6 is already outside the list, although it is a valid
    // handle on the other shapes.
    QTest::newRow("sector 6") << sector << 6 << QPointF(3, 3) << sector;
    QTest::newRow("ring 9") << ring << 9 << QPointF(3, 3) << ring;
}

void TestListenerAreas::handleDrags()
{
    QFETCH(AreaShape, area);
    QFETCH(int, handle);
    QFETCH(QPointF, target);
    QFETCH(AreaShape, expected);
    const QVector<AreaShape::KeyValue> values = area.handleMove(handle, target);
    // A handle outside the list must give no values at all. Comparing the areas alone would not
    // show this, since storing unchanged values leads to the same area.
    if (handle < 0 || handle >= area.handlePoints().size())
        QVERIFY(values.isEmpty());
    const AreaShape moved = areaMoved(area, values);
    QVERIFY2(areaClose(moved, expected), qPrintable(areaText(moved) + QStringLiteral(" instead of ") + areaText(expected)));
}

void TestListenerAreas::handleOntoItsOwnPointChangesNothing()
{
    // Every handle of every shape, dragged onto the point it is drawn at,
    // leaves the area as it is (also when the opening crosses 180 degrees).
    const QVector<AreaShape> areas{
        areaOf(AreaShape::Rectangle, 1, 2, 30, 10, 6),          areaOf(AreaShape::Trapezium, -1, 2, 300, 8, 5, 0, 9),
        areaOf(AreaShape::RightTrapezium, 3, 3, 120, 6, 9, 0, 4), areaOf(AreaShape::Sector, 0, 1, 170, 7, 40),
        areaOf(AreaShape::AnnularSector, 2, 0, 200, 4, 120, 0, 9)};
    for (const AreaShape &area : areas) {
        const QVector<QPointF> handles = area.handlePoints();
        // The condition covers both tests before the question mark: polygons and annular sectors
        // have nine handles, the plain sector six.
        QCOMPARE(handles.size(), area.isPolygonal() || area.shape == AreaShape::AnnularSector ? 9 : 6);
        for (int h = 0; h < handles.size(); ++h) {
            // Each move starts again from the untouched area, so errors cannot add up from handle
            // to handle.
            const AreaShape moved = areaMoved(area, area.handleMove(h, handles[h]));
            QVERIFY2(areaClose(moved, area), qPrintable(QStringLiteral("shape %1 handle %2: ").arg(area.shape).arg(h)
                                                        + areaText(moved)));
        }
    }
}

HALCYRA_TEST_MAIN(TestListenerAreas)
#include "tst_listenerareas.moc"
