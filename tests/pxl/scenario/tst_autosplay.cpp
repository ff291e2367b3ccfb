/*
 * Checks how arrays are splayed towards listener areas: which part of an area the aim line covers,
 * when splaying is possible, which mount angles a run sets and what a reset leaves. The tests
 * build a venue from rows for the system plus optional rows for an area, open it through the rig,
 * then hand the system and the rig's listeners to the algorithm. Expected aiming angles are worked
 * out here from component offsets and the coverage line, not taken from the algorithm.
 */
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

#include "pxl/scenario/autosplay.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "support/autosplayrig.h"
#include "support/testmain.h"

using HalcyraTest::splayAreaRows;
using HalcyraTest::splayArrayRows;

class TestAutoSplay : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row, so a moved area or a changed
    // angle cannot leak into the next case.
    void init() { m_rig = std::make_unique<HalcyraTest::AutoSplayRig>(); }
    // The test's local algorithm is already destroyed here, so it does not outlive the listeners
    // model it was built on.
    void cleanup() { m_rig.reset(); }

    // Segments lie in the vertical plane of the aim: x is the distance from the system, y the
    // height relative to it. "Under" spans -5 to 15, and the part behind the system is cut off at
    // 0.
    void coverageSegments_data()
    {
        QTest::addColumn<QStringList>("area");
        QTest::addColumn<QLineF>("segment");
        // The aim line enters at x = 10 and leaves at x = 30, 8 m below.
        QTest::newRow("crossed twice") << splayAreaRows(41, "Floor", 10, 0, 20, 10)
                                       << QLineF(10, -8, 30, -8);
        // Standing above the area: from the spot under the system.
        QTest::newRow("system above") << splayAreaRows(41, "Under", -5, 0, 20, 10) << QLineF(0, -8, 15, -8);
        // At y = 50 the area lies off the aim line, and the answer is a null line with all four
        // coordinates 0.
        QTest::newRow("missed") << splayAreaRows(41, "Aside", 10, 50, 20, 10) << QLineF();
    }
    void coverageSegments()
    {
        QFETCH(QStringList, area);
        QFETCH(QLineF, segment);
        Pxl::LoudspeakerSystemObject *system = open(splayArrayRows({"RG.frame", "RG.top", "RG.top"}) + area);
        QVERIFY(system);
        // value(0) gives a null pointer when the rows produced no area; the check below then ends
        // the test before the pointer is used.
        Pxl::ListenerAreaObject *object = listeners()->listenerAreas().value(0);
        QVERIFY(object);
        const QLineF actual = Pxl::AutoSplayAlgorithm::coverageSegment(object, system);
        // The tolerance is absolute because some expected coordinates are 0, where a relative
        // comparison would leave no margin.
        QVERIFY2(std::abs(actual.x1() - segment.x1()) < 1e-9 && std::abs(actual.y1() - segment.y1()) < 1e-9
                     && std::abs(actual.x2() - segment.x2()) < 1e-9 && std::abs(actual.y2() - segment.y2()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2) - (%3, %4)")
                                .arg(actual.x1())
                                .arg(actual.y1())
                                .arg(actual.x2())
                                .arg(actual.y2())));
    }

    void availabilityFollowsTheAreas()
    {
        Pxl::LoudspeakerSystemObject *system =
            open(splayArrayRows({"RG.frame", "RG.top"}) + splayAreaRows(41, "Aside", 10, 50, 20, 10));
        QVERIFY(system);
        Pxl::AutoSplayAlgorithm algorithm(listeners());
        QVERIFY(!algorithm.isAvailable(system));
        QSignalSpy spy(&algorithm, &Pxl::AutoSplayAlgorithm::availabilityMayHaveChanged);
        Pxl::ListenerAreaObject *area = listeners()->listenerAreas().value(0);
        area->setValue(QStringLiteral("colour"), QStringLiteral("#00ff00"));
        area->setValue(QStringLiteral("name"), QStringLiteral("Renamed"));
        // Colour and name do not touch the geometry, so neither may announce a change.
        QCOMPARE(spy.count(), 0);
        area->setValue(QStringLiteral("pos_y"), 0.0);
        // How many signals one move emits is left open; only their arrival matters.
        QVERIFY(spy.count() >= 1);
        QVERIFY(algorithm.isAvailable(system));
        const int afterMove = spy.count();
        area->setValue(QStringLiteral("rect.pos_x"), 25.0);
        QVERIFY(spy.count() > afterMove);
        QVERIFY(!algorithm.isAvailable(nullptr));
    }

    // An array built up from its frame (the first component is a known
    // frame): the walk starts from the near end, the frame is no target, keeps
    // its tilt and counts in the sum.
    void arrayOnItsFrameStartsFromTheNearEnd()
    {
        Pxl::LoudspeakerSystemObject *system =
            open(splayArrayRows({"RG.frame", "RG.top", "RG.top", "RG.mid", "RG.mid"}, {1.5, 4, 4, 5, 5})
                 + splayAreaRows(41, "Floor", 10, 0, 20, 10));
        QVERIFY(system);
        QVERIFY(system->isFirstComponentKnown());
        QVERIFY(!system->componentAt(0)->isSplayTarget());
        for (int i = 1; i < 5; ++i)
            QVERIFY(system->componentAt(i)->isSplayTarget());

        // The first target (component 1) aims at the middle of the nearest
        // quarter of the coverage line (10, -8) .. (30, -8).
        const QVector3D offset = system->componentCentreOffset(1);
        // Folds the x and y offsets into one horizontal distance, as the coverage line knows only
        // distance and height.
        const QPointF from(std::hypot(double(offset.x()), double(offset.y())), -double(offset.z()));
        // Four targets share the 20 m line, so a quarter is 5 m and the middle of the nearest one
        // is at 10 + 2.5 = 12.5.
        double angle = QLineF(0, 0, 5000, 0).angleTo(QLineF(from, QPointF(12.5, -8)));
        // angleTo() answers from 0 up to 360 degrees; 350 has to become -10 to be comparable with
        // signed angles.
        if (angle > 180)
            angle -= 360;
        angle = -angle;

        Pxl::AutoSplayAlgorithm algorithm(listeners());
        algorithm.run(system, listeners()->listenerAreas());
        QCOMPARE(system->value(QStringLiteral("ls.is_manual_pinpoint")).toBool(), false);
        QCOMPARE(system->componentAt(0)->mountAngle(), 1.5);
        // The joint offers fixed steps, so the expected angle is the step nearest to the aim less
        // the frame's 1.5. For a remainder of 3.2 the distances are 3.2, 1.2 and 0.8, so 4 wins;
        // on a tie the strict comparison keeps the smaller step.
        const QVector<double> topAngles{0, 2, 4};
        double nearest = topAngles[0];
        for (double a : topAngles)
            if (std::abs(a - (angle - 1.5)) < std::abs(nearest - (angle - 1.5)))
                nearest = a;
        QCOMPARE(system->componentAt(1)->mountAngle(), nearest);
        // Every other link holds an angle its rigging allows.
        QVERIFY(topAngles.contains(system->componentAt(2)->mountAngle()));
        // The permitted steps belong to the joint, not to the cabinet alone: a mid below a top has
        // 0, 5 and 10, a mid below a mid only 0 and 5.
        QVERIFY(QVector<double>({0, 5, 10}).contains(system->componentAt(3)->mountAngle()));
        QVERIFY(QVector<double>({0, 5}).contains(system->componentAt(4)->mountAngle()));
    }

    // A hanging array whose first component is a target: it takes the exact
    // tilt that aims it at the farthest third.
    void hangingArrayTiltsItsFirstCabinetExactly()
    {
        Pxl::LoudspeakerSystemObject *system =
            open(splayArrayRows({"RG.top", "RG.top", "RG.mid"}) + splayAreaRows(41, "Floor", 10, 0, 20, 10));
        QVERIFY(system);
        QVERIFY(!system->isFirstComponentKnown());
        const QVector3D offset = system->componentCentreOffset(0);
        const QPointF from(std::hypot(double(offset.x()), double(offset.y())), double(offset.z()));
        // Three targets: the farthest third's middle is at x = 30 - 10/3.
        double angle = QLineF(0, 0, 5000, 0).angleTo(QLineF(from, QPointF(30.0 - 10.0 / 3.0, -8)));
        if (angle > 180)
            angle -= 360;
        Pxl::AutoSplayAlgorithm algorithm(listeners());
        algorithm.run(system, listeners()->listenerAreas());
        // The angle is compared unrounded, since this first cabinet is not held to a list of steps
        // as the links of a framed array are.
        QVERIFY2(std::abs(system->componentAt(0)->mountAngle() - angle) < 1e-6,
                 qPrintable(QStringLiteral("%1 against %2").arg(system->componentAt(0)->mountAngle(), 0, 'g', 17).arg(angle, 0, 'g', 17)));
    }

    void withoutTargetsOnlyThePinpointFlagChanges()
    {
        // The area is within reach, but a frame and a sub give run() nothing to aim, so the
        // starting angles 3 and 0 must survive.
        Pxl::LoudspeakerSystemObject *system =
            open(splayArrayRows({"RG.frame", "RG.sub"}, {3, 0}) + splayAreaRows(41, "Floor", 10, 0, 20, 10));
        QVERIFY(system);
        Pxl::AutoSplayAlgorithm algorithm(listeners());
        algorithm.run(system, listeners()->listenerAreas());
        QCOMPARE(system->value(QStringLiteral("ls.is_manual_pinpoint")).toBool(), false);
        QCOMPARE(system->componentAt(0)->mountAngle(), 3.0);
        QCOMPARE(system->componentAt(1)->mountAngle(), 0.0);
    }

    void resetStraightensTheArray()
    {
        // No area rows are needed for a reset. Each starting angle differs from 0, so a 0
        // afterwards shows that the component was reached, including the frame, whose tilt run()
        // would keep.
        Pxl::LoudspeakerSystemObject *system =
            open(splayArrayRows({"RG.frame", "RG.top", "RG.top", "RG.mid", "RG.mid"}, {7, 4, 2, 10, 5}));
        QVERIFY(system);
        Pxl::AutoSplayAlgorithm algorithm(listeners());
        algorithm.reset(system);
        QCOMPARE(system->value(QStringLiteral("ls.is_manual_pinpoint")).toBool(), false);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(system->componentAt(i)->mountAngle(), 0.0);
    }

private:
    Pxl::LoudspeakerSystemObject *open(const QStringList &rows) { return m_rig->open(rows); }
    Pxl::ListenerObjectsModel *listeners() const { return m_rig->listeners(); }

    std::unique_ptr<HalcyraTest::AutoSplayRig> m_rig;
};

HALCYRA_TEST_MAIN(TestAutoSplay)
#include "tst_autosplay.moc"
