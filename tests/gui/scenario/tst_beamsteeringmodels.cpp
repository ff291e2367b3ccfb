// The audience areas a loudspeaker system has in sight and their roles in
// beam steering, over listener objects of a small scenario file whose
// geometry a fake supplies: one table of steps for the in-sight model, one for
// the role model, both watched by QAbstractItemModelTester throughout.
#include <QAbstractItemModelTester>
#include <QPolygonF>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

#include "pxl/core/metatypes.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/beamsteering/audienceinsightofspeakermodel.h"
#include "scenario/beamsteering/beamsteeringareamodel.h"
#include "scenario/beamsteering/listenergeometry.h"
#include "support/persistentrig.h"
#include "support/widgettestmain.h"

namespace {

// Outlines and positions by listener id; object type 2 is an audience area.
class BeamFakeGeometry : public ListenerGeometry
{
public:
    // An id without an entry reads as a default Shape, with an empty outline and a zero position,
    // because the lookups below go through QMap::value().
    struct Shape
    {
        QPolygonF outline;
        QVector3D position;
    };

    bool isListenerArea(Pxl::AbstractPersistentObject *object) const override
    {
        // Value 1 of a listener object is its type and value 2 its name; a null object is no area.
        return object && object->valueAt(1).toInt() == 2;
    }
    QPolygonF areaOutline(Pxl::AbstractPersistentObject *object) const override
    {
        return object ? shapes.value(object->id()).outline : QPolygonF();
    }
    QVector3D position(Pxl::AbstractPersistentObject *object) const override
    {
        return object ? shapes.value(object->id()).position : QVector3D();
    }

    // Keyed by listener id and filled by BeamScene::addListener(). An entry has to be in place
    // before the model loads the matching row, or the area would be read with an empty outline.
    QMap<int, Shape> shapes;
};

// A closed rectangle from (x0, y0) to (x1, y1).
QPolygonF beamRectangle(double x0, double y0, double x1, double y1)
{
    // The first corner is repeated at the end to close the outline: (10, -5, 20, 5) gives (10,
    // -5), (20, -5), (20, 5), (10, 5), (10, -5).
    return QPolygonF({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

// Devices whose category-1 rows are loudspeaker systems.
class BeamDevices : public PersistentRig::Devices
{
    Q_OBJECT
public:
    using Devices::Devices;

protected:
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override
    {
        // Value 1 of a device row is its category, the 1 in the scene's INSERT INTO device; other
        // categories keep the base class's object.
        if (row.value(1).toInt() == 1)
            return new Pxl::LoudspeakerSystemObject(this, row);
        return Devices::createObject(row);
    }
};

// A system at (0, 0, 4) aiming along +x and, by id: 2 "B" an area 30-40 m
// ahead, 3 "A" one 10-20 m ahead, 4 "C" one behind, 5 a position and 6 an
// average on the aiming line, 7 "D" an area around the system.
struct BeamScene
{
    BeamScene()
    {
        Pxl::registerMetaTypes();
        // The chain stops at the first statement that fails and leaves ok false, which each test
        // checks before it builds a model.
        ok = rig.ok
            && rig.exec(QStringLiteral("CREATE TABLE device_loudspeaker_system (device_id INTEGER PRIMARY KEY, "
                                       "system_type TEXT, pos_x REAL, pos_y REAL, pos_z REAL, dir_phi REAL, gain REAL, "
                                       "is_manual_pinpoint INTEGER, pinpoint INTEGER, cluster_setup TEXT, "
                                       "is_mute INTEGER DEFAULT 0, auto_eq_id INTEGER, is_solo INTEGER DEFAULT 0);"))
            && rig.exec(QStringLiteral("CREATE TABLE line_array_component (id INTEGER PRIMARY KEY, device_id INTEGER, "
                                       "component_type TEXT, mount_angle REAL, gain REAL, filter_setting INTEGER);"))
            && rig.exec(QStringLiteral("INSERT INTO device VALUES (50, 1, 'Array', NULL);"))
            && rig.exec(QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                       "pos_z, dir_phi, gain) VALUES (50, 'T', 0, 0, 4, 0, 0);"));
        // Ids, names and distances give three different orders: by id the areas ahead are B, A, D,
        // by name A, B, D and by distance D, A, B. A model that sorted by the wrong one would
        // fail.
        addListener(2, "B", 2, beamRectangle(30, -5, 40, 5), {35, 0, 1});
        addListener(3, "A", 2, beamRectangle(10, -5, 20, 5), {15, 0, 0});
        addListener(4, "C", 2, beamRectangle(-20, -5, -10, 5), {-15, 0, 0});
        // The outlines of P and Avg cross the aiming line between 11 and 12 m, so their type alone
        // has to keep them out of the rows and the count.
        addListener(5, "P", 0, beamRectangle(11, -1, 12, 1), {12, 0, 0});
        addListener(6, "Avg", 6, beamRectangle(11, -1, 12, 1), {12, 0, 0});
        addListener(7, "D", 2, beamRectangle(-1, -1, 1, 1), {0, 0.5, 0});
        // The rows were written by plain SQL, past the models, so both have to read the database
        // before an object can be fetched.
        listeners.resetFromDb();
        devices.resetFromDb();
        // The scene has one device, so row 0 is the system; the cast gives null if the row did not
        // become a loudspeaker system, and ok then turns false.
        speaker = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices.objectAt(0));
        ok = ok && speaker;
    }

    // Writes the database row and the matching shape but does not touch the model: a step that
    // adds an area later has to call listeners.reload() itself. Once ok is false no further row is
    // inserted.
    void addListener(int id, const char *name, int type, const QPolygonF &outline, const QVector3D &position)
    {
        ok = ok
            && rig.exec(QStringLiteral("INSERT INTO listener_object (id, name, object_type) VALUES (%1, '%2', %3);")
                            .arg(id)
                            .arg(QLatin1String(name))
                            .arg(type));
        geometry.shapes.insert(id, {outline, position});
    }

    // Column 2 of the in-sight model holds the area's name; the role model has the name in column
    // 0 and the role's text in column 1.
    QStringList names(const QAbstractItemModel &model, int column) const
    {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row)
            result << model.index(row, column).data().toString();
        return result;
    }

    // Declared before the two models because their initialisers take its manager; members are
    // destroyed in reverse order, so the models also go before the rig.
    PersistentRig::Rig rig;
    bool ok = true;
    BeamFakeGeometry geometry;
    PersistentRig::ListenersModel listeners{rig.manager.get()};
    BeamDevices devices{rig.manager.get()};
    // A guarded pointer, since one step deletes the system's rows and waits for this to become
    // null.
    QPointer<Pxl::LoudspeakerSystemObject> speaker;
};

using BeamSceneStep = std::function<void(BeamScene &, AudienceInSightOfSpeakerModel &)>;
using BeamRoleStep = std::function<void(BeamScene &, BeamsteeringAreaModel &)>;

// A null entry becomes the text "null", so it shows up as a failed comparison instead of a crash.
QStringList beamObjectNames(const QList<Pxl::AbstractPersistentObject *> &objects)
{
    QStringList names;
    for (Pxl::AbstractPersistentObject *object : objects)
        names << (object ? object->valueAt(2).toString() : QStringLiteral("null"));
    return names;
}

} // namespace

// Lets the step functions travel through the test tables as column values; the macro has to stand
// outside any namespace, though the aliases live in an unnamed one.
Q_DECLARE_METATYPE(BeamSceneStep)
Q_DECLARE_METATYPE(BeamRoleStep)

class TestBeamsteeringModels : public QObject
{
    Q_OBJECT

private slots:
    // Each row: what happens after the system is set (or not), then the rows
    // (names, nearest first), the out-of-sight count and whether the count
    // was announced by the last step.
    void audienceInSight_data()
    {
        QTest::addColumn<bool>("withSpeaker");
        QTest::addColumn<BeamSceneStep>("step");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("outOfSight");

        const BeamSceneStep nothing = [](BeamScene &, AudienceInSightOfSpeakerModel &) {};
        // Without a system the out-of-sight count is 0 as well, although the scene holds four
        // areas.
        QTest::newRow("no system: empty") << false << nothing << QStringList() << 0;
        // D contains the system, positions and averages never count.
        QTest::newRow("areas on the line, nearest first") << true << nothing << QStringList{"D", "A", "B"} << 1;
        // At 15 degrees the line is about 2.7 m off the x axis at x = 10, within A's 5 m half
        // width, but already 8 m off at x = 30, so it misses B. B joins C in the count.
        QTest::newRow("turning away from B") << true << BeamSceneStep([](BeamScene &s, auto &) {
            s.speaker->setValue(QStringLiteral("ls.dir_phi"), 15.0);
        }) << QStringList{"D", "A"} << 2;
        // From x = 25 the areas D, A and C all lie behind the system, and B begins 5 m ahead.
        QTest::newRow("moving past A and D") << true << BeamSceneStep([](BeamScene &s, auto &) {
            s.speaker->setValue(QStringLiteral("ls.pos_x"), 25.0);
        }) << QStringList{"B"} << 3;
        QTest::newRow("a new area behind") << true << BeamSceneStep([](BeamScene &s, auto &) {
            s.addListener(8, "E", 2, beamRectangle(-40, -5, -30, 5), {-35, 0, 0});
            s.listeners.reload();
        }) << QStringList{"D", "A", "B"} << 2;
        // The fake geometry keeps its shape for id 4, so the count can drop to 0 only because the
        // listener row is gone.
        QTest::newRow("a removed area behind") << true << BeamSceneStep([](BeamScene &s, auto &) {
            s.rig.exec(QStringLiteral("DELETE FROM listener_object WHERE id=4;"));
            s.listeners.reload();
        }) << QStringList{"D", "A", "B"} << 0;
        QTest::newRow("system unset") << true << BeamSceneStep([](BeamScene &, auto &model) {
            model.setSpeaker(nullptr);
        }) << QStringList() << 0;
        // Both rows of the device go, then the step keeps the event loop running until the object
        // has been destroyed. The model has to drop its rows and its count on its own, as nobody
        // calls setSpeaker(nullptr).
        QTest::newRow("system deleted") << true << BeamSceneStep([](BeamScene &s, auto &) {
            QVERIFY(s.rig.exec(QStringLiteral("DELETE FROM device_loudspeaker_system;")));
            QVERIFY(s.rig.exec(QStringLiteral("DELETE FROM device;")));
            s.devices.reload();
            QTRY_VERIFY(s.speaker.isNull());
        }) << QStringList() << 0;
    }
    void audienceInSight()
    {
        QFETCH(bool, withSpeaker);
        QFETCH(BeamSceneStep, step);
        QFETCH(QStringList, rows);
        QFETCH(int, outOfSight);
        BeamScene scene;
        QVERIFY2(scene.ok, qPrintable(scene.rig.error));
        // Declared after the scene, so the model is destroyed before the listeners and the
        // geometry it was given.
        AudienceInSightOfSpeakerModel model(&scene.listeners, &scene.geometry);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy counts(&model, &AudienceInSightOfSpeakerModel::nAreasOutOfSightChanged);
        if (withSpeaker)
            model.setSpeaker(scene.speaker);
        QCOMPARE(model.hasSpeaker(), withSpeaker);
        const int countBefore = model.nAreasOutOfSight();
        // Setting the system has already moved the count from 0 to 1; clearing the spy leaves just
        // the signals of the step.
        counts.clear();

        step(scene, model);
        QCOMPARE(scene.names(model, 2), rows);
        QCOMPARE(beamObjectNames(model.areas()), rows);
        QCOMPARE(model.nAreasOutOfSight(), outOfSight);
        // A changed count is announced exactly once and an unchanged one not at all: turning away
        // from B goes from 1 to 2 and expects one signal, while the row without a step stays at 1
        // and expects none.
        QCOMPARE(counts.count(), outOfSight == countBefore ? 0 : 1);
    }

    // The height plays no part: rows, order and count stay, nothing is announced.
    void heightChangesNothing()
    {
        BeamScene scene;
        QVERIFY2(scene.ok, qPrintable(scene.rig.error));
        AudienceInSightOfSpeakerModel model(&scene.listeners, &scene.geometry);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setSpeaker(scene.speaker);
        // The watchers are attached after the system is set, so the first filling of the model is
        // not counted. Together they would show a new count, a re-sort or a removal of rows.
        QSignalSpy counts(&model, &AudienceInSightOfSpeakerModel::nAreasOutOfSightChanged);
        int layouts = 0;
        connect(&model, &QAbstractItemModel::layoutChanged, this, [&layouts] { ++layouts; });
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        scene.speaker->setValue(QStringLiteral("ls.pos_z"), 12.0);
        QCOMPARE(scene.names(model, 2), (QStringList{"D", "A", "B"}));
        QCOMPARE(counts.count(), 0);
        QCOMPARE(layouts, 0);
        QCOMPARE(removals.count(), 0);
    }

    // The aiming line of 5000 m and the vertical plane through it.
    void sightLineAndSectionPlane()
    {
        BeamScene scene;
        QVERIFY2(scene.ok, qPrintable(scene.rig.error));
        AudienceInSightOfSpeakerModel model(&scene.listeners, &scene.geometry);
        // Without a system the line is a null line.
        QCOMPARE(model.sightLine(), QLineF());
        scene.speaker->setValue(QStringLiteral("ls.dir_phi"), 90.0);
        model.setSpeaker(scene.speaker);
        const QLineF line = model.sightLine();
        QCOMPARE(line.p1(), QPointF(0, 0));
        // A positive dir_phi turns the aim from +x towards -y, so 90 degrees ends at (0, -5000).
        // The tolerance is there because the cosine of 90 degrees is not exactly 0 in floating
        // point.
        QVERIFY(qAbs(line.x2()) < 1e-9 && qAbs(line.y2() + 5000.0) < 1e-9);
        const Pxl::PlaneProjection plane = model.sectionPlane();
        // The first axis of the plane is the horizontal aiming direction, here (0, -1, 0), and the
        // second points straight up.
        QVERIFY(qAbs(plane.axis1().x()) < 1e-6f && qAbs(plane.axis1().y() + 1.0f) < 1e-6f && plane.axis1().z() == 0.0f);
        QCOMPARE(plane.axis2(), QVector3D(0, 0, 1));
    }

    // Each row: a step on the role model, then the texts of the role column
    // (rows D, A, B), the roles areaTypes gives and the two role lists.
    void areaRoles_data()
    {
        using Step = BeamRoleStep;
        QTest::addColumn<Step>("step");
        QTest::addColumn<QStringList>("shown");
        // One "id:role" pair for each row in row order, where 0 is Sound, 1 Silence and 2 Ignore:
        // "7:1 3:2 2:2" means D is Silence while A and B are ignored.
        QTest::addColumn<QString>("types");
        QTest::addColumn<QStringList>("sound");
        QTest::addColumn<QStringList>("silence");

        QTest::newRow("fresh: every area Sound") << Step([](auto &, auto &) {})
                                                 << QStringList{"Sound", "Sound", "Sound"} << "7:0 3:0 2:0"
                                                 << QStringList{"D", "A", "B"} << QStringList();
        // Areas in sight that the restored map does not name become Ignored, not Sound as in a
        // fresh model.
        QTest::newRow("restored with only area 7 Silence") << Step([](auto &, BeamsteeringAreaModel &m) {
            m.setAreaTypes({{7, Pxl::Mom::Silence}});
        }) << QStringList{"Silence", "Ignored", "Ignored"} << "7:1 3:2 2:2" << QStringList() << QStringList{"D"};
        // F enters after the map was restored, so it starts as Sound, while A and B, in sight at
        // that time but not named, stay Ignored. At 50 m it takes the last row.
        QTest::newRow("a new area in sight is Sound") << Step([](BeamScene &s, BeamsteeringAreaModel &m) {
            m.setAreaTypes({{7, Pxl::Mom::Silence}});
            s.addListener(9, "F", 2, beamRectangle(50, -5, 60, 5), {55, 0, 0});
            s.listeners.reload();
        }) << QStringList{"Silence", "Ignored", "Ignored", "Sound"} << "7:1 3:2 2:2 9:0" << QStringList{"F"}
           << QStringList{"D"};
        QTest::newRow("integer 1 stores Silence") << Step([](auto &, BeamsteeringAreaModel &m) {
            QVERIFY(m.setData(m.index(1, 1), 1));
        }) << QStringList{"Sound", "Silence", "Sound"} << "7:0 3:1 2:0" << QStringList{"D", "B"}
           << QStringList{"A"};
        QTest::newRow("the meta type value stores directly") << Step([](auto &, BeamsteeringAreaModel &m) {
            QVERIFY(m.setData(m.index(2, 1), QVariant::fromValue(Pxl::Mom::Ignore)));
        }) << QStringList{"Sound", "Sound", "Ignored"} << "7:0 3:0 2:2" << QStringList{"D", "A"} << QStringList();
        QTest::newRow("column 0 and the display role refuse") << Step([](auto &, BeamsteeringAreaModel &m) {
            QVERIFY(!m.setData(m.index(0, 0), 1));
            QVERIFY(!m.setData(m.index(0, 1), 1, Qt::DisplayRole));
        }) << QStringList{"Sound", "Sound", "Sound"} << "7:0 3:0 2:0" << QStringList{"D", "A", "B"} << QStringList();
        // Turning by 15 degrees loses B, and id 99 belongs to no area. areaType() still answers
        // for both, while areaTypes() and the role lists cover just the areas in sight.
        QTest::newRow("an area leaving the view leaves areaTypes") << Step([](BeamScene &s, BeamsteeringAreaModel &m) {
            m.setAreaTypes({{2, Pxl::Mom::Silence}, {99, Pxl::Mom::Silence}});
            s.speaker->setValue(QStringLiteral("ls.dir_phi"), 15.0);
            QCOMPARE(m.areaType(2), Pxl::Mom::Silence);
            QCOMPARE(m.areaType(99), Pxl::Mom::Silence);
        }) << QStringList{"Ignored", "Ignored"} << "7:2 3:2" << QStringList() << QStringList();
    }
    void areaRoles()
    {
        using Step = BeamRoleStep;
        QFETCH(Step, step);
        QFETCH(QStringList, shown);
        QFETCH(QString, types);
        QFETCH(QStringList, sound);
        QFETCH(QStringList, silence);
        BeamScene scene;
        QVERIFY2(scene.ok, qPrintable(scene.rig.error));
        AudienceInSightOfSpeakerModel inSight(&scene.listeners, &scene.geometry);
        inSight.setSpeaker(scene.speaker);
        BeamsteeringAreaModel model(&inSight, &scene.listeners);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 2);
        // The steps address areas by row, so this order has to hold first: index(1, 1) is A's role
        // and index(2, 1) is B's.
        QCOMPARE(scene.names(model, 0), (QStringList{"D", "A", "B"}));

        step(scene, model);
        // A failed check inside a step returns from the lambda only, so the slot has to stop here
        // itself.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(scene.names(model, 1), shown);
        QStringList typeTexts;
        const QMap<int, Pxl::Mom::AreaType> stored = model.areaTypes();
        for (int row = 0; row < model.rowCount(); ++row)
            typeTexts << QStringLiteral("%1:%2").arg(model.areaIdAt(row)).arg(int(stored.value(model.areaIdAt(row))));
        // An id missing from the map would read as 0 in the loop above and pass for Sound;
        // comparing the sizes catches that, and also entries for areas out of sight.
        QCOMPARE(stored.size(), model.rowCount());
        QCOMPARE(typeTexts.join(' '), types);
        QCOMPARE(beamObjectNames(model.soundAreas()), sound);
        QCOMPARE(beamObjectNames(model.silenceAreas()), silence);
        // The full list follows the in-sight rows whatever the roles are, so ignored areas stay in
        // it.
        QCOMPARE(beamObjectNames(model.allAreas()), scene.names(inSight, 2));
    }

    // What the value-list delegate reads of the role column, its flags and
    // the names of the roles.
    void roleColumnForTheDelegate()
    {
        BeamScene scene;
        QVERIFY2(scene.ok, qPrintable(scene.rig.error));
        AudienceInSightOfSpeakerModel inSight(&scene.listeners, &scene.geometry);
        inSight.setSpeaker(scene.speaker);
        BeamsteeringAreaModel model(&inSight, &scene.listeners);
        const QModelIndex role = model.index(0, 1);
        QCOMPARE(role.data(Qt::UserRole + 256).toString(), QStringLiteral("valuelist"));
        // The texts here and the values of the next role run in parallel: entry i of one belongs
        // to entry i of the other, and i is also the number of the role.
        QCOMPARE(role.data(Qt::UserRole + 257).toStringList(), (QStringList{"Sound", "Silence", "Ignored"}));
        const QVariantList values = role.data(Qt::UserRole + 258).toList();
        // Checked before the loop, which indexes the list up to 2.
        QCOMPARE(values.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(values[i].userType(), Pxl::Mom::areaTypeMetaTypeId());
            QCOMPARE(int(values[i].value<Pxl::Mom::AreaType>()), i);
        }
        QCOMPARE(role.data(Qt::EditRole).userType(), Pxl::Mom::areaTypeMetaTypeId());
        QVERIFY(!role.data(Qt::UserRole + 259).isValid());
        // Compared as a whole, so an additional flag such as ItemIsSelectable would fail too.
        QCOMPARE(model.flags(role), Qt::ItemIsEnabled | Qt::ItemIsEditable);
        // Being its own buddy, the cell is edited in place and does not pass the editor on to
        // another column.
        QCOMPARE(model.buddy(role), role);
        QCOMPARE(QMetaType::typeName(Pxl::Mom::areaTypeMetaTypeId()), "Pxl::Mom::AreaType");
        // A number outside the three roles gives a question mark.
        QCOMPARE(BeamsteeringAreaModel::areaTypeName(5), QStringLiteral("?"));
        // The role can also be asked for by object: id 7 is D, which is still Sound as nothing has
        // been set.
        QCOMPARE(model.areaTypeOf(scene.listeners.objectAt(scene.listeners.rowOfId(7))), Pxl::Mom::Sound);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestBeamsteeringModels)
#include "tst_beamsteeringmodels.moc"
