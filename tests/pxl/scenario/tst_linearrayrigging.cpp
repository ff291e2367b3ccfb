// The rigging of a line array over a working scenario and the rigging test
// library (tests/support/riggingspeakerlibrary.h): weight and centre of
// gravity, the pin point chosen automatically or by hand with the tilt that
// follows, a type change walking down the array, the frame's warnings, the
// rigging summary copied onto another system and its equality.
//
// Hand geometry: parts hang straight down with mount angles 0, so component
// i stands at z = -(sum of the next pivots above it): the frame at 0, the
// next components at -0.1, then -0.1 - 0.3 for a top and -0.1 - 0.25 for a
// mid, and so on. A centre of gravity is placed by adding it to that.

#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVector3D>
#include <QtMath>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerlevelsource.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/rigging.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "support/riggingspeakerlibrary.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

namespace {

// A line array "Left" (device id given, "RG") of the components with their
// rows 10 * device + i, each input routed from the virtual matrix.
QStringList rigArrayRows(int device, const QStringList &types, bool manual = false, int pinpoint = 0,
                         const QString &name = QStringLiteral("Left"))
{
    // The device row comes first, then its loudspeaker system, then each component followed by its
    // routes, so a row stands after the device it names. The stored pin is the given one even when
    // it is not set by hand, which lets a test see whether the automatic choice replaced it.
    QStringList rows{QStringLiteral("INSERT INTO device VALUES (%1, 1, '%2', NULL);").arg(device).arg(name),
                     QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                    "pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                                    "VALUES (%1, 'RG', 0, 0, 8, 0, 0, %2, %3, NULL);")
                         .arg(device)
                         .arg(manual ? 1 : 0)
                         .arg(pinpoint)};
    // Used only to learn how many inputs a type has. It is a library of its own with default
    // limits, so these rows do not depend on the one a test hands to the configuration.
    const HalcyraTest::RiggingSpeakerLibrary library;
    for (int i = 0; i < types.size(); ++i) {
        // Device 5 gets the ids 50, 51, 52 and so on, which the tests use in their UPDATE
        // statements: id 52 is component 2 of device 5. An eleventh component would take id 60,
        // the first of device 6. The zeros are the mount angle, gain and filter setting.
        rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, %2, '%3', 0, 0, 0);")
                    .arg(10 * device + i)
                    .arg(device)
                    .arg(types[i]);
        // A type without inputs, such as the frame, gets no route at all. A top at position 1 gets
        // the ports component.1.0 and component.1.1.
        const int inputs = library.componentInfo(types[i]).inputCount;
        for (int k = 0; k < inputs; ++k)
            rows << QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                                   "connection_type) VALUES (1, 'vm.direct', %1, 'component.%2.%3', 0);")
                        .arg(device)
                        .arg(i)
                        .arg(k);
    }
    return rows;
}

// A failing QVERIFY2 returns from this helper only: the failure is recorded, but the calling test
// goes on with its next line.
void rigCompareVectors(const QVector3D &actual, const QVector3D &expected, float tolerance)
{
    // The length of the difference puts one bound on all three axes together. A coordinate that is
    // no number makes the comparison false, so it fails here too.
    QVERIFY2((actual - expected).length() <= tolerance,
             qPrintable(QStringLiteral("(%1, %2, %3) differs from (%4, %5, %6)")
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(actual.z())
                            .arg(expected.x())
                            .arg(expected.y())
                            .arg(expected.z())));
}

// Turns each warning into its level and text, so (2, "Total ...") becomes "2 Total ...". Whole
// lists can then be compared as strings, order included.
QStringList rigWarningTexts(const QList<Pxl::DeviceObject::Warning> &warnings)
{
    QStringList texts;
    for (const Pxl::DeviceObject::Warning &warning : warnings)
        texts << QStringLiteral("%1 %2").arg(warning.first).arg(warning.second);
    return texts;
}

// A simulation that reports the systems it names as conflicting.
class ConflictingSimulation : public Pxl::ListenerLevelSource
{
    Q_OBJECT
public:
    using ListenerLevelSource::ListenerLevelSource;
    // Levels play no part in these tests. A default QFuture is empty and cancelled, so there is no
    // result to take from it.
    QFuture<double> splAt(const QVector3D &) override { return QFuture<double>(); }
    // Matching goes by the system's name and not by its id, so two systems of one name would both
    // conflict. A null system never conflicts.
    bool isConflictingSpeaker(const Pxl::LoudspeakerSystemObject *system) const override
    {
        return system && conflicting.contains(const_cast<Pxl::LoudspeakerSystemObject *>(system)->name());
    }
    // The names are stored before the signal goes out, because a receiver that asks
    // isConflictingSpeaker() while handling it must already get the new answer.
    void rebuilt(const QStringList &names)
    {
        conflicting = names;
        emit audioSystemChanged();
    }

    // Empty at first, so no system conflicts until rebuilt() is called with names.
    QStringList conflicting;
};

// Written in the form rigWarningTexts() produces, level first. The tests look for the whole string
// in a list, so the level, the text and the line break must match exactly.
const QString kGravityWarning =
    QStringLiteral("1 Gravity centre out of pinpoint range<br/>Additional flying hardware required");

} // namespace

// Each test passes the rows of a scenario to open(), which writes a file, loads it and returns the
// system to examine. That system is taken from the devices model of m_manager, so it must not be
// used after cleanup() has reset the manager. Tests that look into the database call
// writePendingValues() first, because changes to the objects are not in the tables until then.
class TestLineArrayRigging : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() and cleanupTestCase() once for the whole run, but init() and
    // cleanup() around every test function and every data row. No row therefore sees the file or
    // the library of the one before.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void weightAndCentreOfGravity();
    void weightlessArrayCentresOnTheFrame();
    // Qt Test does not run a slot ending in _data as a test. It calls it to fill the table for the
    // slot of the same name, which then runs once per row.
    void automaticPinpoint_data();
    void automaticPinpoint();
    void manualPinpointTurnsTheArray();
    void pinpointOutsideTheFrame();
    void mountAnglesFromTheFileAreChecked();
    void centreThatCannotBePlacedIsOutOfRange();
    void typeChangeWalksDownTheArray();
    void typeChangeWithNothingAllowedBelow();
    void baseFrameThatCannotHoldTheArray();
    void frameWarnings_data();
    void frameWarnings();
    void pinForcesOfALink_data();
    void pinForcesOfALink();
    void componentCentreOffsets();
    void summaryCopiedOntoAnotherSystem();
    void summaryLongerThanTheArrayCanGrow();
    void summaryEquality();
    void filtersetOfASummary_data();
    void filtersetOfASummary();
    void conflictAfterARebuild();

private:
    // The default id is the device most tests build their rows for. A test with a second array
    // fetches that one through system() after a single open().
    Pxl::LoudspeakerSystemObject *open(const QStringList &rows, int deviceId = 5);
    Pxl::LoudspeakerSystemObject *system(int deviceId);
    QString scalarText(const QString &statement);

    // The registry lives for the whole run, while the configuration, library, folder and manager
    // are made anew for each test. The configuration is given plain pointers to the registry and
    // the library, so both have to outlive it.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    std::unique_ptr<HalcyraTest::RiggingSpeakerLibrary> m_library;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The makers that were in force before this class set its own, kept to be restored at the end.
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
};

void TestLineArrayRigging::initTestCase()
{
    // Built once and shared by every test, since each configuration only gets a pointer to it. The
    // directory is a Qt resource path, so nothing is read from a folder on disk for it.
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    // setMakers() changes state shared by the whole process and returns what was set before. That
    // return value is the only copy of the earlier makers, so it has to be kept here.
    m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
}

void TestLineArrayRigging::cleanupTestCase()
{
    // Without this the makers of this class would stay in force for whatever runs later in the
    // same process.
    Pxl::ScenarioModelRegistry::setMakers(m_before);
}

// Everything a scenario needs is made fresh here. The libraries must be in the configuration
// before open() loads a file with it, because the types of the components are described there.
void TestLineArrayRigging::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_library = std::make_unique<HalcyraTest::RiggingSpeakerLibrary>();
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
    Pxl::ScenarioConfiguration::Libraries libraries;
    // A plain pointer: the configuration does not keep the library alive. Whoever replaces
    // m_library has to call setLibraries() again, as frameWarnings() does.
    libraries.speakerLibraryModel = m_library.get();
    m_configuration->setLibraries(libraries);
}

// The order follows who uses whom. The manager was opened with the configuration and goes first,
// the configuration points to the library and goes before it, and the folder goes last because it
// deletes the database file, which must be closed by then.
void TestLineArrayRigging::cleanup()
{
    m_manager.reset();
    m_configuration.reset();
    m_library.reset();
    m_folder.reset();
}

// Returns null when the file cannot be made, cannot be opened or does not load to Ready. Each test
// therefore checks the pointer before using it, which also ends the test at the real cause.
Pxl::LoudspeakerSystemObject *TestLineArrayRigging::open(const QStringList &rows, int deviceId)
{
    const QString path = m_folder->filePath(QStringLiteral("rig.db"));
    QString error;
    // The file is emptied of other devices before the test's rows go in, so that ids such as 5 and
    // 50 are free. Routes and components go before the devices they refer to. Device 1 stays,
    // because the routes of rigArrayRows() start from it.
    const QStringList all = QStringList{QStringLiteral("DELETE FROM routing;"),
                                        QStringLiteral("DELETE FROM line_array_component;"),
                                        QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                                        QStringLiteral("DELETE FROM device WHERE id <> 1;")}
        + rows;
    if (!ScenarioFiles::makeScenarioFile(path, 17, all, &error)) {
        // The caller sees only a null pointer, so the reason is printed here.
        qWarning().noquote() << error;
        return nullptr;
    }
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    // Any state but Ready counts as a failure, so no test works on a scenario that is only partly
    // loaded.
    if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
        return nullptr;
    return system(deviceId);
}

// Needs a manager, so it may be called only after open() has succeeded. The cast gives null for a
// device that is not a loudspeaker system.
Pxl::LoudspeakerSystemObject *TestLineArrayRigging::system(int deviceId)
{
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    return qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(deviceId)));
}

QString TestLineArrayRigging::scalarText(const QString &statement)
{
    QSqlQuery query(m_manager->database());
    if (!query.exec(statement) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

void TestLineArrayRigging::weightAndCentreOfGravity()
{
    // The frame and the mid differ from the tops in weight and centre, so a component that is
    // skipped, counted twice or placed wrongly shows up in the sums.
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, {"RG.frame", "RG.top", "RG.top", "RG.mid"}));
    QVERIFY(rig);
    // Weights 20, 30, 30, 25. Centres placed: frame (0, 0, 0.05), top at
    // -0.1 - 0.15 (0.2, 0, -0.25), top at -0.4 - 0.15 (0.2, 0, -0.55), mid at
    // -0.7 - 0.12 (0.1, 0, -0.82).
    QCOMPARE(rig->totalWeight(0), 105.0);
    QCOMPARE(rig->value(QStringLiteral("calc.weight")).toDouble(), 105.0);
    // The argument is the first component counted, and the sum runs from there to the end: 30 + 25
    // = 55.
    QCOMPARE(rig->totalWeight(2), 55.0);
    // Single precision sums: a few ulps of 1.
    const float tolerance = 1e-5f;
    // In numbers the centre is x = 14.5 / 105 = 0.138 and z = -43.5 / 105 = -0.414. The frame's
    // own centre lies above the origin, hence the one positive term in z.
    rigCompareVectors(rig->centreOfGravity(0),
                   QVector3D((30 * 0.2f + 30 * 0.2f + 25 * 0.1f) / 105.0f, 0.0f,
                             (20 * 0.05f - 30 * 0.25f - 30 * 0.55f - 25 * 0.82f) / 105.0f),
                   tolerance);
    // Only the part from component 2 down counts, but its place is still measured from the frame:
    // x = 8.5 / 55 = 0.155 and z = -37 / 55 = -0.673.
    rigCompareVectors(rig->centreOfGravity(2),
                   QVector3D((30 * 0.2f + 25 * 0.1f) / 55.0f, 0.0f, (-30 * 0.55f - 25 * 0.82f) / 55.0f), tolerance);
    rigCompareVectors(rig->centreOfGravity(3), QVector3D(0.1f, 0.0f, -0.82f), tolerance);
    // Past the last component: the origin.
    QCOMPARE(rig->centreOfGravity(4), QVector3D());
    // The frame is counted like any other component.
    QCOMPARE(rig->componentTypeCounts(), (QMap<QString, int>{{"RG.frame", 1}, {"RG.mid", 1}, {"RG.top", 2}}));
}

void TestLineArrayRigging::weightlessArrayCentresOnTheFrame()
{
    // Types nobody describes weigh nothing: no division by 0.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Geometry requested for unknown")));
    // An announced message that never comes fails the test, so ignoreMessage() also demands the
    // warning. It has to be registered before the calls that may raise it.
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, {"XX.frame", "XX.box"}));
    QVERIFY(rig);
    // Taken once and checked for finite numbers first, so a division by a total weight of 0 would
    // be named as such and not as a mere difference from the origin.
    const QVector3D centre = rig->centreOfGravity(0);
    QVERIFY(std::isfinite(centre.x()) && std::isfinite(centre.z()));
    QCOMPARE(centre, QVector3D());
    QCOMPARE(rig->totalWeight(0), 0.0);
    // A frame nobody describes has no pins: index -1 and distance 0 stand for no pin found.
    QCOMPARE(rig->nearestPinpoint(), qMakePair(-1, 0.0));
}

void TestLineArrayRigging::automaticPinpoint_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<bool>("manual");
    // The pin is an index into the frame's pins, 0 at x = -0.3, 1 at 0 and 2 at 0.3. The distance
    // is measured along x only, from the centre of gravity to that pin.
    QTest::addColumn<int>("pinpoint");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("warned");
    // Centre x by hand from the weights and the centres' x (frame 0, top
    // 0.2, mid 0.1, sub 0.3); pins at x = -0.3, 0 and 0.3.
    const double topsAndMid = (30 * 0.2 + 30 * 0.2 + 25 * 0.1) / 105.0; // 0.138
    // 0.138 is nearer to the pin at 0 than to the one at 0.3, which is 0.162 away.
    QTest::newRow("nearest the middle pin, too far")
        << QStringList{"RG.frame", "RG.top", "RG.top", "RG.mid"} << false << 1 << topsAndMid << true;
    // The centre lies at 2.5 / 45 = 0.056, near enough to the pin at 0 for no warning.
    QTest::newRow("within reach of the middle pin")
        << QStringList{"RG.frame", "RG.mid"} << false << 1 << 25 * 0.1 / 45.0 << false;
    const double threeTops = 90 * 0.2 / 110.0; // 0.164
    // A centre at 0.164 has just passed the halfway point of 0.15 between the two pins, so the
    // choice changes to the rear one, 0.136 away.
    QTest::newRow("nearest the rear pin, too far")
        << QStringList{"RG.frame", "RG.top", "RG.top", "RG.top"} << false << 2 << 0.3 - threeTops << true;
    // The centre lies at 18 / 80 = 0.225, which leaves 0.075 to the rear pin.
    QTest::newRow("within reach of the rear pin")
        << QStringList{"RG.frame", "RG.sub"} << false << 2 << 0.3 - 60 * 0.3 / 80.0 << false;
    // The same array as in the first row, whose nearest pin is 1. Set by hand, it keeps the stored
    // pin 0, reports a distance of 0 and gives no warning.
    QTest::newRow("set by hand: never out of range")
        << QStringList{"RG.frame", "RG.top", "RG.top", "RG.mid"} << true << 0 << 0.0 << false;
}

void TestLineArrayRigging::automaticPinpoint()
{
    QFETCH(QStringList, types);
    QFETCH(bool, manual);
    QFETCH(int, pinpoint);
    QFETCH(double, distance);
    QFETCH(bool, warned);
    // Pin 0 is stored in each row. The automatic rows expect 1 or 2, so they can pass only if a
    // pin was really chosen.
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, types, manual, 0));
    QVERIFY(rig);
    // The row set by hand expects its stored pin, which is not the nearest one, so the search
    // itself is checked for the automatic rows only.
    if (!manual) {
        const QPair<int, double> nearest = rig->nearestPinpoint();
        QCOMPARE(nearest.first, pinpoint);
        QVERIFY(std::abs(nearest.second - distance) < 1e-6);
    }
    // Called for the row set by hand as well: there it must leave the pin alone.
    rig->selectAutomaticPinpoint();
    QCOMPARE(rig->pinpoint(), pinpoint);
    QVERIFY(std::abs(double(rig->pinpointDistance()) - distance) < 1e-6);
    QCOMPARE(rigWarningTexts(rig->warnings()).contains(kGravityWarning), warned);
    // The chosen pin is pending until written. Without this the query below would still read the 0
    // from the file.
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalarText(QStringLiteral("SELECT pinpoint FROM device_loudspeaker_system WHERE device_id = 5;")).toInt(),
             pinpoint);
}

void TestLineArrayRigging::manualPinpointTurnsTheArray()
{
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, {"RG.frame", "RG.top", "RG.top", "RG.mid"}));
    QVERIFY(rig);
    // Taken before the array turns, since the expected angle follows from where the centre hung at
    // first, at about (0.138, -0.414).
    const QVector3D centre = rig->centreOfGravity(0);
    // The rear pin (0.3, 0, 0.1) seen from the centre lies at this angle
    // from the vertical (counter-clockwise in the (z, x) plane); a growing
    // mount angle turns the array the other way round, so the frame takes
    // the opposite angle to bring the centre below the pin.
    const double delta = -qRadiansToDegrees(std::atan2(0.3 - centre.x(), 0.1 - centre.z()));
    // The angle is about -17.5 degrees: atan(0.162 / 0.514). The check makes sure the test works
    // with a clear tilt, so a rig that does not turn at all cannot pass.
    QVERIFY(delta < -10.0);
    const double expected = -delta;
    QSignalSpy changes(rig, &Pxl::AbstractPersistentObject::somethingChanged);
    // The hand mode is set before the pin. In automatic mode the next rigging change puts the
    // nearest pin in place of the stored one, as the end of this test shows.
    rig->setValue(QStringLiteral("ls.is_manual_pinpoint"), true);
    rig->setValue(QStringLiteral("ls.pinpoint"), 2);
    QStringList keys;
    // The first argument of the signal is the key that changed. Only the presence of the keys is
    // checked here, not their order or number.
    for (const QList<QVariant> &change : qAsConst(changes))
        keys << change.first().toString();
    QVERIFY(keys.contains(QStringLiteral("calc.delta")));
    QVERIFY(keys.contains(QStringLiteral("calc.warnings")));
    // Single precision placement: angles to a few thousandths of a degree.
    QVERIFY2(std::abs(rig->componentAt(0)->mountAngle() - expected) < 1e-3,
             qPrintable(QString::number(rig->componentAt(0)->mountAngle())));
    // Now the centre hangs straight below the pin.
    QVERIFY2(std::abs(rig->pinpointDelta()) < 1e-3, qPrintable(QString::number(rig->pinpointDelta())));
    QVERIFY(std::abs(rig->value(QStringLiteral("calc.delta")).toDouble()) < 1e-3);
    // Checks the result by geometry alone, without the angle formula: the pin and the centre share
    // their x, and the pin is the higher one. The second check rules out a centre standing upside
    // down above the pin.
    const QVector3D pin = rig->pinpointPosition();
    const QVector3D turned = rig->centreOfGravity(0);
    QVERIFY(std::abs(pin.x() - turned.x()) < 1e-4f);
    QVERIFY(pin.z() > turned.z());
    QVERIFY(!rigWarningTexts(rig->warnings()).contains(kGravityWarning));

    // Back to automatic: nothing moves until the next rigging change.
    const double angle = rig->componentAt(0)->mountAngle();
    // Leaving the hand mode alone must not make the array jump, so pin 2 and the tilt stay as they
    // are.
    rig->setValue(QStringLiteral("ls.is_manual_pinpoint"), false);
    QCOMPARE(rig->pinpoint(), 2);
    QCOMPARE(rig->componentAt(0)->mountAngle(), angle);
    // The arguments are the angle and then the component: 2 degrees on component 2. This is a
    // rigging change, so the automatic choice runs now.
    rig->setComponentMountAngle(2.0, 2);
    QCOMPARE(rig->pinpoint(), rig->nearestPinpoint().first);
}

void TestLineArrayRigging::pinpointOutsideTheFrame()
{
    // The file may hold any number as its pin. The frame has the pins 0 to 2, so 7 points at none
    // of them.
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, {"RG.frame", "RG.top"}, true, 7));
    QVERIFY(rig);
    QTest::ignoreMessage(QtWarningMsg, "Pinpoint 7 of Left is not a pin point of its frame");
    // Without a valid pin there is nothing to measure from: the tilt is 0 and the position is the
    // origin.
    QCOMPARE(rig->pinpointDelta(), 0.0);
    QCOMPARE(rig->pinpointPosition(), QVector3D());
}

void TestLineArrayRigging::mountAnglesFromTheFileAreChecked()
{
    // SQLite reads 9e999 as infinity. The frame takes any finite angle; the
    // others snap to what their link allows, as the editor does.
    QStringList rows = rigArrayRows(5, {"RG.frame", "RG.top", "RG.top", "RG.mid"});
    // One case per component: infinity on the frame, minus infinity and an angle between two steps
    // on the tops, and on the mid an angle that its link allows.
    rows << QStringLiteral("UPDATE line_array_component SET mount_angle = 9e999 WHERE id = 50;")
         << QStringLiteral("UPDATE line_array_component SET mount_angle = -9e999 WHERE id = 51;")
         << QStringLiteral("UPDATE line_array_component SET mount_angle = 3.1 WHERE id = 52;")
         << QStringLiteral("UPDATE line_array_component SET mount_angle = 5 WHERE id = 53;");
    // The message counts components from 1, so component 1 is the frame at index 0. The mid's
    // angle of 5 is accepted and has no message of its own.
    QTest::ignoreMessage(QtWarningMsg, "Mount angle inf of component 1 of Left is not allowed; 0 is used");
    QTest::ignoreMessage(QtWarningMsg, "Mount angle -inf of component 2 of Left is not allowed; 0 is used");
    // A top below a top takes 0, 2 or 4 degrees. 3.1 is 1.1 away from 2 but 0.9 from 4, so it
    // becomes 4.
    QTest::ignoreMessage(QtWarningMsg, "Mount angle 3.1 of component 3 of Left is not allowed; 4 is used");
    Pxl::LoudspeakerSystemObject *rig = open(rows);
    QVERIFY(rig);
    QCOMPARE(rig->componentCount(), 4);
    QVector<double> angles;
    for (int i = 0; i < rig->componentCount(); ++i)
        angles << rig->componentAt(i)->mountAngle();
    QCOMPARE(angles, (QVector<double>{0.0, 0.0, 4.0, 5.0}));
    const QVector3D centre = rig->centreOfGravity(0);
    QVERIFY(std::isfinite(centre.x()) && std::isfinite(centre.z()));
    // The corrected angles have to reach the file too, or the next load would find the same bad
    // values again.
    QVERIFY(m_manager->writePendingValues());
    // The rows are sorted in an inner query because group_concat promises no order of its own. The
    // same form is used wherever the tests read several rows as one text.
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(mount_angle, ' ') FROM (SELECT mount_angle FROM "
                                       "line_array_component WHERE device_id = 5 ORDER BY id);")),
             QStringLiteral("0.0 0.0 4.0 5.0"));
}

void TestLineArrayRigging::centreThatCannotBePlacedIsOutOfRange()
{
    // Within reach of the middle pin. An infinite frame angle would make the
    // centre of gravity no number: the value is refused before it reaches the
    // rig, which keeps its angle, a placeable centre and no warning. (The
    // warning's check also holds for a distance that is no number.)
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, {"RG.frame", "RG.mid"}));
    QVERIFY(rig);
    // Establishes the state before the refused value: the centre at 0.056 is in reach of the
    // middle pin, so there is no warning yet.
    rig->selectAutomaticPinpoint();
    QVERIFY(!rigWarningTexts(rig->warnings()).contains(kGravityWarning));
    const double angle = rig->componentAt(0)->mountAngle();
    QTest::ignoreMessage(QtWarningMsg, "The value of \"mount_angle\" of \"RG.frame\" was refused: inf is not a number");
    rig->setComponentMountAngle(std::numeric_limits<double>::infinity(), 0);
    // The choice is made once more so that the distance is worked out after the refused value.
    // Otherwise the checks below could pass on the earlier result.
    rig->selectAutomaticPinpoint();
    QCOMPARE(rig->componentAt(0)->mountAngle(), angle);
    QVERIFY(std::isfinite(rig->pinpointDistance()));
    QVERIFY(!rigWarningTexts(rig->warnings()).contains(kGravityWarning));
}

void TestLineArrayRigging::typeChangeWalksDownTheArray()
{
    QStringList rows = rigArrayRows(5, {"RG.frame", "RG.top", "RG.mid", "RG.sub", "RG.sub"});
    // 5 degrees is allowed for the mid that component 2 is now, but not for the top it is about to
    // become.
    rows << QStringLiteral("UPDATE line_array_component SET mount_angle = 5 WHERE id = 52;");
    Pxl::LoudspeakerSystemObject *rig = open(rows);
    QVERIFY(rig);
    // Created after loading, so it records only what the type change announces.
    QSignalSpy changes(rig, &Pxl::AbstractPersistentObject::somethingChanged);
    // A top below a top takes 0, 2 or 4 degrees: 5 becomes 4. A sub may not
    // hang below a top: it becomes the first type allowed there, a mid, below
    // which the next sub may hang.
    rig->componentAt(2)->setValue(QStringLiteral("component_type"), QStringLiteral("RG.top"));
    QStringList types;
    QList<double> angles;
    for (Pxl::LoudspeakerComponentObject *component : rig->components()) {
        types << component->componentType();
        angles << component->mountAngle();
    }
    // The walk changes component 3 from sub to mid and ends there: component 4 may hang below a
    // mid and stays a sub.
    QCOMPARE(types, (QStringList{"RG.frame", "RG.top", "RG.top", "RG.mid", "RG.sub"}));
    QCOMPARE(angles, (QList<double>{0, 0, 4, 0, 0}));
    // One round of announcements per component whose type changed.
    QStringList calc;
    // Other keys are announced as well, and their number is not fixed here. Only the three derived
    // values are kept, in the order they came.
    for (const QList<QVariant> &change : qAsConst(changes)) {
        const QString key = change.first().toString();
        if (key == QLatin1String("calc.weight") || key == QLatin1String("calc.delta")
            || key == QLatin1String("calc.warnings"))
            calc << key;
    }
    // Two rounds, for components 2 and 3. Component 4 kept its type and adds none.
    QCOMPARE(calc, (QStringList{"calc.weight", "calc.delta", "calc.warnings", "calc.weight", "calc.delta",
                                "calc.warnings"}));
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(component_type || ':' || mount_angle, ' ') FROM (SELECT "
                                       "component_type, mount_angle FROM line_array_component WHERE device_id = 5 "
                                       "ORDER BY id);")),
             QStringLiteral("RG.frame:0.0 RG.top:0.0 RG.top:4.0 RG.mid:0.0 RG.sub:0.0"));
    // The new types' inputs are fed from the virtual matrix.
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(in_port_id, ' ') FROM (SELECT in_port_id FROM routing "
                                       "WHERE in_device_id = 5 AND out_device_id = 1 ORDER BY in_port_id);")),
             QStringLiteral("component.1.0 component.1.1 component.2.0 component.2.1 component.3.0"));
    // 165 in all, with the weight of the mid where the first sub was.
    QCOMPARE(rig->value(QStringLiteral("calc.weight")).toDouble(), 20.0 + 30 + 30 + 25 + 60);
}

void TestLineArrayRigging::typeChangeWithNothingAllowedBelow()
{
    // Nothing may hang below a sub, so turning component 2 into one leaves no type to choose for
    // component 3.
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, {"RG.frame", "RG.mid", "RG.mid", "RG.mid"}));
    QVERIFY(rig);
    QTest::ignoreMessage(QtWarningMsg, "No component type may hang below RG.sub in Left; component 3 kept");
    // The walk finds no replacement for component 3, says so and stops. The change that was asked
    // for is not taken back.
    rig->componentAt(2)->setValue(QStringLiteral("component_type"), QStringLiteral("RG.sub"));
    QCOMPARE(rig->componentAt(2)->componentType(), QStringLiteral("RG.sub"));
    // The component keeps a type that may not hang there, as opposed to being removed or the whole
    // change being refused.
    QCOMPARE(rig->componentAt(3)->componentType(), QStringLiteral("RG.mid"));
}

void TestLineArrayRigging::baseFrameThatCannotHoldTheArray()
{
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, {"RG.frame", "RG.top", "RG.mid"}));
    QVERIFY(rig);
    // Used before and after the change, so both texts come from the same query and can be compared
    // directly.
    const QString components = QStringLiteral("SELECT group_concat(component_type, ' ') FROM (SELECT * FROM "
                                              "line_array_component WHERE device_id = 5 ORDER BY id);");
    const QString before = scalarText(components);
    // Nothing may hang below the dead frame: the change is undone whole.
    QTest::ignoreMessage(QtCriticalMsg, "DB transaction failed: Found inconsistent project data: Geometry "
                                        "DEAD.frame has no allowed connection in RG");
    // Writing this key exchanges the type of the frame, which sets off the walk through the
    // components below it.
    rig->setValue(QStringLiteral("calc.base_setup"), QStringLiteral("DEAD.frame"));
    QCOMPARE(scalarText(components), before);
    QCOMPARE(rig->componentCount(), 3);
    QCOMPARE(rig->componentAt(0)->componentType(), QStringLiteral("RG.frame"));
    // The routes are undone with the components: two for the top and one for the mid, as in the
    // file.
    QCOMPARE(scalarText(QStringLiteral("SELECT count(*) FROM routing WHERE in_device_id = 5;")), QStringLiteral("3"));
    // SQLite does not nest transactions, so a new one can begin only if the failed one was really
    // closed. It is rolled back at once, having changed nothing.
    QVERIFY(m_manager->database().transaction());
    QVERIFY(m_manager->database().rollback());
}

void TestLineArrayRigging::frameWarnings_data()
{
    QTest::addColumn<QStringList>("types");
    // A limit of -1 gives no load warning, even for the row below with a top-to-top link. The rows
    // about components use it to stay clear of the pin forces.
    QTest::addColumn<double>("loadLimit");
    QTest::addColumn<double>("rearAnchorX");
    // How often one call of warnings() logs that the rear anchor is undefined: once for each
    // top-to-top link, so twice for three tops.
    QTest::addColumn<int>("brokenAnchors");
    // The complete list in its order, not just the warnings the row is named after.
    QTest::addColumn<QStringList>("warnings");
    const QStringList tops{"RG.frame", "RG.top", "RG.top", "RG.top"};
    // The centre x is 5 / 70 = 0.071, in reach of the middle pin, so the gravity warning stays out
    // as well.
    QTest::newRow("within every limit") << QStringList{"RG.frame", "RG.mid", "RG.mid"} << -1.0 << 0.4 << 0
                                        << QStringList();
    // Four components below the frame are still allowed. The centre x of 17 / 130 = 0.131 is too
    // far from the middle pin, so only the gravity warning remains.
    QTest::newRow("as many components as allowed")
        << QStringList{"RG.frame", "RG.top", "RG.top", "RG.mid", "RG.mid"} << -1.0 << 0.4 << 0
        << QStringList{kGravityWarning};
    // Five mids break the total and the limit for mids together. Their centre x of 12.5 / 145 =
    // 0.086 is still in reach of the middle pin. The texts use the names Frame and Mid and not the
    // type ids.
    QTest::newRow("too many components")
        << QStringList{"RG.frame", "RG.mid", "RG.mid", "RG.mid", "RG.mid", "RG.mid"} << -1.0 << 0.4 << 0
        << QStringList{"2 Total number of components allowed for <b>Frame</b> exceeded",
                       "2 Number of <b>Mid</b>s allowed for <b>Frame</b> exceeded"};
    // Three components keep within the total, so the limit for subs is seen alone. The centre x of
    // 38.5 / 165 = 0.233 is 0.067 from the rear pin.
    QTest::newRow("two subs") << QStringList{"RG.frame", "RG.mid", "RG.sub", "RG.sub"} << -1.0 << 0.4 << 0
                              << QStringList{"2 Number of <b>Sub</b>s allowed for <b>Frame</b> exceeded"};
    // Totals first, then the types in the order of their ids; the centre x
    // (4 * 25 * 0.1 + 2 * 60 * 0.3) / 240 = 0.19 is 0.11 from the rear pin.
    QTest::newRow("every limit in order")
        << QStringList{"RG.frame", "RG.mid", "RG.mid", "RG.mid", "RG.mid", "RG.sub", "RG.sub"} << -1.0 << 0.4 << 0
        << QStringList{"2 Total number of components allowed for <b>Frame</b> exceeded",
                       "2 Number of <b>Mid</b>s allowed for <b>Frame</b> exceeded",
                       "2 Number of <b>Sub</b>s allowed for <b>Frame</b> exceeded", kGravityWarning};
    // The top-to-top links by hand. Link 1 carries the two lower tops (60)
    // with their centre at (0.2, -0.7); its pins at (0, -0.4) and (0.4,
    // -0.4) lie symmetric, 0.3 above: each takes 30 / cos(atan(0.2 / 0.3))
    // = 36.06. Link 2 carries the last top (30) at (0.2, -0.85) from pins at
    // z = -0.7: each takes 15 / cos(atan(0.2 / 0.15)) = 25.
    QTest::newRow("load below every limit") << tops << 40.0 << 0.4 << 0 << QStringList{kGravityWarning};
    // 30 lies between the two forces: below the 36.06 of the upper link and above the 25 of the
    // lower one.
    QTest::newRow("upper link overloaded")
        << tops << 30.0 << 0.4 << 0
        << QStringList{"1 Working load per pin exceeded at component 2.<br/>Additional rigging hardware required",
                       kGravityWarning};
    // 20 is below both forces. The two links share one warning that lists them, instead of giving
    // one each.
    QTest::newRow("both links overloaded")
        << tops << 20.0 << 0.4 << 0
        << QStringList{"1 Working load per pin exceeded at component 2, 3.<br/>Additional rigging hardware required",
                       kGravityWarning};
    // Each link would exceed a limit of 1 if its forces were known. With the rear anchor at x = 0
    // they are not worked out, so no load warning appears and only the log tells of it.
    QTest::newRow("rear anchor undefined") << tops << 1.0 << 0.0 << 2 << QStringList{kGravityWarning};
}

void TestLineArrayRigging::frameWarnings()
{
    QFETCH(QStringList, types);
    QFETCH(double, loadLimit);
    QFETCH(double, rearAnchorX);
    QFETCH(int, brokenAnchors);
    QFETCH(QStringList, warnings);
    // The library takes its limits when it is made, so the one from init() is replaced. That frees
    // the old library, whose pointer the configuration still holds, so setLibraries() has to
    // follow before open().
    m_library = std::make_unique<HalcyraTest::RiggingSpeakerLibrary>(loadLimit, rearAnchorX);
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibraryModel = m_library.get();
    m_configuration->setLibraries(libraries);
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, types));
    QVERIFY(rig);
    // The file stores pin 0 at x = -0.3. The gravity warning depends on the chosen pin, so the
    // choice has to be made first.
    rig->selectAutomaticPinpoint();
    // Each call of ignoreMessage() covers one message, so it is repeated as often as the warning
    // is expected.
    for (int i = 0; i < brokenAnchors; ++i)
        QTest::ignoreMessage(QtWarningMsg, "WLL calculation fail: rear_anchor undefined (or 0) for Top->Top");
    QCOMPARE(rigWarningTexts(rig->warnings()), warnings);
    // A signal conflict comes first.
    rig->setSignalConflict(true);
    // The warnings are worked out anew on each call and log again, so the messages have to be
    // announced a second time.
    for (int i = 0; i < brokenAnchors; ++i)
        QTest::ignoreMessage(QtWarningMsg, "WLL calculation fail: rear_anchor undefined (or 0) for Top->Top");
    // Kept in a variable because each further call would log the anchor messages once more.
    const QList<Pxl::DeviceObject::Warning> withConflict = rig->warnings();
    // The conflict is added to the list and takes the place of none of the other warnings.
    QCOMPARE(withConflict.size(), warnings.size() + 1);
    QCOMPARE(withConflict.first().first, 2);
    QVERIFY(withConflict.first().second.startsWith(QStringLiteral("Speaker System gets signal")));
}

void TestLineArrayRigging::pinForcesOfALink_data()
{
    QTest::addColumn<QVector3D>("centre");
    QTest::addColumn<QVector3D>("front");
    QTest::addColumn<QVector3D>("rear");
    QTest::addColumn<double>("frontForce");
    QTest::addColumn<double>("rearForce");
    // Two pins symmetric above the load share it: W / (2 cos a).
    QTest::newRow("symmetric") << QVector3D(0.2f, 0, -0.7f) << QVector3D(0, 0, -0.4f) << QVector3D(0.4f, 0, -0.4f)
                               << 30.0 / std::cos(std::atan(0.2 / 0.3)) << 30.0 / std::cos(std::atan(0.2 / 0.3));
    // A pin straight above the load takes it all; one level with it nothing.
    QTest::newRow("front straight above") << QVector3D(0, 0, -1) << QVector3D(0, 0, 0) << QVector3D(0.5f, 0, -1)
                                          << 60.0 << 0.0;
    // The 3-4-5 triangle: pins at (-0.3, 0.4) and (0.4, 0.3) from the load;
    // their directions are perpendicular, so each carries W times the
    // cosine of its own angle: 60 * 0.8 and 60 * 0.6.
    QTest::newRow("perpendicular pins") << QVector3D(0, 0, 0) << QVector3D(-0.3f, 0, 0.4f) << QVector3D(0.4f, 0, 0.3f)
                                        << 48.0 << 36.0;
}

void TestLineArrayRigging::pinForcesOfALink()
{
    QFETCH(QVector3D, centre);
    QFETCH(QVector3D, front);
    QFETCH(QVector3D, rear);
    QFETCH(double, frontForce);
    QFETCH(double, rearForce);
    // The load is 60 in every row: it is the W of the comments in the data, and the 30 there is
    // half of it.
    const Pxl::PinForces forces = Pxl::pinForces(60.0, centre, front, rear);
    // Angles are kept in single precision: 1e-5 relative.
    QVERIFY2(std::abs(forces.front - frontForce) < 1e-4 && std::abs(forces.rear - rearForce) < 1e-4,
             qPrintable(QStringLiteral("%1 %2").arg(forces.front).arg(forces.rear)));
}

void TestLineArrayRigging::componentCentreOffsets()
{
    Pxl::LoudspeakerSystemObject *rig = open(rigArrayRows(5, {"RG.frame", "RG.top", "RG.top", "RG.mid"}));
    QVERIFY(rig);
    // Stack vectors: frame (0, 0, 0.1), top (0, 0, 0.3), mid (0, 0, 0.25);
    // the half of the last one counts downwards.
    rigCompareVectors(rig->componentCentreOffset(0), QVector3D(0, 0, -0.05f), 1e-6f);
    // The sum starts below the frame and leaves out the frame's own 0.1. It takes in the component
    // itself and then goes back by half of it: 0.45 for the second top.
    rigCompareVectors(rig->componentCentreOffset(2), QVector3D(0, 0, 0.3f + 0.3f - 0.15f), 1e-6f);
    // The mid ends at 0.85 and half of it is 0.125, which gives 0.725.
    rigCompareVectors(rig->componentCentreOffset(3), QVector3D(0, 0, 0.3f + 0.3f + 0.25f - 0.125f), 1e-6f);
    // Index 4 is one past the last component. Here it throws, while centreOfGravity(4) returns the
    // origin.
    QVERIFY_EXCEPTION_THROWN(rig->componentCentreOffset(4), std::out_of_range);
}

void TestLineArrayRigging::summaryCopiedOntoAnotherSystem()
{
    QStringList rows = rigArrayRows(5, {"RG.frame", "RG.top", "RG.top", "RG.mid"});
    // Every copied value differs from the 0 that rigArrayRows() writes, on one component or
    // another, so a value that is not copied shows up. 2 degrees is a step allowed between tops,
    // so loading does not change it.
    rows << QStringLiteral("UPDATE line_array_component SET mount_angle = 2, gain = -1.5, filter_setting = 1 "
                           "WHERE id = 52;")
         << QStringLiteral("UPDATE line_array_component SET mount_angle = 5, gain = 2.5 WHERE id = 53;");
    // The second array goes into the same file with the ids 60 and 61. It is shorter and has other
    // types, so the copy has to add components as well as change one.
    rows << rigArrayRows(6, {"RG.frame", "RG.mid"}, false, 0, QStringLiteral("Right"));
    Pxl::LoudspeakerSystemObject *left = open(rows);
    QVERIFY(left);
    Pxl::LoudspeakerSystemObject *right = system(6);
    QVERIFY(right);
    // Moves the left pin from the stored 0 to 1. The right system still has 0, so the comparison
    // of the pins at the end proves that the pin was copied.
    left->selectAutomaticPinpoint();
    const Pxl::RiggingSummary summary = left->riggingSummary();
    QCOMPARE(summary.system.systemId, QStringLiteral("RG"));
    QCOMPARE(summary.components.size(), 4);
    QCOMPARE(summary.components[0].kind, Pxl::ComponentSetting::Kind::Frame);
    // A frame has no filter setting, which the summary shows as -1. The column in the table holds
    // 0 for it, before and after the copy.
    QCOMPARE(summary.components[0].filterSetting, -1);
    QVERIFY(summary.components[2].isSpeakerComponent());
    QCOMPARE(summary.components[2].gain, -1.5);
    // Makes sure the two differ beforehand, so that the equality after the copy means something.
    QVERIFY(right->riggingSummary() != summary);

    QSignalSpy changes(right, &Pxl::AbstractPersistentObject::somethingChanged);
    // The right system grows from two components to four, takes over types, angles, gains and
    // filter settings, and gets routes for its new inputs.
    right->applyRiggingSummary(summary);
    QCOMPARE(right->riggingSummary(), summary);
    // Compares through QVariant too, which must reach the same result as the type's own
    // comparison.
    QVERIFY(QVariant::fromValue(right->riggingSummary()) == QVariant::fromValue(summary));
    QStringList keys;
    for (const QList<QVariant> &change : qAsConst(changes))
        keys << change.first().toString();
    // The number below the frame goes from 1 to 3, so this key has to be announced.
    QVERIFY(keys.contains(QStringLiteral("calc.n_components_wo_baseframe")));
    QVERIFY(keys.contains(QStringLiteral("calc.base_setup")));
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(component_type || ':' || mount_angle || ':' || gain || ':' "
                                       "|| filter_setting, ' ') FROM (SELECT * FROM line_array_component WHERE "
                                       "device_id = 6 ORDER BY id);")),
             QStringLiteral("RG.frame:0.0:0.0:0 RG.top:0.0:0.0:0 RG.top:2.0:-1.5:1 RG.mid:5.0:2.5:0"));
    // The copy also routes the inputs of the changed and added components: two for each top and
    // one for the mid.
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(in_port_id, ' ') FROM (SELECT in_port_id FROM routing "
                                       "WHERE in_device_id = 6 ORDER BY in_port_id);")),
             QStringLiteral("component.1.0 component.1.1 component.2.0 component.2.1 component.3.0"));
    QCOMPARE(scalarText(QStringLiteral("SELECT pinpoint FROM device_loudspeaker_system WHERE device_id = 6;")).toInt(),
             left->pinpoint());
}

void TestLineArrayRigging::summaryLongerThanTheArrayCanGrow()
{
    QStringList rows = rigArrayRows(5, {"RG.frame", "RG.top", "RG.top", "RG.top", "RG.mid"});
    // Id 53 is component 3, the last top, which lies beyond the three components the right system
    // can take.
    rows << QStringLiteral("UPDATE line_array_component SET mount_angle = 4 WHERE id = 53;");
    rows << rigArrayRows(6, {"RG.frame", "RG.mid", "RG.sub"}, false, 0, QStringLiteral("Right"));
    Pxl::LoudspeakerSystemObject *left = open(rows);
    QVERIFY(left);
    Pxl::LoudspeakerSystemObject *right = system(6);
    // Nothing hangs below the sub: the array cannot grow to five, and only
    // the three components both have are set.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot add components to Right")));
    QTest::ignoreMessage(QtWarningMsg, "Rigging of Right takes 3 of 5 components of the summary");
    // The array is lengthened before the types are set. At that moment it still ends in a sub, so
    // it does not grow, although the top that replaces the sub could carry more.
    right->applyRiggingSummary(left->riggingSummary());
    QStringList types;
    for (Pxl::LoudspeakerComponentObject *component : right->components())
        types << component->componentType();
    QCOMPARE(types, (QStringList{"RG.frame", "RG.top", "RG.top"}));
    // Component 2 of the source has the angle 0. The 4 degrees belong to component 3, which was
    // not taken.
    QCOMPARE(right->componentAt(2)->mountAngle(), 0.0);
    // A copy that took only a part must not pass for an equal rigging.
    QVERIFY(right->riggingSummary() != left->riggingSummary());
}

void TestLineArrayRigging::summaryEquality()
{
    Pxl::RiggingSummary a;
    a.system.systemId = QStringLiteral("RG");
    // A frame and one speaker, with no value of the speaker left at 0, so that each single change
    // below makes a difference.
    a.components = {{Pxl::ComponentSetting::Kind::Frame, QStringLiteral("RG.frame"), 0.0, 0.0, -1},
                    {Pxl::ComponentSetting::Kind::SpeakerComponent, QStringLiteral("RG.top"), 2.0, -1.0, 1}};
    Pxl::RiggingSummary b = a;
    QVERIFY(a == b);
    // Changes one thing in a copy of a and compares in both directions, because an equality that
    // looks at one side only could differ from one direction to the other.
    const auto differs = [&a](const std::function<void(Pxl::RiggingSummary &)> &change) {
        Pxl::RiggingSummary other = a;
        change(other);
        return !(a == other) && !(other == a);
    };
    QVERIFY(differs([](Pxl::RiggingSummary &s) { s.system.systemId = QStringLiteral("RX"); }));
    QVERIFY(differs([](Pxl::RiggingSummary &s) { s.isManualPinpoint = true; }));
    QVERIFY(differs([](Pxl::RiggingSummary &s) { s.pinpoint = 2; }));
    // A shorter list that agrees as far as it goes is still a difference.
    QVERIFY(differs([](Pxl::RiggingSummary &s) { s.components.removeLast(); }));
    QVERIFY(differs([](Pxl::RiggingSummary &s) { s.components[1].id = QStringLiteral("RG.mid"); }));
    // In single precision 2.0000001 would round to 2, so this fails if the angles are compared as
    // floats or with a coarse tolerance.
    QVERIFY(differs([](Pxl::RiggingSummary &s) { s.components[1].mountAngle = 2.0000001; }));
    QVERIFY(differs([](Pxl::RiggingSummary &s) { s.components[1].gain = 0.0; }));
    QVERIFY(differs([](Pxl::RiggingSummary &s) { s.components[1].filterSetting = 0; }));
    // The same id counts whatever the kind of description.
    b.components[0].kind = Pxl::ComponentSetting::Kind::SpeakerComponent;
    QVERIFY(a == b);
    // A component without an id (a type nobody describes) equals nothing.
    b.components[0].id.clear();
    // An exact copy, so the empty id alone can make the two unequal.
    Pxl::RiggingSummary c = b;
    QVERIFY(!(b == c));
    // Without a system id a summary equals nothing, itself included, also
    // inside variants.
    Pxl::RiggingSummary empty;
    // Comparing a value with itself and getting false is meant here, as with a floating point
    // number that is no number. Code must not take inequality as proof of a change.
    QVERIFY(!(empty == empty));
    // Both ways to the meta type have to give the same id, or a summary held under one would not
    // be recognised under the other.
    QVERIFY(Pxl::registerRiggingSummaryMetaType() == Pxl::ScenarioDbManager::riggingSummaryTypeId());
    const QVariant held = QVariant::fromValue(empty);
    QVERIFY(held != held);
    // The counterpart: with a system id and component ids, two variants holding the same summary
    // are equal.
    QVERIFY(QVariant::fromValue(a) == QVariant::fromValue(a));
    // A default setting holds no description to read a type id from. typeId() then throws and does
    // not return an empty text.
    QVERIFY_EXCEPTION_THROWN(Pxl::ComponentSetting().typeId(), std::bad_variant_access);
}

void TestLineArrayRigging::filtersetOfASummary_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<bool>("rules");
    QTest::addColumn<QString>("filterset");
    // The rule without conditions would fit this array as well, but the one asking for a sub wins.
    QTest::newRow("one sub") << QStringList{"RG.frame", "RG.mid", "RG.sub"} << true << "with_sub";
    QTest::newRow("no sub: the rule without conditions") << QStringList{"RG.frame", "RG.top"} << true << "plain";
    // Without rules there is nothing to choose from, and the name is empty.
    QTest::newRow("no rules") << QStringList{"RG.frame", "RG.sub"} << false << "";
}

void TestLineArrayRigging::filtersetOfASummary()
{
    QFETCH(QStringList, types);
    QFETCH(bool, rules);
    QFETCH(QString, filterset);
    Pxl::RiggingSummary summary;
    // The rules come with the system's description in the library. The summary is put together by
    // hand, so no scenario file is opened here.
    summary.system = m_library->systemInfo(QStringLiteral("RG"));
    if (!rules)
        summary.system.filtersetRules.clear();
    for (const QString &type : types)
        summary.components.append({Pxl::ComponentSetting::Kind::SpeakerComponent, type, 0.0, 0.0, 0});
    QCOMPARE(Pxl::selectFilterset(summary), filterset);
    // A rule needing two subs is not met by one.
    summary.system.filtersetRules = {{{{QStringLiteral("RG.sub"), 2}}, QStringLiteral("two_subs")}};
    // No row has more than one sub, so the only rule left fits none of them and the result is
    // empty.
    QCOMPARE(Pxl::selectFilterset(summary), QString());
}

void TestLineArrayRigging::conflictAfterARebuild()
{
    Pxl::ScenarioModelRegistry::Makers makers = Pxl::ScenarioModelRegistry::makers();
    // A QPointer becomes null when the object it points to is deleted, so this test never owns the
    // simulation and cannot hold a stale pointer to it.
    QPointer<ConflictingSimulation> simulation;
    // Captures a local variable by reference, so this maker must not be called after the test has
    // returned.
    makers.simulation = [&simulation](Pxl::ScenarioDbManager *manager) {
        simulation = new ConflictingSimulation(manager);
        return simulation.data();
    };
    // Has to happen before open(), because the simulation is made while the scenario is being
    // opened. The makers replaced here are kept in plain.
    const Pxl::ScenarioModelRegistry::Makers plain = Pxl::ScenarioModelRegistry::setMakers(makers);
    Pxl::LoudspeakerSystemObject *left =
        open(rigArrayRows(5, {"RG.frame", "RG.mid"}) + rigArrayRows(6, {"RG.frame", "RG.mid"}, false, 0, "Right"));
    // Restored straight after open() and before the first check. A failing QVERIFY returns at
    // once, which would leave the next test with a maker that refers to a variable that is gone.
    Pxl::ScenarioModelRegistry::setMakers(plain);
    // The second part proves that the scenario really used the maker above.
    QVERIFY(left && simulation);
    Pxl::LoudspeakerSystemObject *right = system(6);
    // Both spies start after loading, so their counts begin at 0 and hold only what the rebuilds
    // cause.
    QSignalSpy leftChanges(left, &Pxl::AbstractPersistentObject::somethingChanged);
    QSignalSpy rightChanges(right, &Pxl::AbstractPersistentObject::somethingChanged);
    simulation->rebuilt({"Left"});
    // One announcement for the system whose state changed and none for the other, although the
    // signal names no system.
    QCOMPARE(leftChanges.count(), 1);
    QCOMPARE(leftChanges.first().first().toString(), QStringLiteral("calc.warnings"));
    QCOMPARE(rightChanges.count(), 0);
    // value(0) gives a default warning when the list is empty, so the check fails in an orderly
    // way where first() would not be allowed.
    QCOMPARE(left->warnings().value(0).first, 2);
    QVERIFY(left->warnings().value(0).second.startsWith(QStringLiteral("Speaker System gets signal from source")));
    QVERIFY(right->warnings().isEmpty());
    // The same answer again announces nothing; a rebuild without the
    // conflict clears it.
    simulation->rebuilt({"Left"});
    QCOMPARE(leftChanges.count(), 1);
    // Only a change of the answer is announced, so losing the conflict brings the count from 1 to
    // 2.
    simulation->rebuilt({});
    QCOMPARE(leftChanges.count(), 2);
    QVERIFY(left->warnings().isEmpty());
}

// Supplies main() for the test class. The moc output is included after it because the classes with
// Q_OBJECT stand in this .cpp and not in a header.
HALCYRA_GUI_TEST_MAIN(TestLineArrayRigging)

#include "tst_linearrayrigging.moc"
