// The seeds of the scenario fuzz target pass the scenario checks: each one is
// judged Ok, or MissingDefinitions (a device whose definition is not
// installed) past every consistency check (the file of version 18, made by a
// later program, is judged TooNew), by the same services the target
// gives a file (the demo definition installed), and loads into a working
// scenario. So the target starts in the loading code, not at the first check.
//
// The seeds are this test's output: run with HALCYRA_WRITE_SCENARIO_SEEDS=1
// it writes them into the seed folder first (then checks them as always).
//   HALCYRA_WRITE_SCENARIO_SEEDS=1 ctest -R test_pxl_scenarioseeds
// Every file version's seed comes from its fixture script with whole presets;
// the version-17 seeds are made by the scenario's own objects: systems of
// every category from the demo definitions (beam systems with processors of
// two DSP types, each with a preset of its own type), a group, every listener
// type and an average,
// auto-EQs with bands on listener objects, the routing the additions write;
// one of them adds amplifiers of both generations. A third holds one beam
// system and two listener objects: it reaches most of the same code at a
// fraction of the cost per input.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxa/dsp/biquadparam.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/filestate.h"
#include "pxl/scenario/listeneraverage.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/speakergroupobject.h"
#include "support/scenarioservices.h"
#include "support/scenariofiles.h"
#include "support/widgettestmain.h"

namespace {

QString seedFolder()
{
    return QStringLiteral(HALCYRA_SCENARIO_SEED_DIR);
}

} // namespace

class TestScenarioSeeds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void seedPassesChecks_data();
    void seedPassesChecks();

private:
    bool writeSeeds();
    bool writeVersionSeed(int version);
    bool writeObjectSeed(const QString &name, bool withAmplifiers);
    bool writeOneBeamSeed();
    // A new working scenario for a seed, and the seed saved from it.
    Pxl::ScenarioDbManager::Handle openSeedScenario(const QString &name);
    bool saveSeed(Pxl::ScenarioDbManager &manager, const QString &name);
    // Shrinks the file: 512-byte pages, vacuumed.
    bool compact(const QString &path);

    std::unique_ptr<HalcyraTest::ScenarioServices> m_services;
    Pxl::ScenarioDbManager::Handle m_working;
    QTemporaryDir m_folder;
};

void TestScenarioSeeds::initTestCase()
{
    m_services = std::make_unique<HalcyraTest::ScenarioServices>(
        HalcyraTest::demoDefinitionArchives(QStringLiteral(HALCYRA_ARCHIVE_SEED_DIR)));
    QVERIFY(m_services->installed);
    // One working scenario at a time (they share the connection name).
    if (qEnvironmentVariableIntValue("HALCYRA_WRITE_SCENARIO_SEEDS") == 1)
        QVERIFY(writeSeeds());
    m_working = Pxl::ScenarioDbManager::openStateDatabase(m_services->configuration,
                                                          m_folder.filePath(QStringLiteral("working")));
    QVERIFY(m_working);
}

void TestScenarioSeeds::cleanupTestCase()
{
    m_working.reset();
    m_services.reset();
}

bool TestScenarioSeeds::compact(const QString &path)
{
    const QString output = ScenarioFiles::shell(path, QStringLiteral("PRAGMA page_size = 512; VACUUM;"), false);
    if (!output.isEmpty())
        qWarning().noquote() << path << output;
    return output.isEmpty();
}

bool TestScenarioSeeds::writeVersionSeed(int version)
{
    const QString path = QDir(seedFolder()).filePath(QStringLiteral("v%1.scenario").arg(version));
    QString error;
    if (!ScenarioFiles::makeScenarioFile(path, version, {}, &error)) {
        qWarning().noquote() << path << error;
        return false;
    }
    // The fixture's rows made consistent, each statement on its own (a
    // version without the table or column leaves it out): the first-generation
    // amplifier, whose preset holds a preset's name, goes; a trapezium gets
    // its two vertices.
    ScenarioFiles::shell(path,
                         QStringLiteral("DELETE FROM routing WHERE out_device_id = 2 OR in_device_id = 2;\n"
                                        "DELETE FROM device WHERE id = 2;\nDELETE FROM dsp WHERE id = 1;\n"
                                        "INSERT INTO listener_object_geometry (listener_object_id, vertex_no, pos_x, "
                                        "pos_y, pos_z) SELECT id, 0, 10.0, 7.0, 0.0 FROM listener_object WHERE object_type = 2 UNION "
                                        "SELECT id, 1, 0.0, 11.0, 0.0 FROM listener_object WHERE object_type = 2;\n"),
                         false);
    return compact(path);
}

Pxl::ScenarioDbManager::Handle TestScenarioSeeds::openSeedScenario(const QString &name)
{
    const QString working = m_folder.filePath(name + QStringLiteral(".working"));
    Pxl::ScenarioDbManager::Handle manager =
        Pxl::ScenarioDbManager::openStateDatabase(m_services->configuration, working);
    if (!manager || manager->loadState() != Pxl::ScenarioDbManager::Ready)
        return {};
    return manager;
}

bool TestScenarioSeeds::saveSeed(Pxl::ScenarioDbManager &manager, const QString &name)
{
    const QString path = QDir(seedFolder()).filePath(name + QStringLiteral(".scenario"));
    QString reason;
    if (!manager.saveTo(path, &reason)) {
        qWarning().noquote() << path << reason;
        return false;
    }
    return compact(path);
}

bool TestScenarioSeeds::writeOneBeamSeed()
{
    const QString name = QStringLiteral("v17-one-beam");
    Pxl::ScenarioDbManager::Handle manager = openSeedScenario(name);
    if (!manager)
        return false;
    // A line of DSP type 273 with its preset, a listener position and a
    // rectangle in front of it.
    if (manager->devicesModel()->addLoudspeakerSystem(QStringLiteral("kv.full.line"), QString(),
                                                      QStringLiteral("Main"), 0x4242)
        < 0)
        return false;
    auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel());
    if (!listeners || listeners->addListenerObject(0) < 0 || listeners->addListenerObject(1) < 0)
        return false;
    return saveSeed(*manager, name);
}

bool TestScenarioSeeds::writeObjectSeed(const QString &name, bool withAmplifiers)
{
    Pxl::ScenarioDbManager::Handle manager = openSeedScenario(name);
    if (!manager)
        return false;
    Pxl::DevicesModel *devices = manager->devicesModel();
    // A system of every category: line array, cluster (its second setup),
    // single speaker, and beam systems with their own processors: lines and
    // a cluster of DSP type 273 (preset type 252) and a column of type 257
    // (preset type 251); one of them has no real device.
    struct System
    {
        const char *type;
        const char *setup;
        const char *name;
        quint32 uniqueId;
    };
    const System systems[] = {{"kv.full.array", "", "Array", 0},   {"kv.full.pair", "stack", "Pair", 0},
                              {"kv.full.single", "", "Delay", 0},  {"kv.full.line", "", "Main L", 0x4242},
                              {"kv.full.line", "", "Main R", 0},    {"kv.full.cluster", "trio", "Fill", 0x4343},
                              {"kv.full.column", "", "Column", 0x4444}, {"kv.demo.line", "", "Demo", 0x4545}};
    QList<int> ids;
    for (const System &system : systems) {
        const int id = devices->addLoudspeakerSystem(QLatin1String(system.type), QLatin1String(system.setup),
                                                     QLatin1String(system.name), system.uniqueId);
        if (id < 0)
            return false;
        ids << id;
    }
    const int line = ids[3];
    const int right = ids[4];
    const int fill = ids[5];
    if (withAmplifiers) {
        if (devices->addAmplifier2(176, 0x123456, 0x0012, 0x21, QStringLiteral("Amp2"),
                                   Pxa::PresetInfoList::Index(3, true, 0))
                < 0
            || devices->addAmplifier(0x0104, 0, 0x0001, 0x21, QStringLiteral("Amp1"),
                                     Pxa::PresetInfoList::Index(1, true, 0))
                   < 0)
            return false;
    }
    // The two lines in a group.
    Pxl::SpeakerGroupObject *group = devices->selectionGroup();
    if (!group)
        return false;
    for (const int id : {line, right}) {
        auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
        if (!system || !group->addMember(system))
            return false;
    }
    group->setValue(QStringLiteral("name"), QStringLiteral("Mains"));

    // Every listener type; the average takes the position and the rectangle.
    auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel());
    if (!listeners)
        return false;
    QList<int> listenerIds;
    for (int type = 0; type <= 6; ++type) {
        const int id = listeners->addListenerObject(type);
        if (id < 0)
            return false;
        listenerIds << id;
    }
    auto *average = qobject_cast<Pxl::ListenerAverage *>(listeners->objectAt(listeners->rowOfId(listenerIds[6])));
    auto *position = qobject_cast<Pxl::ListenerObject *>(listeners->objectAt(listeners->rowOfId(listenerIds[0])));
    auto *rectangle = qobject_cast<Pxl::ListenerObject *>(listeners->objectAt(listeners->rowOfId(listenerIds[1])));
    if (!average || !position || !rectangle)
        return false;
    average->addMember(position, 1.0);
    average->addMember(rectangle, 0.5);

    // Auto-EQs judged at the rectangle and the average, with bands; the fill
    // takes the first, the right line the second.
    auto *autoEqs = qobject_cast<Pxl::AutoEqsModel *>(manager->autoEqsModel());
    if (!autoEqs)
        return false;
    Pxl::AutoEqObject *floor = autoEqs->createAutoEqForListener(rectangle);
    Pxl::AutoEqObject *averaged = autoEqs->createAutoEqForListener(average);
    if (!floor || !averaged)
        return false;
    floor->setBiquads({{Pxa::BiquadParam{250.0, Pxa::Bell, 1.4, -3.0}, true},
                       {Pxa::BiquadParam{4000.0, Pxa::Bell, 2.0, 2.0}, false}});
    averaged->setBiquads({{Pxa::BiquadParam{120.0, Pxa::LowShelf12, 0.7, 2.5}, true}});
    for (const auto &[id, autoEq] : {std::pair{fill, floor}, std::pair{right, averaged}}) {
        auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
        if (!system)
            return false;
        system->setValue(QStringLiteral("ls.auto_eq_id"), autoEq->id());
    }
    return saveSeed(*manager, name);
}

bool TestScenarioSeeds::writeSeeds()
{
    for (int version = ScenarioFiles::oldestVersion; version <= ScenarioFiles::newestVersion; ++version) {
        if (!writeVersionSeed(version))
            return false;
    }
    return writeObjectSeed(QStringLiteral("v17-demo"), false) && writeObjectSeed(QStringLiteral("v17-amplifiers"), true)
        && writeOneBeamSeed();
}

void TestScenarioSeeds::seedPassesChecks_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(seedFolder());
    const QStringList names = folder.entryList({QStringLiteral("*.scenario")}, QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
}

void TestScenarioSeeds::seedPassesChecks()
{
    QFETCH(QString, path);
    const Pxl::FileState judged = m_working->openReadOnly(path)->checkScenario();
    // Version 18 stands for a later program's file.
    if (path.endsWith(QLatin1String("/v18.scenario"))) {
        QCOMPARE(judged, Pxl::FileState::TooNew);
        return;
    }
    // The files with systems of the installed definitions alone are Ok.
    if (path.endsWith(QLatin1String("/v17-demo.scenario")) || path.endsWith(QLatin1String("/v17-one-beam.scenario")))
        QCOMPARE(judged, Pxl::FileState::Ok);
    QVERIFY2(judged == Pxl::FileState::Ok || judged == Pxl::FileState::MissingDefinitions,
             qPrintable(QStringLiteral("judged %1").arg(int(judged))));
    QVERIFY(m_working->loadFromFile(path));
    const Pxl::FileState loaded = m_working->checkScenario();
    QVERIFY2(loaded == judged, qPrintable(QStringLiteral("loaded %1").arg(int(loaded))));
    // The systems the scenario's own objects made run their definition's
    // filters: each beam preset can take them, and holds them as they are
    // written now (once, folded into each channel's FIR).
    if (path.contains(QLatin1String("/v17-"))) {
        for (Pxl::LoudspeakerSystemObject *system : m_working->devicesModel()->loudspeakerSystems()) {
            auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(system);
            if (!beam)
                continue;
            QVERIFY2(beam->filterWriteFailure().isEmpty(),
                     qPrintable(beam->name() + QStringLiteral(": ") + beam->filterWriteFailure()));
            QVERIFY2(beam->isPresetDsdCompatible(), qPrintable(beam->name()));
        }
    }
    m_working->clearProject();
}

HALCYRA_GUI_TEST_MAIN(TestScenarioSeeds)

#include "tst_scenarioseeds.moc"
