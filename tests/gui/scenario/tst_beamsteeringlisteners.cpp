// The beam-steering models over a working scenario's own listener objects
// and loudspeaker system.
#include <QAbstractItemModelTester>
#include <QtTest>

#include "pxl/core/metatypes.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/listenerrig.h"
#include "scenario/beamsteering/audienceinsightofspeakermodel.h"
#include "scenario/beamsteering/beamsteeringareamodel.h"
#include "support/widgettestmain.h"

// Runs the in-sight model and the role model stacked on it against the listener and device models
// of one scenario, with no geometry handed in. Places and angles are changed through setValue on
// the objects themselves, and both models have to follow without a further call. The in-sight
// model gets its system first and the role model is built over it, so a single turn of the system
// must empty both. The item model testers stay attached until the end, so the row removals caused
// by that turn are checked too.
class TestBeamsteeringListeners : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }

    // A rectangle 50 m ahead of the system is in sight, a listener position
    // on the same line is not; turning the system round loses the area.
    void scenarioAreasInSight()
    {
        ListenerRig::Rig rig({QStringLiteral("INSERT INTO device VALUES (5, 1, 'Array', NULL);"),
                              QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, "
                                             "pos_y, pos_z, dir_phi, gain) VALUES (5, 'LA12', 0, 0, 4, 0, 0);")});
        QVERIFY2(rig.ok, qPrintable(rig.error));
        Pxl::ListenerObjectsModel *listeners = rig.model();
        // Type 1 yields an audience area, which the cast below confirms, and type 0 a listener
        // position.
        const int areaId = listeners->addListenerObject(1);
        const int positionId = listeners->addListenerObject(0);
        QVERIFY(areaId > 0 && positionId > 0);
        auto *area = qobject_cast<Pxl::ListenerAreaObject *>(listeners->objectAt(listeners->rowOfId(areaId)));
        QVERIFY(area);
        Pxl::LoudspeakerSystemObject *system = rig.manager->devicesModel()->loudspeakerSystems().value(0);
        QVERIFY(system);
        // The system and the position are placed relative to the outline's centre, so the test
        // does not depend on where a new area lands.
        const QPointF centre = area->outline().boundingRect().center();
        system->setValue(QStringLiteral("ls.pos_x"), centre.x() - 50.0);
        system->setValue(QStringLiteral("ls.pos_y"), centre.y());
        system->setValue(QStringLiteral("ls.dir_phi"), 0.0);
        Pxl::AbstractPersistentObject *position = listeners->objectAt(listeners->rowOfId(positionId));
        position->setValue(QStringLiteral("pos_x"), centre.x() - 10.0);
        position->setValue(QStringLiteral("pos_y"), centre.y());

        AudienceInSightOfSpeakerModel inSight(listeners);
        QAbstractItemModelTester tester(&inSight, QAbstractItemModelTester::FailureReportingMode::QtTest);
        inSight.setSpeaker(system);
        QCOMPARE(inSight.areas(), (QList<Pxl::AbstractPersistentObject *>{area}));
        // The position, 40 m ahead of the system, is neither listed above nor counted here as out
        // of sight.
        QCOMPARE(inSight.nAreasOutOfSight(), 0);

        BeamsteeringAreaModel roles(&inSight, listeners);
        QAbstractItemModelTester roleTester(&roles, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(roles.index(0, 0).data().toString(), area->valueAt(2).toString());
        QCOMPARE(roles.areaIdAt(0), areaId);
        QCOMPARE(roles.allAreas(), (QList<Pxl::AbstractPersistentObject *>{area}));

        // Half a turn points the aim along -x, which leaves the area 50 m behind the system.
        system->setValue(QStringLiteral("ls.dir_phi"), 180.0);
        QCOMPARE(inSight.rowCount(), 0);
        QCOMPARE(roles.rowCount(), 0);
        QCOMPARE(inSight.nAreasOutOfSight(), 1);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestBeamsteeringListeners)
#include "tst_beamsteeringlisteners.moc"
