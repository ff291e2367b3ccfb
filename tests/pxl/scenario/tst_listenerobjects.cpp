// Listener objects over a working scenario: new objects with their default
// rows and colours, the keys of the five area shapes, positions with their
// level from a fake level source, averaging groups, cloning, refused
// additions, the table model and the line questions asked of its areas.

#include <QAbstractItemModelTester>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlField>
#include <QSqlQuery>
#include <QtTest>

#include <cmath>
#include <limits>

#include "pxl/scenario/listenerareageometry.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listeneraverage.h"
#include "pxl/scenario/listenerobjectstyle.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/core/metatypes.h"
#include "support/widgettestmain.h"
#include "pxl/scenario/listenerrig.h"

using ListenerTestRig = ListenerRig::Rig;
using Pxl::ListenerAreaObject;
using Pxl::ListenerAverage;
using Pxl::ListenerObject;
using Pxl::ListenerPosition;

namespace {

// The area of a new object of the type, its id through *id.
template<typename T = ListenerObject>
T *listenerAdd(ListenerTestRig &rig, int type, int *id = nullptr)
{
    // The new id is positive on success and -1 when the model refuses the type or the database
    // refuses the rows, so a caller that passes an id pointer can tell the two apart.
    const int added = rig.model()->addListenerObject(type);
    if (id)
        *id = added;
    // The id is turned into a row first because rows shift when objects are removed, while ids
    // stay. The cast gives null when the object is of another class than T, for example when
    // ListenerAreaObject is asked for with type 0 or 6.
    return qobject_cast<T *>(rig.model()->listenerObjectAt(rig.model()->rowOfId(added)));
}

// Gives one text per vertex, its columns joined by commas, so a new rectangle reads "0, 10, 10,
// 0". The order by vertex_no makes whole lists comparable, and an object without geometry gives an
// empty list. It reads the database and not the object, so edits still waiting to be written do
// not show.
QStringList listenerGeometryRows(ListenerTestRig &rig, int id)
{
    return rig.rows(QStringLiteral("SELECT vertex_no, pos_x, pos_y, pos_z FROM listener_object_geometry "
                                   "WHERE listener_object_id = %1 ORDER BY vertex_no;")
                        .arg(id));
}

// False for NaN as well as for both infinities, so one check covers a division by zero and an
// overflow in any of the three coordinates.
bool listenerFinite(const QVector3D &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot ending in
// _data first to fill the table of its namesake. Each test function builds its own rig, so no test
// depends on rows or colours left by another.
class TestListenerObjects : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so what it calls has to stand
    // being called many times.
    void init();

    void newObjects_data();
    void newObjects();
    void newObjectsTakeTheNextColours();
    void areaKeys_data();
    void areaKeys();
    void changedKeys_data();
    void changedKeys();
    void geometryIsWrittenAndReadBack();
    void damagedGeometryLoadsWithoutNaN();
    void missingGeometryRowMakesTheScenarioIncomplete();
    void positionAsksOnceAfterABurst();
    void changeDuringAComputationDropsItsResult();
    void noAudioSystemReadsTheLowestDouble();
    void averagesWeighTheirMembers();
    void averageMembersGoWithTheirObjects();
    void averageRewritesItsRowsOnSave();
    void cloning_data();
    void cloning();
    void cloningNothingWritesNothing();
    void refusedInsertStoresNothing();
    void modelAnswersAndPassesTheTester();
    void unknownTypeStopsTheReload();
    void lineQuestionsOfTheAreas();
    void stackingFollowsHeightThenRows();
    void directionsOfPositionsAndAreas();
    void computedFlagByFileVersion();
    void iconsFollowTheColour();
    void refusedPositionHoldsBackNoLaterEdit();
};

void TestListenerObjects::init()
{
    Pxl::registerMetaTypes();
}

// The geometry column holds the rows expected in the database right after the addition. Vertex 0
// carries length or radius, then width or angle, then rise. The trapeziums keep their back width
// in pos_y of a vertex 1, the annular sector its outer radius in pos_x of a vertex 1.
void TestListenerObjects::newObjects_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QStringList>("geometry");
    QTest::newRow("position") << 0 << "Position" << "Position" << QStringList();
    QTest::newRow("rectangle") << 1 << "Rectangle" << "Rectangular Area" << QStringList{"0, 10, 10, 0"};
    QTest::newRow("trapezium") << 2 << "Trapezium" << "Trapezoidal Area" << QStringList{"0, 10, 7, 0", "1, 0, 11, 0"};
    QTest::newRow("right trapezium") << 3 << "Right Trapezium" << "Right Trapezoidal Area"
                                     << QStringList{"0, 10, 7, 0", "1, 0, 11, 0"};
    QTest::newRow("sector") << 4 << "Circular Sector" << "Circular Sector Area" << QStringList{"0, 7, 90, 0"};
    QTest::newRow("annular sector") << 5 << "Annular Sector" << "Circular Sector Area"
                                    << QStringList{"0, 5, 90, 0", "1, 10, 0, 0"};
    QTest::newRow("average") << 6 << "Averaging Group" << "Averaging Group" << QStringList();
}

// Checks the same new object three ways: through its own getters, through its database rows and
// through the model's roles. The id is fetched separately because the row of the object is looked
// up from it.
void TestListenerObjects::newObjects()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, tooltip);
    QFETCH(QStringList, geometry);
    ListenerTestRig rig;
    // QVERIFY2 returns from the test function on failure, so the lines after it can use the rig
    // without further checks.
    QVERIFY2(rig.ok, qPrintable(rig.error));
    int id = -1;
    ListenerObject *object = listenerAdd(rig, type, &id);
    QVERIFY(id > 0);
    QVERIFY(object);
    QCOMPARE(object->objectType(), type);
    QCOMPARE(object->name(), name);
    // The height is written as a float because QVector3D stores floats; 1.6 as a double would not
    // be the same number.
    QCOMPARE(object->position(), QVector3D(0, 0, 1.6f));
    QCOMPARE(listenerGeometryRows(rig, id), geometry);
    const QModelIndex nameCell = rig.model()->index(rig.model()->rowOfId(id), 2);
    QCOMPARE(nameCell.data(Qt::ToolTipRole).toString(), tooltip);
    QCOMPARE(nameCell.data(Pxl::ListenerObjectsModel::ListenerObjectRole).value<ListenerObject *>(), object);
    // Types 0 and 6 are not areas, so the cast gives null for them and only the five shapes are
    // asked for completeness and surface.
    if (auto *area = qobject_cast<ListenerAreaObject *>(object)) {
        QVERIFY(area->isGeometryComplete());
        QVERIFY(area->surfaceArea() > 0);
    }
}

void TestListenerObjects::newObjectsTakeTheNextColours()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    const Pxl::ListenerObjectStyle &style = Pxl::ListenerObjectStyle::instance();
    // The three additions use different types on purpose: the colour index counts additions of
    // every kind together, not per type.
    QCOMPARE(listenerAdd(rig, 1)->colour().name(), style.colourCycleColour(0).name());
    QCOMPARE(listenerAdd(rig, 2)->colour().name(), style.colourCycleColour(1).name());
    QCOMPARE(listenerAdd(rig, 0)->colour().name(), style.colourCycleColour(2).name());
    // The index of the next colour is kept in the scenario's own row, so after indexes 0, 1 and 2
    // were handed out the database holds 3.
    QCOMPARE(rig.scalar(QStringLiteral("SELECT listener_colour_index FROM scenario;")).toInt(), 3);
    // The cycle's hue steps of 97.5 degrees from yellow (60): 60, 157, 255.
    QCOMPARE(style.colourCycleColour(1).hsvHue(), 157);
    QCOMPARE(style.colourCycleColour(2).hsvHue(), 255);
}

// Each row sets the keys of "before", then sets one key to "value". "applied" is what setValue
// must return after its limits, and "stored" is what other keys must read afterwards. Lengths have
// a floor of 0.01, and the total length is the slope over run and rise.
void TestListenerObjects::areaKeys_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantMap>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("applied");
    QTest::addColumn<QVariantMap>("stored");
    // With a rise of 3, a total length of 5 needs a run of 4, since 3, 4 and 5 form a right
    // triangle. Several rows below use the same numbers.
    const QVariantMap rise3{{"rect.pos_z", 3.0}};
    QTest::newRow("rect l_total over the rise") << 1 << rise3 << "calc.l_total" << 5.0 << 5.0
                                                << QVariantMap{{"rect.pos_x", 4.0}};
    // A total length of 2 cannot span a rise of 3. The run falls to its floor of 0.01, and the
    // value handed back is the slope that results, sqrt(0.0001 + 9), not the 2 that was asked for.
    QTest::newRow("rect l_total below the rise") << 1 << rise3 << "calc.l_total" << 2.0 << std::sqrt(0.0001 + 9)
                                                 << QVariantMap{{"rect.pos_x", 0.01}};
    QTest::newRow("rect width floor") << 1 << QVariantMap() << "rect.pos_y" << -1.0 << 0.01
                                      << QVariantMap{{"rect.pos_y", 0.01}};
    // Corners: the opposite corner B = (10, 5) or F = (0, -5) stays.
    QTest::newRow("rect fl_x") << 1 << QVariantMap() << "calc.fl_x" << 2.0 << 2.0
                               << QVariantMap{{"pos_x", 2.0}, {"pos_y", 0.0}, {"rect.pos_x", 8.0}, {"rect.pos_y", 10.0}};
    // The front corner may not pass the back one at y = 5, so 6 is cut to 4.99. That leaves a
    // width of 0.01 with its middle at (4.99 + 5) / 2 = 4.995.
    QTest::newRow("rect fl_y past the back") << 1 << QVariantMap() << "calc.fl_y" << 6.0 << 4.99
                                             << QVariantMap{{"pos_x", 0.0}, {"pos_y", 4.995}, {"rect.pos_y", 0.01}};
    // The front corner stays at y = -5 while the back one goes to 7: the width becomes 12 and the
    // middle of the front edge moves to (-5 + 7) / 2 = 1.
    QTest::newRow("rect br_y") << 1 << QVariantMap() << "calc.br_y" << 7.0 << 7.0
                               << QVariantMap{{"pos_y", 1.0}, {"rect.pos_x", 10.0}, {"rect.pos_y", 12.0}};
    // Turned by 90 degrees the length runs along +y, so x now measures the width. The front corner
    // sits at x = 5 and the back one goes from -5 to -8: width 13, middle (5 - 8) / 2 = -1.5,
    // length still 10. The corner keys are thus scenario coordinates, not the area's own.
    QTest::newRow("rect br_x turned") << 1 << QVariantMap{{"dir_phi", 90.0}} << "calc.br_x" << -8.0 << -8.0
                                      << QVariantMap{{"pos_x", -1.5}, {"rect.pos_y", 13.0}, {"rect.pos_x", 10.0}};
    // The calculated key of a trapezium is the sloped length too: 5 over a rise of 3 is stored as
    // a depth of 4.
    QTest::newRow("trapezium any calc key") << 2 << QVariantMap{{"geom.pos_z", 3.0}} << "calc.depth" << 5.0 << 5.0
                                            << QVariantMap{{"geom.pos_x", 4.0}};
    QTest::newRow("trapezium back width floor") << 2 << QVariantMap() << "geom2.pos_y" << 0.0 << 0.01
                                                << QVariantMap{{"geom2.pos_y", 0.01}};
    QTest::newRow("right trapezium depth floor") << 3 << QVariantMap() << "geom.pos_x" << -4.0 << 0.01
                                                 << QVariantMap{{"geom.pos_x", 0.01}};
    QTest::newRow("sector radius floor") << 4 << QVariantMap() << "geom.pos_x" << 0.0 << 0.01
                                         << QVariantMap{{"geom.pos_x", 0.01}};
    QTest::newRow("sector l_total") << 4 << QVariantMap{{"geom.pos_z", 3.0}} << "calc.l_total" << 5.0 << 5.0
                                    << QVariantMap{{"geom.pos_x", 4.0}};
    // The inner radius must stay 0.01 below the outer one, so 12 against an outer radius of 10
    // becomes 9.99. The next row holds the same gap from the other side: 3 against an inner radius
    // of 5 becomes 5.01.
    QTest::newRow("ring inner below outer") << 5 << QVariantMap() << "geom.pos_x" << 12.0 << 9.99
                                            << QVariantMap{{"geom.pos_x", 9.99}};
    QTest::newRow("ring outer above inner") << 5 << QVariantMap() << "geom2.pos_x" << 3.0 << 5.01
                                            << QVariantMap{{"geom2.pos_x", 5.01}};
    // The sloped length of a ring runs from the inner to the outer radius. A length of 5 over a
    // rise of 3 gives a run of 4, which is added to the inner radius 5, so the outer radius
    // becomes 9.
    QTest::newRow("ring l_total") << 5 << QVariantMap{{"geom.pos_z", 3.0}} << "calc.l_total" << 5.0 << 5.0
                                  << QVariantMap{{"geom2.pos_x", 9.0}};
}

// Drives one row of the table through setValue and value alone, so the limits are checked where an
// editor of the values would meet them.
void TestListenerObjects::areaKeys()
{
    QFETCH(int, type);
    QFETCH(QVariantMap, before);
    QFETCH(QString, key);
    QFETCH(double, value);
    QFETCH(double, applied);
    QFETCH(QVariantMap, stored);
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    auto *area = listenerAdd<ListenerAreaObject>(rig, type);
    QVERIFY(area);
    // A QVariantMap is walked in the order of its keys, not in the order written in the table. The
    // rows here preset a single key, so the order makes no difference.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        area->setValue(it.key(), it.value());
    // setValue hands back the value that took effect after clamping, which can differ from the
    // argument.
    const double result = area->setValue(key, value).toDouble();
    QVERIFY2(std::abs(result - applied) < 1e-9, qPrintable(QString::number(result)));
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const double now = area->value(it.key()).toDouble();
        QVERIFY2(std::abs(now - it.value().toDouble()) < 1e-9, qPrintable(it.key() + QStringLiteral(" = ") + QString::number(now)));
    }
}

// Changing "key" must announce every key in "announced" and none in "silent". The silent list
// matters as much as the other: it holds the keys that do not depend on the changed one.
void TestListenerObjects::changedKeys_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("announced");
    QTest::addColumn<QStringList>("silent");
    const QStringList corners{"calc.fl_x", "calc.fl_y", "calc.br_x", "calc.br_y"};
    // The corners are points in the plan, so raising the back edge leaves them where they are and
    // only lengthens the slope.
    QTest::newRow("rect rise") << 1 << "rect.pos_z" << QStringList{"rect.pos_z", "calc.l_total"} << corners;
    // All four corner keys are announced, also the two x keys, whose values a new width does not
    // change while the area lies at angle 0.
    QTest::newRow("rect width") << 1 << "rect.pos_y" << (QStringList{"rect.pos_y"} + corners)
                                << QStringList{"calc.l_total"};
    QTest::newRow("rect x") << 1 << "pos_x" << QStringList{"pos_x", "calc.fl_x", "calc.br_x"}
                            << QStringList{"calc.fl_y", "calc.l_total"};
    // The slope of a ring depends on the difference of its radii, so a new outer radius changes
    // the total length. The back width of a trapezium, in the row below, does not enter its slope.
    QTest::newRow("ring outer") << 5 << "geom2.pos_x" << QStringList{"geom2.pos_x", "calc.l_total"} << QStringList();
    QTest::newRow("trapezium back width") << 2 << "geom2.pos_y" << QStringList{"geom2.pos_y"}
                                          << QStringList{"calc.l_total"};
}

void TestListenerObjects::changedKeys()
{
    QFETCH(int, type);
    QFETCH(QString, key);
    QFETCH(QStringList, announced);
    QFETCH(QStringList, silent);
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    auto *area = listenerAdd<ListenerAreaObject>(rig, type);
    QSignalSpy spy(area, &Pxl::AbstractPersistentObject::somethingChanged);
    // Adding 1.5 to the present value makes sure it really changes. The signals are read straight
    // after the call without an event loop, so they have to be emitted inside setValue.
    area->setValue(key, area->value(key).toDouble() + 1.5);
    QStringList keys;
    for (const QList<QVariant> &args : qAsConst(spy))
        keys << args.at(0).toString();
    for (const QString &k : announced)
        QVERIFY2(keys.contains(k), qPrintable(k));
    for (const QString &k : silent)
        QVERIFY2(!keys.contains(k), qPrintable(k));
}

// Takes the ring because it uses both vertices: the outer radius lives in row 1 and the rise in
// row 0. One test thus covers that each key is written to, and read from, its own row.
void TestListenerObjects::geometryIsWrittenAndReadBack()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    int id = -1;
    auto *ring = listenerAdd<ListenerAreaObject>(rig, 5, &id);
    ring->setValue(QStringLiteral("geom2.pos_x"), 14.0);
    ring->setValue(QStringLiteral("geom.pos_z"), 2.5);
    ring->setValue(QStringLiteral("name"), QStringLiteral("Balcony"));
    // Written 100 ms after the last change.
    QTRY_COMPARE(listenerGeometryRows(rig, id), (QStringList{"0, 5, 90, 2.5", "1, 14, 0, 0"}));
    // This is a plain comparison without waiting: once the geometry is in the database, the name
    // changed along with it must be there too.
    QCOMPARE(rig.scalar(QStringLiteral("SELECT name FROM listener_object WHERE id = %1;").arg(id)).toString(),
             QStringLiteral("Balcony"));
    // A fresh scenario manager reads the same.
    rig.manager->reloadModels();
    // The object is looked up again by its id, because reloading builds new objects. The pointer
    // from before the reload is not used any more.
    auto *again = qobject_cast<ListenerAreaObject *>(rig.model()->listenerObjectAt(rig.model()->rowOfId(id)));
    QVERIFY(again);
    QCOMPARE(again->shape().c, 14.0);
    QCOMPARE(again->shape().rise, 2.5);
    // Dragging the outer radius handle writes vertex 1.
    QSignalSpy spy(again, &Pxl::AbstractPersistentObject::somethingChanged);
    // With the ring's centre at the origin, the point (0, 12) is 12 away from it, and that
    // distance becomes the outer radius. Only the length matters here, not the direction.
    again->dragHandle(6, QPointF(0, 12));
    // At least two keys change with the outer radius: geom2.pos_x itself and calc.l_total, as in
    // the table of changedKeys.
    QVERIFY(spy.count() >= 2);
    QTRY_COMPARE(listenerGeometryRows(rig, id), (QStringList{"0, 5, 90, 2.5", "1, 12, 0, 0"}));
}

// The rows go in before the model loads, so they bypass the limits that setValue keeps. Each one
// would lead to a division by zero or worse if used as it stands: a rectangle of length 0 with a
// rise of 2, a ring with both radii 5, and a sector of radius 0.
void TestListenerObjects::damagedGeometryLoadsWithoutNaN()
{
    // SQLite reads 1e999 in the second statement as infinity, since it is beyond the range of a
    // double. The sector therefore tests an infinite rise on top of its radius of 0.
    ListenerTestRig rig({QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, colour) "
                            "VALUES (11, 'Flat', 1, 0, 0, 0, 1, '#ff0000'), (12, 'Ring', 5, 0, 0, 0, 1, '#00ff00'), "
                            "(13, 'Pie', 4, 0, 0, 0, 1, '#0000ff');"),
             QStringLiteral("INSERT INTO listener_object_geometry VALUES (11, 0, 0, 10, 2), (12, 0, 5, 90, 2), "
                            "(12, 1, 5, 0, 0), (13, 0, 0, 90, 1e999);")});
    QVERIFY2(rig.ok, qPrintable(rig.error));
    const QVector<ListenerAreaObject *> areas = rig.model()->listenerAreas();
    QCOMPARE(areas.size(), 3);
    for (ListenerAreaObject *area : areas) {
        QVERIFY(std::isfinite(area->surfaceArea()));
        QVERIFY(std::isfinite(area->heightAt(QPointF(3, 1))));
        QVERIFY(std::isfinite(area->value(QStringLiteral("calc.l_total")).toDouble()));
        // Even a shape without extent must give at least one point, and the weights must still add
        // up to 1. Otherwise an average over such an area would divide by nothing or come out too
        // small.
        const QVector<ListenerObject::WeightedPoint> points = area->weightedPoints(2.0);
        QVERIFY(!points.isEmpty());
        double sum = 0;
        for (const ListenerObject::WeightedPoint &p : points) {
            QVERIFY(listenerFinite(p.point));
            sum += p.weight;
        }
        QVERIFY(std::abs(sum - 1.0) < 1e-9);
    }
}

// A trapezium needs vertex 0 and vertex 1, and only vertex 0 is stored here. The area must still
// load and stay usable, while the model and the check of the scenario both report the gap.
void TestListenerObjects::missingGeometryRowMakesTheScenarioIncomplete()
{
    ListenerTestRig rig({QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, colour) "
                            "VALUES (21, 'Half', 2, 0, 0, 0, 1, '#ff0000');"),
             QStringLiteral("INSERT INTO listener_object_geometry VALUES (21, 0, 10, 7, 0);")});
    QVERIFY2(rig.ok, qPrintable(rig.error));
    // The expected warning has to be announced before the call that logs it. Qt Test also fails
    // the test if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, "id 21 not found in listener_object");
    QVERIFY(!rig.model()->areAllAreasComplete());
    QCOMPARE(rig.manager->checkScenario(), Pxl::ScenarioDbManager::FileState(3));
    // Its back width reads as the smallest width.
    QCOMPARE(rig.model()->listenerAreas().first()->shape().c, 0.01);
}

// Follows the life of a level: none at first, one request after several changes, the answer, then
// a new request once the audio system has changed. The fake source records each request and
// answers only when the test calls complete, so the test decides the timing.
void TestListenerObjects::positionAsksOnceAfterABurst()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    auto *position = listenerAdd<ListenerPosition>(rig, 0);
    QVERIFY(position && rig.source);
    // The lowest double means that there is no level. It is a finite number, so it can be stored,
    // compared and sorted, unlike NaN.
    QCOMPARE(position->value(QStringLiteral("calc.spl_total")).toDouble(), std::numeric_limits<double>::lowest());
    QSignalSpy spy(position, &Pxl::AbstractPersistentObject::somethingChanged);
    // Both changes are made before control returns to the event loop. That is what lets the
    // position gather them into one request.
    position->setValue(QStringLiteral("pos_x"), 1.0);
    position->setValue(QStringLiteral("pos_y"), 2.0);
    // One request, for the position after both changes.
    QTRY_COMPARE(rig.source->requests.size(), 1);
    QCOMPARE(rig.source->requests.first(), QVector3D(1, 2, 1.6f));
    rig.source->pending.first().complete(92.5);
    // The answer reaches the position through the event loop, so the test has to wait for it. The
    // next line makes sure that taking in the level is not itself seen as a change that asks
    // again.
    QTRY_COMPARE(position->value(QStringLiteral("calc.spl_total")).toDouble(), 92.5);
    QCOMPARE(rig.source->requests.size(), 1);
    // A change of direction, name or colour asks for nothing.
    position->setValue(QStringLiteral("dir_phi"), 45.0);
    position->setValue(QStringLiteral("name"), QStringLiteral("Mix"));
    position->setValue(QStringLiteral("colour"), QStringLiteral("#123456"));
    QCOMPARE(position->value(QStringLiteral("calc.spl_total")).toDouble(), 92.5);
    // A new audio system invalidates the level at once and asks again.
    spy.clear();
    rig.source->rebuild();
    // Nothing waits between rebuild and this check: the old level has to be withdrawn, with its
    // signal, during the call. Only the new request at the end may come later.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("calc.spl_total"));
    QCOMPARE(position->value(QStringLiteral("calc.spl_total")).toDouble(), std::numeric_limits<double>::lowest());
    QTRY_COMPARE(rig.source->requests.size(), 2);
}

// The danger here is a late answer: 50 belongs to the place before the move and would be shown for
// the new one if it were taken in.
void TestListenerObjects::changeDuringAComputationDropsItsResult()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    auto *position = listenerAdd<ListenerPosition>(rig, 0);
    position->setValue(QStringLiteral("pos_z"), 1.2);
    QTRY_COMPARE(rig.source->requests.size(), 1);
    // The position moves while its level is computed: that level is dropped.
    position->setValue(QStringLiteral("pos_x"), 4.0);
    // The first request is finished only after the move. The second request is then awaited, and
    // the level must still read as none. Finished entries stay in the pending list, so the second
    // one is found at index 1 further down.
    rig.source->pending[0].complete(50.0);
    QTRY_COMPARE(rig.source->requests.size(), 2);
    QCOMPARE(position->value(QStringLiteral("calc.spl_total")).toDouble(), std::numeric_limits<double>::lowest());
    // The new request carries the whole present place: x from the second change and z = 1.2 from
    // the first.
    QCOMPARE(rig.source->requests[1], QVector3D(4, 0, 1.2f));
    // The spy is created before the second answer, so the signal cannot slip past it. wait only
    // succeeds if the signal comes while the event loop runs, which means after complete has
    // returned.
    QSignalSpy spy(position, &Pxl::AbstractPersistentObject::somethingChanged);
    rig.source->pending[1].complete(70.0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(position->value(QStringLiteral("calc.spl_total")).toDouble(), 70.0);
}

// Two different ways of having no level: a source that is asked but has no audio system, and no
// source at all. The number is spelled out here instead of using numeric_limits, so the exact
// value is fixed by the test.
void TestListenerObjects::noAudioSystemReadsTheLowestDouble()
{
    {
        ListenerTestRig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        rig.source->hasAudioSystem = false;
        auto *position = listenerAdd<ListenerPosition>(rig, 0);
        QSignalSpy spy(position, &Pxl::AbstractPersistentObject::somethingChanged);
        position->setValue(QStringLiteral("pos_y"), 3.0);
        QTRY_COMPARE(rig.source->requests.size(), 1);
        // One signal belongs to pos_y and a further one follows when the request ends. Waiting for
        // both makes sure the value below is read after the source has answered, not before.
        QTRY_VERIFY(spy.count() >= 2);
        QCOMPARE(position->value(QStringLiteral("calc.spl_total")).toDouble(), -1.7976931348623157e308);
    }
    // Without any level source the position simply has no level.
    ListenerTestRig bare({}, false);
    QVERIFY2(bare.ok, qPrintable(bare.error));
    auto *position = listenerAdd<ListenerPosition>(bare, 0);
    position->setValue(QStringLiteral("pos_y"), 3.0);
    QCOMPARE(position->value(QStringLiteral("calc.spl_total")).toDouble(), -1.7976931348623157e308);
}

// A member's share is its weight over the sum of all weights, and an area spreads its share evenly
// over its points. With weights 1 and 3 the position gets 1/4 and the area 3/4.
void TestListenerObjects::averagesWeighTheirMembers()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    auto *position = listenerAdd<ListenerPosition>(rig, 0);
    auto *area = listenerAdd<ListenerAreaObject>(rig, 1);
    auto *other = listenerAdd<ListenerPosition>(rig, 0);
    auto *average = listenerAdd<ListenerAverage>(rig, 6);
    QVERIFY(position && area && other && average);
    // A group without members is a normal state: it gives no points and a null rectangle, and
    // callers have to expect both.
    QVERIFY(!average->hasPoints());
    QVERIFY(average->weightedPoints(1).isEmpty());
    QVERIFY(average->boundingRect().isNull());

    average->addMember(position, 1);
    average->addMember(area, 3);
    QCOMPARE(average->memberIds(), (QVector<int>{position->id(), area->id()}));
    QCOMPARE(average->memberAt(1).object, area);
    const QVector<ListenerObject::WeightedPoint> points = average->weightedPoints(1);
    // The position gives one point. The 10 by 10 rectangle at a spacing of 1 gives 13 by 13 = 169,
    // and each of these weighs 0.75 / 169.
    QCOMPARE(points.size(), 1 + 169);
    QCOMPARE(points.first().weight, 0.25);
    double sum = 0;
    for (int i = 1; i < points.size(); ++i) {
        QVERIFY(std::abs(points[i].weight - 0.75 / 169) < 1e-15);
        sum += points[i].weight;
    }
    QVERIFY(std::abs(sum + 0.25 - 1) < 1e-12);
    // The rectangle reaches from x = 0 to 10 and from y = -5 to 5. The small square of the
    // position at the origin lies within it and adds nothing.
    QCOMPARE(average->boundingRect(), QRectF(0, -5, 10, 10));

    // Changes of members are passed on; others are not.
    QSignalSpy members(average, &ListenerObject::somethingChangedOnMember);
    area->setValue(QStringLiteral("pos_x"), 2.0);
    // pos_x with the corners it moves.
    QSet<QString> passed;
    for (const QList<QVariant> &args : qAsConst(members))
        passed.insert(args.at(0).toString());
    QCOMPARE(passed, (QSet<QString>{"pos_x", "calc.fl_x", "calc.br_x"}));
    other->setValue(QStringLiteral("pos_x"), 2.0);
    // The count stays at the three signals of the area. The second position is in the same model
    // but not in the group, so moving it must not reach the group's listeners.
    QCOMPARE(members.count(), 3);

    // Weights that add up to 0 give no points.
    average->setMemberWeight(0, 0.0);
    average->setMemberWeight(1, 0.0);
    QVERIFY(average->weightedPoints(1).isEmpty());

    // A member row whose object the model does not know is skipped.
    average->setMemberWeight(0, 2.0);
    // The row is written past the model and no reload follows. Object 99 thus exists in the
    // database while the model has no object for it.
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, "
                                    "pos_z, colour) VALUES (99, 'Unknown', 0, 0, 0, 0, 0, '#000000');")));
    QSqlRecord row;
    row.append(QSqlField(QStringLiteral("member_id"), QVariant::Int));
    row.append(QSqlField(QStringLiteral("weight"), QVariant::Double));
    row.setValue(0, 99);
    row.setValue(1, 5.0);
    // The record has the two columns of a member row, so this takes the same way into the group as
    // a row read from the database.
    average->appendM2mRecord(QStringLiteral("members"), row);
    QCOMPARE(average->memberCount(), 3);
    // The member keeps its place in the list with a null object, so whoever walks the members has
    // to check the pointer.
    QVERIFY(!average->memberAt(2).object);
    // The position takes the whole weight; the area's points weigh 0.
    const QVector<ListenerObject::WeightedPoint> known = average->weightedPoints(1);
    // The weights are 2, 0 and, for the unknown member, 5. The 5 stays out of the sum, so the
    // position gets 2 / 2 = 1 and not 2 / 7. An area of weight 0 still gives its 169 points.
    QCOMPARE(known.size(), 170);
    QCOMPARE(known.first().weight, 1.0);
    QCOMPARE(known.last().weight, 0.0);
}

// Covers both directions: an object that goes takes itself out of the groups, and a group that
// goes takes its member rows along but leaves the members alone.
void TestListenerObjects::averageMembersGoWithTheirObjects()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    auto *position = listenerAdd<ListenerPosition>(rig, 0);
    auto *area = listenerAdd<ListenerAreaObject>(rig, 4);
    auto *average = listenerAdd<ListenerAverage>(rig, 6);
    const int averageId = average->id();
    average->addMember(position, 1);
    average->addMember(area, 2);
    // The member rows must be in the database before the removals start, or the later counts of 0
    // would prove nothing.
    QVERIFY(rig.flush());
    QCOMPARE(rig.rows(QStringLiteral("SELECT member_id, weight FROM listener_object_average WHERE average_id = %1 "
                                     "ORDER BY member_id;")
                          .arg(averageId))
                 .size(),
             2);
    position->removeFromDb();
    // The group has dropped the member by the time removeFromDb returns. The area moves up to
    // index 0, so indexes into the members are not stable across a removal.
    QCOMPARE(average->memberCount(), 1);
    QCOMPARE(average->memberAt(0).object, area);
    // Removing the area's own rows goes through its geometry first; the
    // average itself removes its member rows before its own row.
    area->removeFromDb();
    QCOMPARE(rig.scalar(QStringLiteral("SELECT COUNT(*) FROM listener_object_geometry;")).toInt(), 0);
    QCOMPARE(average->memberCount(), 0);
    average->addMember(listenerAdd(rig, 0), 1);
    QVERIFY(rig.flush());
    average->removeFromDb();
    QCOMPARE(rig.scalar(QStringLiteral("SELECT COUNT(*) FROM listener_object_average;")).toInt(), 0);
    // Position, area and group are gone. The position added last is still there, although the
    // group it belonged to was removed.
    QCOMPARE(rig.model()->rowCount(), 1);
}

// Saving a group replaces its member rows as a whole. The test guards against the loss this could
// bring when a group is saved whose members nobody has asked for yet.
void TestListenerObjects::averageRewritesItsRowsOnSave()
{
    ListenerTestRig rig({QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, colour) "
                            "VALUES (31, 'A', 0, 0, 1, 1, 1, '#ff0000'), (32, 'B', 0, 0, 2, 2, 1, '#ff0000'), "
                            "(33, 'Group', 6, 0, 0, 0, 0, '#00ff00');"),
             QStringLiteral("INSERT INTO listener_object_average VALUES (33, 31, 1.5), (33, 32, 2.5);")});
    QVERIFY2(rig.ok, qPrintable(rig.error));
    auto *average = qobject_cast<ListenerAverage *>(rig.model()->listenerObjectAt(rig.model()->rowOfId(33)));
    QVERIFY(average);
    // Renamed without its rows ever read: the save reads them first and
    // writes the same rows back.
    average->setValue(QStringLiteral("name"), QStringLiteral("Stalls"));
    QVERIFY(rig.flush());
    QCOMPARE(rig.rows(QStringLiteral("SELECT member_id, weight FROM listener_object_average ORDER BY member_id;")),
             (QStringList{"31, 1.5", "32, 2.5"}));
    // After member 31 is removed, member 32 has index 0, so the new weight of 4 goes to it.
    average->removeMemberAt(0);
    average->setMemberWeight(0, 4.0);
    QVERIFY(rig.flush());
    QCOMPARE(rig.rows(QStringLiteral("SELECT member_id, weight FROM listener_object_average ORDER BY member_id;")),
             (QStringList{"32, 4"}));
}

// The number is added to the type's name so that the tags of the rows stay distinct even if two
// types share a name.
void TestListenerObjects::cloning_data()
{
    QTest::addColumn<int>("type");
    for (int type = 0; type <= 6; ++type)
        QTest::newRow(qPrintable(Pxl::ListenerObjectsModel::typeName(type) + QString::number(type))) << type;
}

// The source gets values that differ from the defaults before it is cloned. A clone that was
// merely a new object of the same type would fail the comparisons.
void TestListenerObjects::cloning()
{
    QFETCH(int, type);
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    int sourceId = -1;
    ListenerObject *source = listenerAdd(rig, type, &sourceId);
    source->setValue(QStringLiteral("pos_x"), 3.5);
    source->setValue(QStringLiteral("dir_phi"), 30.0);
    ListenerObject *member = nullptr;
    if (auto *average = qobject_cast<ListenerAverage *>(source)) {
        member = listenerAdd(rig, 1);
        average->addMember(member, 2.5);
    } else if (qobject_cast<ListenerAreaObject *>(source)) {
        // The rectangle names its geometry keys with the prefix rect, while the other four shapes
        // use geom. Both mean the rise in vertex 0.
        source->setValue(source->objectType() == 1 ? QStringLiteral("rect.pos_z") : QStringLiteral("geom.pos_z"), 1.5);
    }
    // The clone is made straight after the edits, with no flush in between, so it has to be taken
    // from the present values and not from older rows.
    const int cloneId = rig.model()->cloneObject(source);
    QVERIFY(cloneId > sourceId);
    ListenerObject *clone = rig.model()->listenerObjectAt(rig.model()->rowOfId(cloneId));
    QVERIFY(clone);
    QCOMPARE(clone->name(), QStringLiteral("Clone of \"%1\"").arg(source->name()));
    QCOMPARE(clone->objectType(), type);
    QCOMPARE(clone->colour(), source->colour());
    QCOMPARE(clone->position(), source->position());
    // Column 6 is dir_phi, the angle set above.
    QCOMPARE(clone->valueAt(6).toDouble(), 30.0);
    // The rows of both objects are compared as soon as cloneObject returns, so the database must
    // already agree for source and clone.
    QCOMPARE(listenerGeometryRows(rig, cloneId), listenerGeometryRows(rig, sourceId));
    // A cloned group refers to the same member with the same weight. The member itself is not
    // copied.
    if (member) {
        QCOMPARE(rig.rows(QStringLiteral("SELECT member_id, weight FROM listener_object_average WHERE average_id = %1;")
                              .arg(cloneId)),
                 QStringList{QStringLiteral("%1, 2.5").arg(member->id())});
    }
}

// Refused calls give -1 and leave no row behind, for a null source, for a source already removed
// and for a type outside 0 to 6.
void TestListenerObjects::cloningNothingWritesNothing()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QCOMPARE(rig.model()->cloneObject(nullptr), -1);
    ListenerObject *position = listenerAdd(rig, 0);
    position->removeFromDb();
    // The pointer is still used after removeFromDb: the object outlives its row, and the model has
    // to notice that the row is gone.
    QCOMPARE(rig.model()->cloneObject(position), -1);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT COUNT(*) FROM listener_object;")).toInt(), 0);
    QCOMPARE(rig.model()->addListenerObject(7), -1);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT COUNT(*) FROM listener_object;")).toInt(), 0);
}

// The trigger refuses only vertex 1. A rectangle has just vertex 0 and passes, while shapes with
// two vertices fail halfway, after their object row and first vertex were inserted. That is the
// case in which a missing rollback would leave rows behind.
void TestListenerObjects::refusedInsertStoresNothing()
{
    ListenerTestRig rig({QStringLiteral("CREATE TRIGGER listener_refuse BEFORE INSERT ON listener_object_geometry "
                            "WHEN NEW.vertex_no = 1 BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;")});
    QVERIFY2(rig.ok, qPrintable(rig.error));
    ListenerObject *rect = listenerAdd(rig, 1);
    QVERIFY(rect);
    const QRegularExpression failed(QStringLiteral("^Add op failed: .*refused by the test"));
    // A trapezium's second vertex is refused: its first rows go as well.
    QTest::ignoreMessage(QtCriticalMsg, failed);
    QCOMPARE(rig.model()->addListenerObject(2), -1);
    // The one object and the one vertex are those of the rectangle, and the index is 1 because
    // only the rectangle used up a colour.
    QCOMPARE(rig.scalar(QStringLiteral("SELECT COUNT(*) FROM listener_object;")).toInt(), 1);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT COUNT(*) FROM listener_object_geometry;")).toInt(), 1);
    QCOMPARE(rig.scalar(QStringLiteral("SELECT listener_colour_index FROM scenario;")).toInt(), 1);
    QCOMPARE(rig.model()->rowCount(), 1);
    // The colour index was taken back with the addition.
    QCOMPARE(listenerAdd(rig, 0)->colour().name(), Pxl::ListenerObjectStyle::instance().colourCycleColour(1).name());
    // So is a clone whose geometry is refused.
    ListenerObject *ring = nullptr;
    // The trigger is lifted for the ring, which needs a vertex 1 itself, and put back so that only
    // its clone is refused.
    QVERIFY(rig.exec(QStringLiteral("DROP TRIGGER listener_refuse;")));
    ring = listenerAdd(rig, 5);
    QVERIFY(rig.exec(QStringLiteral("CREATE TRIGGER listener_refuse BEFORE INSERT ON listener_object_geometry "
                                    "WHEN NEW.vertex_no = 1 BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;")));
    QTest::ignoreMessage(QtCriticalMsg, failed);
    QCOMPARE(rig.model()->cloneObject(ring), -1);
    // The rectangle, the position and the ring remain; the clone has left nothing.
    QCOMPARE(rig.scalar(QStringLiteral("SELECT COUNT(*) FROM listener_object;")).toInt(), 3);
}

void TestListenerObjects::modelAnswersAndPassesTheTester()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    Pxl::ListenerObjectsModel *model = rig.model();
    // The tester stays attached for the rest of the function, so each addition, edit and removal
    // below is checked for matching signals and valid indexes.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int type = 0; type <= 6; ++type)
        QVERIFY(model->addListenerObject(type) > 0);
    QCOMPARE(model->rowCount(), 7);
    QCOMPARE(model->columnCount(), 8);
    // Both ends are tried: -1 and the row count are just outside the valid rows and must give null
    // instead of reading past the list.
    QVERIFY(!model->listenerObjectAt(-1));
    QVERIFY(!model->listenerObjectAt(model->rowCount()));
    // Types 1 to 5 count as areas and type 0 as the position. The averaging group of type 6 is in
    // neither list, so 5 + 1 is one less than the seven rows.
    QCOMPARE(model->listenerAreas().size(), 5);
    QCOMPARE(model->listenerPositions().size(), 1);
    QCOMPARE(model->listenerAreaCount(), 5);
    QVERIFY(model->areListenerAreasValid());
    QVERIFY(model->isListenerArea(model->listenerAreas().first()));
    QVERIFY(!model->isListenerArea(model->listenerPositions().first()));
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex name = model->index(row, 2);
        // One object of each type was added in order, so the row number is also the type and the
        // index of the colour.
        QCOMPARE(name.data().toString(), Pxl::ListenerObjectsModel::defaultName(row));
        const QPixmap decoration = name.data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(decoration.size(), QSize(18, 18));
        QCOMPARE(model->index(row, 7).data().toString(),
                 Pxl::ListenerObjectStyle::instance().colourCycleColour(row).name());
    }
    // These two calls are there for the tester, which watches the signals of a changed cell and of
    // a removed row.
    model->listenerObjectAt(3)->setValue(QStringLiteral("name"), QStringLiteral("Left wing"));
    model->listenerObjectAt(0)->removeFromDb();
    QCOMPARE(model->rowCount(), 6);
}

// An unknown type cannot be given a class. The reload has to stop with an exception and not skip
// the row, which would hide data that is still in the file.
void TestListenerObjects::unknownTypeStopsTheReload()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(rig.exec(QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, "
                                    "pos_z, colour) VALUES (40, 'Odd', 7, 0, 0, 0, 0, '#000000');")));
    try {
        rig.model()->reload();
        // Reached only if reload returns normally. QFAIL records the failure and leaves the
        // function, so it does not run into the catch below.
        QFAIL("no exception");
    } catch (const Pxl::ScenarioDataInconsistency &e) {
        QCOMPARE(e.message(), QStringLiteral("Found inconsistent project data: Unknown ListenerObject type 7"));
    }
}

void TestListenerObjects::lineQuestionsOfTheAreas()
{
    // The plain functions' table: squares (0, 0) size 2 at 1.0, (5, 0) size 2
    // at 0.5 and (0, 10) size 1 at 9.0, each rising 0.1 per metre of x. As
    // rectangles: the front edge's middle, the length along +x, the height
    // at the front edge, the rise over the length.
    ListenerTestRig rig({QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, colour) "
                            "VALUES (51, 'A', 1, 0, 0, 1, 1.0, '#ff0000'), (52, 'B', 1, 0, 5, 1, 1.0, '#ff0000'), "
                            "(53, 'C', 1, 0, 0, 10.5, 9.0, '#ff0000'), (54, 'P', 0, 0, 20, 30, 1, '#00ff00');"),
             QStringLiteral("INSERT INTO listener_object_geometry VALUES (51, 0, 2, 2, 0.2), (52, 0, 2, 2, 0.2), "
                            "(53, 0, 1, 1, 0.1);")});
    QVERIFY2(rig.ok, qPrintable(rig.error));
    const QVector<ListenerAreaObject *> areas = rig.model()->listenerAreas();
    QCOMPARE(areas.size(), 3);
    const QLineF line(-1, 1, 8, 1);
    // The points come in order along the line: A from x = 0 to 2, then B from 5 to 7. C lies at y
    // = 10 to 11 and is not met by a line at y = 1.
    QCOMPARE(Pxl::lineAreaIntersections(line, areas), (QVector<QPointF>{{0, 1}, {2, 1}, {5, 1}, {7, 1}}));
    // Farthest is meant from the start of the line, so it is the last point of the list above. A
    // line that meets no area gives an empty optional, which has to be checked before value is
    // called.
    QCOMPARE(Pxl::farthestAreaIntersection(line, areas).value(), QPointF(7, 1));
    QVERIFY(!Pxl::farthestAreaIntersection(QLineF(-1, -5, 8, -5), areas).has_value());
    // Both crossed areas start at 1.0 and rise by 0.2, so the highest point is 1.2 at their back
    // edges. C at 9.0 is not crossed and must not count.
    QVERIFY(std::abs(Pxl::maxAreaHeightAlongLine(line, areas) - 1.2) < 1e-6);
    // No crossed area reads as a height of 0.0, so this result alone does not tell an empty line
    // from an area at height 0.
    QCOMPARE(Pxl::maxAreaHeightAlongLine(QLineF(-1, -5, 8, -5), areas), 0.0);
    QCOMPARE(Pxl::areasCrossedByLine(line, rig.model()), (QVector<ListenerAreaObject *>{areas[0], areas[1]}));
    QVERIFY(Pxl::listenerAreaLineSegments(static_cast<ListenerAreaObject *>(nullptr), line).empty());
    // The line starts inside A at x = 1 and ends outside at x = 3. The segment still runs from 0
    // to 2: the whole cut through the area is returned, not just the part between the line's end
    // points.
    const std::vector<Pxl::AreaLineSegment> s = Pxl::listenerAreaLineSegments(areas[0], QLineF(1, 1, 3, 1));
    QCOMPARE(int(s.size()), 1);
    QCOMPARE(QPointF(s[0].startX, s[0].startY), QPointF(0, 1));
    QCOMPARE(QPointF(s[0].endX, s[0].endY), QPointF(2, 1));
    QCOMPARE(s[0].startZ, 1.0);
    QVERIFY(std::abs(s[0].endZ - 1.2) < 1e-6);
    // The extent: the three squares and the position's 0.1 m square.
    const QRectF bounds = Pxl::scenarioBoundingRect(rig.manager.get());
    QCOMPARE(bounds.topLeft(), QPointF(0, 0));
    QVERIFY(std::abs(bounds.right() - 20.1) < 1e-9 && std::abs(bounds.bottom() - 30.1) < 1e-9);
    // Without a manager the answer is a square of 20 by 20 around the origin, so a caller has an
    // extent with a size to work with.
    QCOMPARE(Pxl::scenarioBoundingRect(nullptr), QRectF(-10, -10, 20, 20));
}

// The lowest area gets index 0. The trapezium was added last of the three but lies at 0.5 and
// comes first; the other two share the height of 1.6 and keep the order of their rows.
void TestListenerObjects::stackingFollowsHeightThenRows()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    auto *a = listenerAdd<ListenerAreaObject>(rig, 1);
    auto *b = listenerAdd<ListenerAreaObject>(rig, 4);
    auto *c = listenerAdd<ListenerAreaObject>(rig, 2);
    listenerAdd(rig, 0);
    c->setValue(QStringLiteral("pos_z"), 0.5);
    QCOMPARE(c->zOrderIndex(), 0);
    QCOMPARE(a->zOrderIndex(), 1);
    QCOMPARE(b->zOrderIndex(), 2);
    // A colour only changes how an area is painted, while a key of the shape changes where it
    // lies.
    QVERIFY(!ListenerAreaObject::affectsGeometry(QStringLiteral("colour")));
    QVERIFY(ListenerAreaObject::affectsGeometry(QStringLiteral("geom.pos_y")));
}

void TestListenerObjects::directionsOfPositionsAndAreas()
{
    // All stored with dir_phi 90: a position and a loudspeaker system look
    // along (cos, -sin), to -y; an area extends along (cos, sin), to +y.
    ListenerTestRig rig({QStringLiteral("INSERT INTO device (id, category, name, dsp_id) VALUES (5, 1, 'Aim', NULL);"),
             QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                            "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup, is_mute, auto_eq_id, is_solo) "
                            "VALUES (5, 'LA12', 2, -4, 8, 90, 0, 0, NULL, NULL, 0, NULL, 0);")});
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QCOMPARE(rig.manager->devicesModel()->loudspeakerSystems().size(), 1);
    Pxl::LoudspeakerSystemObject *system = rig.manager->devicesModel()->loudspeakerSystems().first();
    ListenerObject *position = listenerAdd(rig, 0);
    auto *area = listenerAdd<ListenerAreaObject>(rig, 1);
    position->setValue(QStringLiteral("dir_phi"), 90.0);
    area->setValue(QStringLiteral("dir_phi"), 90.0);
    const QLineF look = position->directionLine(5);
    // The cosine of 90 degrees is not exactly 0 in floating point, so the distance to the expected
    // point is measured and not tested for equality. From (0, 0), 5 along -y is (0, -5); the
    // system at (2, -4) reaches (2, -9).
    QVERIFY(QLineF(look.p2(), QPointF(0, -5)).length() < 1e-12);
    const QLineF aim = system->directionLine(5);
    QVERIFY(QLineF(aim.p2(), QPointF(2, -9)).length() < 1e-12);
    // The area is 10 long and starts at the origin, so its centre is 5 along +y, opposite to the
    // position's look with the same angle.
    QVERIFY(QLineF(area->centre(), QPointF(0, 5)).length() < 1e-12);
    // Pointing the area at a point stores the angle of (cos, sin).
    area->pointTowards(QPointF(0, -3));
    // The direction from the origin to (0, -3) is -90 degrees and is stored as 270, not as a
    // negative angle.
    QCOMPARE(area->valueAt(6).toDouble(), 270.0);
    QCOMPARE(position->boundingRect(), QRectF(0, 0, 0.1, 0.1));
    // The extent holds the area (now towards -y), the position and the system.
    const QRectF bounds = Pxl::scenarioBoundingRect(rig.manager.get());
    // The area now covers x from -5 to 5 and y from -10 to 0. The position's square adds the last
    // 0.1 at the bottom edge, and the system at (2, -4) lies within.
    QVERIFY(std::abs(bounds.left() - -5) < 1e-9 && std::abs(bounds.top() - -10) < 1e-9);
    QVERIFY(std::abs(bounds.right() - 5) < 1e-9 && std::abs(bounds.bottom() - 0.1) < 1e-9);
}

// The flag has to be right for new objects and for files whose table lacks the column; there it
// must read as false and loading must not fail.
void TestListenerObjects::computedFlagByFileVersion()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    QVERIFY(listenerAdd(rig, 0)->isComputed());
    // A file of version 7 has no is_computed column: read-only, unconverted.
    const QString old = rig.folder.filePath(QStringLiteral("v7.db"));
    QVERIFY(ScenarioFiles::makeScenarioFile(old, 7));
    // The objects checked below belong to the manager behind this handle, so the handle has to
    // stay in scope until the end.
    Pxl::ScenarioDbManager::Handle readOnly = rig.manager->openReadOnly(old);
    QVERIFY(readOnly);
    auto *model = qobject_cast<Pxl::ListenerObjectsModel *>(readOnly->listenerObjectsModel());
    QVERIFY(model);
    QCOMPARE(model->listenerPositions().size(), 1);
    QVERIFY(!model->listenerPositions().first()->isComputed());
    // The name comes from the file itself, which shows that the old table's other columns are
    // still read into the right places.
    QCOMPARE(model->listenerPositions().first()->name(), QStringLiteral("FOH"));
}

// Colours each symbol twice, since an icon kept from the first colour would pass the first check
// and only fail after the second change.
void TestListenerObjects::iconsFollowTheColour()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    ListenerObject *position = listenerAdd(rig, 0);
    ListenerObject *rect = listenerAdd(rig, 1);
    // The two kinds of symbol differ in shape, 23 by 32 for a position and 32 by 15 for a
    // rectangle, so the pixel looked at below is worked out from the size of the image.
    QCOMPARE(position->icon().availableSizes().value(0), QSize(23, 32));
    QCOMPARE(rect->icon().availableSizes().value(0), QSize(32, 15));
    for (ListenerObject *object : {position, rect}) {
        object->setColour(QColor(Qt::red));
        // The pixmap is asked for in its own size so that no scaling blends the colours. The pixel
        // checked is (11, 10) for the position and (16, 5) for the rectangle.
        QImage image = object->icon().pixmap(object->icon().availableSizes().value(0)).toImage();
        // The middle of the symbol is filled with the object's colour.
        QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 3)), QColor(Qt::red));
        object->setColour(QColor(Qt::blue));
        image = object->icon().pixmap(object->icon().availableSizes().value(0)).toImage();
        QCOMPARE(QColor(image.pixel(image.width() / 2, image.height() / 3)), QColor(Qt::blue));
    }
}

// Supplies the program's main function. The method defined after it still runs, because Qt Test
// finds the slots through the class declaration and not through their place in the source.
HALCYRA_GUI_TEST_MAIN(TestListenerObjects)
// A position that is not a number would be stored as NULL in a column that
// needs a value: it is refused when it is set, so a later edit of another
// object (the auto-EQ's name) reaches the database and the saved file.
void TestListenerObjects::refusedPositionHoldsBackNoLaterEdit()
{
    ListenerTestRig rig;
    QVERIFY2(rig.ok, qPrintable(rig.error));
    ListenerObject *listener = listenerAdd(rig, 0);
    QVERIFY(listener);
    // The new object is stored first, so nothing is left waiting except what the refused value
    // might leave behind.
    QVERIFY(rig.flush());
    QSignalSpy refused(rig.manager.get(), &Pxl::ScenarioDbManager::valueRefused);
    // The same text is expected twice: as a warning in the log and as the argument of the
    // valueRefused signal.
    const QString text = QStringLiteral("The value of \"pos_x\" of \"Position\" was refused: nan is not a number");
    QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
    listener->setValue(QStringLiteral("pos_x"), std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), text);
    // The refused value leaves the old one untouched, so the object still reads 0 and has nothing
    // wrong to write.
    QCOMPARE(listener->value(QStringLiteral("pos_x")).toDouble(), 0.0);
    // A different object from another model is edited on purpose: a listener row that fails to be
    // written must not keep its neighbours from being stored.
    Pxl::AbstractPersistentObject *autoEq = rig.manager->autoEqsModel()->objectAt(0);
    QVERIFY(autoEq);
    autoEq->setValue(QStringLiteral("name"), QStringLiteral("Renamed System"));
    // Waits until the delayed write has taken the new name, so the file saved next is made from a
    // database that already holds it.
    QTRY_VERIFY(!autoEq->hasPendingValues());
    const QString target = rig.folder.filePath(QStringLiteral("saved.scenario"));
    QVERIFY(rig.manager->saveTo(target));
    {
        // The saved file is opened over a connection of its own name, apart from the one the
        // manager uses. The braces end the life of the connection object and the query before
        // removeDatabase, which Qt requires; otherwise it warns that the connection is still in
        // use.
        QSqlDatabase saved = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saved"));
        saved.setDatabaseName(target);
        QVERIFY(saved.open());
        QSqlQuery query(saved);
        QVERIFY(query.exec(QStringLiteral("SELECT name FROM auto_eq ORDER BY id LIMIT 1;")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("Renamed System"));
        // The second half of the check: the refused value must not have reached the file as a NULL
        // either.
        QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM listener_object WHERE pos_x IS NULL;"))
                && query.next());
        QCOMPARE(query.value(0).toInt(), 0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("saved"));
}

#include "tst_listenerobjects.moc"
