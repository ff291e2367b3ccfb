// Loudspeaker systems and their components over a working scenario and a
// small in-memory speaker library: component proxies, mount angles snapped
// to the links, resizing with the rigging rules, base setups of line arrays
// and clusters, radiators of the latest build, the signal-conflict warning,
// and the outlines, total length and output names read from the objects.

#include <QFutureInterface>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVector3D>
#include <QtTest>

#include <cmath>
#include <memory>

#include "pxa/acoustics/pistonradiator.h"
#include "pxa/json/jsonpath.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenarioroutingmodel.h"
#include "pxl/scenario/systemgeometry.h"
#include "support/fakespeakerlibrary.h"
#include "support/persistentrig.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

namespace {

// Runs loudspeaker systems from a scenario database file against an in-memory speaker library, and
// checks both the live objects and the rows in the file. The tests, except the one on audience
// areas, call open(), which builds the file from SQL rows, opens it through m_configuration and
// returns the system object of one device. The library answers from fixed tables and holds
// radiator builds back until a test finishes them. init() and cleanup() make and drop the folder,
// library, configuration and manager around each test, while the registry and the model makers
// stay for the whole run.
QJsonObject riggingJson(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // A typing error in a fixture stops the run here; otherwise it would pass on as an empty
    // object and show up later as missing names or weights.
    if (error.error != QJsonParseError::NoError)
        qFatal("test JSON does not parse: %s", qPrintable(error.errorString()));
    return document.object();
}

// A line array "LA" (category 0): the frame "LA.top", the box "LA.box" (two
// inputs) and the sub "LA.sub" (none), which nothing may hang below; boxes
// hang at 0, 2 or 4 degrees. A cluster "CL" (category 1) of "CL.box" with
// the setups "S1" (two elements) and "S2" (three).
class RiggingFakeLibrary : public Pxl::ScenarioSpeakerLibrary
{
public:
    RiggingFakeLibrary()
    {
        // m_parts is filled before the first add(), because add() hands its archive name and its
        // files to every geometry it builds.
        m_parts.archive = QStringLiteral("mem");
        // All four components name this one cabinet, a single edge from the origin to 0.5 on the z
        // axis.
        m_parts.files = {{QStringLiteral("cab.json"),
                          QByteArrayLiteral(R"({"format_version": 1, "edges": [[[0, 0, 0], [0, 0, 0.5]]]})")}};
        // The tests calculate with these figures: a frame of 30 and four boxes of 12.5 weigh 80,
        // and pivot steps of 0.2 for the frame and 0.3 for each of two boxes add 0.8 to the
        // height. Changing one here means changing the expected values too.
        add(QStringLiteral("LA.top"), R"({"name": "Top", "weight": 30, "cabinet": "cab.json",
            "next_pivot": [0, 0, -0.2], "is_turned_on_ground": false,
            "connections": [{"to": "LA.box", "allowed_angles": [0, 2, 4]}]})");
        add(QStringLiteral("LA.box"), R"({"name": "Box", "weight": 12.5, "cabinet": "cab.json",
            "next_pivot": [0, 0, -0.3], "is_turned_on_ground": false,
            "connections": [{"to": "LA.box", "allowed_angles": [0, 2, 4]},
                            {"to": "LA.sub", "allowed_angles": [0]}]})");
        // The sub has no connections, which agrees with the empty list that componentTypesBelow()
        // gives for it. The two descriptions of what may hang where must be kept in step.
        add(QStringLiteral("LA.sub"), R"({"name": "Sub", "weight": 40, "cabinet": "cab.json",
            "next_pivot": [0, 0, -0.5], "is_turned_on_ground": false})");
        add(QStringLiteral("CL.box"), R"({"name": "Cluster box", "weight": 8, "cabinet": "cab.json",
            "next_pivot": [0, 0, -0.25], "is_turned_on_ground": false})");
    }

    // A default-constructed QFuture counts as finished and cancelled, so nothing ever waits for a
    // file check.
    QFuture<VerifyResult> verifyFile(const QString &) override { return QFuture<VerifyResult>(); }
    // The first number is the category a component proxy reports (1 for the frame, 0 for a box),
    // the second the number of inputs. Two inputs for LA.box are why each box owns the ports
    // component.i.0 and component.i.1.
    ComponentInfo componentInfo(const QString &type) const override
    {
        if (type == QLatin1String("LA.top"))
            return {1, 0};
        if (type == QLatin1String("LA.box"))
            return {0, 2};
        if (type == QLatin1String("LA.sub"))
            return {0, 0};
        if (type == QLatin1String("CL.box"))
            return {0, 1};
        return {};
    }
    // Any type but "CL" falls into category 0, including the unknown "XX" of one test, which is
    // therefore a line array by category but has no system info.
    int systemCategory(const QString &type) const override { return type == QLatin1String("CL") ? 1 : 0; }
    QString systemDisplayName(const QString &type) const override
    {
        if (type == QLatin1String("LA"))
            return QStringLiteral("Line Array");
        if (type == QLatin1String("CL"))
            return QStringLiteral("Cluster");
        // resizingAnUnknownSystemChangesNothing() expects this very text inside the logged
        // message.
        return QStringLiteral("-- unknown --");
    }
    std::optional<Pxl::ComponentGeometry> componentGeometry(const QString &type) const override
    {
        const auto it = m_geometries.find(type);
        // The optional type is spelled out because std::nullopt and a plain geometry have no
        // common type for the conditional operator.
        return it == m_geometries.end() ? std::nullopt : std::optional<Pxl::ComponentGeometry>(it->second);
    }
    // The frame gets no reference point, so it stays out of the mean. Counted as a point at the
    // origin, it would pull the x mean of two boxes from 0.1 down to about 0.067.
    std::optional<std::array<double, 3>> componentReferencePoint(const QString &type) const override
    {
        if (type == QLatin1String("LA.box"))
            return std::array<double, 3>{0.1, 0.0, 0.0};
        if (type == QLatin1String("LA.sub"))
            return std::array<double, 3>{0.2, 0.0, 0.0};
        if (type == QLatin1String("CL.box"))
            return std::array<double, 3>{0.0, 0.0, 0.0};
        return std::nullopt;
    }
    QStringList componentFilterSettings(const QString &type) const override
    {
        // The order matters: rows are stored with filter setting 0, and componentProxies() expects
        // that to read as "normal".
        return type == QLatin1String("LA.box") ? QStringList{"normal", "wide"} : QStringList();
    }
    bool isSubComponent(const QString &type) const override { return type == QLatin1String("LA.sub"); }
    FrameInfo frameInfo(const QString &frameId) const override
    {
        if (frameId != QLatin1String("LA.top"))
            return {};
        return {frameId, 1, {}, {}};
    }
    QStringList availableComponentIds(const QString &systemType) const override
    {
        if (systemType == QLatin1String("LA"))
            return {"LA.top", "LA.box", "LA.sub"};
        if (systemType == QLatin1String("CL"))
            return {"CL.box"};
        return {};
    }
    // The frame id in the middle is ignored; only the system and the upper component decide. An
    // empty list means that nothing may hang there, which is what stops an array from growing
    // below a sub.
    QStringList componentTypesBelow(const QString &systemType, const QString &, const QString &upper) const override
    {
        if (systemType != QLatin1String("LA"))
            return {};
        if (upper == QLatin1String("LA.top"))
            return {"LA.box"};
        if (upper == QLatin1String("LA.box"))
            return {"LA.box", "LA.sub"};
        return {};
    }
    // An unknown system gets a default SystemInfo with none of these fields filled in. The two
    // default components of "LA" are the boxes a fresh array gets below its frame, three
    // components with the frame.
    SystemInfo systemInfo(const QString &systemType) const override
    {
        SystemInfo info;
        if (systemType == QLatin1String("LA")) {
            info.systemId = systemType;
            info.defaultComponents = 2;
            info.availableComponentIds = QStringList{"LA.box", "LA.sub"};
            info.availableFrameIds = QStringList{"LA.top"};
        } else if (systemType == QLatin1String("CL")) {
            info.systemId = systemType;
            info.category = 1;
            info.availableComponentIds = QStringList{"CL.box"};
            info.setupIds = QStringList{"S1", "S2"};
        }
        return info;
    }
    // No value means that the setup does not exist, which differs from a setup with an empty list.
    // clusterSetupElements() relies on this to return no elements for an unknown setup such as
    // "S9".
    std::optional<QStringList> clusterSetupComponents(const QString &systemType,
                                                      const QString &setupId) const override
    {
        if (systemType != QLatin1String("CL"))
            return std::nullopt;
        if (setupId == QLatin1String("S1"))
            return QStringList{"CL.box", "CL.box"};
        if (setupId == QLatin1String("S2"))
            return QStringList{"CL.box", "CL.box", "CL.box"};
        return std::nullopt;
    }
    QVector<Pxl::ClusterSetupElement> clusterSetupElements(const QString &systemType,
                                                           const QString &setupId) const override
    {
        const std::optional<QStringList> types = clusterSetupComponents(systemType, setupId);
        const QStringList names{"Left", "Right", "Centre"};
        QVector<Pxl::ClusterSetupElement> elements;
        // The test of types comes first in the condition, so an unknown setup never reads the
        // missing list. The names cover three elements, the size of S2; a larger setup needs more
        // names, as at() does not allow an index past the end. Elements stand one unit apart along
        // y, so S2 lies at 0, 1 and 2.
        for (int i = 0; types && i < types->size(); ++i) {
            Pxl::ClusterSetupElement element;
            element.componentId = types->at(i);
            element.elementName = names.at(i);
            element.position = {0.0, double(i), 0.0};
            elements << element;
        }
        return elements;
    }
    // Each build waits until the test finishes it.
    QFuture<Pxa::CompositeRadiator> buildRadiator(const QString &type, int) const override
    {
        // Both lists grow together, so builds[i] is the build requested for builtTypes[i]. Tests
        // pick a build by the order of the requests.
        builtTypes << type;
        builds.append(QFutureInterface<Pxa::CompositeRadiator>());
        // Copies of a QFutureInterface share their state, so a result reported later through
        // builds[i] reaches the future returned here. Starting it without finishing it keeps that
        // future running.
        builds.last().reportStarted();
        return builds.last().future();
    }

    // Mutable because buildRadiator() is const in the interface but has to record each request.
    mutable QStringList builtTypes;
    mutable QVector<QFutureInterface<Pxa::CompositeRadiator>> builds;

private:
    // The id serves as map key, as root of the JSON path and as component id of the geometry.
    // emplace() keeps an entry that is already there, so a second add() with the same id would
    // have no effect.
    void add(const QString &id, const char *json)
    {
        m_geometries.emplace(id, Pxl::ComponentGeometry(Pxa::JsonPathObject(riggingJson(json), Pxa::JsonPath(id)),
                                                        QStringLiteral("lib"), id, m_parts.archive, m_parts));
    }

    // Declared before m_geometries and so destroyed after it, which keeps the parts alive as long
    // as the geometries built with them.
    HalcyraTest::FakeSpeakerLibrary m_parts;
    std::map<QString, Pxl::ComponentGeometry> m_geometries;
};

// A line array "Left" (device 5) of the frame and n boxes, each box's two
// inputs routed from the virtual matrix.
QStringList riggingLineArrayRows(int boxes, const QString &systemType = QStringLiteral("LA"))
{
    // The tables are emptied first so that counts and ids depend on these rows alone. Device 1
    // stays because the routing rows below use it as their source. The system starts with a manual
    // pinpoint, which lets baseSetupOfALineArray() see the flag being cleared.
    QStringList rows{QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
                     QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                     QStringLiteral("DELETE FROM device_group_devices;"),
                     QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
                     QStringLiteral("INSERT INTO device VALUES (5, 1, 'Left', NULL);"),
                     QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                    "pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                                    "VALUES (5, '%1', 0, 0, 8, 0, 0, 1, 0, NULL);")
                         .arg(systemType),
                     QStringLiteral("INSERT INTO line_array_component VALUES (10, 5, 'LA.top', 0, 0, 0);")};
    // Box i gets the row id 10 + i and the ports component.i.0 and component.i.1; index 0 is the
    // frame, which has no ports. Two boxes give the ids 11 and 12 and four routing rows. Tests
    // rely on this numbering when they read a component back by its id.
    for (int i = 1; i <= boxes; ++i) {
        rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, 5, 'LA.box', 0, 0, 0);").arg(10 + i);
        for (int k = 0; k < 2; ++k)
            rows << QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                                   "connection_type) VALUES (1, 'vm.direct', 5, 'component.%1.%2', 0);")
                        .arg(i)
                        .arg(k);
    }
    return rows;
}

// A cluster "Right" (device 6) of setup S1.
QStringList riggingClusterRows()
{
    // These rows clear nothing, so they must follow those of riggingLineArrayRows(). Two boxes
    // match the two elements of S1, which makes the system consistent from the start. There are no
    // routing rows for the cluster, so ports found later were added by the code under test.
    return {QStringLiteral("INSERT INTO device VALUES (6, 1, 'Right', NULL);"),
            QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                           "VALUES (6, 'CL', 4, 0, 6, 0, 0, 0, NULL, 'S1');"),
            QStringLiteral("INSERT INTO line_array_component VALUES (30, 6, 'CL.box', 0, 0, 0);"),
            QStringLiteral("INSERT INTO line_array_component VALUES (31, 6, 'CL.box', 0, 0, 0);")};
}

// Counts the audience areas handed on to the beam-steering systems.
class AreaCountingDevices : public Pxl::DevicesModel
{
    Q_OBJECT
public:
    using DevicesModel::DevicesModel;
    // Records the id without calling the base class, so the test sees just the notification and no
    // beam handling runs.
    void notifyBeamsOfArea(Pxl::AbstractPersistentObject *area) override { notified << area->id(); }
    QVector<int> notified;
};

// Qt Test calls init() and cleanup() around each data row too, so every row works on its own
// folder, library and database.
class TestScenarioRigging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void componentProxies();
    void mountAnglesSnapToTheLink_data();
    void mountAnglesSnapToTheLink();
    void resizeComponents_data();
    void resizeComponents();
    void resizingAnUnknownSystemChangesNothing();
    void componentCountKeyResizes();
    void baseSetupOfALineArray();
    void baseSetupOfACluster();
    void meanReferencePoint();
    void radiatorOfTheLatestBuild();
    void signalConflictWarning();
    void outputNamesAndLengths();
    void areaChangesReachTheBeams_data();
    void areaChangesReachTheBeams();

private:
    // The object comes from the devices model of m_manager. Do not use the pointer once m_manager
    // has been reset or given another database.
    Pxl::LoudspeakerSystemObject *open(const QStringList &rows, int deviceId = 5);
    QString scalarText(const QString &statement);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    std::unique_ptr<RiggingFakeLibrary> m_library;
    std::unique_ptr<QTemporaryDir> m_folder;
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
};

} // namespace

void TestScenarioRigging::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    // setMakers() replaces the makers for the whole process and returns those in force before,
    // which cleanupTestCase() puts back.
    m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
}

void TestScenarioRigging::cleanupTestCase()
{
    Pxl::ScenarioModelRegistry::setMakers(m_before);
}

void TestScenarioRigging::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_library = std::make_unique<RiggingFakeLibrary>();
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
    Pxl::ScenarioConfiguration::Libraries libraries;
    // The configuration receives a plain pointer while m_library keeps ownership, so the library
    // has to outlive the configuration.
    libraries.speakerLibraryModel = m_library.get();
    m_configuration->setLibraries(libraries);
}

void TestScenarioRigging::cleanup()
{
    // The order follows the dependencies: the manager was opened with the configuration, the
    // configuration points to the library, and the database file lies in the folder. Resetting the
    // folder first would try to delete a file that is still open.
    m_manager.reset();
    m_configuration.reset();
    m_library.reset();
    m_folder.reset();
}

Pxl::LoudspeakerSystemObject *TestScenarioRigging::open(const QStringList &rows, int deviceId)
{
    const QString path = m_folder->filePath(QStringLiteral("rigging.db"));
    QString error;
    if (!ScenarioFiles::makeScenarioFile(path, 17, rows, &error)) {
        qWarning().noquote() << error;
        return nullptr;
    }
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    // A file that opens but does not reach the Ready state counts as a failure too. Callers check
    // for null before they use the result, and the cast below also gives null if the device is of
    // another kind.
    if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
        return nullptr;
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    return qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(deviceId)));
}

QString TestScenarioRigging::scalarText(const QString &statement)
{
    QSqlQuery query(m_manager->database());
    if (!query.exec(statement) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

void TestScenarioRigging::componentProxies()
{
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(4));
    QVERIFY(system);
    QCOMPARE(system->componentCount(), 5);
    std::unique_ptr<Pxl::RiggableDeviceObject::ComponentProxy> frame = system->componentProxy(0);
    // Index 4 is the last box. It is removed further down, while the frame at index 0 stays, so
    // the two proxies show both outcomes.
    std::unique_ptr<Pxl::RiggableDeviceObject::ComponentProxy> last = system->componentProxy(4);
    QVERIFY(frame->owner() == system);
    QVERIFY(frame->target().first == system->componentAt(0));
    QCOMPARE(frame->target().second, QString());
    QCOMPARE(frame->componentType(), QStringLiteral("LA.top"));
    QCOMPARE(frame->category(), 1);
    QCOMPARE(last->category(), 0);
    QCOMPARE(frame->geometry()->name(), QStringLiteral("Top"));
    // Five components have the indices 0 to 4, so 5 is the first one out of range.
    QVERIFY_EXCEPTION_THROWN(system->componentProxy(5), std::out_of_range);

    QVERIFY(system->isFirstComponentKnown());
    QCOMPARE(system->value(QStringLiteral("calc.base_setup")).toString(), QStringLiteral("LA.top"));
    // The frame counts in the weight, 30 + 4 * 12.5 = 80, but not in the number of components
    // below.
    QCOMPARE(system->value(QStringLiteral("calc.weight")).toDouble(), 30.0 + 4 * 12.5);
    QCOMPARE(system->value(QStringLiteral("calc.n_components_wo_baseframe")).toInt(), 4);
    QCOMPARE(system->componentAt(1)->value(QStringLiteral("calc.component_type_string")).toString(),
             QStringLiteral("Box"));
    QCOMPARE(system->componentAt(1)->filterSettingName(), QStringLiteral("normal"));
    QVERIFY(system->componentAt(1)->isKnownNonSubComponent());
    QVERIFY(!system->componentAt(0)->isKnownNonSubComponent());

    // A proxy outlives its component: it then reads nothing.
    system->resizeComponents(3);
    // Carries out pending deleteLater() calls at once, as no event loop runs here to do it. The
    // checks below need the component to be really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!last->target().first);
    QVERIFY(!last->owner());
    QVERIFY(!last->value(QStringLiteral("component_type")).isValid());
    // With its component gone the proxy reports 2, which is neither the 0 of a box nor the 1 of
    // the frame.
    QCOMPARE(last->category(), 2);
    QVERIFY(frame->target().first);
}

void TestScenarioRigging::mountAnglesSnapToTheLink_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("applied");
    // The link between two boxes allows 0, 2 and 4 degrees. 2.9 lies 0.9 from 2 and 1.1 from 4, so
    // 2 is applied; 3.0 in the next row is equally far from both.
    QTest::newRow("nearer the lower") << 2 << 2.9 << 2.0;
    QTest::newRow("a tie takes the lower") << 2 << 3.0 << 2.0;
    QTest::newRow("nearer the upper") << 2 << 3.1 << 4.0;
    QTest::newRow("past the last") << 2 << 7.0 << 4.0;
    QTest::newRow("below the first") << 2 << -5.0 << 0.0;
    // Index 1 hangs on the frame, so the frame's own connection decides: 1.2 lies 0.8 from 2 and
    // 1.2 from 0.
    QTest::newRow("below the frame") << 1 << 1.2 << 2.0;
    // Nothing hangs above index 0, so there is no link to snap to and even a negative angle passes
    // unchanged.
    QTest::newRow("the frame takes any angle") << 0 << -5.0 << -5.0;
}

void TestScenarioRigging::mountAnglesSnapToTheLink()
{
    QFETCH(int, index);
    QFETCH(double, asked);
    QFETCH(double, applied);
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(2));
    QVERIFY(system);
    // The call returns the angle it applied, not the one asked for, and the component must then
    // report the same.
    QCOMPARE(system->setComponentMountAngle(asked, index), applied);
    QCOMPARE(system->componentAt(index)->mountAngle(), applied);
    // The new angle is held back as a pending value; the database is read only after this call has
    // written it.
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalarText(QStringLiteral("SELECT mount_angle FROM line_array_component WHERE id = %1;").arg(10 + index))
                 .toDouble(),
             applied);
    // A frame and two boxes end at index 2.
    QVERIFY_EXCEPTION_THROWN(system->setComponentMountAngle(0.0, 3), std::out_of_range);
}

void TestScenarioRigging::resizeComponents_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("ports");
    QTest::addColumn<QString>("warning");
    const QString boxes4 = QStringLiteral("LA.top LA.box LA.box LA.box LA.box");
    // The count includes the frame: 2 leaves the frame and one box, and the routes of components 2
    // to 4 must go with their boxes.
    QTest::newRow("shrink") << QStringList() << 2 << "LA.top LA.box" << "component.1.0 component.1.1" << QString();
    // From 5 to 7 components: two boxes are added, each with a route to both of its inputs, so
    // eight ports become twelve.
    QTest::newRow("grow") << QStringList() << 7 << boxes4 + " LA.box LA.box"
                          << "component.1.0 component.1.1 component.2.0 component.2.1 component.3.0 component.3.1 "
                             "component.4.0 component.4.1 component.5.0 component.5.1 component.6.0 component.6.1"
                          << QString();
    // The last box, id 14, is turned into a sub, and its two routes go because a sub has no
    // inputs. Six components are asked for, but the array stays at five and says why.
    QTest::newRow("nothing below a sub")
        << QStringList{"UPDATE line_array_component SET component_type = 'LA.sub' WHERE id = 14;",
                       "DELETE FROM routing WHERE in_port_id LIKE 'component.4.%';"}
        << 6 << "LA.top LA.box LA.box LA.box LA.sub"
        << "component.1.0 component.1.1 component.2.0 component.2.1 component.3.0 component.3.1"
        << "Cannot add components to Left : no component type may hang below LA.sub";
    QTest::newRow("same count") << QStringList() << 5 << boxes4
                                << "component.1.0 component.1.1 component.2.0 component.2.1 component.3.0 "
                                   "component.3.1 component.4.0 component.4.1"
                                << QString();
}

void TestScenarioRigging::resizeComponents()
{
    QFETCH(QStringList, edits);
    QFETCH(int, n);
    QFETCH(QString, types);
    QFETCH(QString, ports);
    QFETCH(QString, warning);
    // The edits come after the base rows, since they change rows which those have just inserted.
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(4) + edits);
    QVERIFY(system);
    QCOMPARE(system->componentCount(), 5);
    QSignalSpy changes(system, &Pxl::AbstractPersistentObject::somethingChanged);
    // Announced before the call that logs it. Qt Test also fails the test if the announced message
    // never comes, so this checks that the warning is given.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    system->resizeComponents(n);
    QCOMPARE(system->componentCount(), types.split(' ').size());
    QStringList listed;
    for (Pxl::LoudspeakerComponentObject *component : system->components())
        listed << component->componentType();
    QCOMPARE(listed.join(' '), types);
    // The inner query sorts by id, so the texts are joined in the order of the array and can be
    // compared with the expected list.
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(component_type, ' ') FROM (SELECT component_type FROM "
                                       "line_array_component WHERE device_id = 5 ORDER BY id);")),
             types);
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(in_port_id, ' ') FROM (SELECT in_port_id FROM routing "
                                       "WHERE in_device_id = 5 AND out_port_id = 'vm.direct' ORDER BY in_port_id);")),
             ports);
    // New components start flat, without gain, at their first filter setting.
    QCOMPARE(scalarText(QStringLiteral("SELECT count(*) FROM line_array_component WHERE device_id = 5 AND id > 14 "
                                       "AND (mount_angle <> 0 OR gain <> 0 OR filter_setting <> 0);")),
             QStringLiteral("0"));
    // Five types mean that the count has not changed, either because it was already right or
    // because the sub blocked growth. In both cases no change may be signalled.
    if (types.split(' ').size() == 5)
        QCOMPARE(changes.count(), 0);
    // The routing model shows what the database holds.
    QCOMPARE(m_manager->routingModel()->rowCount(), ports.split(' ').size());
}

void TestScenarioRigging::resizingAnUnknownSystemChangesNothing()
{
    // "XX" replaces only the system type; the frame and the two boxes are stored as usual, which
    // gives the three components counted below.
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(2, QStringLiteral("XX")));
    QVERIFY(system);
    QTest::ignoreMessage(QtCriticalMsg, "Cannot save components: not defined for -- unknown --");
    system->resizeComponents(5);
    QCOMPARE(system->componentCount(), 3);
    QCOMPARE(scalarText(QStringLiteral("SELECT count(*) FROM line_array_component;")), QStringLiteral("3"));
}

void TestScenarioRigging::componentCountKeyResizes()
{
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(4));
    QVERIFY(system);
    QSignalSpy changes(system, &Pxl::AbstractPersistentObject::somethingChanged);
    // This key leaves out the frame, so 2 means three components, unlike the argument of
    // resizeComponents().
    system->setValue(QStringLiteral("calc.n_components_wo_baseframe"), 2);
    QCOMPARE(system->componentCount(), 3);
    QStringList keys;
    for (const QList<QVariant> &change : qAsConst(changes))
        keys << change.first().toString();
    // Sorted because the order of the signals does not matter here. The list keeps duplicates, so
    // a key signalled twice would still fail.
    keys.sort();
    QCOMPARE(keys, (QStringList{"calc.delta", "calc.n_components_wo_baseframe", "calc.warnings", "calc.weight"}));
    QCOMPARE(system->value(QStringLiteral("calc.weight")).toDouble(), 30.0 + 2 * 12.5);
}

void TestScenarioRigging::baseSetupOfALineArray()
{
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(4));
    QVERIFY(system);
    // The frame it already hangs on: the array starts anew below it.
    const QSet<QString> keys = system->setBaseSetup(QStringLiteral("LA.top"));
    // setBaseSetup() returns the keys it touched. They are compared as a set, so their order is
    // free, but none may be missing or extra.
    QCOMPARE(keys, (QSet<QString>{"ls.is_manual_pinpoint", "ls.pinpoint", "calc.base_setup", "calc.weight",
                                  "calc.warnings", "calc.n_components_wo_baseframe"}));
    // Five components become three: the frame and the two default components from systemInfo().
    // Choosing the same frame again is thus a fresh start and not a no-op.
    QCOMPARE(system->componentCount(), 3);
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(component_type, ' ') FROM (SELECT component_type FROM "
                                       "line_array_component WHERE device_id = 5 ORDER BY id);")),
             QStringLiteral("LA.top LA.box LA.box"));
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(in_port_id, ' ') FROM (SELECT in_port_id FROM routing "
                                       "WHERE in_device_id = 5 ORDER BY in_port_id);")),
             QStringLiteral("component.1.0 component.1.1 component.2.0 component.2.1"));
    // In SQL, joining text with NULL gives NULL, so ifnull() turns it into a word first. No
    // writePendingValues() comes before this, so the values must already be in the database.
    QCOMPARE(scalarText(QStringLiteral("SELECT is_manual_pinpoint || ' ' || ifnull(cluster_setup, 'NULL') FROM "
                                       "device_loudspeaker_system WHERE device_id = 5;")),
             QStringLiteral("0 NULL"));
    QVERIFY(!system->isManualPinpoint());
    QCOMPARE(m_manager->routingModel()->rowCount(), 4);
}

void TestScenarioRigging::baseSetupOfACluster()
{
    // The cluster is device 6; the line array is there as well to show that changing one system
    // leaves the other alone.
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(1) + riggingClusterRows(), 6);
    QVERIFY(system);
    QCOMPARE(system->value(QStringLiteral("calc.base_setup")).toString(), QStringLiteral("S1"));
    QVERIFY(system->isConsistent());
    // Sets the setup through the value key, where the line array test calls setBaseSetup()
    // directly. S2 has three elements, so one component is added to the two of S1.
    system->setValue(QStringLiteral("calc.base_setup"), QStringLiteral("S2"));
    QCOMPARE(system->componentCount(), 3);
    QVERIFY(system->isConsistent());
    QVERIFY(m_manager->writePendingValues());
    QCOMPARE(scalarText(QStringLiteral("SELECT cluster_setup FROM device_loudspeaker_system WHERE device_id = 6;")),
             QStringLiteral("S2"));
    // A cluster has no frame, so its numbering starts at 0, and CL.box has one input, so each
    // component has a single port.
    QCOMPARE(scalarText(QStringLiteral("SELECT group_concat(in_port_id, ' ') FROM (SELECT in_port_id FROM routing "
                                       "WHERE in_device_id = 6 ORDER BY in_port_id);")),
             QStringLiteral("component.0.0 component.1.0 component.2.0"));
    // The line array's rows are left alone.
    QCOMPARE(scalarText(QStringLiteral("SELECT count(*) FROM line_array_component WHERE device_id = 5;")),
             QStringLiteral("2"));
}

void TestScenarioRigging::meanReferencePoint()
{
    // Only the frame: no component is described, the mean is the origin.
    Pxl::LoudspeakerSystemObject *frameOnly = open(riggingLineArrayRows(0));
    QVERIFY(frameOnly);
    const QVector3D origin = frameOnly->meanReferencePoint();
    // Dividing an empty sum by a count of zero would give NaN, so each coordinate is tested before
    // the comparison with the origin.
    QVERIFY(!std::isnan(origin.x()) && !std::isnan(origin.y()) && !std::isnan(origin.z()));
    QCOMPARE(origin, QVector3D());
    // Closes the first database before open() builds a new file under the same path.
    m_manager.reset();

    // Flat boxes below the frame, not turned: box 1 hangs 0.2 m and box 2
    // 0.5 m from the frame's pivot (the chain runs upwards in the outline
    // frame), each with its reference point 0.1 m ahead.
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(2));
    QVERIFY(system);
    const QVector3D mean = system->meanReferencePoint();
    QCOMPARE(mean.x(), 0.1f);
    QCOMPARE(mean.y(), 0.0f);
    // The mean height is (0.2 + 0.5) / 2 = 0.35. The inner abs() leaves the sign open, and the
    // tolerance allows for single precision.
    QVERIFY2(std::abs(std::abs(mean.z()) - 0.35f) < 1e-6f, qPrintable(QString::number(double(mean.z()))));
}

void TestScenarioRigging::radiatorOfTheLatestBuild()
{
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(1));
    QVERIFY(system);
    Pxl::LoudspeakerComponentObject *box = system->componentAt(1);
    // The frame is no speaker component: it gets no build.
    QCOMPARE(m_library->builtTypes, QStringList{"LA.box"});
    QSignalSpy changed(box, &Pxl::LoudspeakerComponentObject::radiatorChanged);

    // The new type requests a second build while the first is still running, so two results are on
    // their way for one component.
    box->setValue(QStringLiteral("component_type"), QStringLiteral("LA.sub"));
    QCOMPARE(m_library->builtTypes, (QStringList{"LA.box", "LA.sub"}));
    // The builds differ in their number of members.
    Pxa::CompositeRadiator newer;
    newer.addRadiator(std::make_unique<Pxa::PistonRadiator>(0.1));
    newer.addRadiator(std::make_unique<Pxa::PistonRadiator>(0.2));
    // The second request is answered first, and its two members tell it apart from the older one
    // with a single member.
    m_library->builds[1].reportResult(newer);
    m_library->builds[1].reportFinished();
    // The result arrives through the event loop, which QTRY_COMPARE keeps running until the count
    // is right or time runs out.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(box->radiator().radiators().size(), size_t(2));
    // The older build finishes last: it is dropped.
    Pxa::CompositeRadiator older;
    older.addRadiator(std::make_unique<Pxa::PistonRadiator>(0.1));
    m_library->builds[0].reportResult(older);
    m_library->builds[0].reportFinished();
    // Gives a late result time to arrive, since the check is that nothing happens: the count stays
    // at 1 and both members remain.
    QTest::qWait(20);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box->radiator().radiators().size(), size_t(2));

    // A build that fails leaves an empty radiator.
    box->setValue(QStringLiteral("component_type"), QStringLiteral("LA.box"));
    QTest::ignoreMessage(QtWarningMsg, "Radiator build failed for LA.box : no result");
    // Cancelled and finished without a result, which is how a failed build looks to the component.
    // It still signals a change, as the former radiator is replaced by an empty one.
    m_library->builds[2].reportCanceled();
    m_library->builds[2].reportFinished();
    QTRY_COMPARE(changed.count(), 2);
    QVERIFY(box->radiator().radiators().empty());

    // A component that goes first never gets its result.
    box->setValue(QStringLiteral("component_type"), QStringLiteral("LA.sub"));
    // Leaves only the frame, so the box goes while its fourth build is still open. The build is
    // finished after the deletion and must not reach the deleted object.
    system->resizeComponents(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_library->builds[3].reportResult(newer);
    m_library->builds[3].reportFinished();
    QTest::qWait(20);
    QCOMPARE(system->componentCount(), 1);
}

void TestScenarioRigging::signalConflictWarning()
{
    Pxl::LoudspeakerSystemObject *system = open(riggingLineArrayRows(1));
    QVERIFY(system);
    QVERIFY(system->warnings().isEmpty());
    QSignalSpy changes(system, &Pxl::AbstractPersistentObject::somethingChanged);
    system->setSignalConflict(true);
    // Setting the same state again must stay silent; the count below is 1 after two calls.
    system->setSignalConflict(true);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toString(), QStringLiteral("calc.warnings"));
    const QList<Pxl::DeviceObject::Warning> warnings = system->warnings();
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().first, 2);
    QCOMPARE(warnings.first().second, QStringLiteral("Speaker System gets signal from source<br/>readily associated "
                                                     "with another Subsystem.<br/>Simulation will fail."));
    system->setSignalConflict(false);
    QCOMPARE(changes.count(), 2);
    QVERIFY(system->warnings().isEmpty());
}

void TestScenarioRigging::outputNamesAndLengths()
{
    Pxl::LoudspeakerSystemObject *array = open(riggingLineArrayRows(2) + riggingClusterRows());
    QVERIFY(array);
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    auto *cluster =
        qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(6)));
    QVERIFY(cluster);

    QStringList names;
    // Index 0 is the frame and carries no number, the boxes count from 1, and index 3 lies past
    // the end and gives an empty name.
    for (int i = 0; i < 4; ++i)
        names << Pxl::componentOutputName(array, i);
    QCOMPARE(names, (QStringList{"Top", "Box (1)", "Box (2)", ""}));
    names.clear();
    // A cluster takes its names from the elements of its setup. S1 has two, so index 2 finds none
    // and gives "?".
    for (int i = 0; i < 3; ++i)
        names << Pxl::componentOutputName(cluster, i);
    QCOMPARE(names, (QStringList{"Left", "Right", "?"}));

    // Height plus the next-pivot lengths (each in single precision).
    const double expected = 8.0 + double(QVector3D(0, 0, -0.2f).length()) + 2 * double(QVector3D(0, 0, -0.3f).length());
    QCOMPARE(Pxl::systemTotalLength(array), expected);
    QCOMPARE(Pxl::systemOutlines(array).size(), 3);
    QCOMPARE(Pxl::systemOutlines(cluster).size(), 2);

    // A setup the definition does not hold has no outlines.
    cluster->setStoredValue(QStringLiteral("ls.cluster_setup"), QStringLiteral("S9"));
    QTest::ignoreMessage(QtCriticalMsg, "ClusterSetup for Right couldn't be identified");
    QVERIFY(Pxl::systemOutlines(cluster).isEmpty());
}

void TestScenarioRigging::areaChangesReachTheBeams_data()
{
    QTest::addColumn<int>("listener");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("notified");
    // In the rig's listener model type 2 is an audience area.
    QTest::newRow("area moved") << 3 << "pos_x" << true;
    QTest::newRow("area reshaped") << 3 << "geometry" << true;
    QTest::newRow("area renamed") << 3 << "name" << false;
    QTest::newRow("area recoloured") << 3 << "colour" << false;
    QTest::newRow("area computed") << 3 << "is_computed" << false;
    QTest::newRow("position moved") << 1 << "pos_x" << false;
}

void TestScenarioRigging::areaChangesReachTheBeams()
{
    QFETCH(int, listener);
    QFETCH(QString, key);
    QFETCH(bool, notified);
    // Starts from the makers in force and exchanges just two, so the other models are made as in
    // the other tests.
    Pxl::ScenarioModelRegistry::Makers makers = Pxl::ScenarioModelRegistry::makers();
    makers.devices = [](Pxl::ScenarioDbManager *manager) { return new AreaCountingDevices(manager); };
    makers.listenerObjects = [](Pxl::Scenario *, Pxl::ScenarioDbManager *manager) {
        return new PersistentRig::ListenersModel(manager);
    };
    const Pxl::ScenarioModelRegistry::Makers before = Pxl::ScenarioModelRegistry::setMakers(makers);
    const QString path = m_folder->filePath(QStringLiteral("areas.db"));
    QVERIFY(ScenarioFiles::makeScenarioFile(path, 17, riggingLineArrayRows(1)));
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    // The models were made while the database was opened, so the former makers can return now
    // without affecting this manager.
    Pxl::ScenarioModelRegistry::setMakers(before);
    QCOMPARE(m_manager->loadState(), Pxl::ScenarioDbManager::Ready);
    auto *devices = qobject_cast<AreaCountingDevices *>(m_manager->devicesModel());
    QVERIFY(devices);
    Pxl::AbstractPersistentObjectsModel *listeners = m_manager->listenerObjectsModel();
    QVERIFY(listeners);
    const int row = listeners->rowOfId(listener);
    QVERIFY(row >= 0);
    // The signal is raised by hand, so no listener value has to change. The test covers only the
    // way from this signal to the devices model.
    emit listeners->objectChanged(row, key);
    // For an area the id must be recorded exactly once; otherwise the list stays empty.
    QCOMPARE(devices->notified, notified ? QVector<int>{listener} : QVector<int>());
}

HALCYRA_GUI_TEST_MAIN(TestScenarioRigging)

#include "tst_scenariorigging.moc"
