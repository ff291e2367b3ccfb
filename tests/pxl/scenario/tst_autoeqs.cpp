#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFutureInterface>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/dsp/targetresponse.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/autoeqobject.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariopresetsmodel.h"
#include "support/pythonoracle.h"
#include "support/scenariofiles.h"
#include "support/testmain.h"

namespace {

// Simulates nothing: counts the requests and answers with a finished
// future holding a flat source curve of the given level.
class AutoEqsFakeSimulation : public QObject, public Pxl::AutoEqCurveSource
{
public:
    QFuture<Pxl::Orv::AutoEqCurves> computeAutoEqCurves(Pxl::AutoEqObject *autoEq) override
    {
        ++requests;
        Pxl::Orv::AutoEqCurves curves;
        curves.sourceCurve = QVector<double>(int(curves.grid.pointCount), level);
        curves.modelCurve = Pxl::autoEqModelCurveOrEmpty(autoEq->config(), curves.sourceCurve, curves.grid);
        QFutureInterface<Pxl::Orv::AutoEqCurves> promise;
        promise.reportStarted();
        promise.reportResult(curves);
        promise.reportFinished();
        return promise.future();
    }
    int requests = 0;
    double level = 1.0;
};

QStringList autoEqsClearedDevices()
{
    return {QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM routing;"),
            QStringLiteral("DELETE FROM line_array_component;"), QStringLiteral("DELETE FROM device_loudspeaker_system;"),
            QStringLiteral("DELETE FROM device WHERE id <> 1;"),   QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("DELETE FROM preset WHERE id <> 1;"),   QStringLiteral("DELETE FROM preset_device_spec_component;"),
            QStringLiteral("DELETE FROM preset_device_spec;")};
}

} // namespace

// The scenario's auto-EQ subsystems: defaults of a new one, the virtual
// matrix's outputs kept in step, bands stored only when changed, damaged
// bands, curves computed only while held and once per burst of changes, and
// the model curve of a source curve.
class TestAutoEqs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultSubsystemAndMatrixOutputs();
    void removingTheSecondKeepsTheFirstAndThird();
    void bandsAreRewrittenOnlyAfterAChange();
    void damagedBandsLeaveNoBands();
    void curvesOnlyWhileHeldAndOncePerBurst();
    void modelCurveOfASource();
    void modelCurveAgainstNumPy();
    void modelTester();

private:
    bool openWorking(const QStringList &statements = {});
    int matrixOutputs();
    QVariant scalar(const QString &statement);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    std::unique_ptr<QTemporaryDir> m_folder;
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
    AutoEqsFakeSimulation m_simulation;
};

void TestAutoEqs::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
}

void TestAutoEqs::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
    m_simulation.requests = 0;
}

void TestAutoEqs::cleanup()
{
    m_manager.reset();
    Pxl::ScenarioModelRegistry::setMakers(m_before);
    m_folder.reset();
}

bool TestAutoEqs::openWorking(const QStringList &statements)
{
    const QString path = m_folder->filePath(QStringLiteral("working.db"));
    QString error;
    if (!ScenarioFiles::makeScenarioFile(path, 17, autoEqsClearedDevices() + statements, &error)) {
        qWarning().noquote() << error;
        return false;
    }
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    if (!m_manager || m_manager->loadState() != Pxl::ScenarioDbManager::Ready)
        return false;
    m_manager->autoEqsModel()->setSimulation(&m_simulation);
    return qobject_cast<Pxl::AutoEqsModel *>(m_manager->autoEqsModel()) != nullptr;
}

int TestAutoEqs::matrixOutputs()
{
    auto *preset =
        qobject_cast<Pxl::PresetObject *>(m_manager->presetsModel()->objectAt(m_manager->presetsModel()->rowOfId(1)));
    return preset ? preset->preset()->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output")) : -1;
}

QVariant TestAutoEqs::scalar(const QString &statement)
{
    QSqlQuery query(m_manager->database());
    if (!query.exec(statement) || !query.next())
        return QVariant();
    return query.value(0);
}

void TestAutoEqs::defaultSubsystemAndMatrixOutputs()
{
    QVERIFY(openWorking());
    auto *model = static_cast<Pxl::AutoEqsModel *>(m_manager->autoEqsModel());
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(matrixOutputs(), 2);
    Pxl::AutoEqObject *created = model->createDefaultAutoEq(QColor(QStringLiteral("#336699")));
    QVERIFY(created);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(matrixOutputs(), 3);
    QCOMPARE(created->name(), QStringLiteral("My Subsystem"));
    QVERIFY(created->value(QStringLiteral("listener_object_id")).isNull());
    QCOMPARE(created->value(QStringLiteral("colour")).toString(), QStringLiteral("#336699"));
    const Pxa::AutoEqConfig config = created->config();
    QCOMPARE(config.lowCutOffFilterChar, 2);
    QCOMPARE(config.lowCutOffFreq, 100.0);
    QCOMPARE(config.lowCutOffOrder, 4);
    QCOMPARE(config.highCutOffFreq, 20000.0);
    QCOMPARE(config.highCutOffOrder, 4);
    QCOMPARE(config.slopeDbOctave, 0.0);
    QCOMPARE(config.logSmoothBWOctFraction, 10.0);
    QCOMPARE(config.maxBoost_dB, 20.0);
    QVERIFY(config.biquads.isEmpty());
    // The matrix's third output is stored with the row.
    QVERIFY(scalar(QStringLiteral("SELECT length(xml) FROM preset WHERE id = 1;")).toInt() > 0);

    // A listener object's subsystem: its name, its colour made lighter.
    Pxl::AutoEqObject *forListener =
        model->createAutoEqForListener(m_manager->listenerObjectsModel()
                                           ? m_manager->listenerObjectsModel()->objectAt(0)
                                           : nullptr);
    if (m_manager->listenerObjectsModel()) {
        QVERIFY(forListener);
        QCOMPARE(forListener->name(), QStringLiteral("Subsystem for FOH"));
        QCOMPARE(forListener->value(QStringLiteral("colour")).toString(), QColor("#ff0000").lighter(130).name());
    }
    // The only subsystem can never go; one with speakers neither.
    QVERIFY(created->isRemovable());
}

void TestAutoEqs::removingTheSecondKeepsTheFirstAndThird()
{
    QVERIFY(openWorking());
    auto *model = static_cast<Pxl::AutoEqsModel *>(m_manager->autoEqsModel());
    QVERIFY(model->createDefaultAutoEq(Qt::white));
    auto *preset =
        qobject_cast<Pxl::PresetObject *>(m_manager->presetsModel()->objectAt(m_manager->presetsModel()->rowOfId(1)));
    for (int i = 0; i < 3; ++i)
        preset->preset()->setValue(Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), i).child("gain"),
                                   -1.0 - i);
    Pxl::AutoEqObject *second = model->autoEqAt(1);
    QVERIFY(second->isRemovable());
    second->removeFromDb();
    QTRY_COMPARE(model->rowCount(), 2);
    QCOMPARE(matrixOutputs(), 2);
    QCOMPARE(preset->preset()->value(Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), 0).child("gain"))
                 .toDouble(),
             -1.0);
    QCOMPARE(preset->preset()->value(Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), 1).child("gain"))
                 .toDouble(),
             -3.0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM auto_eq WHERE id = 2;")).toInt(), 0);
}

void TestAutoEqs::bandsAreRewrittenOnlyAfterAChange()
{
    QVERIFY(openWorking());
    Pxl::AutoEqObject *main = static_cast<Pxl::AutoEqsModel *>(m_manager->autoEqsModel())->autoEqAt(0);
    const Pxa::AutoEqConfig config = main->config();
    QCOMPARE(config.biquads.size(), 2);
    QCOMPARE(config.biquads[0].first.freq, 250.0);
    QVERIFY(config.biquads[0].second);
    QVERIFY(!config.biquads[1].second);

    // A new name alone leaves the band rows (and their ids) untouched.
    main->setValue(QStringLiteral("name"), QStringLiteral("Mains"));
    QTRY_COMPARE(scalar(QStringLiteral("SELECT name FROM auto_eq WHERE id = 1;")).toString(), QStringLiteral("Mains"));
    QCOMPARE(scalar(QStringLiteral("SELECT group_concat(id) FROM auto_eq_biquad WHERE auto_eq_id = 1;")).toString(),
             QStringLiteral("1,2"));

    // Changed bands are written anew, in order.
    QSignalSpy changes(main, &Pxl::AbstractPersistentObject::somethingChanged);
    QVector<Pxl::AutoEqObject::Band> bands{config.biquads[1]};
    bands[0].first.gain = 5.0;
    main->setBiquads(bands);
    QCOMPARE(changes.last().at(0).toString(), QStringLiteral("calc.biquads"));
    QTRY_COMPARE(scalar(QStringLiteral("SELECT count(*) FROM auto_eq_biquad WHERE auto_eq_id = 1;")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT gain FROM auto_eq_biquad WHERE auto_eq_id = 1;")).toDouble(), 5.0);
}

void TestAutoEqs::damagedBandsLeaveNoBands()
{
    QVERIFY(openWorking({QStringLiteral("UPDATE auto_eq_biquad SET freq = 0 WHERE id = 2;")}));
    Pxl::AutoEqObject *main = static_cast<Pxl::AutoEqsModel *>(m_manager->autoEqsModel())->autoEqAt(0);
    QTest::ignoreMessage(QtWarningMsg, "Found inconsistent project data: Illegal EQ freq 0");
    QVERIFY(main->config().biquads.isEmpty());
}

void TestAutoEqs::curvesOnlyWhileHeldAndOncePerBurst()
{
    QVERIFY(openWorking());
    Pxl::AutoEqObject *main = static_cast<Pxl::AutoEqsModel *>(m_manager->autoEqsModel())->autoEqAt(0);
    QSignalSpy started(main, &Pxl::AutoEqObject::modelCurveComputationStarted);
    main->setValue(QStringLiteral("low_cut_off_freq"), 80.0);
    QTest::qWait(30);
    QCOMPARE(started.count(), 0);
    QCOMPARE(m_simulation.requests, 0);
    QVERIFY(main->curves().modelCurve.isEmpty());

    // The first hold simulates once.
    main->hold();
    QTRY_VERIFY(main->isModelCurveReady());
    QCOMPARE(m_simulation.requests, 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(main->curves().modelCurve.size(), 8193);

    // Three target changes in a burst: one local recomputation, no simulation.
    main->setValue(QStringLiteral("low_cut_off_freq"), 90.0);
    main->setValue(QStringLiteral("high_cut_off_freq"), 18000.0);
    main->setValue(QStringLiteral("slope_db_octave"), -1.0);
    QCOMPARE(started.count(), 2);
    QVERIFY(!main->isModelCurveReady());
    QTRY_VERIFY(main->isModelCurveReady());
    QCOMPARE(m_simulation.requests, 1);
    QCOMPARE(started.count(), 2);
    const QVector<double> local = main->curves().modelCurve;
    QCOMPARE(local, Pxl::autoEqModelCurveOrEmpty(main->config(), main->curves().sourceCurve, main->curves().grid));

    // Another listener object simulates again.
    main->setValue(QStringLiteral("listener_object_id"), 1);
    QTRY_COMPARE(m_simulation.requests, 2);
    main->release();
    main->setValue(QStringLiteral("low_cut_off_freq"), 70.0);
    QTest::qWait(30);
    QCOMPARE(started.count(), 3);
}

void TestAutoEqs::modelCurveOfASource()
{
    // A flat source asks for the target itself, capped at the boost limit.
    Pxa::AutoEqConfig config;
    config.maxBoost_dB = 6.0;
    config.slopeDbOctave = 3.0;
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();
    const QVector<double> flat(int(grid.pointCount), 0.5);
    const QVector<double> model = Pxl::autoEqModelCurveOrEmpty(config, flat, grid);
    QCOMPARE(model.size(), flat.size());
    const Pxa::TargetResponse target(config, grid);
    const double cap = std::pow(10.0, 6.0 / 20.0);
    for (int i : {1, 100, 341, 1000, 4000, 8192}) {
        const double expected = std::min(std::abs(target.response(i * grid.angularStep)), cap);
        QVERIFY2(std::abs(model[i] - expected) < 1e-9 * std::max(1.0, expected), qPrintable(QString::number(i)));
    }

    // Nothing to judge, or no target to aim at: no curve.
    QVERIFY(Pxl::autoEqModelCurveOrEmpty(config, {}, grid).isEmpty());
    struct Refused
    {
        int characteristic;
        double frequency;
        int order;
        const char *warning;
    };
    const Refused refused[] = {
        {4, 100.0, 4, "No auto-EQ model curve: unknown filter characteristic 4"},
        {1, 100.0, 12, "No auto-EQ model curve: Bessel filter of order 12"},
        {3, 100.0, 3, "No auto-EQ model curve: Linkwitz-Riley filter of odd order 3"},
        {2, 100.0, 17, "No auto-EQ model curve: filter order 17"},
        {2, std::nan(""), 4, "No auto-EQ model curve: corner frequency nan Hz"},
        {2, -5.0, 4, "No auto-EQ model curve: corner frequency -5 Hz"},
    };
    for (const Refused &r : refused) {
        Pxa::AutoEqConfig bad;
        bad.lowCutOffFilterChar = r.characteristic;
        bad.lowCutOffFreq = r.frequency;
        bad.lowCutOffOrder = r.order;
        QTest::ignoreMessage(QtWarningMsg, r.warning);
        QVERIFY(Pxl::autoEqModelCurveOrEmpty(bad, flat, grid).isEmpty());
    }
}

void TestAutoEqs::modelCurveAgainstNumPy()
{
    // A synthetic source: an 80 Hz high-pass times a 6 dB bell at 1 kHz.
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::standard();
    const Pxa::IirFilter highPass(80.0, 1, 2, 2, grid);
    const Pxa::BiquadFilter bell(1000.0, int(Pxa::Bell), 1.4, 6.0, grid);
    QVector<double> source(int(grid.pointCount));
    QJsonArray sourceJson;
    for (int i = 0; i < source.size(); ++i) {
        const double omega = i * grid.angularStep;
        source[i] = std::abs(highPass.response(omega) * bell.response(omega));
        sourceJson.append(source[i]);
    }
    Pxa::AutoEqConfig config;
    config.logSmoothBWOctFraction = 6.0;
    config.maxBoost_dB = 12.0;
    const QVector<double> model = Pxl::autoEqModelCurveOrEmpty(config, source, grid);

    QJsonObject input{{"source", sourceJson},
                      {"fs", grid.sampleRate},
                      {"lowFreq", config.lowCutOffFreq},
                      {"lowOrder", config.lowCutOffOrder},
                      {"highFreq", config.highCutOffFreq},
                      {"highOrder", config.highCutOffOrder},
                      {"smoothing", config.logSmoothBWOctFraction},
                      {"maxBoostDb", config.maxBoost_dB}};
    QJsonDocument output;
    QString error;
    QVERIFY2(HalcyraTest::runPythonOracle(QStringLiteral(SCENARIO_TEST_DIR "/autoeq_model_reference.py"),
                                          QJsonDocument(input), &output, &error),
             qPrintable(error));
    const QJsonArray expected = output.array();
    QCOMPARE(expected.size(), model.size());
    // The source passes through single precision: 1e-6 relative.
    for (int i = 1; i < model.size(); ++i) {
        const double e = expected.at(i).toDouble();
        QVERIFY2(std::abs(model[i] - e) <= 1e-6 * std::max(e, 1e-3),
                 qPrintable(QStringLiteral("point %1: %2 vs %3").arg(i).arg(model[i]).arg(e)));
    }
}

void TestAutoEqs::modelTester()
{
    QVERIFY(openWorking());
    QAbstractItemModelTester tester(m_manager->autoEqsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(static_cast<Pxl::AutoEqsModel *>(m_manager->autoEqsModel())->createDefaultAutoEq(Qt::red));
}

HALCYRA_TEST_MAIN(TestAutoEqs)
#include "tst_autoeqs.moc"
