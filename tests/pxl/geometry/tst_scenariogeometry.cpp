// Placements of loudspeaker components, the projections the views derive from
// them, and distances and intersections of lines with polylines and areas.
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <random>

#include "pxl/geometry/scenariogeometry.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

using Pxa::Placement;
using Pxa::Point;
using Pxl::AreaOutline;
using Pxl::ChainComponent;
using Pxl::ComponentPose;
using Pxl::PlaneProjection;

namespace {

// Compares the geometry functions with a Python script on random input, and with values worked out
// by hand on small cases. GeometryRandom draws the input from fixed seeds, the geomJson functions
// turn it into JSON, and runPythonOracle sends it to the script in a single batch. Answers are
// matched to cases by index, so their order must be kept. Other tests compare two routes to the
// same result, such as a rigging outline record against Placement::toParent, and need no script.
const QString GeometryOracle = QStringLiteral(GEOMETRY_TEST_DIR "/geometry_reference.py");

QJsonArray geomJsonPoint(const Point &p)
{
    return QJsonArray{p.x, p.y, p.z};
}

// Writes the three entries in the array's own order; for a rotation that is phi, theta, psi.
QJsonArray geomJsonArray3(const std::array<double, 3> &a)
{
    return QJsonArray{a[0], a[1], a[2]};
}

// Straight-line distance in double precision, so that one tolerance covers an error in x, y and z
// together.
double geomPointDistance(const Point &a, const Point &b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// One system with random components and elements; every element's component
// id names its own pose.
struct RandomSystem
{
    // The generator leaves input.componentPose unset. It has to be filled from poses before the
    // system is passed to systemOutlines, as outlinesMatchScipy does.
    Pxl::SystemOutlineInput input;
    QHash<QString, ComponentPose> poses;
};

// The draws share one engine, so a value depends on the draws before it. Adding, removing or
// reordering a draw changes everything generated after it.
class GeometryRandom
{
public:
    explicit GeometryRandom(unsigned seed) : m_engine(seed) {}
    // The upper bound is excluded here but included in integer(). The standard fixes the engine's
    // sequence but not the distributions' algorithm, so another standard library may give other
    // values for the same seed.
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_engine); }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_engine); }
    // Braces evaluate their entries from left to right, so x, y and z are drawn in that order;
    // function arguments would have no fixed order.
    Point point(double r) { return {uniform(-r, r), uniform(-r, r), uniform(-r, r)}; }
    ComponentPose pose()
    {
        ComponentPose p;
        p.groundPosition = point(0.6);
        // About half of the poses have no move, so the plain ground position is covered as well.
        p.move = integer(0, 1) ? point(0.3) : Point();
        // Angles in degrees, in the order phi, theta, psi; theta covers half the range of the
        // other two.
        p.rotate = {uniform(-180, 180), uniform(-90, 90), uniform(-180, 180)};
        p.turnedOnGround = integer(0, 1) == 1;
        return p;
    }

    RandomSystem system()
    {
        RandomSystem s;
        // Both bounds are included, so the values 0 to 5 can occur. The components and the cluster
        // elements are filled in whatever the category.
        s.input.category = integer(0, 5);
        s.input.upward = integer(0, 1) == 1;
        const int n = integer(1, 6);
        for (int i = 0; i < n; ++i)
            s.input.components.append({pose(), uniform(-10, 10), point(0.8)});
        // The id must not be empty: a cluster without one counts as unidentified and gets no
        // placements.
        s.input.clusterSetupId = QStringLiteral("setup");
        // Zero is possible, so clusters without elements occur too.
        const int elements = integer(0, 5);
        for (int i = 0; i < elements; ++i) {
            // The ids c0, c1 and so on are unique within a system and are the keys under which the
            // poses are found again.
            const QString id = QStringLiteral("c%1").arg(i);
            s.poses.insert(id, pose());
            Pxl::ClusterSetupElement e;
            e.componentId = id;
            e.position = {uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)};
            e.direction = {uniform(-90, 90), uniform(-30, 30), uniform(-90, 90)};
            s.input.clusterElements.append(e);
        }
        return s;
    }

private:
    std::mt19937 m_engine;
};

// The keys are the interface to the Python script and have to be changed on both sides together.
// The angles are sent in degrees, as they are stored.
QJsonObject geomJsonPose(const ComponentPose &p)
{
    return {{"ground", geomJsonPoint(p.groundPosition)},
            {"move", geomJsonPoint(p.move)},
            {"rotate", geomJsonArray3(p.rotate)},
            {"turned", p.turnedOnGround}};
}

QJsonObject geomJsonSystem(const RandomSystem &s)
{
    QJsonArray components;
    for (const ChainComponent &c : s.input.components) {
        // Mount angle and pivot offset are added to the pose's own keys, so a component is one
        // flat object.
        QJsonObject o = geomJsonPose(c.pose);
        o.insert("mount", c.mountAngle);
        o.insert("pivot", geomJsonPoint(c.pivotOffset));
        components.append(o);
    }
    QJsonArray elements;
    // The pose is written into the element itself, so the script needs no look-up by component id.
    for (const Pxl::ClusterSetupElement &e : s.input.clusterElements)
        elements.append(QJsonObject{{"pos", geomJsonArray3(e.position)},
                                    {"dir", geomJsonArray3(e.direction)},
                                    {"pose", geomJsonPose(s.poses.value(e.componentId))}});
    return {{"category", s.input.category},
            {"upward", s.input.upward},
            {"components", components},
            {"elements", elements}};
}

// The largest difference between the placement's rotation (column j is
// rotate(e_j)) and a row-major 3 x 3 matrix.
double geomMatrixDifference(const Placement &p, const QJsonArray &matrix)
{
    // Turning the unit vector e_j gives column j of the rotation matrix, which is why the result
    // is compared with matrix[i][j] for i from 0 to 2. Comparing matrices avoids comparing angles,
    // as different angles can describe the same rotation.
    const Point basis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double worst = 0.0;
    for (int j = 0; j < 3; ++j) {
        const Point col = p.rotate(basis[j]);
        const double c[3] = {col.x, col.y, col.z};
        for (int i = 0; i < 3; ++i)
            worst = std::max(worst, std::abs(c[i] - matrix[i].toArray()[j].toDouble()));
    }
    return worst;
}

// A component point placed in system coordinates with the six coefficients of
// a rigging outline record in their field order: a, b the sine and cosine
// about x, c, d about y, e, f about z.
Point geomOutlineRecordPlace(const Placement &p, Point q)
{
    // With the three angles 0 the sines vanish and the result is q plus the position. With phi at
    // 90 degrees, e = 1 and f = 0, so (1, 0, 0) goes to (0, -1, 0): a positive phi turns clockwise
    // seen from above.
    const double a = p.sinPsi, b = p.cosPsi, c = p.sinTheta, d = p.cosTheta, e = p.sinPhi, f = p.cosPhi;
    // Mirroring belongs to the component's own coordinates and so has to come before the rotation.
    if (p.mirrored)
        q.z = -q.z;
    return {d * f * q.x + (b * e + a * f * c) * q.y + (e * a - b * f * c) * q.z + p.position.x,
            -d * e * q.x + (b * f - c * a * e) * q.y + (b * c * e + a * f) * q.z + p.position.y,
            c * q.x - d * a * q.y + d * b * q.z + p.position.z};
}

AreaOutline geomSquareArea(double x0, double y0, double size, double baseHeight)
{
    AreaOutline area;
    // The first corner is repeated at the end because an outline is treated as an open polyline;
    // without it the left side would be missing.
    area.outline = QPolygonF({QPointF(x0, y0), QPointF(x0 + size, y0), QPointF(x0 + size, y0 + size),
                              QPointF(x0, y0 + size), QPointF(x0, y0)});
    // The height rises by 0.1 per metre in x: a base of 1.0 gives 1.2 at x = 2. The base is
    // captured by value, since the function outlives this call.
    area.heightAt = [baseHeight](const QPointF &p) { return baseHeight + 0.1 * p.x(); };
    return area;
}

} // namespace

class TestScenarioGeometry : public QObject
{
    Q_OBJECT

private slots:
    // 1,000 random systems of every category against the NumPy/SciPy model:
    // positions and rotation matrices within 1e-12 (a few products and sums of
    // sines and cosines of the same angles, offsets of at most a few metres;
    // they differ by rounding only).
    void outlinesMatchScipy()
    {
        GeometryRandom random(4901);
        QVector<RandomSystem> systems;
        QJsonArray json;
        for (int i = 0; i < 1000; ++i) {
            systems.append(random.system());
            // Appended in step with the systems, so that answer i belongs to system i.
            json.append(geomJsonSystem(systems.last()));
        }
        QJsonDocument out;
        QString error;
        QVERIFY2(HalcyraTest::runPythonOracle(GeometryOracle,
                                              QJsonDocument(QJsonObject{{"task", "outlines"}, {"systems", json}}),
                                              &out, &error),
                 qPrintable(error));
        const QJsonArray expected = out.array();
        QCOMPARE(expected.size(), systems.size());
        int placementsChecked = 0;
        for (int i = 0; i < systems.size(); ++i) {
            RandomSystem &s = systems[i];
            // The look-up captures a copy of the poses and therefore does not depend on the system
            // it is stored in.
            const QHash<QString, ComponentPose> poses = s.poses;
            s.input.componentPose = [poses](const QString &id) { return poses.value(id); };
            const QVector<Placement> placements = Pxl::systemOutlines(s.input);
            const QJsonArray want = expected[i].toArray();
            // The sizes must agree before the loop, which reads the script's list by the index of
            // ours.
            QVERIFY2(placements.size() == want.size(), qPrintable(QStringLiteral("system %1").arg(i)));
            for (int k = 0; k < placements.size(); ++k) {
                const QJsonObject w = want[k].toObject();
                const QJsonArray pos = w["pos"].toArray();
                const Point wantPos{pos[0].toDouble(), pos[1].toDouble(), pos[2].toDouble()};
                QVERIFY2(geomPointDistance(placements[k].position, wantPos) <= 1e-12,
                         qPrintable(QStringLiteral("system %1 placement %2 position").arg(i).arg(k)));
                QVERIFY2(geomMatrixDifference(placements[k], w["matrix"].toArray()) <= 1e-12,
                         qPrintable(QStringLiteral("system %1 placement %2 rotation").arg(i).arg(k)));
                QVERIFY(!placements[k].mirrored);
                ++placementsChecked;
            }
        }
        // Every category came up, and with it chains, clusters and single speakers.
        QVERIFY(placementsChecked > 1000);
    }

    // Mount angles 0, 5 and 5 degrees: running angles 0, -5 and -10 degrees;
    // each component sits at the previous offset plus the previous
    // component's pivot offset turned by that component's running angle.
    void chainMountAnglesAddUp()
    {
        // The pivot offset (0.1, 0, -1) has an x part, so turning it changes x and z in a way that
        // a purely vertical offset would not show.
        QVector<ChainComponent> chain(3);
        chain[0].mountAngle = 0;
        chain[1].mountAngle = 5;
        chain[2].mountAngle = 5;
        for (ChainComponent &c : chain) {
            c.pose.turnedOnGround = false;
            c.pivotOffset = {0.1, 0.0, -1.0};
        }
        const QVector<Placement> p = Pxl::chainOutlines(chain, false);
        QCOMPARE(p.size(), 3);
        const double deg = M_PI / 180;
        QCOMPARE(p[0].theta, 0.0);
        QCOMPARE(p[1].theta, -5 * deg);
        QCOMPARE(p[2].theta, -10 * deg);
        // The pivot offset turned by a about the y axis. At 0 it is (0.1, 0, -1); at -5 degrees it
        // is about (0.0125, 0, -1.0049), which puts the third component near (0.1125, 0, -2.0049).
        // The third mount angle has no part in that position; it affects only the component's own
        // theta.
        const auto turned = [](double a) { return Point{0.1 * std::cos(a) + std::sin(a), 0, -std::cos(a) + 0.1 * std::sin(a)}; };
        const Point p1 = turned(0);
        const Point p2 = p1 + turned(-5 * deg);
        QVERIFY(geomPointDistance(p[0].position, {0, 0, 0}) < 1e-15);
        QVERIFY(geomPointDistance(p[1].position, p1) < 1e-15);
        QVERIFY(geomPointDistance(p[2].position, p2) < 1e-15);
        // Upward: the offsets' z is mirrored and the angles turn the other way.
        const QVector<Placement> up = Pxl::chainOutlines(chain, true);
        QCOMPARE(up[2].theta, 10 * deg);
        QVERIFY(geomPointDistance(up[2].position, {p2.x, p2.y, -p2.z}) < 1e-15);
        QCOMPARE(up[2].sinPsi, 0.0); // not turned on ground
    }

    // With a mount angle of 7 and a theta of 20 degrees, the speaker ends at 20 - 7 = 13 degrees,
    // or at 20 + 7 = 27 when turned on the ground.
    void singleSpeakerTurnedOnGround()
    {
        ComponentPose pose;
        pose.groundPosition = {0.1, 0.2, 0.3};
        pose.rotate = {10, 20, 30};
        const double deg = M_PI / 180;
        for (bool turned : {false, true}) {
            pose.turnedOnGround = turned;
            const Placement p = Pxl::singleSpeakerOutline(pose, 7);
            QCOMPARE(p.theta, 20 * deg + (turned ? 7 : -7) * deg);
            // Turning on the ground adds half a turn to psi, which flips the sign of sine and
            // cosine: 0.5 becomes -0.5. The sines are compared rather than the angle, so a full
            // turn more or less makes no difference.
            QVERIFY(std::abs(p.sinPsi - std::sin(30 * deg + (turned ? M_PI : 0))) < 1e-15);
            QVERIFY(std::abs(p.cosPsi - std::cos(30 * deg + (turned ? M_PI : 0))) < 1e-15);
            QVERIFY(std::abs(p.sinPhi - std::sin(10 * deg)) < 1e-15);
            // The ground position comes back with its sign reversed, so that this point of the
            // component lies at the origin. Negation is exact, hence the distance of exactly 0.
            QVERIFY(geomPointDistance(p.position, {-0.1, -0.2, -0.3}) == 0.0);
        }
    }

    // A cluster has one placement per element, whatever its component count;
    // an unidentified setup has none and says so.
    void clusterPlacementCounts()
    {
        Pxl::SystemOutlineInput system;
        // Two components against five elements: a count taken from the components would give 2.
        // The pose look-up stays unset, and the count must still be right.
        system.category = 1;
        system.name = QStringLiteral("Box");
        system.components.resize(2);
        system.clusterSetupId = QStringLiteral("s");
        system.clusterElements.resize(5);
        QCOMPARE(Pxl::systemOutlines(system).size(), 5);
        system.category = 4;
        system.clusterElements.resize(1);
        QCOMPARE(Pxl::systemOutlines(system).size(), 1);
        system.clusterSetupId.clear();
        // Has to be registered before the call that logs. QTest also fails the test if the
        // announced message never arrives.
        QTest::ignoreMessage(QtCriticalMsg, "ClusterSetup for Box couldn't be identified");
        QVERIFY(Pxl::systemOutlines(system).isEmpty());
        // Category 5 yields no placements either, though components and an element are still set.
        // No message is announced for it.
        system.category = 5;
        QVERIFY(Pxl::systemOutlines(system).isEmpty());
        system.category = 2;
        system.components.clear();
        QVERIFY(Pxl::systemOutlines(system).isEmpty());
    }

    // A component point placed with a rigging outline record's coefficients
    // (x' = d f x + (b e + a f c) y + ...) lands where the views draw it: the
    // view's axes turned by the placement, then translated by the projected
    // position. Single-precision axes: within 1e-5 m for points of a few metres.
    void outlineRecordAndViewsAgree()
    {
        GeometryRandom random(4902);
        for (int i = 0; i < 500; ++i) {
            const Point pos = random.point(5);
            // The angles cover a full turn about each of the three axes, and the placement is not
            // mirrored.
            const Placement placement(random.uniform(-M_PI, M_PI), random.uniform(-M_PI, M_PI),
                                      random.uniform(-M_PI, M_PI), pos, false);
            const Point q = random.point(1.5);
            const Point system = geomOutlineRecordPlace(placement, q);
            const Point parent = placement.toParent(q);
            // The record's formula and Placement::toParent are separate computations in double
            // precision, hence the much tighter tolerance than for the views below.
            QVERIFY(geomPointDistance(system, parent) < 1e-12);
            const QVector3D ax = QVector3D(float(random.uniform(-1, 1)), float(random.uniform(-1, 1)), 0).normalized();
            // The top view, and a side view with a random horizontal axis and z upwards.
            for (const PlaneProjection &view : {PlaneProjection({1, 0, 0}, {0, 1, 0}), PlaneProjection(ax, {0, 0, 1})}) {
                // The order matters: the turned axes project the component point relative to the
                // placement, and only then is the placement's own projected position added. The
                // reference below projects the finished system point directly.
                const QPointF drawn = Pxl::placementTranslation(view, placement)
                                          .map(Pxl::rotatedProjection(view, placement)
                                                   .project(QVector3D(float(q.x), float(q.y), float(q.z))));
                const QPointF want = view.project(QVector3D(float(system.x), float(system.y), float(system.z)));
                QVERIFY2(QLineF(drawn, want).length() < 1e-5, qPrintable(QStringLiteral("placement %1").arg(i)));
            }
        }
    }

    void projections()
    {
        // The horizontal axis is a unit vector along (3, 4), so (3, 4, 2) lands at 0.6 * 3 + 0.8 *
        // 4 = 5 across and 2 up.
        const PlaneProjection side(QVector3D(0.6f, 0.8f, 0), {0, 0, 1});
        QCOMPARE(side.project({3, 4, 2}), QPointF(5, 2));
        // Each end goes through single precision: 0.1 becomes 0.1f.
        const QLineF l = side.projectLine({0.1, 0, 0}, {0, 1, -2});
        // The product has to be formed in float before it is widened; 0.1 * 0.6 in double would
        // give a slightly different number.
        QCOMPARE(l.p1(), QPointF(double(0.1f * 0.6f), 0));
        QCOMPARE(l.p2(), QPointF(double(0.8f), -2));
        QCOMPARE(PlaneProjection().project({1, 2, 3}), QPointF(1, 3));
    }

    void totalLength()
    {
        // The offsets have lengths 0.3, 0.5 and 0, so with the flag set the total is 2.5 + 0.3 +
        // 0.5 = 3.3. Without it the given length is returned and the pivots are ignored.
        const QVector<Point> pivots{{0, 0, -0.3}, {0.3, 0.4, 0}, {0, 0, 0}};
        QCOMPARE(Pxl::systemTotalLength(2.5, false, pivots), 2.5);
        // The lengths are taken in single precision and widened afterwards, so the expected value
        // is built the same way.
        QCOMPARE(Pxl::systemTotalLength(2.5, true, pivots), 2.5 + double(0.3f) + double(QVector3D(0.3f, 0.4f, 0).length()));
        QCOMPARE(Pxl::systemTotalLength(1.0, true, {}), 1.0);
    }

    void boundingRect()
    {
        // With nothing to enclose, a square of 20 by 20 around the origin is returned, not an
        // empty rectangle.
        QCOMPARE(Pxl::scenarioBoundingRect({}, {}), QRectF(-10, -10, 20, 20));
        // A point counts as a square of side 0.1 with the point as its top left corner, so a
        // single point still gives a rectangle with an area.
        QCOMPARE(Pxl::scenarioBoundingRect({}, {QPointF(3, 4)}), QRectF(3, 4, 0.1, 0.1));
        const QRectF both = Pxl::scenarioBoundingRect({QRectF(-1, -2, 1, 1)}, {QPointF(3, 4)});
        QCOMPARE(both.topLeft(), QPointF(-1, -2));
        // The far corner is 3 + 0.1 and 4 + 0.1. QRectF stores a width and a height, so these sums
        // carry rounding and need a tolerance.
        QVERIFY(std::abs(both.right() - 3.1) < 1e-12 && std::abs(both.bottom() - 4.1) < 1e-12);
    }

    void distances_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<float>("expected");
        // A y of NaN marks a gap. In the last row, joining the points on either side of the gap,
        // (2, 10) and (5, 0), would bring the line to about 2.87 from (2, 0); the expected 3 shows
        // that the gap is not bridged.
        const double nan = std::nan("");
        const float inf = std::numeric_limits<float>::infinity();
        // The nearest point is the start of the segment, not its extension: 3 and 4 give 5.
        QTest::newRow("before the start") << QPointF(-3, 4) << QVector<QPointF>{{0, 0}, {10, 0}} << 5.0f;
        QTest::newRow("beside the middle") << QPointF(4, -2) << QVector<QPointF>{{0, 0}, {10, 0}} << 2.0f;
        QTest::newRow("past the end") << QPointF(13, 4) << QVector<QPointF>{{0, 0}, {10, 0}} << 5.0f;
        // Both ends coincide, so the distance is to that point, again with sides 3 and 4. Dividing
        // by the segment's length would be a division by zero here.
        QTest::newRow("zero-length: the end") << QPointF(4, 5) << QVector<QPointF>{{1, 1}, {1, 1}} << 5.0f;
        // One point makes no segment, and without a segment the distance is infinite.
        QTest::newRow("one point") << QPointF(0, 0) << QVector<QPointF>{{1, 1}} << inf;
        QTest::newRow("no points") << QPointF(0, 0) << QVector<QPointF>{} << inf;
        QTest::newRow("all gaps") << QPointF(0, 0) << QVector<QPointF>{{1, nan}, {2, nan}, {3, nan}} << inf;
        // The gap point's two segments are skipped; the nearest left is (5, 0)-(6, 0).
        QTest::newRow("gap between pieces") << QPointF(2, 0)
                                            << QVector<QPointF>{{0, 10}, {2, 10}, {3, nan}, {5, 0}, {6, 0}} << 3.0f;
    }
    void distances()
    {
        QFETCH(QPointF, point);
        QFETCH(QVector<QPointF>, points);
        QFETCH(float, expected);
        const float d = Pxl::pointPolylineDistance(point, points);
        // Infinity needs its own branch, because infinity minus infinity is NaN and would fail a
        // tolerance check.
        if (std::isinf(expected))
            QVERIFY(std::isinf(d) && d > 0);
        else
            QVERIFY2(std::abs(d - expected) < 1e-6f, qPrintable(QString::number(d)));
    }

    // Random star-shaped polygons (closed, 3 to 12 corners) and segments:
    // distances and hits against Shapely. Distances within 2e-5 m (single
    // precision over coordinates of at most 12 m), hits within 1e-9 m (both
    // intersect in double precision).
    void polylinesMatchShapely()
    {
        GeometryRandom random(4903);
        struct Case
        {
            QVector<QPointF> poly;
            QPointF point;
            QLineF line;
        };
        QVector<Case> cases;
        QJsonArray json;
        for (int i = 0; i < 400; ++i) {
            Case c;
            const int n = random.integer(3, 12);
            const QPointF centre(random.uniform(-4, 4), random.uniform(-4, 4));
            QVector<double> angles;
            for (int k = 0; k < n; ++k)
                angles.append(random.uniform(0, 2 * M_PI));
            // Sorted angles make the corners run round the centre in one direction; unsorted ones
            // would make the outline cross itself at random.
            std::sort(angles.begin(), angles.end());
            for (double a : angles) {
                const double r = random.uniform(0.5, 6);
                c.poly.append(centre + QPointF(r * std::cos(a), r * std::sin(a)));
            }
            // Repeats the first corner, so that the closing side is part of the polyline.
            c.poly.append(c.poly.first());
            // Centres reach 4 and radii 6, so polygons stay within 10 of the origin. The range of
            // 12 puts points and line ends both inside and outside.
            c.point = QPointF(random.uniform(-12, 12), random.uniform(-12, 12));
            c.line = QLineF(random.uniform(-12, 12), random.uniform(-12, 12), random.uniform(-12, 12),
                            random.uniform(-12, 12));
            QJsonArray poly;
            for (const QPointF &p : c.poly)
                poly.append(QJsonArray{p.x(), p.y()});
            json.append(QJsonObject{{"poly", poly},
                                    {"point", QJsonArray{c.point.x(), c.point.y()}},
                                    {"line", QJsonArray{QJsonArray{c.line.x1(), c.line.y1()},
                                                        QJsonArray{c.line.x2(), c.line.y2()}}}});
            cases.append(c);
        }
        QJsonDocument out;
        QString error;
        QVERIFY2(HalcyraTest::runPythonOracle(GeometryOracle,
                                              QJsonDocument(QJsonObject{{"task", "polylines"}, {"cases", json}}), &out,
                                              &error),
                 qPrintable(error));
        const QJsonArray expected = out.array();
        QCOMPARE(expected.size(), cases.size());
        int hitsSeen = 0;
        for (int i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i];
            const QJsonObject want = expected[i].toObject();
            const QString where = QStringLiteral("case %1").arg(i);
            QVERIFY2(std::abs(Pxl::pointPolylineDistance(c.point, c.poly) - want["distance"].toDouble()) < 2e-5,
                     qPrintable(where));
            const QVector<QPointF> hits = Pxl::linePolylineIntersections(c.line, c.poly);
            const QJsonArray wantHits = want["hits"].toArray();
            QVERIFY2(hits.size() == wantHits.size(), qPrintable(where));
            // Hits are compared by index, so both sides must list them in the same order, from the
            // start of the line to its end.
            for (int k = 0; k < hits.size(); ++k) {
                const QPointF w(wantHits[k].toArray()[0].toDouble(), wantHits[k].toArray()[1].toDouble());
                QVERIFY2(QLineF(hits[k], w).length() < 1e-9, qPrintable(where));
            }
            // The yes-or-no test must agree with the list of hits for the same line.
            QCOMPARE(Pxl::lineCrossesPolyline(c.line, c.poly), !hits.isEmpty());
            hitsSeen += hits.size();
        }
        // Lines that miss their polygon compare two empty lists, so a minimum number of real hits
        // is required.
        QVERIFY(hitsSeen > 100);
    }

    void intersectionCases()
    {
        // Closed by repeating (0, 0). A corner belongs to two segments, so a line through it meets
        // both and the double hit has to be merged.
        const QVector<QPointF> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
        // Through two corners: each corner once.
        QCOMPARE(Pxl::linePolylineIntersections(QLineF(-1, -1, 3, 3), square), (QVector<QPointF>{{0, 0}, {2, 2}}));
        // Sorted along the line, whichever way it runs.
        QCOMPARE(Pxl::linePolylineIntersections(QLineF(3, 1, -1, 1), square), (QVector<QPointF>{{2, 1}, {0, 1}}));
        // Open polyline: no closing segment.
        QCOMPARE(Pxl::linePolylineIntersections(QLineF(-1, 1, 3, 1), square.mid(0, 4)), (QVector<QPointF>{{2, 1}}));
        // Bounded: a line that stops short meets nothing.
        QVERIFY(Pxl::linePolylineIntersections(QLineF(0.5, 1, 1.5, 1), square).isEmpty());
        QVERIFY(!Pxl::lineCrossesPolyline(QLineF(0.5, 1, 1.5, 1), square));
        // A single point has no segment to cross.
        QVERIFY(!Pxl::lineCrossesPolyline(QLineF(-1, 1, 3, 1), {{0, 0}}));
    }

    void areas()
    {
        // The line at y = 1 crosses the first two squares, over x from 0 to 2 and from 5 to 7; the
        // third begins at y = 10. It has the greatest height, so including it by mistake would
        // change the maximum.
        const QVector<AreaOutline> areas{geomSquareArea(0, 0, 2, 1.0), geomSquareArea(5, 0, 2, 0.5),
                                         geomSquareArea(0, 10, 1, 9.0)};
        const QLineF line(-1, 1, 8, 1);
        QCOMPARE(Pxl::lineAreaIntersections(line, areas),
                 (QVector<QPointF>{{0, 1}, {2, 1}, {5, 1}, {7, 1}}));
        // Farthest is measured from the start of the line, here (-1, 1).
        QCOMPARE(Pxl::farthestAreaIntersection(line, areas).value(), QPointF(7, 1));
        // Without a hit the optional is empty, whereas the greatest height below falls back to
        // 0.0.
        QVERIFY(!Pxl::farthestAreaIntersection(QLineF(-1, -5, 8, -5), areas).has_value());
        // Heights at the hits: 1.0, 1.2, 1.0, 1.2; the third area is not crossed.
        QCOMPARE(Pxl::maxAreaHeightAlongLine(line, areas), 1.2);
        QCOMPARE(Pxl::maxAreaHeightAlongLine(QLineF(-1, -5, 8, -5), areas), 0.0);
        // The result holds indices into the list of areas.
        QCOMPARE(Pxl::areasCrossedByLine(line, areas), (QVector<int>{0, 1}));
    }

    void areaSegments()
    {
        const AreaOutline square = geomSquareArea(0, 0, 2, 1.0);
        // A null area is accepted and gives no segments.
        QVERIFY(Pxl::listenerAreaLineSegments(nullptr, QLineF(0, 0, 1, 1)).empty());
        // The line is extended backwards by its length: from (1, 1) to (3, 1) becomes (-1, 1) to (3, 1).
        std::vector<Pxl::AreaLineSegment> s = Pxl::listenerAreaLineSegments(&square, QLineF(1, 1, 3, 1));
        QCOMPARE(int(s.size()), 1);
        // The piece starts at x = 0 although the given line starts at x = 1, which shows the
        // backward extension. The heights come from heightAt at the two ends: 1.0 at x = 0 and 1.2
        // at x = 2.
        QCOMPARE(s[0].startX, 0.0);
        QCOMPARE(s[0].endX, 2.0);
        QCOMPARE(s[0].startZ, 1.0);
        QCOMPARE(s[0].endZ, 1.2);
        // Inside even when extended: no hits, nothing; one hit: nothing.
        QVERIFY(Pxl::listenerAreaLineSegments(&square, QLineF(1.5, 1, 1.8, 1)).empty());
        // Extended, this line runs from x = 0.5 to 2.5 and meets only the side at x = 2. A piece
        // needs two hits.
        QVERIFY(Pxl::listenerAreaLineSegments(&square, QLineF(1.5, 1, 2.5, 1)).empty());

        // A U shape: a line across both arms has four hits, two pieces.
        AreaOutline u;
        // The arms cover x from 0 to 1 and from 2 to 3, joined below y = 1.
        u.outline = QPolygonF({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 0}});
        u.heightAt = [](const QPointF &) { return 0.0; };
        // Extended by its length of 2.5 the line starts at (-1, 2) and hits x = 0, 1, 2 and 3.
        // Hits are paired in order, first with second and third with fourth, so the opening
        // between the arms is left out.
        s = Pxl::listenerAreaLineSegments(&u, QLineF(1.5, 2, 4, 2));
        QCOMPARE(int(s.size()), 2);
        QCOMPARE(QPointF(s[0].startX, s[0].startY), QPointF(0, 2));
        QCOMPARE(QPointF(s[0].endX, s[0].endY), QPointF(1, 2));
        QCOMPARE(QPointF(s[1].startX, s[1].startY), QPointF(2, 2));
        QCOMPARE(QPointF(s[1].endX, s[1].endY), QPointF(3, 2));
        // Extended to (-1, -1)-(2, 2): the corners (0, 0) and (1, 1), each once,
        // and (2, 2) on the right arm: three hits, the middle one dropped.
        s = Pxl::listenerAreaLineSegments(&u, QLineF(0.5, 0.5, 2, 2));
        // The first and last hits form one piece from (0, 0) to (2, 2), which passes through the
        // dropped corner.
        QCOMPARE(int(s.size()), 1);
        QCOMPARE(QPointF(s[0].startX, s[0].startY), QPointF(0, 0));
        QCOMPARE(QPointF(s[0].endX, s[0].endY), QPointF(2, 2));
        // Five hits: logged and ignored.
        AreaOutline w;
        // Three arms, over x from 0 to 1, 2 to 3 and 4 to 5. The line below hits x = 0, 1, 2, 3
        // and 4 but stops at 4.5, before the last side, which leaves an odd number.
        w.outline = QPolygonF({{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1},
                               {1, 3}, {0, 3}, {0, 0}});
        // Extended to (-0.5, 2)-(4.5, 2), ending inside the last arm.
        QTest::ignoreMessage(QtWarningMsg, "listener area with odd number 5 of intersections unsupported -> IGNORED");
        QVERIFY(Pxl::listenerAreaLineSegments(&w, QLineF(2, 2, 4.5, 2)).empty());
    }
};

HALCYRA_TEST_MAIN(TestScenarioGeometry)
#include "tst_scenariogeometry.moc"
