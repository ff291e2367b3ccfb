// The scenario's simulation on a real working scenario: rebuilds merged
// within 5 ms, deferred during transitions, cancelled by a switch, left to
// run when a newer change overtakes them; queries while a build runs; build errors kept from the event loop;
// the speakers built from the systems' components; the physics end to end
// against the NumPy model of the piston array; maps that do not depend on
// the threads; and edits racing with running maps.
#include "simulationrig.h"

#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/acoustics/splmap.h"
#include "pxa/core/quiettimer.h"
#include "pxa/tables/din.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/soundfield/audiosystembuild.h"
#include "pxl/soundfield/bandlevels.h"
#include "pxl/soundfield/curvebandforms.h"
#include "pxl/soundfield/dspmodels.h"
#include "pxl/soundfield/keptspectrumparts.h"
#include "pxl/soundfield/keptsplmaps.h"
#include "pxl/soundfield/modelbuildcache.h"
#include "pxl/soundfield/splmapping.h"
#include "pxl/soundfield/splpartspool.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/definitions/dsdid.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/routingobject.h"
#include "pxl/scenario/virtualmatrixobject.h"
#include "support/hysdfiles.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QRunnable>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QPointF>
#include <QVector3D>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using SimulationTest::AcousticLog;
using SimulationTest::Rig;

namespace {

const QString kSimulationTestBuilding = QStringLiteral("Building AudioSystem...");
const QString kSimulationTestTossed = QStringLiteral("Audio system is cancelled... toss it!");

Pxl::LoudspeakerSystemObject *simulationTestFirstSystem(Rig &rig)
{
    const QList<Pxl::LoudspeakerSystemObject *> systems = rig.manager->devicesModel()->loudspeakerSystems();
    return systems.isEmpty() ? nullptr : systems.first();
}

QVector<QVector3D> simulationTestGridPoints(int rows, int columns)
{
    QVector<QVector3D> points;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            points.append(QVector3D(2.0f + 0.7f * r, -6.0f + 0.5f * c, 1.2f));
    return points;
}

} // namespace

class TestSimulation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void burstOfChangesGivesOneBuild();
    void unchangedInputSignalAsksNothing();
    void transitionDefersTheBuild();
    void switchingOffCancelsTheBuild();
    void newerChangeOvertakesARunningBuild_data();
    void newerChangeOvertakesARunningBuild();
    void changeAfterTheQuietTimeJoinsItsBuild();
    void queriesDuringAndAfterABuild();
    void disabledComputationsAreNeutral();
    void buildErrorStaysOutOfTheEventLoop();
    void destroyedSystemDropsTheResult();
    void frequencyBandIsSetWithoutRebuild();
    void speakerRadiatorsFromComponents_data();
    void speakerRadiatorsFromComponents();
    void componentsThatBuildNoSpeaker_data();
    void componentsThatBuildNoSpeaker();
    void mutedSystemsGetNoSpeaker();
    void amplifierWithUserSettingsIsModelled();
    void routingLoopIsTheBuildError_data();
    void routingLoopIsTheBuildError();
    void matrixFeedReachesOverEveryHop_data();
    void matrixFeedReachesOverEveryHop();
    void mapLevelsMatchTheNumpyModel();
    void bandSpectrumMatchesTheNumpyModel();
    void placementsFromTheFileStayWithinLimits_data();
    void placementsFromTheFileStayWithinLimits();
    void placementSettersStayWithinLimits();
    void airFromTheFileStaysInItsRange_data();
    void airFromTheFileStaysInItsRange();
    void arrivalTimeIsTravelPlusLatency();
    void silentPassiveSystemHasNoArrivalTime();
    void mapDoesNotDependOnThreadsOrBlocks();
    void mapKeepingPartsEqualsTheMapWithout_data();
    void mapKeepingPartsEqualsTheMapWithout();
    void keptGroupSumsEqualAFreshMap_data();
    void keptGroupSumsEqualAFreshMap();
    void partsPoolKeepsFreeMemoryWithinItsCapacity();
    void pagesMappedAtOnceKeepWhatTheyHold_data();
    void pagesMappedAtOnceKeepWhatTheyHold();
    void fullMapTakesTheCoarseRastersParts_data();
    void fullMapTakesTheCoarseRastersParts();
    void handOverDoesNotDependOnTheOrder_data();
    void handOverDoesNotDependOnTheOrder();
    void keptLevelsOutliveTheirPartsOverTheBudget_data();
    void keptLevelsOutliveTheirPartsOverTheBudget();
    void askedPointsShareAKeptMapsOnlyWhenEqual_data();
    void askedPointsShareAKeptMapsOnlyWhenEqual();
    void broadbandMapsKeepTheirIncoherentParts_data();
    void broadbandMapsKeepTheirIncoherentParts();
    void narrowBandPartsOutliveAWiderBandsMaps_data();
    void narrowBandPartsOutliveAWiderBandsMaps();
    void mapAheadRunsBeforeQueuedBlocks();
    void averagedCurvesAreWeightedMeans();
    void bandCurveTypes_data();
    void bandCurveTypes();
    void listenerLevelAndAutoEqSeams();
    void autoEqSourceCurvesOfItsOwnSystems();
    void editingWhileMapsRun();
    void keptMapsEqualFreshMapsAfterAnySequence_data();
    void keptMapsEqualFreshMapsAfterAnySequence();
    void listenerLevelsEvaluateOnlyTheMovedSystem();
    void pointsLeftGiveTheirMemoryToTheNextMap();
    void endedMapsHoldNoParts_data();
    void endedMapsHoldNoParts();
    void modelOfKeptRadiatorsEqualsAFreshBuild_data();
    void modelOfKeptRadiatorsEqualsAFreshBuild();
    void mapsFollowTheInstalledDefinitions_data();
    void mapsFollowTheInstalledDefinitions();
    void cachedModelBuildEqualsAFreshBuild_data();
    void cachedModelBuildEqualsAFreshBuild();
    void beamDspDesignReadsThePresetAsAsked();
    void beamDspCopiesBeyondTheBudgetWaitForALaterTurn_data();
    void beamDspCopiesBeyondTheBudgetWaitForALaterTurn();
    void averagedBandCurveIsTheWeightedMeanOfPointLevels();
    void buildEndedButNotTakenIsStillBuilding();
    void wideBandFormIsMadeOnThePool_data();
    void wideBandFormIsMadeOnThePool();
    void averagedLevelCurveIsTheWeightedMeanOfPointLevels_data();
    void averagedLevelCurveIsTheWeightedMeanOfPointLevels();
    void keptCurvePartsStayWithinTheirMemory_data();
    void keptCurvePartsStayWithinTheirMemory();

private:
    bool openOneSystem(int pistons = 8);
    // The scenario's excitation spectrum is none: a change of the ls row's
    // position is an ordinary audio-relevant change.
    void nudge(double x);

    std::unique_ptr<Rig> m_rig;
};

void TestSimulation::init()
{
    m_rig = std::make_unique<Rig>();
}

void TestSimulation::cleanup()
{
    QThreadPool::globalInstance()->waitForDone();
    m_rig.reset();
}

bool TestSimulation::openOneSystem(int pistons)
{
    m_rig->library.pistons = pistons;
    return m_rig->open(SimulationTest::systemRows(5, 0, 0, 0, 0));
}

void TestSimulation::nudge(double x)
{
    simulationTestFirstSystem(*m_rig)->setValue(QStringLiteral("ls.pos_x"), x);
}

void TestSimulation::burstOfChangesGivesOneBuild()
{
    QVERIFY(openOneSystem());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    // Ten changes 1 ms apart, each inside the quiet time of the one before.
    // A busy machine may hold the driver back longer than the quiet time:
    // that burst was two, and it is made again once its builds have ended.
    bool burstFitted = false;
    for (int attempt = 0; attempt < 5 && !burstFitted; ++attempt) {
        AcousticLog log;
        QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
        int sent = 0;
        QTimer driver;
        driver.setTimerType(Qt::PreciseTimer);
        driver.setInterval(1);
        connect(&driver, &QTimer::timeout, this, [&]() {
            nudge(0.01 * ++sent + attempt);
            if (sent == 10)
                driver.stop();
        });
        driver.start();
        QVERIFY(changed.wait(30000));
        // Held back past the quiet time within the burst, the driver split it
        // in two: the first build ended before the last change, or the rest
        // builds again now.
        if (sent < 10 || simulation->isBuilding() || log.count(kSimulationTestBuilding) > 1) {
            // The rest of the burst builds once more: wait for it to end.
            QVERIFY(HalcyraTest::waitUntil([&] { return sent == 10 && !simulation->isBuilding(); }, 60000));
            QCoreApplication::processEvents();
            continue;
        }
        burstFitted = true;
        QVERIFY(!simulation->isBuilding());
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(log.count(kSimulationTestBuilding), 1);
        QCOMPARE(log.count(kSimulationTestTossed), 0);
    }
    QVERIFY2(burstFitted, "no burst of ten changes came within the quiet time in five tries");
    QVERIFY(simulation->currentSystem().speakers.contains(5));
}

void TestSimulation::unchangedInputSignalAsksNothing()
{
    QVERIFY(openOneSystem());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    QSignalSpy input(simulation, &Pxl::Simulation::inputSignalChanged);
    // The scenario offers no spectra: every selection is "none", as before.
    for (const char *column : {"excitation_spectrum", "system_input_voltage"}) {
        const QVariant before = m_rig->manager->scenario()->value(QString::fromLatin1(column));
        m_rig->manager->scenario()->setValue(QString::fromLatin1(column), before.toInt() == 1 ? 2 : 1);
        QCoreApplication::processEvents();
        QVERIFY2(!simulation->isBuilding(), column);
    }
    QCOMPARE(input.count(), 0);
    QVERIFY(simulation->currentSystem().speakers.contains(5));
}

void TestSimulation::transitionDefersTheBuild()
{
    QVERIFY(openOneSystem());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    AcousticLog log;
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    {
        Pxl::ScenarioDbManager::TransitionGuard guard(m_rig->manager.get());
        nudge(1.0);
        simulation->requestRebuild();
        QVERIFY(!simulation->isBuilding());
        QVERIFY(simulation->currentSystem().speakers.isEmpty());
    }
    QVERIFY(changed.wait(30000));
    QVERIFY(!simulation->isBuilding());
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(log.count(kSimulationTestBuilding), 1);
}

void TestSimulation::switchingOffCancelsTheBuild()
{
    QVERIFY(openOneSystem());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    AcousticLog log;
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    QSignalSpy input(simulation, &Pxl::Simulation::inputSignalChanged);
    nudge(2.0);
    QVERIFY(simulation->isBuilding());
    simulation->setSimulationEnabled(false);
    QCOMPARE(input.count(), 1);
    QTRY_COMPARE(log.count(kSimulationTestTossed), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(log.count(kSimulationTestBuilding), 0);
    QVERIFY(simulation->currentSystem().speakers.isEmpty());
    // Off, the audio system future holds an empty system at once.
    const QFuture<Pxa::AudioSystem> future = simulation->audioSystemFuture();
    QVERIFY(future.isFinished() && !future.isCanceled());
    QVERIFY(future.result().speakers().empty());
    // Switching off again does nothing.
    simulation->setSimulationEnabled(false);
    QCOMPARE(input.count(), 1);
    // Switched on again, no model is there until the build ends: a map asked
    // ahead is cancelled too.
    simulation->setFrequencyBand(Pxa::FractionalOctaveBands(9, -12, 24));
    simulation->setSimulationEnabled(true);
    QVERIFY(simulation->isBuilding());
    const QFuture<double> ahead = simulation->splValues(simulationTestGridPoints(2, 2), Pxl::kSplMapAheadPriority);
    QVERIFY(SimulationTest::settled(ahead));
    QVERIFY(ahead.isCanceled());
}

// A change that comes after the quiet time ended, before the build it
// started has read the scenario (its start follows in a later turn), joins
// that build: no second quiet time, one build, and its model holds the
// change.
void TestSimulation::changeAfterTheQuietTimeJoinsItsBuild()
{
    QVERIFY(openOneSystem());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    const QList<Pxa::QuietTimer *> timers = simulation->findChildren<Pxa::QuietTimer *>();
    QCOMPARE(timers.size(), 1);
    AcousticLog log;
    QSignalSpy quietEnded(timers.first(), &Pxa::QuietTimer::timeout);
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    bool joined = false;
    connect(timers.first(), &Pxa::QuietTimer::timeout, this, [&]() {
        if (!joined) {
            joined = true;
            nudge(0.5);
        }
    });
    nudge(0.25);
    QVERIFY(changed.wait(30000));
    QVERIFY(joined);
    QTRY_VERIFY(!simulation->isBuilding());
    QCoreApplication::processEvents();
    QCOMPARE(quietEnded.count(), 1);
    QCOMPARE(log.count(kSimulationTestBuilding), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(simulation->modelChangeCount(), simulation->changeCount());
}

// A change that overtakes a running build leaves it to run: its model (of
// the state one change old) is announced when it ends before the newer
// build, and dropped when it ends after it. The last model announced is
// always the last state's.
void TestSimulation::newerChangeOvertakesARunningBuild_data()
{
    QTest::addColumn<bool>("overtakenEndsFirst");
    QTest::newRow("the overtaken build ends first") << true;
    QTest::newRow("the newer build ends first") << false;
}

void TestSimulation::newerChangeOvertakesARunningBuild()
{
    QFETCH(bool, overtakenEndsFirst);
    QVERIFY(openOneSystem());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    AcousticLog log;
    // The position of the system in each model announced.
    QVector<double> announced;
    connect(simulation, &Pxl::Simulation::audioSystemChanged, this, [&]() {
        announced.append(simulation->currentSystem().speakers.value(5).placement().position.x);
    });
    // Radiators built before are taken again: the definition is replaced so
    // that the build waits for a new one.
    m_rig->library.holding = true;
    m_rig->library.replaceDefinition();
    nudge(3.0);
    // The first build waits for its radiator; a change overtakes it.
    QTRY_COMPARE(m_rig->library.held.size(), 1);
    QCOMPARE(log.count(kSimulationTestBuilding), 1);
    // (Without a new definition the next build would share the radiator
    // that is still being built.)
    m_rig->library.replaceDefinition();
    nudge(4.0);
    QTRY_COMPARE(m_rig->library.held.size(), 2);
    QCOMPARE(log.count(kSimulationTestBuilding), 2);
    m_rig->library.holding = false;
    if (overtakenEndsFirst) {
        m_rig->library.releaseOne(0);
        QTRY_COMPARE(announced.size(), 1);
        QCOMPARE(announced.first(), 3.0);
        // The newer build still runs.
        QVERIFY(simulation->isBuilding());
        m_rig->library.releaseOne(1);
        QTRY_COMPARE(announced.size(), 2);
        QCOMPARE(announced.last(), 4.0);
        QCOMPARE(log.count(kSimulationTestTossed), 0);
    } else {
        m_rig->library.releaseOne(1);
        QTRY_COMPARE(announced.size(), 1);
        QCOMPARE(announced.first(), 4.0);
        // The overtaken build is no longer waited for, and its end is tossed.
        QVERIFY(!simulation->isBuilding());
        m_rig->library.releaseOne(0);
        QTRY_COMPARE(log.count(kSimulationTestTossed), 1);
        QCOMPARE(announced.size(), 1);
    }
    QVERIFY(!simulation->isBuilding());
    QCoreApplication::processEvents();
    QCOMPARE(log.count(kSimulationTestBuilding), 2);
    // The model is the one of the last position.
    QCOMPARE(simulation->currentSystem().speakers.value(5).placement().position.x, 4.0);
    m_rig->library.held.clear();
}

void TestSimulation::queriesDuringAndAfterABuild()
{
    QVERIFY(openOneSystem());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    simulation->setFrequencyBand(Pxa::FractionalOctaveBands(9, -12, 24));
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    const QVector<QVector3D> points = simulationTestGridPoints(3, 4);
    const QFuture<double> before = simulation->splValues(points);
    QVERIFY(SimulationTest::settled(before));
    nudge(0.5);
    const QFuture<double> during = simulation->splValues(points);
    // A map asked ahead (a view's coarse raster) is answered from the model
    // before the change meanwhile.
    const QFuture<double> duringAhead = simulation->splValues(points, Pxl::kSplMapAheadPriority);
    QVERIFY(SimulationTest::settled(duringAhead));
    QVERIFY(!duringAhead.isCanceled());
    QCOMPARE(duringAhead.results(), before.results());
    const QFuture<double> duringSpeaker = simulation->speakerSpl(QVector3D(5, 0, 1), simulationTestFirstSystem(*m_rig));
    const QFuture<Pxl::Simulation::Curve> duringCurve = simulation->bandSpectrumCurve(QVector3D(5, 0, 1), 2);
    const QFuture<double> duringArrival = simulation->arrivalTime(QVector3D(5, 0, 1), simulationTestFirstSystem(*m_rig));
    QVERIFY(SimulationTest::settled(during));
    QVERIFY(SimulationTest::settled(duringSpeaker));
    QVERIFY(SimulationTest::settled(duringCurve));
    QVERIFY(during.isCanceled());
    QVERIFY(duringSpeaker.isCanceled());
    QVERIFY(duringCurve.isCanceled());
    QVERIFY(duringArrival.isCanceled());
    QVERIFY(changed.wait(30000));
    const QFuture<double> after = simulation->splValues(points);
    QVERIFY(SimulationTest::settled(after));
    QVERIFY(!after.isCanceled());
    QVERIFY(after.results() != before.results());
    const QList<double> levels = after.results();
    QCOMPARE(levels.size(), points.size());
    for (double level : levels)
        QVERIFY2(level > 40.0 && level < 140.0, qPrintable(QString::number(level)));
    const QFuture<double> speaker = simulation->speakerSpl(QVector3D(5, 0, 1), simulationTestFirstSystem(*m_rig));
    QVERIFY(SimulationTest::settled(speaker));
    QVERIFY(!speaker.isCanceled());
    QVERIFY(speaker.result() > 40.0);
}

void TestSimulation::disabledComputationsAreNeutral()
{
    QVERIFY(openOneSystem());
    Pxl::Simulation *simulation = m_rig->simulation();
    QVERIFY(!simulation->isSimulationEnabled());
    const QFuture<double> map = simulation->splValues(simulationTestGridPoints(2, 3));
    QVERIFY(SimulationTest::settled(map));
    QCOMPARE(map.results(), (QList<double>{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
    const QFuture<Pxl::Simulation::Curve> curve = simulation->spectrumCurve(QVector3D(1, 0, 0), {100.0, 1000.0});
    QVERIFY(SimulationTest::settled(curve));
    QVERIFY(curve.result().isEmpty());
    const QFuture<Pxl::Simulation::Curve> averaged = simulation->averagedBandSpectrumCurve({{QVector3D(1, 0, 0), 1.0}}, 2);
    QVERIFY(SimulationTest::settled(averaged));
    QVERIFY(averaged.result().isEmpty());
    QVERIFY(simulation->speakerSpl(QVector3D(1, 0, 0), simulationTestFirstSystem(*m_rig)).isCanceled());
    QVERIFY(simulation->arrivalTime(QVector3D(1, 0, 0), simulationTestFirstSystem(*m_rig)).isCanceled());
    QVERIFY(simulation->speakerPressureAt(QVector3D(1, 0, 0), simulationTestFirstSystem(*m_rig), Pxa::FrequencyGrid::standard())
                .empty());
    QVERIFY(!simulation->systemLevel(simulationTestFirstSystem(*m_rig)).has_value());
    // The model is never built while off.
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    nudge(1.0);
    QVERIFY(!simulation->isBuilding());
    QCOMPARE(changed.count(), 0);
}

void TestSimulation::buildErrorStaysOutOfTheEventLoop()
{
    QVERIFY(openOneSystem());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    QSignalSpy failed(simulation, &Pxl::Simulation::buildFailed);
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    m_rig->library.failing = true;
    m_rig->library.replaceDefinition();
    QTest::ignoreMessage(QtCriticalMsg,
                         "Building the audio system failed: Measurement of PA.line cannot be read");
    nudge(1.0);
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("Measurement of PA.line cannot be read"));
    QCOMPARE(simulation->lastBuildError(), QStringLiteral("Measurement of PA.line cannot be read"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(simulation->currentSystem().speakers.isEmpty());
    // The next good build clears the error.
    m_rig->library.failing = false;
    nudge(2.0);
    QVERIFY(changed.wait(30000));
    QVERIFY(simulation->lastBuildError().isEmpty());
    QVERIFY(simulation->currentSystem().speakers.contains(5));
}

void TestSimulation::destroyedSystemDropsTheResult()
{
    QVERIFY(m_rig->open(SimulationTest::systemRows(5, 0, 0, 0, 0) + SimulationTest::systemRows(6, 0, 4, 0, 0)));
    Pxl::Simulation *simulation = m_rig->simulation();
    QVERIFY(m_rig->enableAndWait());
    QCOMPARE(simulation->currentSystem().speakers.size(), 2);
    // A build whose object is gone when its result arrives holds nothing.
    Pxl::LoudspeakerSystemObject *system = simulationTestFirstSystem(*m_rig);
    auto *spare = new QObject;
    Pxl::AudioSystemBuildInput input =
        Pxl::takeBuildInput(m_rig->manager.get(), {system}, false, nullptr, {});
    input.guards.append(QPointer<QObject>(spare));
    const QFuture<Pxl::Simulation::ExtendedSystem> build =
        Pxl::buildAudioSystem(simulation, input, m_rig->manager->speakerLibrary());
    delete spare;
    QVERIFY(SimulationTest::settled(build));
    QVERIFY(!build.isCanceled());
    QVERIFY(build.result().speakers.isEmpty());
    QVERIFY(build.result().audioSystem.speakers().empty());
}

void TestSimulation::frequencyBandIsSetWithoutRebuild()
{
    QVERIFY(openOneSystem());
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    QSignalSpy band(simulation, &Pxl::Simulation::frequencyBandChanged);
    AcousticLog log;
    const Pxa::FractionalOctaveBands octave = *Pxl::Simulation::bandOfType(2, 3);
    simulation->setFrequencyBand(octave);
    simulation->setFrequencyBand(octave);
    QCOMPARE(band.count(), 2);
    QVERIFY(!simulation->isBuilding());
    QCOMPARE(simulation->frequencyBand().frequencies, octave.frequencies);
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.first().startsWith(QStringLiteral("Setting LFS(-60..-36 / 24 -> ")), qPrintable(lines.first()));
}

void TestSimulation::speakerRadiatorsFromComponents_data()
{
    QTest::addColumn<bool>("beam");
    QTest::addColumn<QVector<int>>("categories");
    QTest::addColumn<QVector<QVector<int>>>("routes");
    // Per radiator of the speaker: its number of members and its placement's z.
    QTest::addColumn<QVector<int>>("members");
    QTest::addColumn<QVector<double>>("placementZ");

    QTest::newRow("speaker, frame, speaker") << false << QVector<int>{0, 1, 0} << QVector<QVector<int>>()
                                             << QVector<int>{3, 3} << QVector<double>{0.0, 2.0};
    QTest::newRow("passive with routes") << false << QVector<int>{0} << QVector<QVector<int>>{{0, 1}, {2}}
                                         << QVector<int>{2, 1} << QVector<double>{0.0, 0.0};
    QTest::newRow("beam, one radiator per element")
        << true << QVector<int>{0} << QVector<QVector<int>>{{0, 1}, {2}} << QVector<int>{1, 1, 1}
        << QVector<double>{0.0, 0.0, 0.0};
    QTest::newRow("only a frame") << false << QVector<int>{1} << QVector<QVector<int>>() << QVector<int>()
                                  << QVector<double>();
}

void TestSimulation::speakerRadiatorsFromComponents()
{
    QFETCH(bool, beam);
    QFETCH(QVector<int>, categories);
    QFETCH(QVector<QVector<int>>, routes);
    QFETCH(QVector<int>, members);
    QFETCH(QVector<double>, placementZ);
    Pxl::SpeakerBuildRecord record;
    record.beam = beam;
    record.position = {1.0, 2.0, 3.0};
    record.azimuthDegrees = 90.0;
    record.gainDb = -6.0;
    QVector<Pxa::CompositeRadiator> built;
    for (int l = 0; l < categories.size(); ++l) {
        Pxl::SpeakerComponentRecord component;
        component.category = categories[l];
        component.inputRoutes = routes;
        component.gainDb = 6.0;
        component.placement = Pxa::Placement(0.0, 0.0, 0.0, {0.0, 0.0, double(l)}, false);
        record.components.append(component);
        if (component.category == 0)
            built.append(SimulationTest::pistonColumn(3));
    }
    const Pxa::AudioSystem::Speaker speaker = Pxl::assembleSpeaker(record, built);
    QCOMPARE(int(speaker.radiators().size()), members.size());
    for (int i = 0; i < members.size(); ++i) {
        const Pxa::CompositeRadiatorPtr &radiator = speaker.radiators()[std::size_t(i)];
        QCOMPARE(int(radiator->radiators().size()), members[i]);
        QCOMPARE(radiator->placement().position.z, placementZ[i]);
        QVERIFY(std::abs(radiator->gain() - 1.9952623149688795) < 1e-12);
    }
    QCOMPARE(speaker.placement().position.x, 1.0);
    QCOMPARE(speaker.placement().position.z, 3.0);
    QVERIFY(std::abs(speaker.gain() - 0.5011872336272722) < 1e-12);
}

void TestSimulation::componentsThatBuildNoSpeaker_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("filterSetting");
    QTest::addColumn<QString>("warning");

    QTest::newRow("filter setting -1") << "PA.line" << -1 << "Reference to non-existant filterSetting -1 encountered";
    QTest::newRow("filter setting past the end")
        << "PA.line" << 1 << "Reference to non-existant filterSetting 1 encountered";
    QTest::newRow("type without description") << "XY.gone" << 0 << "Description for component type id XY.gone is not found!";
}

void TestSimulation::componentsThatBuildNoSpeaker()
{
    QFETCH(QString, type);
    QFETCH(int, filterSetting);
    QFETCH(QString, warning);
    QStringList rows = SimulationTest::systemRows(5, 0, 0, 0, 0, 1, filterSetting);
    rows.last().replace(QStringLiteral("'PA.line'"), QLatin1Char('\'') + type + QLatin1Char('\''));
    QVERIFY(m_rig->open(rows));
    const Pxl::SpeakerBuildRecord record =
        Pxl::speakerBuildRecord(simulationTestFirstSystem(*m_rig), m_rig->manager->speakerLibrary());
    m_rig->library.builds = 0;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    const QFuture<Pxa::AudioSystem::Speaker> speaker =
        Pxl::buildSpeaker(m_rig->simulation(), record, m_rig->manager->speakerLibrary());
    QVERIFY(speaker.isFinished());
    QVERIFY(speaker.result().radiators().empty());
    QCOMPARE(m_rig->library.builds.load(), 0);
}

void TestSimulation::mutedSystemsGetNoSpeaker()
{
    QStringList rows = SimulationTest::systemRows(5, 0, 0, 0, 0) + SimulationTest::systemRows(6, 0, 3, 0, 0);
    rows << QStringLiteral("UPDATE device_loudspeaker_system SET is_mute = 1 WHERE device_id = 6;");
    QVERIFY(m_rig->open(rows));
    QVERIFY(m_rig->enableAndWait());
    const Pxl::Simulation::ExtendedSystem &system = m_rig->simulation()->currentSystem();
    QCOMPARE(system.speakers.keys(), QList<int>{5});
    QCOMPARE(int(system.audioSystem.speakers().size()), 1);
}

void TestSimulation::amplifierWithUserSettingsIsModelled()
{
    // An installed definition of device type 0x8D and an amplifier whose
    // stored preset holds user settings over its first base preset: the
    // settings name no sources, the base does.
    QString error;
    const std::unique_ptr<Pxa::DPreset> user = m_rig->amplifierUserPreset(&error);
    QVERIFY2(user, qPrintable(error));
    QStringList rows = SimulationTest::systemRows(5, 0, 0, 0, 0);
    rows << QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset) VALUES (3, 141, 4, "
                           "7, X'%1');")
                .arg(QString::fromLatin1(Pxl::encodeStoredPresetXml(*user).toHex()))
         << QStringLiteral("INSERT INTO device VALUES (4, 0, 'Amp1', 3);")
         << QStringLiteral("INSERT INTO routing (out_device_id, out_port_id, in_device_id, in_port_id, "
                           "connection_type) VALUES (4, 'amp.0', 5, 'component.0', 0);");
    QVERIFY(m_rig->open(rows));
    Pxl::AmplifierObject *amplifier = m_rig->manager->devicesModel()->amplifierObjects().value(0);
    QVERIFY(amplifier && amplifier->basePreset());
    const Pxa::TIAddr firstInput = Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), 0);
    QVERIFY(!amplifier->activePreset()->item(firstInput)->hasChild(QStringLiteral("inputtype")));

    const Pxl::AudioSystemBuildInput input =
        Pxl::takeBuildInput(m_rig->manager.get(), {simulationTestFirstSystem(*m_rig)}, true, nullptr, {});
    QVERIFY(input.dspMap.contains(4));
    const int inputs = amplifier->basePreset()->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"));
    QVERIFY(inputs > 0);
    QCOMPARE(int(input.dspMap.value(4).dsp.internal().inputFilters.size()), inputs);
    QVector<int> baseTypes;
    for (int i = 0; i < inputs; ++i)
        baseTypes.append(amplifier->basePreset()
                             ->value(Pxa::TIAddr::deviceRoot().child(QStringLiteral("input"), i).child(
                                 QStringLiteral("inputtype")))
                             .toInt());
    QCOMPARE(input.routing.amplifiers.value(4).inputTypes, baseTypes);
    // The whole model builds: the amplifier's output drives the system.
    QVERIFY(m_rig->enableAndWait());
    QVERIFY(m_rig->simulation()->lastBuildError().isEmpty());
    QCOMPARE(int(m_rig->simulation()->currentSystem().audioSystem.dsps().size()), 2);
}

void TestSimulation::routingLoopIsTheBuildError_data()
{
    QTest::addColumn<bool>("twoAmplifiers");
    QTest::newRow("an amplifier's output into its own inputs") << false;
    QTest::newRow("two amplifiers feeding each other") << true;
}

void TestSimulation::routingLoopIsTheBuildError()
{
    QFETCH(bool, twoAmplifiers);
    // Amplifiers of an installed definition; the system hangs off amplifier
    // 4, whose output 0 feeds every hardware input of amplifier 4 (or 6,
    // whose output 0 feeds every input of 4 again).
    QString error;
    const std::unique_ptr<Pxa::DPreset> user = m_rig->amplifierUserPreset(&error);
    QVERIFY2(user, qPrintable(error));
    const QString stored = QString::fromLatin1(Pxl::encodeStoredPresetXml(*user).toHex());
    const QStringList rows = SimulationTest::systemRows(5, 0, 0, 0, 0) + SimulationTest::routingLoopRows(stored, twoAmplifiers);
    QVERIFY(m_rig->open(rows));
    Pxl::Simulation *simulation = m_rig->simulation();
    QSignalSpy failed(simulation, &Pxl::Simulation::buildFailed);
    QTest::ignoreMessage(QtCriticalMsg, "Building the audio system failed: AudioSystemInconsistency:Routing loop");
    simulation->setSimulationEnabled(true);
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("AudioSystemInconsistency:Routing loop"));
    QCOMPARE(simulation->lastBuildError(), QStringLiteral("AudioSystemInconsistency:Routing loop"));
    QVERIFY(simulation->currentSystem().speakers.isEmpty());
}

void TestSimulation::matrixFeedReachesOverEveryHop_data()
{
    // The system hangs off output 0 of amplifier 4; the virtual matrix feeds
    // every hardware input of the first amplifier of the row.
    QTest::addColumn<bool>("secondInputUnconnected");
    QTest::addColumn<bool>("throughAnotherAmplifier");
    QTest::newRow("one amplifier, one input") << false << false;
    QTest::newRow("two inputs, the second unconnected") << true << false;
    QTest::newRow("matrix to amplifier 6 to amplifier 4") << false << true;
}

void TestSimulation::matrixFeedReachesOverEveryHop()
{
    QFETCH(bool, secondInputUnconnected);
    QFETCH(bool, throughAnotherAmplifier);
    QString error;
    const std::unique_ptr<Pxa::DPreset> user = m_rig->amplifierUserPreset(&error);
    QVERIFY2(user, qPrintable(error));
    const QString stored = QString::fromLatin1(Pxl::encodeStoredPresetXml(*user).toHex());
    if (secondInputUnconnected)
        m_rig->library.routes = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    QStringList rows = SimulationTest::systemRows(5, 0, 0, 0, 0);
    rows << QStringLiteral("UPDATE device_loudspeaker_system SET auto_eq_id = 1 WHERE device_id = 5;");
    for (int amplifier : throughAnotherAmplifier ? QVector<int>{4, 6} : QVector<int>{4})
        rows << SimulationTest::amplifierRows(amplifier, stored);
    rows << SimulationTest::routingRow(4, QStringLiteral("amp.0"), 5,
                                       secondInputUnconnected ? QStringLiteral("component.0.0")
                                                              : QStringLiteral("component.0"));
    for (int id = 0; id <= 25; ++id) {
        const QString input = QStringLiteral("hwi.%1").arg(id);
        if (throughAnotherAmplifier)
            rows << SimulationTest::routingRow(6, QStringLiteral("amp.0"), 4, input);
        rows << SimulationTest::routingRow(1, QStringLiteral("vm.direct"), throughAnotherAmplifier ? 6 : 4, input);
    }
    // A programme signal: the matrix's channels get the input level at which
    // the system reaches its limit.
    rows << QStringLiteral("UPDATE scenario SET excitation_spectrum = 4;");
    m_rig->offerExcitationSpectra();
    m_rig->library.pistonRating = 200.0 * 8.0;
    QVERIFY(m_rig->open(rows));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    QVERIFY(simulation->inputSignal());
    QVERIFY(simulation->lastBuildError().isEmpty());
    // The chain in front of the system's fed input (speaker input 0).
    const std::vector<double> omegas{2.0 * M_PI * 100.0, 2.0 * M_PI * 1000.0, 2.0 * M_PI * 8000.0};
    const auto fedChain = [simulation, &omegas]() {
        const Pxl::Simulation::ExtendedSystem &current = simulation->currentSystem();
        QVector<std::complex<double>> response;
        if (!current.speakers.contains(5))
            return response;
        const auto chain = current.audioSystem.chainFilter(current.speakers.value(5).input(0), false);
        for (double omega : omegas)
            response.append(chain->response(omega));
        return response;
    };
    const QVector<std::complex<double>> fed = fedChain();
    QCOMPARE(fed.size(), 3);
    for (const std::complex<double> &value : fed)
        QVERIFY(std::abs(value) > 0.0);
    // The matrix channel's level is the one at which the system reaches its
    // rating, whatever lies between: fed alike as by one amplifier into
    // every input, the fed input's chain is the same.
    if (secondInputUnconnected || throughAnotherAmplifier) {
        QSignalSpy rewired(simulation, &Pxl::Simulation::audioSystemChanged);
        Pxl::DevicesModel *devices = m_rig->manager->devicesModel();
        Pxl::RoutingModel *routing = devices->routingModel();
        Pxl::DeviceObject *amplifier = devices->deviceObjectAt(devices->rowOfId(4));
        if (secondInputUnconnected)
            routing->connectPorts(amplifier, QStringLiteral("amp.0"), devices->deviceObjectAt(devices->rowOfId(5)),
                                  QStringLiteral("component.0.1"));
        if (throughAnotherAmplifier) {
            for (int row = routing->rowCount() - 1; row >= 0; --row) {
                auto *entry = qobject_cast<Pxl::RoutingObject *>(routing->objectAt(row));
                if (entry && entry->value(QStringLiteral("out_device_id")).toInt() == 6)
                    QVERIFY(routing->removeRows(row, 1));
            }
            for (int id = 0; id <= 25; ++id)
                routing->connectPorts(devices->virtualMatrix(), QStringLiteral("vm.direct"), amplifier,
                                      QStringLiteral("hwi.%1").arg(id));
        }
        QVERIFY(rewired.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding(), 30000);
        const QVector<std::complex<double>> single = fedChain();
        QCOMPARE(single.size(), fed.size());
        // The limit is found over different chains (one amplifier more or
        // less) and passes through dB and back: 1e-7 of the value (1e-6 dB)
        // leaves room for their rounding.
        for (int i = 0; i < fed.size(); ++i)
            QVERIFY2(std::abs(std::abs(single[i]) - std::abs(fed[i])) <= 1e-7 * std::abs(single[i]),
                     qPrintable(QStringLiteral("%1 rad/s: |%2| instead of |%3|")
                                    .arg(omegas[std::size_t(i)])
                                    .arg(std::abs(fed[i]), 0, 'g', 17)
                                    .arg(std::abs(single[i]), 0, 'g', 17)));
    }

    // The matrix's signal reaches the input: muting the matrix's outputs
    // silences it.
    Pxl::VirtualMatrixObject *matrix = m_rig->manager->devicesModel()->virtualMatrix();
    QVERIFY(matrix && matrix->activePreset());
    Pxa::DPreset *matrixPreset = matrix->activePreset();
    const int outputs = matrixPreset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
    QVERIFY(outputs > 0);
    QSignalSpy rebuilt(simulation, &Pxl::Simulation::audioSystemChanged);
    for (int u = 0; u < outputs; ++u)
        QVERIFY(matrixPreset->setValue(
            Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), u).child(QStringLiteral("mute")), true));
    QVERIFY(rebuilt.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding(), 30000);
    for (const std::complex<double> &value : fedChain())
        QCOMPARE(std::abs(value), 0.0);
}

namespace {

// Runs the piston array's NumPy model over the frequencies and points; the
// pistons stand at the system's origin, i * spacing upward, facing +x.
QVector<double> simulationTestModelLevels(int pistons, const std::vector<double> &omegas,
                                          const QVector<QVector3D> &points, QString *error,
                                          double temperature = 20.0, double humidity = 50.0)
{
    QJsonArray pistonArray, pointArray, omegaArray;
    for (int i = 0; i < pistons; ++i)
        pistonArray.append(QJsonObject{{"position", QJsonArray{0.0, 0.0, SimulationTest::kPistonSpacing * i}},
                                       {"theta", 0.0},
                                       {"phi", 0.0},
                                       {"psi", 0.0}});
    for (const QVector3D &p : points)
        pointArray.append(QJsonArray{double(p.x()), double(p.y()), double(p.z())});
    for (double w : omegas)
        omegaArray.append(w);
    const QJsonObject input{{"radius", SimulationTest::kPistonRadius}, {"temperature", temperature}, {"humidity", humidity},
                            {"omegas", omegaArray}, {"pistons", pistonArray}, {"points", pointArray}};
    const HalcyraTest::PythonOracleOutput out = HalcyraTest::runPythonOracle(
        qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/bench/acoustics/spl_model.py"),
        QJsonDocument(input));
    *error = out.error;
    QVector<double> levels;
    for (const QJsonValue &v : out.json.object().value("levels").toArray())
        levels.append(v.toDouble());
    return levels;
}

} // namespace

void TestSimulation::mapLevelsMatchTheNumpyModel()
{
    QVERIFY(openOneSystem(12));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    const Pxa::FractionalOctaveBands band = *Pxl::Simulation::bandOfType(0, 0);
    simulation->setFrequencyBand(band);
    const QVector<QVector3D> points = simulationTestGridPoints(6, 5);
    const QFuture<double> map = simulation->splValues(points);
    QVERIFY(SimulationTest::settled(map));
    QString error;
    const QVector<double> model = simulationTestModelLevels(12, band.frequencies, points, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<double> levels = map.results();
    QCOMPARE(levels.size(), model.size());
    // Both sum the same terms in double precision; 1e-6 dB leaves room for
    // the different order of the sums and the special functions' last bits.
    for (int i = 0; i < levels.size(); ++i)
        QVERIFY2(std::abs(levels[i] - model[i]) < 1e-6,
                 qPrintable(QStringLiteral("point %1: %2 vs %3").arg(i).arg(levels[i]).arg(model[i])));
}

void TestSimulation::bandSpectrumMatchesTheNumpyModel()
{
    QVERIFY(openOneSystem(6));
    QVERIFY(m_rig->enableAndWait());
    const QVector3D point(6.0f, 1.0f, 1.5f);
    const QFuture<Pxl::Simulation::Curve> curve = m_rig->simulation()->bandSpectrumCurve(point, 2);
    QVERIFY(SimulationTest::settled(curve));
    const Pxl::Simulation::Curve levels = curve.result();
    QCOMPARE(levels.size(), 10);
    for (int n = 0; n < levels.size(); ++n) {
        QCOMPARE(levels[n].x(), Pxa::Din::bandCentreFrequency(Pxa::Din::Octave, n));
        const QVector<double> hz = Pxa::Din::bandFrequencies(Pxa::Din::Octave, n);
        std::vector<double> omegas;
        for (double f : hz)
            omegas.push_back(2.0 * M_PI * f);
        QString error;
        const QVector<double> model = simulationTestModelLevels(6, omegas, {point}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(std::abs(levels[n].y() - model.value(0)) < 1e-6,
                 qPrintable(QStringLiteral("band %1: %2 vs %3").arg(n).arg(levels[n].y()).arg(model.value(0))));
    }
}

namespace {

// The map over the grid points around `at` where the system stands, against
// the NumPy model of the column at the origin over the same points relative
// to it (both from the same single precision points, so the geometry is the
// same to the last bit); empty when they agree to 1e-6 dB.
QString simulationTestMapAroundDiffers(Rig &rig, const QVector3D &at)
{
    Pxl::Simulation *simulation = rig.simulation();
    const Pxa::FractionalOctaveBands band = *Pxl::Simulation::bandOfType(0, 0);
    simulation->setFrequencyBand(band);
    QVector<QVector3D> points;
    QVector<QVector3D> relative;
    for (const QVector3D &p : simulationTestGridPoints(3, 4)) {
        points.append(p + at);
        relative.append(QVector3D(float(double(points.last().x()) - double(at.x())),
                                  float(double(points.last().y()) - double(at.y())),
                                  float(double(points.last().z()) - double(at.z()))));
    }
    const QFuture<double> map = simulation->splValues(points);
    if (!SimulationTest::settled(map))
        return QStringLiteral("the map did not finish");
    QString error;
    const QVector<double> model = simulationTestModelLevels(rig.library.pistons.load(), band.frequencies, relative,
                                                            &error);
    if (!error.isEmpty())
        return error;
    const QList<double> levels = map.results();
    if (levels.size() != model.size())
        return QStringLiteral("%1 levels for %2 points").arg(levels.size()).arg(model.size());
    for (int i = 0; i < levels.size(); ++i) {
        if (!(std::abs(levels[i] - model[i]) < 1e-6))
            return QStringLiteral("point %1: %2 vs %3").arg(i).arg(levels[i]).arg(model[i]);
    }
    return QString();
}

} // namespace

void TestSimulation::placementsFromTheFileStayWithinLimits_data()
{
    QTest::addColumn<QStringList>("stored"); // pos_x, pos_y, pos_z, dir_phi as SQL
    QTest::addColumn<QVector3D>("position");
    QTest::addColumn<double>("direction");
    QTest::addColumn<QStringList>("logged");
    // SQLite reads 9e999 as infinity.
    QTest::newRow("infinite position and direction")
        << QStringList{"9e999", "0", "0", "9e999"} << QVector3D(0, 0, 0) << 0.0
        << QStringList{"ls.pos_x inf of LS 5 is not a finite number; 0 is used",
                       "ls.dir_phi inf of LS 5 is not a finite number; 0 is used"};
    QTest::newRow("1e308 across, two turns")
        << QStringList{"0", "1e308", "-9e999", "720"} << QVector3D(0, 1e5f, 0) << 0.0
        << QStringList{"ls.pos_y 1e+308 of LS 5 lies beyond 100000 m; 100000 is used",
                       "ls.pos_z -inf of LS 5 is not a finite number; 0 is used",
                       "ls.dir_phi 720 of LS 5 is more than a turn; 0 is used"};
    QTest::newRow("within the limits") << QStringList{"-1e5", "3", "-2", "-360"} << QVector3D(-1e5f, 3, -2) << -360.0
                                       << QStringList();
}

// Positions and directions of systems and listeners read from a file are
// kept within the scenario's limits: a map around the system is the model's
// map of the column where it was kept, and the system says what was changed.
void TestSimulation::placementsFromTheFileStayWithinLimits()
{
    QFETCH(QStringList, stored);
    QFETCH(QVector3D, position);
    QFETCH(double, direction);
    QFETCH(QStringList, logged);
    for (const QString &line : qAsConst(logged))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    m_rig->library.pistons = 8;
    QStringList rows = SimulationTest::systemRows(5, 0, 0, 0, 0);
    rows << QStringLiteral("UPDATE device_loudspeaker_system SET pos_x = %1, pos_y = %2, pos_z = %3, dir_phi = %4;")
                .arg(stored[0], stored[1], stored[2], stored[3]);
    if (QByteArray(QTest::currentDataTag()) != "within the limits") {
        QTest::ignoreMessage(QtWarningMsg, "pos_x 1e+39 of Far lies beyond 100000 m; 100000 is used");
        QTest::ignoreMessage(QtWarningMsg, "pos_y -inf of Far is not a finite number; 0 is used");
        rows << QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, pos_z, "
                               "colour) VALUES (90, 'Far', 0, 0, 1e39, -9e999, 1.2, '#00ff00');");
    }
    QVERIFY(m_rig->open(rows));
    Pxl::LoudspeakerSystemObject *system = simulationTestFirstSystem(*m_rig);
    QVERIFY(system);
    QCOMPARE(system->position(), position);
    QCOMPARE(system->dirPhi(), direction);
    QStringList marks;
    for (const Pxl::DeviceObject::Warning &warning : system->warnings())
        marks << warning.second;
    QCOMPARE(marks.filter(QStringLiteral("Position or direction out of range")).size(), logged.isEmpty() ? 0 : 1);
    QCOMPARE(system->placementRepairs(), logged);
    auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(m_rig->manager->listenerObjectsModel());
    QVERIFY(listeners);
    int far = 0;
    for (int row = 0; row < listeners->rowCount(); ++row) {
        Pxl::ListenerObject *listener = listeners->listenerObjectAt(row);
        if (listener->name() != QLatin1String("Far"))
            continue;
        ++far;
        QCOMPARE(listener->position(), QVector3D(1e5f, 0, 1.2f));
        QCOMPARE(listener->placementRepairs().size(), 2);
        // The list of listeners marks it with what was used instead.
        QCOMPARE(listeners->index(row, 2).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Position<br/>Position or direction out of range:<br/>pos_x 1e+39 of Far lies beyond "
                                "100000 m; 100000 is used<br/>pos_y -inf of Far is not a finite number; 0 is used"));
    }
    QCOMPARE(far, logged.isEmpty() ? 0 : 1);
    QVERIFY(m_rig->enableAndWait());
    const QString differs = simulationTestMapAroundDiffers(*m_rig, position);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

// Setters keep positions and directions within the same limits and refuse
// what is not a number; the map follows the kept position.
void TestSimulation::placementSettersStayWithinLimits()
{
    QVERIFY(m_rig->open(SimulationTest::systemRows(5, 0, 0, 0, 0)
                        << QStringLiteral("INSERT INTO listener_object (id, name, object_type, dir_phi, pos_x, pos_y, "
                                          "pos_z, colour) VALUES (90, 'Seat', 0, 0, 5, 0, 1.2, '#00ff00');")));
    Pxl::LoudspeakerSystemObject *system = simulationTestFirstSystem(*m_rig);
    QVERIFY(system);
    QVERIFY(m_rig->enableAndWait());
    QTest::ignoreMessage(QtWarningMsg, "ls.pos_x 1e+308 of LS 5 lies beyond 100000 m; 100000 is used");
    QCOMPARE(system->setValue(QStringLiteral("ls.pos_x"), 1e308).toDouble(), 1e5);
    QTest::ignoreMessage(QtWarningMsg, "The value of \"ls.dir_phi\" of \"LS 5\" was refused: inf is not a number");
    QCOMPARE(system->setValue(QStringLiteral("ls.dir_phi"), qInf()).toDouble(), 0.0);
    QTest::ignoreMessage(QtWarningMsg, "ls.dir_phi -1e+308 of LS 5 is more than a turn; -296 is used");
    QCOMPARE(system->setValue(QStringLiteral("ls.dir_phi"), -1e308).toDouble(), -296.0);
    QCOMPARE(system->setValue(QStringLiteral("ls.dir_phi"), 0.0).toDouble(), 0.0);
    QCOMPARE(system->position(), QVector3D(1e5f, 0, 0));
    auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(m_rig->manager->listenerObjectsModel());
    QVERIFY(listeners);
    Pxl::ListenerObject *seat = nullptr;
    for (int row = 0; row < listeners->rowCount(); ++row) {
        if (listeners->listenerObjectAt(row)->name() == QLatin1String("Seat"))
            seat = listeners->listenerObjectAt(row);
    }
    QVERIFY(seat);
    QTest::ignoreMessage(QtWarningMsg, "pos_y -1e+39 of Seat lies beyond 100000 m; -100000 is used");
    QCOMPARE(seat->setValue(QStringLiteral("pos_y"), -1e39).toDouble(), -1e5);
    QCOMPARE(seat->position(), QVector3D(5, -1e5f, 1.2f));
    QSignalSpy rebuilt(m_rig->simulation(), &Pxl::Simulation::audioSystemChanged);
    QVERIFY(rebuilt.wait(30000));
    const QString differs = simulationTestMapAroundDiffers(*m_rig, QVector3D(1e5f, 0, 0));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void TestSimulation::airFromTheFileStaysInItsRange_data()
{
    QTest::addColumn<QString>("storedHumidity");
    QTest::addColumn<QString>("storedTemperature");
    QTest::addColumn<double>("humidity");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QStringList>("logged");
    // SQLite reads 9e999 as infinity.
    QTest::newRow("humidity -0.75 % at 100 °C")
        << "-0.75" << "100" << 0.0 << 100.0
        << QStringList{"The scenario's humidity of -0.75 % lies outside 0 to 100 %; 0 % is used"};
    QTest::newRow("infinite humidity and temperature")
        << "9e999" << "-9e999" << 100.0 << -50.0
        << QStringList{"The scenario's temperature of -inf °C lies outside -50 to 100 °C; -50 °C is used",
                       "The scenario's humidity of inf % lies outside 0 to 100 %; 100 % is used"};
    QTest::newRow("150 °C and 250 %")
        << "250" << "150" << 100.0 << 100.0
        << QStringList{"The scenario's temperature of 150 °C lies outside -50 to 100 °C; 100 °C is used",
                       "The scenario's humidity of 250 % lies outside 0 to 100 %; 100 % is used"};
    QTest::newRow("within the ranges") << "0" << "-50" << 0.0 << -50.0 << QStringList();
}

// Temperature and humidity of a file are kept within the properties dialog's
// ranges: the octave band at 16 kHz 50 m from the column is what the NumPy
// model of the kept air gives (a negative humidity would amplify it).
void TestSimulation::airFromTheFileStaysInItsRange()
{
    QFETCH(QString, storedHumidity);
    QFETCH(QString, storedTemperature);
    QFETCH(double, humidity);
    QFETCH(double, temperature);
    QFETCH(QStringList, logged);
    for (const QString &line : qAsConst(logged))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    m_rig->library.pistons = 6;
    QStringList rows = SimulationTest::systemRows(5, 0, 0, 0, 0);
    rows << QStringLiteral("UPDATE scenario SET humidity = %1, temperature = %2;").arg(storedHumidity, storedTemperature);
    QVERIFY(m_rig->open(rows));
    QCOMPARE(m_rig->manager->scenario()->value(QStringLiteral("humidity")).toDouble(), humidity);
    QCOMPARE(m_rig->manager->scenario()->value(QStringLiteral("temperature")).toDouble(), temperature);
    QVERIFY(m_rig->enableAndWait());
    const QVector3D point(50.0f, 0.0f, 0.1f);
    const QFuture<Pxl::Simulation::Curve> curve = m_rig->simulation()->bandSpectrumCurve(point, 2);
    QVERIFY(SimulationTest::settled(curve));
    const Pxl::Simulation::Curve levels = curve.result();
    QCOMPARE(levels.size(), 10);
    std::vector<double> omegas;
    for (double f : Pxa::Din::bandFrequencies(Pxa::Din::Octave, 9))
        omegas.push_back(2.0 * M_PI * f);
    QString error;
    const QVector<double> model = simulationTestModelLevels(6, omegas, {point}, &error, temperature, humidity);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The same sums in double precision, as in the band spectrum test.
    QVERIFY2(std::abs(levels[9].y() - model.value(0)) < 1e-6,
             qPrintable(QStringLiteral("%1 vs %2").arg(levels[9].y()).arg(model.value(0))));
}

void TestSimulation::arrivalTimeIsTravelPlusLatency()
{
    // A point source of flat response at (1, 2, 0.5): its impulse response
    // starts where the sound arrives.
    QStringList rows = SimulationTest::systemRows(5, 1, 2, 0.5, 30);
    rows.last().replace(QStringLiteral("'PA.line'"), QStringLiteral("'PA.point'"));
    QVERIFY(m_rig->open(rows));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    const double c = 331.3 * std::sqrt(1.0 + 20.0 / 273.15);
    for (const QVector3D &point : {QVector3D(11, 2, 0.5), QVector3D(3, -1, 1.7), QVector3D(-20, 30, 4)}) {
        const QFuture<double> arrival = simulation->arrivalTime(point, simulationTestFirstSystem(*m_rig));
        QVERIFY(SimulationTest::settled(arrival));
        QVERIFY(!arrival.isCanceled());
        // Without DSPs the chain adds no latency: the analytic travel time,
        // within one sample of the 48 kHz impulse response.
        const double expected = double((point - QVector3D(1, 2, 0.5)).length()) / c;
        QVERIFY2(std::abs(arrival.result() - expected) <= 1.0 / 48000.0,
                 qPrintable(QStringLiteral("%1 vs %2").arg(arrival.result()).arg(expected)));
    }
    // A system the model does not hold gives a canceled future.
    QVERIFY(simulation->arrivalTime(QVector3D(1, 0, 0), nullptr).isCanceled());
}

void TestSimulation::silentPassiveSystemHasNoArrivalTime()
{
    // A system driven by output 0 of an amplifier: its sound arrives; with
    // that output muted in the amplifier's settings nothing arrives, so it
    // has no arrival time (not the end of the impulse response).
    QString error;
    const std::unique_ptr<Pxa::DPreset> user = m_rig->amplifierUserPreset(&error);
    QVERIFY2(user, qPrintable(error));
    const QString stored = QString::fromLatin1(Pxl::encodeStoredPresetXml(*user).toHex());
    QStringList rows = SimulationTest::systemRows(5, 1, 2, 0.5, 30);
    rows.last().replace(QStringLiteral("'PA.line'"), QStringLiteral("'PA.point'"));
    rows << SimulationTest::amplifierRows(4, stored)
         << SimulationTest::routingRow(4, QStringLiteral("amp.0"), 5, QStringLiteral("component.0"));
    QVERIFY(m_rig->open(rows));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    const QVector3D point(11, 2, 0.5);
    const QFuture<double> sounding = simulation->arrivalTime(point, simulationTestFirstSystem(*m_rig));
    QVERIFY(SimulationTest::settled(sounding));
    QVERIFY(!sounding.isCanceled());
    // The amplifier's latency comes before the travel time of 10 m.
    QVERIFY2(sounding.result() >= 10.0 / (331.3 * std::sqrt(1.0 + 20.0 / 273.15)) - 1.0 / 48000.0,
             qPrintable(QString::number(sounding.result())));

    Pxl::AmplifierObject *amplifier = m_rig->manager->devicesModel()->amplifierObjects().value(0);
    QVERIFY(amplifier && amplifier->activePreset());
    QSignalSpy rebuilt(simulation, &Pxl::Simulation::audioSystemChanged);
    QVERIFY(amplifier->activePreset()->setValue(
        Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), 0).child(QStringLiteral("mute")), true));
    QVERIFY(rebuilt.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding(), 30000);
    const QFuture<double> silent = simulation->arrivalTime(point, simulationTestFirstSystem(*m_rig));
    QVERIFY(SimulationTest::settled(silent));
    QVERIFY(!silent.isCanceled());
    QVERIFY2(std::isnan(silent.result()), qPrintable(QString::number(silent.result())));
}

void TestSimulation::mapDoesNotDependOnThreadsOrBlocks()
{
    Pxa::AudioSystem system;
    system.environment()->airAbsorption = true;
    std::vector<Pxa::CompositeRadiatorPtr> radiators;
    radiators.push_back(std::make_shared<Pxa::CompositeRadiator>(SimulationTest::pistonColumn(10)));
    system.addSpeaker(Pxa::AudioSystem::Speaker(radiators));
    auto band = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(system, *Pxl::Simulation::bandOfType(3, 4));
    QVector<Pxa::Point> points;
    for (int i = 0; i < 700; ++i)
        points.append({1.0 + 0.05 * i, -3.0 + 0.01 * i, 1.0});

    QThreadPool single;
    single.setMaxThreadCount(1);
    QFuture<double> one = Pxl::mapSplValues(band, points, 256, &single);
    QFuture<double> all = Pxl::mapSplValues(band, points, 37);
    QFuture<double> first = Pxl::mapSplValues(band, points.mid(0, 333), 100);
    QFuture<double> second = Pxl::mapSplValues(band, points.mid(333), 1000);
    for (QFuture<double> *f : {&one, &all, &first, &second})
        f->waitForFinished();
    const QList<double> reference = one.results();
    QCOMPARE(reference.size(), points.size());
    QCOMPARE(all.results(), reference);
    QCOMPARE(first.results() + second.results(), reference);
    const std::vector<double> direct = Pxa::splMap(*band, std::vector<Pxa::Point>(points.begin(), points.end()));
    QCOMPARE(reference, QList<double>(direct.begin(), direct.end()));
}

namespace {

// Three speakers of piston columns in a 1/12-octave band at 1 kHz, in air,
// above or below the coherence threshold.
std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> simulationTestThreeColumns(bool coherent, int band = 40)
{
    Pxa::AudioSystem system;
    system.environment()->airAbsorption = true;
    system.setCoherentThreshold(coherent ? 2.0 * M_PI * 20000.0 : 2.0 * M_PI * 50.0);
    for (int s = 0; s < 3; ++s) {
        std::vector<Pxa::CompositeRadiatorPtr> radiators;
        auto column = std::make_shared<Pxa::CompositeRadiator>(SimulationTest::pistonColumn(2 + s));
        column->setPlacement(Pxa::Placement(0.1 * s, 0.0, 0.0, {0.0, 1.5 * s, 0.5}, false));
        radiators.push_back(column);
        system.addSpeaker(Pxa::AudioSystem::Speaker(radiators));
    }
    return std::make_shared<const Pxa::PrecomputedBandAudioSystem>(system, *Pxl::Simulation::bandOfType(5, band));
}

} // namespace

// A map that keeps its speakers' parts writes them into memory left unset
// (in large pages from 2 MiB on): its levels are those of the map that keeps
// none, to the bit, whatever the blocks, with coherent frequencies or
// without; and the memory it reports holds every part. Memory used before
// (from the pool, filled with NaN by its earlier user) holds nothing the
// map reads.
void TestSimulation::mapKeepingPartsEqualsTheMapWithout_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("coherent");
    QTest::addColumn<bool>("usedBefore");
    for (const bool usedBefore : {false, true}) {
        const QString memory = usedBefore ? QStringLiteral(", memory used before") : QString();
        QTest::newRow(qPrintable(QStringLiteral("small, incoherent") + memory)) << 700 << false << usedBefore;
        QTest::newRow(qPrintable(QStringLiteral("small, coherent") + memory)) << 700 << true << usedBefore;
        // 3 speakers x 14,000 points x (8 + 3 x 16) bytes: 2.2 MiB.
        QTest::newRow(qPrintable(QStringLiteral("large pages, coherent") + memory)) << 14000 << true << usedBefore;
    }
}

void TestSimulation::mapKeepingPartsEqualsTheMapWithout()
{
    QFETCH(int, points);
    QFETCH(bool, coherent);
    QFETCH(bool, usedBefore);
    const auto band = simulationTestThreeColumns(coherent);
    QCOMPARE(band->coherentCount(), coherent ? std::size_t(3) : std::size_t(0));
    QVector<Pxa::Point> at;
    for (int i = 0; i < points; ++i)
        at.append({1.0 + 0.002 * i, -3.0 + 0.0004 * i, 1.0 + 0.1 * (i % 7)});

    // Memory of the size the parts need, filled with NaN and given back.
    Pxl::SplPartsPool pool(std::size_t(64) << 20);
    const std::size_t count = Pxl::SplMapParts::bytesFor(*band, points) / sizeof(double);
    const double *earlier = nullptr;
    if (usedBefore) {
        Pxl::SplPartsPool::Piece piece = pool.allocate(count);
        std::fill(piece.values.get(), piece.values.get() + piece.bytes / sizeof(double),
                  std::numeric_limits<double>::quiet_NaN());
        earlier = piece.values.get();
        // A large piece comes back once the pool's task that maps it has ended.
        QThreadPool::globalInstance()->waitForDone();
    }
    QFuture<double> without = Pxl::mapSplValues(band, at, 256);
    Pxl::SplMapRun keeping = Pxl::mapSplValuesKeepingParts(
        band, at, nullptr, 37, nullptr, 0, [&pool](std::size_t n) {
            Pxl::SplPartsPool::Piece piece = pool.take(n);
            return piece.values ? piece : pool.allocate(n);
        });
    without.waitForFinished();
    keeping.future.waitForFinished();
    QCOMPARE(keeping.reused, 0);
    if (usedBefore)
        QCOMPARE(static_cast<const double *>(keeping.parts->speakers.front()->storage.get()), earlier);
    const QList<double> reference = without.results();
    QCOMPARE(reference.size(), points);
    QCOMPARE(keeping.future.results(), reference);
    QCOMPARE(QList<double>(keeping.parts->levels.begin(), keeping.parts->levels.end()), reference);
    // Every part's values, as speakerPart gives them point by point.
    const std::size_t c = band->coherentCount();
    std::vector<std::complex<double>> expected(c);
    for (std::size_t s = 0; s < 3; ++s) {
        const Pxl::SplMapParts::Speaker &part = *keeping.parts->speakers.at(s);
        for (int i = 0; i < points; i += 97) {
            QCOMPARE(part.incoherent[i], band->speakerPart(at[i], s, expected.data()));
            for (std::size_t k = 0; k < c; ++k)
                QCOMPARE(part.coherent()[std::size_t(i) * c + k], expected[k]);
        }
    }
    // Whole pages at most 2 MiB beyond the parts.
    const std::size_t bytes = Pxl::SplMapParts::bytesFor(*band, points);
    QVERIFY2(keeping.parts->storageBytes() >= bytes && keeping.parts->storageBytes() < bytes + (std::size_t(2) << 20),
             qPrintable(QStringLiteral("%1 bytes for %2").arg(keeping.parts->storageBytes()).arg(bytes)));
}

namespace {

// A row of measured boxes, one speaker each, at the given places (x, y;
// 6 m up) and turned a little each; in a 1/12-octave band at 1 kHz, in air,
// every frequency coherent or those up to 1 kHz alone.
std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> simulationTestBoxRow(const std::vector<QPointF> &places,
                                                                           bool allCoherent, int band)
{
    Pxa::AudioSystem system;
    system.environment()->airAbsorption = true;
    system.setCoherentThreshold(2.0 * M_PI * (allCoherent ? 20000.0 : 1000.0));
    for (const QPointF &place : places) {
        auto box = std::make_shared<Pxa::CompositeRadiator>(SimulationTest::measuredBox());
        Pxa::AudioSystem::Speaker speaker({box});
        speaker.setPosition({place.x(), place.y(), 6.0});
        speaker.setAzimuth(0.02 * place.y());
        system.addSpeaker(speaker);
    }
    return std::make_shared<const Pxa::PrecomputedBandAudioSystem>(system, *Pxl::Simulation::bandOfType(5, band));
}

} // namespace

// A map that takes the kept parts of a map before it adds the speakers'
// parts in groups (of PrecomputedBandAudioSystem::kSpeakerGroupSize), and
// takes the kept sums of each group whose speakers all take their parts from
// the same places of the map before: after every step of a sequence (moves
// inside a group and in the last, smaller one, speakers added and removed
// so that the groups change, another band) its levels equal those of the map
// evaluated from scratch and of splAt point by point, to the bit; and the
// last step's map took the kept sums of the groups marked '+' (the others
// '-') and no others.
void TestSimulation::keptGroupSumsEqualAFreshMap_data()
{
    QTest::addColumn<int>("speakers");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("keptGroups");
    QTest::addColumn<bool>("allCoherent");
    // Three groups (the last one half full) of G speakers each; a speaker of
    // the first group (a), of the second (b) and of the last (c).
    const int g = int(Pxa::PrecomputedBandAudioSystem::kSpeakerGroupSize);
    const int three = 2 * g + g / 2;
    const QString a = QString::number(3), b = QString::number(g + 4), c = QString::number(2 * g + 1);
    struct Sequence
    {
        const char *name;
        int speakers;
        QStringList steps;
        const char *keptGroups;
    };
    const QList<Sequence> sequences = {
        {"nothing changed", three, {"same"}, "+++"},
        {"a move inside the first group", three, {"move " + a}, "-++"},
        {"a move in the last, smaller group", three, {"move " + c}, "++-"},
        {"a drag of one speaker", three, {"move " + b, "move " + b, "move " + b}, "+-+"},
        {"moves in two groups", three, {"move " + a, "move " + b}, "+-+"},
        {"moves in two groups in one change", three, {"move " + a + " " + b}, "--+"},
        {"a move and back", three, {"move " + b, "back " + b}, "+-+"},
        {"a speaker added to the last group", three, {"add"}, "++-"},
        {"a speaker added, a new group", 2 * g, {"add"}, "++-"},
        {"the last group's only speaker removed", 2 * g + 1, {"remove " + QString::number(2 * g)}, "++"},
        {"the first speaker removed: every group changes", three, {"remove 0"}, "---"},
        {"a speaker removed from the middle group, then a move", three, {"remove " + b, "move " + a}, "-++"},
        {"another band", three, {"band 41"}, "---"},
        {"another band and back, then a move", three, {"band 41", "band 40", "move " + c}, "++-"},
    };
    for (const bool allCoherent : {true, false}) {
        for (const Sequence &sequence : sequences) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(sequence.name),
                                                              allCoherent ? QStringLiteral("all coherent")
                                                                          : QStringLiteral("coherent up to 1 kHz"))))
                << sequence.speakers << sequence.steps << QString::fromLatin1(sequence.keptGroups) << allCoherent;
        }
    }
}

void TestSimulation::keptGroupSumsEqualAFreshMap()
{
    QFETCH(int, speakers);
    QFETCH(QStringList, steps);
    QFETCH(QString, keptGroups);
    QFETCH(bool, allCoherent);
    QVector<Pxa::Point> points;
    for (int i = 0; i < 150; ++i)
        points.append({2.0 + 0.23 * (i % 13), -8.0 + 0.61 * (i / 13), 1.2 + 0.05 * (i % 3)});
    std::vector<QPointF> places;
    const auto add = [&places]() { places.emplace_back(0.0, 0.5 * double(places.size()) - 10.0); };
    for (int s = 0; s < speakers; ++s)
        add();
    int band = 40;
    const auto mapOf = [&](const std::shared_ptr<const Pxl::SplMapParts> &previous, const QString &when,
                           QString *failure) {
        const auto form = simulationTestBoxRow(places, allCoherent, band);
        Pxl::SplMapRun run = Pxl::mapSplValuesKeepingParts(form, points, previous, 37);
        run.future.waitForFinished();
        const std::vector<double> fresh =
            Pxa::splMap(*form, std::vector<Pxa::Point>(points.begin(), points.end()));
        const QList<double> levels = run.future.results();
        for (int i = 0; failure->isEmpty() && i < points.size(); ++i) {
            const double alone = form->splAt(points[i]);
            if (i >= levels.size() || !(levels[i] == fresh[std::size_t(i)]) || !(alone == fresh[std::size_t(i)]))
                *failure = QStringLiteral("%1, point %2: %3 dB mapped, %4 dB from scratch, %5 dB alone")
                               .arg(when)
                               .arg(i)
                               .arg(levels.value(i), 0, 'g', 17)
                               .arg(fresh[std::size_t(i)], 0, 'g', 17)
                               .arg(alone, 0, 'g', 17);
        }
        return run.parts;
    };
    QString failure;
    std::shared_ptr<const Pxl::SplMapParts> previous = mapOf(nullptr, QStringLiteral("first map"), &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    std::shared_ptr<const Pxl::SplMapParts> last = previous;
    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("move")) {
            for (int w = 1; w < words.size(); ++w)
                places[std::size_t(words[w].toInt())].rx() += 0.37;
        } else if (words.first() == QLatin1String("back")) {
            places[std::size_t(words[1].toInt())].setX(0.0);
        } else if (words.first() == QLatin1String("add")) {
            add();
        } else if (words.first() == QLatin1String("remove")) {
            places.erase(places.begin() + words[1].toInt());
        } else if (words.first() == QLatin1String("band")) {
            band = words[1].toInt();
        }
        previous = last;
        last = mapOf(previous, step, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QString kept;
    for (std::size_t g = 0; g < last->groups.size(); ++g) {
        const bool taken = g < previous->groups.size() && last->groups[g] == previous->groups[g];
        kept += taken ? QLatin1Char('+') : QLatin1Char('-');
    }
    QCOMPARE(kept, keptGroups);
}

// Memory whose pages are mapped at once (a view's points, the ahead map's
// index, the canvases' images, in the GUI thread) keeps what it holds, in the
// range and around it on the same pages, whatever the range's alignment and
// size (below the least size nothing is done), and is written as before.
void TestSimulation::pagesMappedAtOnceKeepWhatTheyHold_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("bytes");
    QTest::newRow("a view's points, unaligned") << 24 << 40000 * 24;
    QTest::newRow("page-aligned, whole pages") << 0 << (1 << 20);
    QTest::newRow("ends inside a page") << 4095 << (256 << 10) + 17;
    QTest::newRow("under the least size") << 8 << (64 << 10) - 1;
    QTest::newRow("less than a page") << 100 << 3000;
    QTest::newRow("empty") << 4096 << 0;
}

void TestSimulation::pagesMappedAtOnceKeepWhatTheyHold()
{
    QFETCH(int, offset);
    QFETCH(int, bytes);
    // Two pages of margin on either side; every byte written before.
    const std::size_t total = std::size_t(offset) + std::size_t(bytes) + 3 * 4096;
    std::vector<unsigned char> buffer(total);
    for (std::size_t i = 0; i < total; ++i)
        buffer[i] = static_cast<unsigned char>((i * 131u + 7u) & 0xffu);
    const std::vector<unsigned char> before = buffer;
    Pxl::mapPagesNow(buffer.data() + offset, std::size_t(bytes));
    QVERIFY(buffer == before);
    // New memory, mapped and then written.
    std::unique_ptr<unsigned char[]> fresh(new unsigned char[std::size_t(bytes) + 1]);
    Pxl::mapPagesNow(fresh.get(), std::size_t(bytes));
    std::fill(fresh.get(), fresh.get() + bytes + 1, static_cast<unsigned char>(0x5a));
    QVERIFY(std::all_of(fresh.get(), fresh.get() + bytes + 1, [](unsigned char b) { return b == 0x5a; }));
    Pxl::mapPagesNow(nullptr, std::size_t(bytes));
}

// Memory of parts no longer used waits for the next parts only within the
// pool's capacity (what the kept maps leave of their budget): a piece that
// comes back beyond it is freed, a lower capacity frees the largest pieces
// first, and a piece is taken again only for parts that fill at least half
// of it; a small piece holds an eighth more than it was allocated for.
// Pieces handed out outlive the pool.
void TestSimulation::partsPoolKeepsFreeMemoryWithinItsCapacity()
{
    using Pool = Pxl::SplPartsPool;
    // 8,000 bytes and an eighth, in cache lines: 9,024; 3 MiB, whole large
    // pages: 4 MiB.
    const std::size_t small = 1000, large = (std::size_t(3) << 20) / sizeof(double);
    QCOMPARE(Pool::pieceBytes(small), std::size_t(9024));
    QCOMPARE(Pool::pieceBytes(large), std::size_t(4) << 20);
    auto pool = std::make_unique<Pool>(Pool::pieceBytes(large) + Pool::pieceBytes(small));
    Pool::Piece a = pool->allocate(large), b = pool->allocate(small), c = pool->allocate(small);
    QCOMPARE(a.bytes, Pool::pieceBytes(large));
    // A large piece is mapped by a task on the global pool, which holds it
    // until it ends: values written meanwhile stay as written.
    for (std::size_t i = 0; i < large; i += 4096)
        a.values.get()[i] = double(i);
    QThreadPool::globalInstance()->waitForDone();
    for (std::size_t i = 0; i < large; i += 4096)
        QCOMPARE(a.values.get()[i], double(i));
    const double *memoryA = a.values.get(), *memoryB = b.values.get();
    a.values.reset();
    b.values.reset();
    QCOMPARE(pool->freeBytes(), Pool::pieceBytes(large) + Pool::pieceBytes(small));
    // Beyond the capacity: freed.
    c.values.reset();
    QCOMPARE(pool->freeBytes(), Pool::pieceBytes(large) + Pool::pieceBytes(small));
    // Parts of less than half the large piece do not take it; none of more
    // than the largest piece.
    QVERIFY(!pool->take(large / 3).values);
    QVERIFY(!pool->take(2 * large).values);
    Pool::Piece again = pool->take(large - 5000);
    QCOMPARE(static_cast<const double *>(again.values.get()), memoryA);
    QCOMPARE(again.bytes, Pool::pieceBytes(large));
    QCOMPARE(pool->freeBytes(), Pool::pieceBytes(small));
    again.values.reset();
    // A lower capacity frees the largest first.
    pool->setCapacity(Pool::pieceBytes(small) + 100);
    QCOMPARE(pool->freeBytes(), Pool::pieceBytes(small));
    QVERIFY(!pool->take(1129).values);
    QCOMPARE(static_cast<const double *>(pool->take(1128).values.get()), memoryB);
    Pool::Piece outliving = pool->allocate(large);
    pool.reset();
    outliving.values.get()[large - 1] = 1.0;
    outliving.values.reset();
}

// A view's full map takes the parts of its coarse raster's points from the
// coarse raster asked ahead of it (in its blocks that start after the coarse
// raster's ended) instead of evaluating them again: its levels and parts are
// those of the map without parts, to the bit. The parts it takes are the
// coarse raster's own, at the coarse points and nowhere else: coarse parts
// changed after they ended ("marked", one added) show up at those points
// only. A raster whose points are not among the full map's in order is
// refused.
void TestSimulation::fullMapTakesTheCoarseRastersParts_data()
{
    QTest::addColumn<bool>("coherent");
    QTest::addColumn<bool>("marked");
    QTest::newRow("incoherent") << false << false;
    QTest::newRow("coherent") << true << false;
    QTest::newRow("incoherent, coarse parts marked") << false << true;
    QTest::newRow("coherent, coarse parts marked") << true << true;
}

void TestSimulation::fullMapTakesTheCoarseRastersParts()
{
    QFETCH(bool, coherent);
    QFETCH(bool, marked);
    const auto band = simulationTestThreeColumns(coherent);
    const std::size_t c = band->coherentCount();
    // 24 x 20 points, row-major; the coarse raster every fourth of every fourth row.
    constexpr int columns = 24, rows = 20, step = 4;
    QVector<Pxa::Point> points, coarse;
    std::vector<int> coarseIndex;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            points.append({2.0 + 0.25 * i, -3.0 + 0.3 * j, 1.2 + 0.01 * j});
            coarseIndex.push_back(i % step == 0 && j % step == 0 ? int(coarse.size()) : -1);
            if (i % step == 0 && j % step == 0)
                coarse.append(points.back());
        }
    }
    QVector<Pxa::Point> reversed = coarse;
    std::reverse(reversed.begin(), reversed.end());

    // One thread held busy while both maps are queued: the coarse raster's
    // blocks (ahead) run first, then (marked) the change of its parts, then
    // the full map's blocks.
    QThreadPool single;
    single.setMaxThreadCount(1);
    QSemaphore release;
    single.start(QRunnable::create([&release]() { release.acquire(); }));
    Pxl::SplMapRun full = Pxl::mapSplValuesKeepingParts(band, points, nullptr, 16, &single);
    Pxl::SplMapRun ahead = Pxl::mapSplValuesKeepingParts(band, coarse, nullptr, 8, &single, Pxl::kSplMapAheadPriority);
    Pxl::SplMapRun unordered = Pxl::mapSplValuesKeepingParts(band, reversed, nullptr, 8, &single);
    QVERIFY(!Pxl::takeAheadParts(full.aheadLink, unordered.parts));
    QVERIFY(Pxl::takeAheadParts(full.aheadLink, ahead.parts));
    if (marked) {
        single.start(QRunnable::create([&]() {
                         for (const auto &part : ahead.parts->speakers) {
                             for (int k = 0; k < coarse.size(); ++k) {
                                 part->incoherent[k] += 1.0;
                                 for (std::size_t f = 0; f < 2 * c; ++f)
                                     part->coherentValues[std::size_t(k) * 2 * c + f] += 1.0;
                             }
                         }
                     }),
                     Pxl::kSplMapAheadPriority);
    }
    release.release();
    full.future.waitForFinished();
    single.waitForDone();
    QCOMPARE(ahead.future.resultCount(), coarse.size());
    QCOMPARE(full.future.resultCount(), points.size());
    const QList<double> without = Pxl::mapSplValues(band, points).results();
    std::vector<std::complex<double>> expected(c);
    for (int k = 0; k < points.size(); ++k) {
        const bool changed = marked && coarseIndex[std::size_t(k)] >= 0;
        QCOMPARE(full.future.resultAt(k) == without[k], !changed);
        for (std::size_t s = 0; s < 3; ++s) {
            const Pxl::SplMapParts::Speaker &part = *full.parts->speakers.at(s);
            const double incoherent = band->speakerPart(points[k], s, expected.data());
            QCOMPARE(part.incoherent[k], changed ? incoherent + 1.0 : incoherent);
            for (std::size_t f = 0; f < c; ++f) {
                const std::complex<double> value = part.coherent()[std::size_t(k) * c + f];
                QCOMPARE(value, changed ? expected[f] + std::complex<double>(1.0, 1.0) : expected[f]);
            }
        }
    }
}

// A view's coarse raster hands its parts to its full map whichever of the two
// is asked first, with maps of another view asked in between: the full map's
// levels at the coarse points show the coarse parts changed after they ended
// ("marked", as above) and are those of the map without parts elsewhere. A
// coarse raster on another band form hands nothing.
void TestSimulation::handOverDoesNotDependOnTheOrder_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("handed");
    QTest::newRow("full, then coarse") << QStringList{"full", "coarse"} << true;
    QTest::newRow("coarse, then full") << QStringList{"coarse", "full"} << true;
    QTest::newRow("coarse, another view's full, full") << QStringList{"coarse", "other full", "full"} << true;
    QTest::newRow("full, another view's coarse, coarse") << QStringList{"full", "other coarse", "coarse"} << true;
    QTest::newRow("another view's maps, coarse, full")
        << QStringList{"other full", "other coarse", "coarse", "full"} << true;
    QTest::newRow("coarse of another band, then full") << QStringList{"band coarse", "full"} << false;
}

void TestSimulation::handOverDoesNotDependOnTheOrder()
{
    QFETCH(QStringList, order);
    QFETCH(bool, handed);
    const auto band = simulationTestThreeColumns(false);
    const auto otherBand = simulationTestThreeColumns(false, 41);
    // 24 x 20 points, row-major; the coarse raster every fourth of every
    // fourth row; another view's raster 10 m beside it.
    constexpr int columns = 24, rows = 20, step = 4;
    QVector<Pxa::Point> points, coarse, otherPoints, otherCoarse;
    std::vector<bool> atCoarse;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const Pxa::Point p{2.0 + 0.25 * i, -3.0 + 0.3 * j, 1.2 + 0.01 * j};
            const Pxa::Point q{p.x + 10.0, p.y, p.z};
            points.append(p);
            otherPoints.append(q);
            atCoarse.push_back(i % step == 0 && j % step == 0);
            if (atCoarse.back()) {
                coarse.append(p);
                otherCoarse.append(q);
            }
        }
    }
    // One thread held busy while the maps are queued: every coarse raster's
    // blocks (ahead) run first, then the change of the coarse parts, then
    // the full maps' blocks.
    QThreadPool single;
    single.setMaxThreadCount(1);
    QSemaphore release;
    single.start(QRunnable::create([&release]() { release.acquire(); }));
    Pxl::SplMapHandOver handOver;
    std::map<QString, Pxl::SplMapRun> runs;
    for (const QString &map : order) {
        const bool ahead = map.endsWith(QLatin1String("coarse"));
        const QVector<Pxa::Point> &at = map.startsWith(QLatin1String("other"))
                                            ? (ahead ? otherCoarse : otherPoints)
                                            : (ahead ? coarse : points);
        const int priority = ahead ? Pxl::kSplMapAheadPriority : 0;
        runs[map] = Pxl::mapSplValuesKeepingParts(map.startsWith(QLatin1String("band")) ? otherBand : band, at,
                                                  nullptr, ahead ? 8 : 16, &single, priority);
        handOver.started(runs[map], ahead);
    }
    const Pxl::SplMapRun &aheadRun = runs.count(QStringLiteral("coarse")) ? runs[QStringLiteral("coarse")]
                                                                           : runs[QStringLiteral("band coarse")];
    single.start(QRunnable::create([&]() {
                     for (const auto &part : aheadRun.parts->speakers) {
                         for (int k = 0; k < coarse.size(); ++k)
                             part->incoherent[k] += 1.0;
                     }
                 }),
                 Pxl::kSplMapAheadPriority);
    release.release();
    single.waitForDone();
    const Pxl::SplMapRun &full = runs[QStringLiteral("full")];
    QCOMPARE(full.future.resultCount(), points.size());
    const QList<double> without = Pxl::mapSplValues(band, points).results();
    for (int k = 0; k < points.size(); ++k)
        QCOMPARE(full.future.resultAt(k) == without[k], !(handed && atCoarse[std::size_t(k)]));
    if (runs.count(QStringLiteral("other full")))
        QCOMPARE(runs[QStringLiteral("other full")].future.results(), Pxl::mapSplValues(band, otherPoints).results());
}

// Kept maps over their budget give their parts up before their levels: once
// maps of other points or of other bands have filled the budget, the first
// map's levels are still answered at once on the same model (its own
// levels, and only on that model), and the kept maps stay within the budget.
void TestSimulation::keptLevelsOutliveTheirPartsOverTheBudget_data()
{
    QTest::addColumn<bool>("otherBands");
    QTest::newRow("maps of other points") << false;
    QTest::newRow("maps of other bands") << true;
}

void TestSimulation::keptLevelsOutliveTheirPartsOverTheBudget()
{
    QFETCH(bool, otherBands);
    constexpr int count = 2000, maps = 5;
    const auto pointsOf = [](int m) {
        QVector<Pxa::Point> at;
        for (int i = 0; i < count; ++i)
            at.append({1.0 + 0.002 * i + 0.5 * m, -3.0 + 0.0004 * i, 1.0 + 0.1 * (i % 7)});
        return at;
    };
    // Coherent: 168 bytes of parts per point against 32 of points and levels.
    std::vector<std::shared_ptr<const Pxa::PrecomputedBandAudioSystem>> bands;
    for (int m = 0; m < maps; ++m)
        bands.push_back(simulationTestThreeColumns(true, otherBands ? 40 + m : 40));
    const std::size_t parts = Pxl::SplMapParts::bytesFor(*bands.front(), count);
    // Each map's parts within a quarter; those of three or four maps fit.
    Pxl::KeptSplMaps kept(5 * parts);
    const SimulationTest::MapLog log;
    QList<double> first;
    for (int m = 0; m < maps; ++m) {
        const QFuture<double> map = kept.map(bands[std::size_t(m)], pointsOf(m), false, 0);
        QVERIFY(SimulationTest::settled(map));
        QCOMPARE(map.resultCount(), count);
        if (m == 0)
            first = map.results();
        QVERIFY2(kept.memory().kept <= kept.budget(),
                 qPrintable(QStringLiteral("%1 bytes kept of %2").arg(kept.memory().kept).arg(kept.budget())));
    }
    const std::optional<QFuture<double>> again = kept.kept(bands.front()->bands().frequencies, pointsOf(0));
    QVERIFY(again);
    QVERIFY(again->isFinished());
    QCOMPARE(again->results(), first);
    QVERIFY(log.last().kept);
    // The levels serve the model they were made of only.
    kept.modelReplaced();
    QVERIFY(!kept.kept(bands.front()->bands().frequencies, pointsOf(0)));
}

// The points a view asks for are taken as the maps hold them: each
// coordinate as a double, in the same order; points equal to those of a kept
// map (in whatever vector the view holds them) share the kept map's and are
// answered from it, any other points (one coordinate changed, one point
// fewer, the same points in another order) are never taken for them.
void TestSimulation::askedPointsShareAKeptMapsOnlyWhenEqual_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("shared");
    QTest::newRow("the same points in another vector") << 0 << true;
    QTest::newRow("one coordinate changed") << 1 << false;
    QTest::newRow("one point fewer") << 2 << false;
    QTest::newRow("two points swapped") << 3 << false;
}

void TestSimulation::askedPointsShareAKeptMapsOnlyWhenEqual()
{
    QFETCH(int, change);
    QFETCH(bool, shared);
    QVector<QVector3D> points;
    for (int i = 0; i < 600; ++i)
        points.append(QVector3D(1.0f + 0.013f * float(i % 30), -3.0f + 0.29f * float(i / 30), 1.2f + 0.001f * float(i)));
    const auto band = simulationTestThreeColumns(true);
    Pxl::KeptSplMaps kept(std::size_t(64) << 20);
    const QVector<Pxa::Point> held = kept.points(points);
    QCOMPARE(held.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        QCOMPARE(held[i].x, double(points[i].x()));
        QCOMPARE(held[i].y, double(points[i].y()));
        QCOMPARE(held[i].z, double(points[i].z()));
    }
    const QFuture<double> map = kept.map(band, held, false, 0);
    QVERIFY(SimulationTest::settled(map));
    QCOMPARE(map.resultCount(), points.size());

    // A copy of its own, as another view or a later ask holds it.
    QVector<QVector3D> asked(points.constBegin(), points.constEnd());
    if (change == 1)
        asked[417].setY(std::nextafter(asked[417].y(), 10.0f));
    else if (change == 2)
        asked.removeLast();
    else if (change == 3)
        std::swap(asked[100], asked[101]);
    const QVector<Pxa::Point> taken = kept.points(asked);
    QCOMPARE(taken.size(), asked.size());
    for (int i = 0; i < asked.size(); ++i) {
        QCOMPARE(taken[i].x, double(asked[i].x()));
        QCOMPARE(taken[i].y, double(asked[i].y()));
        QCOMPARE(taken[i].z, double(asked[i].z()));
    }
    QCOMPARE(taken.isSharedWith(held), shared);
    const std::optional<QFuture<double>> answered = kept.kept(band->bands().frequencies, taken);
    QCOMPARE(bool(answered), shared);
    if (answered)
        QCOMPARE(answered->results(), map.results());
}

// A map whose blocks are queued at the ahead priority (a view's coarse
// raster) runs before the blocks already queued of other maps, and gives the
// same levels: on one thread held busy until all are queued, every block of
// the ahead map ends before any block of the map queued first begins.
void TestSimulation::mapAheadRunsBeforeQueuedBlocks()
{
    Pxa::AudioSystem system;
    std::vector<Pxa::CompositeRadiatorPtr> radiators;
    radiators.push_back(std::make_shared<Pxa::CompositeRadiator>(SimulationTest::pistonColumn(4)));
    system.addSpeaker(Pxa::AudioSystem::Speaker(radiators));
    auto band = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(system, *Pxl::Simulation::bandOfType(5, 40));
    QVector<Pxa::Point> points;
    for (int i = 0; i < 400; ++i)
        points.append({1.0 + 0.05 * i, -3.0 + 0.01 * i, 1.0});

    QThreadPool single;
    single.setMaxThreadCount(1);
    QSemaphore release;
    single.start(QRunnable::create([&release]() { release.acquire(); }));
    QFuture<double> full = Pxl::mapSplValues(band, points, 16, &single);
    QFuture<double> ahead = Pxl::mapSplValues(band, points.mid(0, 100), 16, &single, Pxl::kSplMapAheadPriority);
    // Queued after the ahead blocks at their priority: runs once they ended.
    std::atomic<int> fullBlocksBefore{-1};
    std::atomic<bool> aheadEndedBefore{false};
    single.start(QRunnable::create([&]() {
                     aheadEndedBefore = ahead.isFinished() && ahead.resultCount() == 100;
                     fullBlocksBefore = full.progressValue();
                 }),
                 Pxl::kSplMapAheadPriority);
    release.release();
    full.waitForFinished();
    single.waitForDone();
    QVERIFY(aheadEndedBefore);
    QCOMPARE(fullBlocksBefore.load(), 0);
    QCOMPARE(full.results().mid(0, 100), ahead.results());
}

void TestSimulation::averagedCurvesAreWeightedMeans()
{
    QVERIFY(openOneSystem(4));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    const QVector<double> frequencies{63.0, 250.0, 1000.0, 4000.0};
    const QVector3D a(4, 0, 1), b(6, 2, 1);
    const QFuture<Pxl::Simulation::Curve> atA = simulation->spectrumCurve(a, frequencies);
    const QFuture<Pxl::Simulation::Curve> atB = simulation->spectrumCurve(b, frequencies);
    const QFuture<Pxl::Simulation::Curve> mean = simulation->averagedSpectrumCurve({{a, 0.25}, {b, 0.75}}, frequencies);
    const QFuture<Pxl::Simulation::Curve> single = simulation->averagedSpectrumCurve({{a, 1.0}}, frequencies);
    for (const auto &f : {atA, atB, mean, single})
        QVERIFY(SimulationTest::settled(f));
    QCOMPARE(single.result(), atA.result());
    for (int i = 0; i < frequencies.size(); ++i) {
        QCOMPARE(mean.result()[i].x(), frequencies[i]);
        QVERIFY(std::abs(mean.result()[i].y() - (0.25 * atA.result()[i].y() + 0.75 * atB.result()[i].y())) < 1e-9);
    }
    // The averaged band curve of one point of weight 1 equals the band
    // curve of that point (both sum the same band frequencies).
    const QFuture<Pxl::Simulation::Curve> bands = simulation->bandSpectrumCurve(a, 3);
    const QFuture<Pxl::Simulation::Curve> averagedBands = simulation->averagedBandSpectrumCurve({{a, 1.0}}, 3);
    QVERIFY(SimulationTest::settled(bands));
    QVERIFY(SimulationTest::settled(averagedBands));
    QCOMPARE(averagedBands.result().size(), bands.result().size());
    for (int n = 0; n < bands.result().size(); ++n) {
        QCOMPARE(averagedBands.result()[n].x(), bands.result()[n].x());
        QVERIFY(std::abs(averagedBands.result()[n].y() - bands.result()[n].y()) < 1e-6);
    }
}

void TestSimulation::bandCurveTypes_data()
{
    QTest::addColumn<int>("bandType");
    QTest::addColumn<int>("points");

    QTest::newRow("broadband") << 0 << 1;
    QTest::newRow("octaves up to 20 kHz") << 2 << 10;
    QTest::newRow("third octaves") << 3 << 30;
    QTest::newRow("outside the band types") << 7 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestSimulation::bandCurveTypes()
{
    QFETCH(int, bandType);
    QFETCH(int, points);
    QVERIFY(openOneSystem(2));
    QVERIFY(m_rig->enableAndWait());
    const QFuture<Pxl::Simulation::Curve> averaged =
        m_rig->simulation()->averagedBandSpectrumCurve({{QVector3D(3, 0, 1), 1.0}}, bandType);
    QVERIFY(SimulationTest::settled(averaged));
    QCOMPARE(averaged.result().size(), points);
    if (points > 0) {
        const QFuture<Pxl::Simulation::Curve> curve = m_rig->simulation()->bandSpectrumCurve(QVector3D(3, 0, 1), bandType);
        QVERIFY(SimulationTest::settled(curve));
        QCOMPARE(curve.result().size(), points);
    }
}

void TestSimulation::listenerLevelAndAutoEqSeams()
{
    QVERIFY(openOneSystem(4));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    // A listener position's level is the broadband band level.
    const QFuture<double> level = simulation->splAt(QVector3D(5, 0, 1));
    const QFuture<Pxl::Simulation::Curve> broadband = simulation->bandSpectrumCurve(QVector3D(5, 0, 1), 0);
    QVERIFY(SimulationTest::settled(level));
    QVERIFY(SimulationTest::settled(broadband));
    QCOMPARE(level.result(), broadband.result().first().y());
    // An auto-EQ without a listener object: the neutral curves.
    auto *autoEqs = m_rig->manager->autoEqsModel();
    QVERIFY(autoEqs && autoEqs->rowCount() > 0);
    auto *autoEq = qobject_cast<Pxl::AutoEqObject *>(autoEqs->objectAt(0));
    QVERIFY(autoEq);
    const QFuture<Pxl::Orv::AutoEqCurves> curves = simulation->computeAutoEqCurves(autoEq);
    QVERIFY(SimulationTest::settled(curves));
    QCOMPARE(curves.result().sourceCurve, QVector<double>(8193, 0.0));
    QCOMPARE(curves.result().modelCurve, QVector<double>(8193, 0.0));
    QCOMPARE(curves.result().grid.sampleRate, 48000.0);
}

namespace {

// The mean magnitude of a curve on the standard grid over the points from
// 750 Hz up to (without) the one at 1500 Hz: 256 .. 511.
double simulationTestMidband(const QVector<double> &curve)
{
    double sum = 0.0;
    for (int k = 256; k < 512; ++k)
        sum += std::abs(curve.value(k));
    return sum / 256.0;
}

} // namespace

void TestSimulation::autoEqSourceCurvesOfItsOwnSystems()
{
    // System 5 belongs to auto-EQ 1 judged at the listener position "FOH"
    // (20, 0, 1.7); system 6, much nearer, belongs to no auto-EQ.
    QStringList rows = SimulationTest::systemRows(5, 0, 0, 2, 0) + SimulationTest::systemRows(6, 18, 0, 2, 180);
    rows << QStringLiteral("UPDATE device_loudspeaker_system SET auto_eq_id = 1 WHERE device_id = 5;")
         << QStringLiteral("UPDATE auto_eq SET listener_object_id = 1 WHERE id = 1;");
    QVERIFY(m_rig->open(rows));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    auto *autoEq = qobject_cast<Pxl::AutoEqObject *>(m_rig->manager->autoEqsModel()->objectAt(
        m_rig->manager->autoEqsModel()->rowOfId(1)));
    QVERIFY(autoEq);
    const QFuture<Pxl::Orv::AutoEqCurves> curves = simulation->computeAutoEqCurves(autoEq);
    QVERIFY(SimulationTest::settled(curves));
    QVERIFY(!curves.isCanceled());
    const Pxl::Orv::AutoEqCurves result = curves.result();
    QCOMPARE(result.sourceCurve.size(), 8193);
    QCOMPARE(result.modelCurve.size(), 8193);
    QVERIFY(std::abs(simulationTestMidband(result.sourceCurve) - 1.0) < 1e-9);
    // The source is the response of system 5 alone, normalised: the
    // pressures pass through single precision, hence 1e-5.
    const Pxa::AudioSystem::Pressures own = simulation->speakerPressureAt(
        QVector3D(20.0f, 0.0f, 1.7f), simulationTestFirstSystem(*m_rig), Pxa::FrequencyGrid::standard());
    QVector<double> magnitudes;
    for (const std::complex<double> &p : own)
        magnitudes.append(std::abs(p));
    const double midband = simulationTestMidband(magnitudes);
    for (int k = 1; k < 8193; k += 97)
        QVERIFY2(std::abs(result.sourceCurve[k] - magnitudes[k] / midband) <= 1e-5 * magnitudes[k] / midband,
                 qPrintable(QString::number(k)));

    // The listener position's total level comes from the simulation.
    auto *listeners = m_rig->manager->listenerObjectsModel();
    auto *foh = qobject_cast<Pxl::ListenerPosition *>(listeners->objectAt(listeners->rowOfId(1)));
    QVERIFY(foh);
    const QFuture<Pxl::Simulation::Curve> broadband = simulation->bandSpectrumCurve(QVector3D(20.0f, 0.0f, 1.7f), 0);
    QVERIFY(SimulationTest::settled(broadband));
    QTRY_COMPARE(foh->value(QStringLiteral("calc.spl_total")).toDouble(), broadband.result().first().y());

    // An area is sampled and its samples' levels averaged.
    autoEq->setValue(QStringLiteral("listener_object_id"), 2);
    const QFuture<Pxl::Orv::AutoEqCurves> area = simulation->computeAutoEqCurves(autoEq);
    QVERIFY(SimulationTest::settled(area));
    QCOMPARE(area.result().sourceCurve.size(), 8193);
    QVERIFY(std::abs(simulationTestMidband(area.result().sourceCurve) - 1.0) < 1e-9);
    QVERIFY(area.result().sourceCurve != result.sourceCurve);
}

void TestSimulation::editingWhileMapsRun()
{
    QVERIFY(openOneSystem(24));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(0, 0));
    QVector<QFuture<double>> maps;
    for (int i = 0; i < 8; ++i)
        maps.append(simulation->splValues(simulationTestGridPoints(20, 20)));
    // Edit without pause while the maps run: the model is rebuilt on the
    // pool beside them, and queries made meanwhile are dropped or answered.
    int edits = 0;
    QVector<QFuture<double>> queries;
    QElapsedTimer clock;
    clock.start();
    const auto running = [&maps]() {
        for (const QFuture<double> &map : maps)
            if (!map.isFinished())
                return true;
        return false;
    };
    while ((running() || edits < 20) && clock.elapsed() < 120000) {
        nudge(0.001 * ++edits);
        if (edits % 5 == 0)
            queries.append(simulation->splValues(simulationTestGridPoints(2, 2)));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    QVERIFY(!running());
    // A rebuild never disturbs a running map.
    for (const QFuture<double> &map : maps)
        QCOMPARE(map.results().size(), 400);
    for (const QFuture<double> &query : queries) {
        QVERIFY(SimulationTest::settled(query));
        QVERIFY(query.isCanceled() || query.results().size() == 4);
    }
    // The model ends as the last edit left the scenario.
    QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding() && !simulation->currentSystem().speakers.isEmpty(), 30000);
    QCOMPARE(simulation->currentSystem().speakers.value(5).placement().position.x, double(float(0.001 * edits)));
}

HALCYRA_TEST_MAIN(TestSimulation)
namespace {

// Makes the change and waits for the model built after it.
// The demo definition the program builds from tests/support/dsdsources,
// installed in the library.
bool simulationTestInstallDemo(Pxl::SpeakerLibraryModel &speakers)
{
    return speakers.importDsd(SimulationTest::demoDefinitionArchive(), DsdId::Dsd(QStringLiteral("kv.demo")));
}

bool simulationTestRebuilt(Pxl::Simulation *simulation, const std::function<void()> &change)
{
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    change();
    return changed.wait(30000) && !simulation->isBuilding();
}

// Where a finished map's levels differ from the expected band system's by
// more than 1e-9 dB (or the map did not finish); empty when nowhere.
QString simulationTestMapDifference(const QString &when, const QFuture<double> &map,
                                    const QVector<QVector3D> &points, const Pxa::PrecomputedBandAudioSystem &expected)
{
    const QList<double> levels = map.results();
    if (levels.size() != points.size())
        return QStringLiteral("%1: %2 levels").arg(when).arg(levels.size());
    for (int i = 0; i < points.size(); ++i) {
        const QVector3D &p = points[i];
        const double level = expected.splAt({double(p.x()), double(p.y()), double(p.z())});
        if (!(std::abs(levels[i] - level) <= 1e-9))
            return QStringLiteral("%1, point %2: %3 dB mapped, %4 dB expected").arg(when).arg(i).arg(levels[i]).arg(
                level);
    }
    return QString();
}

// Where the simulation's map of the points differs by more than 1e-9 dB from
// the map of a model of the scenario as it is now, every radiator built anew
// by the speaker library as it is now; empty when nowhere. The map's levels
// go to `levels` when given.
QString simulationTestMapDifferenceFromFreshBuild(const QString &when, Pxl::Simulation *simulation,
                                                  const QVector<QVector3D> &points, QList<double> *levels = nullptr)
{
    const QFuture<double> map = simulation->splValues(points);
    if (!SimulationTest::settled(map) || map.isCanceled())
        return QStringLiteral("%1: the map did not finish").arg(when);
    if (levels)
        *levels = map.results();
    Pxl::ScenarioDbManager *manager = simulation->database();
    const QFuture<Pxl::Simulation::ExtendedSystem> fresh = Pxl::buildAudioSystem(
        simulation,
        Pxl::takeBuildInput(manager, manager->devicesModel()->loudspeakerSystems(), true, simulation->inputSignal(),
                            {}),
        manager->speakerLibrary());
    if (!SimulationTest::settled(fresh) || fresh.isCanceled())
        return QStringLiteral("%1: the fresh build did not finish").arg(when);
    const Pxa::PrecomputedBandAudioSystem band(fresh.result().audioSystem, simulation->frequencyBand());
    return simulationTestMapDifference(when, map, points, band);
}

// Three systems of two measured boxes, 4 m apart and turned 0, 10 and 20
// degrees, every input routed to the first channel; the simulation on, on
// the 40th band of the 1/12 octaves. The systems, or none when it failed.
QList<Pxl::LoudspeakerSystemObject *> simulationTestOpenThreeMeasured(SimulationTest::Rig &rig)
{
    rig.library.routes = {{0}};
    QStringList rows;
    for (int s = 0; s < 3; ++s)
        rows << SimulationTest::systemRows(5 + s, 0.0, 4.0 * s - 4.0, 3.0, 10.0 * s, 2, 0, QStringLiteral("PA.measured"));
    if (!rig.open(rows) || !rig.enableAndWait())
        return {};
    rig.simulation()->setFrequencyBand(*Pxl::Simulation::bandOfType(5, 40));
    return rig.manager->devicesModel()->loudspeakerSystems();
}

// Three areas for the spectrum's curves: two of 37 points, the first of
// uneven weights, and a part of the first.
QVector<QVector<Pxl::Simulation::WeightedPoint>> simulationTestCurveAreas()
{
    QVector<QVector<Pxl::Simulation::WeightedPoint>> areas(3);
    for (int i = 0; i < 37; ++i) {
        areas[0].append({QVector3D(1.0f + 0.4f * (i % 7), -3.0f + 0.9f * (i / 7), 1.2f), 0.5 + 0.01 * i});
        areas[1].append({QVector3D(6.0f - 0.3f * (i % 5), 2.0f + 0.7f * (i / 5), 1.5f), 1.0 / 37.0});
    }
    areas[2] = areas[0].mid(5, 11);
    return areas;
}

// Waits until every listener position of the scenario has its level on the
// current model. The positions take their levels from the curves' kept parts
// (one band of one point per model): a test that counts the kept parts its
// own curves take counts after them.
bool simulationTestListenerLevelsSettled(SimulationTest::Rig &rig)
{
    auto *listeners = rig.manager->listenerObjectsModel();
    return QTest::qWaitFor(
        [listeners] {
            for (int row = 0; row < listeners->rowCount(); ++row) {
                auto *position = qobject_cast<Pxl::ListenerPosition *>(listeners->objectAt(row));
                if (position
                    && position->value(QStringLiteral("calc.spl_total")).toDouble() == Pxl::ListenerPosition::noLevel())
                    return false;
            }
            return true;
        },
        30000);
}

// Two listener positions among the map's points, 1.2 and 1.7 m up.
QVector<QVector3D> simulationTestListeners()
{
    return {QVector3D(4.5f, -1.0f, 1.2f), QVector3D(9.0f, 2.5f, 1.7f)};
}

// Where a listener position's level (Simulation::splAt) differs by more than
// 1e-9 dB from the broadband level of the current model evaluated from
// scratch; empty when nowhere.
QString simulationTestListenerLevelsDifference(const QString &when, Pxl::Simulation *simulation)
{
    QVector<QFuture<double>> levels;
    for (const QVector3D &p : simulationTestListeners())
        levels.append(simulation->splAt(p));
    const Pxa::PrecomputedBandAudioSystem broadband(simulation->currentSystem().audioSystem,
                                                    *Pxl::Simulation::bandOfType(0, 0));
    for (int i = 0; i < levels.size(); ++i) {
        if (!SimulationTest::settled(levels[i]) || levels[i].isCanceled())
            return QStringLiteral("%1: the level of listener %2 did not finish").arg(when).arg(i);
        const QVector3D p = simulationTestListeners().at(i);
        const double expected = broadband.splAt({double(p.x()), double(p.y()), double(p.z())});
        if (!(std::abs(levels[i].result() - expected) <= 1e-9))
            return QStringLiteral("%1, listener %2: %3 dB, %4 dB expected")
                .arg(when)
                .arg(i)
                .arg(levels[i].result(), 0, 'g', 17)
                .arg(expected, 0, 'g', 17);
    }
    return QString();
}

} // namespace

// The maps the simulation keeps, and the parts of unchanged systems that a
// later map of the same points takes from them, never show a stale level:
// after every step of a sequence of changes (moves and gain changes of
// systems, band and band-type changes, other points, a map cancelled by its
// consumer while it runs or after it ended, a band mapped before) the map equals one evaluated from scratch
// on the current model, to 1e-9 dB (they are the same sums, so in fact to
// the bit), and so do the levels of two listener positions. The last map of
// each sequence took the parts of the systems the sequence's last change left
// alone (`reused` of the three).
void TestSimulation::keptMapsEqualFreshMapsAfterAnySequence_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("reused");
    // Every sequence twice: with the maps a view asks for in full, and with
    // the coarse rasters it asks for ahead of them (small, so they keep their
    // parts too).
    struct Sequence
    {
        const char *name;
        QStringList steps;
        int reused;
    };
    const QList<Sequence> sequences = {
        {"one move", {"move 0"}, 2},
        {"a drag of one system", {"move 1", "move 1", "move 1", "move 1"}, 2},
        {"moves of two systems", {"move 0", "move 2", "move 0"}, 2},
        {"gain of one system", {"gain 2"}, 2},
        {"band change and back", {"band 40", "band 41", "band 40"}, 3},
        {"band type change and move", {"type 3", "move 1", "type 5"}, 0},
        {"broadband, coherent below 250 Hz", {"type 0", "move 2", "move 2"}, 2},
        {"other points, then move", {"points", "move 0"}, 2},
        {"cancelled map, then move", {"cancel 1", "move 1"}, 2},
        {"move back to the start", {"move 0", "back 0"}, 2},
        // A new band's parts take new memory while the budget holds it: the
        // band left keeps its levels (back there at once) and its parts (the
        // map of the next model takes those of the systems left alone).
        {"band change and back, then a move", {"band 41", "band 40", "move 0"}, 2},
        {"band change and back, then moves", {"band 41", "band 40", "move 0", "move 1"}, 2},
        {"band change, a move there, back and a move", {"band 41", "move 2", "band 40", "move 1"}, 2},
        // Broadband and narrow bands: each comes back at once on the same
        // model, and a move between takes the parts of the others.
        {"broadband and back", {"type 0", "band 40"}, 3},
        {"broadband, back, broadband again", {"type 0", "band 40", "type 0"}, 3},
        {"broadband, a move there, back and a move", {"type 0", "move 1", "band 40", "move 2"}, 2},
        {"a move, broadband, back", {"move 0", "type 0", "band 40"}, 3},
        // The views cancel their map on every change: one that had ended just
        // before (its end not yet delivered) is kept all the same, and the same
        // map again is answered from it.
        {"map cancelled after it ended, then again", {"move 0", "ended 1"}, 3},
        // A drag: each move's map asked while the next model builds (a coarse
        // raster is answered from the model of the move before, a full map is
        // cancelled), then the model of the last move.
        {"a drag's maps while its models build", {"during 1", "during 1", "during 1", "move 1"}, 2},
        {"a drag in broadband", {"type 0", "during 2", "during 2", "move 2"}, 2},
        // A map still running when the next change comes ends, with the
        // levels of the model it was asked on, and is kept beside the next
        // model's.
        {"maps running when the next change comes", {"obsolete 1", "obsolete 1", "move 1"}, 2},
        {"maps running in broadband when the next change comes", {"type 0", "obsolete 2", "move 2"}, 2},
    };
    QTest::addColumn<int>("priority");
    for (const Sequence &sequence : sequences) {
        QTest::newRow(sequence.name) << sequence.steps << sequence.reused << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1, asked ahead").arg(QLatin1String(sequence.name))))
            << sequence.steps << sequence.reused << Pxl::kSplMapAheadPriority;
    }
}

void TestSimulation::keptMapsEqualFreshMapsAfterAnySequence()
{
    QFETCH(QStringList, steps);
    QFETCH(int, reused);
    QFETCH(int, priority);
    const SimulationTest::MapLog log;
    const QList<Pxl::LoudspeakerSystemObject *> systems = simulationTestOpenThreeMeasured(*m_rig);
    QCOMPARE(systems.size(), 3);
    Pxl::Simulation *simulation = m_rig->simulation();
    QVector<QVector3D> points = simulationTestGridPoints(12, 10);
    const auto rebuilt = [&](const std::function<void()> &change) { return simulationTestRebuilt(simulation, change); };
    const auto mapEqualsFresh = [&](const QString &when) {
        const QFuture<double> map = simulation->splValues(points, priority);
        if (!SimulationTest::settled(map) || map.isCanceled())
            return QStringLiteral("%1: the map did not finish").arg(when);
        const Pxa::PrecomputedBandAudioSystem fresh(simulation->currentSystem().audioSystem,
                                                    simulation->frequencyBand());
        return simulationTestMapDifference(when, map, points, fresh);
    };
    QString failure = mapEqualsFresh(QStringLiteral("first map"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The listener positions' levels, asked as a position asks for its own
    // after every change, equal to the broadband level evaluated from scratch.
    failure = simulationTestListenerLevelsDifference(QStringLiteral("first levels"), simulation);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    double offset = 0.0;
    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        const int n = words.value(1).toInt();
        if (words.first() == QLatin1String("move")) {
            offset += 0.37;
            QVERIFY(rebuilt([&] { systems[n]->setValue(QStringLiteral("ls.pos_x"), offset); }));
        } else if (words.first() == QLatin1String("back")) {
            QVERIFY(rebuilt([&] { systems[n]->setValue(QStringLiteral("ls.pos_x"), 0.0); }));
        } else if (words.first() == QLatin1String("gain")) {
            QVERIFY(rebuilt([&] { systems[n]->setValue(QStringLiteral("ls.gain"), -4.5); }));
        } else if (words.first() == QLatin1String("band")) {
            simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(5, n));
        } else if (words.first() == QLatin1String("type")) {
            simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(n, n == 0 ? 0 : 12));
        } else if (words.first() == QLatin1String("points")) {
            points = simulationTestGridPoints(9, 13);
            for (QVector3D &p : points)
                p += QVector3D(0.25f, 0.5f, 0.3f);
        } else if (words.first() == QLatin1String("cancel")) {
            // The map of the same points and band cancelled by its consumer
            // (as a view does on the next change) keeps nothing.
            QFuture<double> running = simulation->splValues(points, priority);
            running.cancel();
            QVERIFY(rebuilt([&] { systems[n]->setValue(QStringLiteral("ls.pos_y"), 1.5); }));
        } else if (words.first() == QLatin1String("during")) {
            // The model of the move before, as the map must show it.
            const Pxa::PrecomputedBandAudioSystem current(simulation->currentSystem().audioSystem,
                                                          simulation->frequencyBand());
            offset += 0.37;
            QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
            systems[n]->setValue(QStringLiteral("ls.pos_x"), offset);
            QVERIFY(simulation->isBuilding());
            const QFuture<double> during = simulation->splValues(points, priority);
            if (priority > 0) {
                QVERIFY(SimulationTest::settled(during) && !during.isCanceled());
                failure = simulationTestMapDifference(step, during, points, current);
                QVERIFY2(failure.isEmpty(), qPrintable(failure));
            } else {
                QVERIFY(during.isCanceled());
            }
            QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0 && !simulation->isBuilding(), 30000);
        } else if (words.first() == QLatin1String("obsolete")) {
            const Pxa::PrecomputedBandAudioSystem current(simulation->currentSystem().audioSystem,
                                                          simulation->frequencyBand());
            const QFuture<double> running = simulation->splValues(points, priority);
            offset += 0.37;
            QVERIFY(rebuilt([&] { systems[n]->setValue(QStringLiteral("ls.pos_x"), offset); }));
            QVERIFY(SimulationTest::settled(running) && !running.isCanceled());
            failure = simulationTestMapDifference(step, running, points, current);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        } else if (words.first() == QLatin1String("ended")) {
            // A move's map that ends and is then cancelled by its consumer
            // before the end is delivered (Qt 5 marks even a finished future
            // cancelled).
            QVERIFY(rebuilt([&] { systems[n]->setValue(QStringLiteral("ls.pos_y"), 1.5); }));
            QFuture<double> ended = simulation->splValues(points, priority);
            ended.waitForFinished();
            ended.cancel();
            QVERIFY(ended.isCanceled());
            QCoreApplication::processEvents();
        }
        failure = mapEqualsFresh(step);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = simulationTestListenerLevelsDifference(step, simulation);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    const SimulationTest::MapLog::Map last = log.last();
    QCOMPARE(last.points, points.size());
    QCOMPARE(last.kept ? 3 : last.speakers - last.evaluated, reused);
}

// A listener position's level after a move of one system takes the parts of
// the systems that stayed where they were from its level before (one system
// evaluated at each position, not all three) and equals the level evaluated
// from scratch.
void TestSimulation::listenerLevelsEvaluateOnlyTheMovedSystem()
{
    const QList<Pxl::LoudspeakerSystemObject *> systems = simulationTestOpenThreeMeasured(*m_rig);
    QCOMPARE(systems.size(), 3);
    Pxl::Simulation *simulation = m_rig->simulation();
    QString failure = simulationTestListenerLevelsDifference(QStringLiteral("first levels"), simulation);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const std::size_t reusedBefore = simulation->keptCurveParts().reusedGroups();
    const std::size_t evaluatedBefore = simulation->keptCurveParts().evaluatedGroups();
    QVERIFY(simulationTestRebuilt(simulation, [&] { systems[2]->setValue(QStringLiteral("ls.pos_x"), 0.8); }));
    failure = simulationTestListenerLevelsDifference(QStringLiteral("after a move"), simulation);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const std::size_t positions = std::size_t(simulationTestListeners().size());
    // Each position's levels on the moved model evaluate the moved system and
    // take the two kept systems' parts. A busy or slow machine (the
    // sanitizer's build) may ask a position once more while the move settles,
    // on a model whose parts are not all kept yet: such an evaluation adds to
    // both counts, but never takes the kept systems' parts away from the
    // final one.
    const std::size_t evaluated = simulation->keptCurveParts().evaluatedGroups() - evaluatedBefore;
    const std::size_t reused = simulation->keptCurveParts().reusedGroups() - reusedBefore;
    QVERIFY2(evaluated >= positions, qPrintable(QString::number(evaluated)));
    QVERIFY2(reused >= 2 * positions,
             qPrintable(QStringLiteral("%1 kept parts taken, %2 evaluated").arg(reused).arg(evaluated)));
}

// A map's blocks hold its parts (and the parts it took from the map before)
// while they run, and not after: once the map is reported finished, those
// who hold the run hold its parts alone. A piece whose return is slow (as a
// loaded machine's thread that is not scheduled right after its last block)
// shows a block that let go of its parts after the end.
void TestSimulation::endedMapsHoldNoParts_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<bool>("fromPrevious");
    QTest::newRow("one block") << 200 << false;
    QTest::newRow("many blocks") << 7 << false;
    QTest::newRow("parts taken from the map before") << 7 << true;
}

void TestSimulation::endedMapsHoldNoParts()
{
    QFETCH(int, blockSize);
    QFETCH(bool, fromPrevious);
    QVector<Pxa::Point> points;
    for (int i = 0; i < 120; ++i)
        points.append({2.0 + 0.11 * (i % 12), -4.0 + 0.4 * (i / 12), 1.2});
    const auto band = simulationTestBoxRow({{0.0, -1.0}, {0.0, 0.0}, {0.0, 1.0}}, true, 40);
    std::atomic<int> handedOut{0}, returned{0};
    const Pxl::SplPartsStorage slowToReturn = [&handedOut, &returned](std::size_t count) {
        ++handedOut;
        return Pxl::SplPartsPool::Piece{std::shared_ptr<double>(new double[count],
                                                                [&returned](double *values) {
                                                                    QThread::msleep(30);
                                                                    delete[] values;
                                                                    ++returned;
                                                                }),
                                        count * sizeof(double)};
    };
    std::shared_ptr<const Pxl::SplMapParts> previous;
    if (fromPrevious) {
        // The map before, with pieces of its own, held by nobody but the
        // next map once that has started.
        Pxl::SplMapRun before = Pxl::mapSplValuesKeepingParts(band, points, nullptr, blockSize, nullptr, 0,
                                                              slowToReturn);
        before.future.waitForFinished();
        previous = before.parts;
        QVERIFY(handedOut > 0);
    }
    const int outBefore = handedOut;
    Pxl::SplMapRun run = Pxl::mapSplValuesKeepingParts(band, points, std::move(previous), blockSize, nullptr, 0,
                                                       fromPrevious ? Pxl::SplPartsStorage() : slowToReturn);
    QCOMPARE(run.reused, fromPrevious ? 3 : 0);
    QCOMPARE(int(handedOut), fromPrevious ? outBefore : 1);
    const std::weak_ptr<const Pxl::SplMapParts> parts = run.parts;
    run.parts.reset();
    run.aheadLink.reset();
    run.future.waitForFinished();
    QCOMPARE(run.future.resultCount(), points.size());
    QVERIFY(parts.expired());
    QCOMPARE(int(returned), int(handedOut));
}

// A view whose raster moves leaves its old points: the parts kept of them
// give their memory to the next map (the moved raster, of as many points),
// which then takes no new memory; points never mapped give nothing (a raster
// mapped after them takes new memory); the old points' levels stay for the
// model they were mapped on, and their next map on another model evaluates
// every system; every map equals one evaluated from scratch.
void TestSimulation::pointsLeftGiveTheirMemoryToTheNextMap()
{
    const SimulationTest::MapLog log;
    const QList<Pxl::LoudspeakerSystemObject *> systems = simulationTestOpenThreeMeasured(*m_rig);
    QCOMPARE(systems.size(), 3);
    Pxl::Simulation *simulation = m_rig->simulation();
    const QVector<QVector3D> before = simulationTestGridPoints(12, 10);
    QVector<QVector3D> after = before, third = before;
    for (QVector3D &p : after)
        p += QVector3D(1.5f, 0.25f, 0.0f);
    for (QVector3D &p : third)
        p += QVector3D(-1.5f, 0.5f, 0.0f);
    QList<double> levelsBefore;
    QString failure = simulationTestMapDifferenceFromFreshBuild(QStringLiteral("first map"), simulation, before,
                                                                &levelsBefore);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(log.last().newMemory > 0);

    // Points never mapped give nothing.
    simulation->pointsLeft(after);
    failure = simulationTestMapDifferenceFromFreshBuild(QStringLiteral("third raster"), simulation, third);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(log.last().newMemory > 0);
    // The mapped ones their parts.
    simulation->pointsLeft(before);
    failure = simulationTestMapDifferenceFromFreshBuild(QStringLiteral("moved raster"), simulation, after);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(log.last().newMemory, qint64(0));

    // Back on the same model: the levels kept, at once.
    const QFuture<double> back = simulation->splValues(before);
    QVERIFY(back.isFinished() && !back.isCanceled());
    QCOMPARE(back.results(), levelsBefore);
    QVERIFY(log.last().kept);

    // Another model: the old points evaluate every system, the moved
    // raster (which kept its parts) only the moved one.
    QVERIFY(simulationTestRebuilt(simulation, [&] { systems[1]->setValue(QStringLiteral("ls.pos_x"), 0.37); }));
    failure = simulationTestMapDifferenceFromFreshBuild(QStringLiteral("old points, moved system"), simulation, before);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(log.last().evaluated, 3);
    failure = simulationTestMapDifferenceFromFreshBuild(QStringLiteral("moved raster, moved system"), simulation, after);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(log.last().evaluated, 1);
}

// A broadband map whose speakers' coherent values would take more than its
// share of the budget keeps their incoherent parts alone: the map of the next
// model evaluates the moved system in full and the coherent frequencies of
// the others, and equals the map evaluated from scratch, to the bit; a map
// asked ahead does the same within its smaller share. A band of coherent
// frequencies only has no incoherent parts to keep: its next map evaluates
// every system.
void TestSimulation::broadbandMapsKeepTheirIncoherentParts_data()
{
    QTest::addColumn<bool>("ahead");
    QTest::addColumn<bool>("allCoherent");
    QTest::addColumn<int>("evaluated");
    QTest::newRow("broadband") << false << false << 1;
    QTest::newRow("broadband, asked ahead") << true << false << 1;
    QTest::newRow("every frequency coherent") << false << true << 3;
}

void TestSimulation::broadbandMapsKeepTheirIncoherentParts()
{
    QFETCH(bool, ahead);
    QFETCH(bool, allCoherent);
    QFETCH(int, evaluated);
    const SimulationTest::MapLog log;
    const QList<Pxl::LoudspeakerSystemObject *> systems = simulationTestOpenThreeMeasured(*m_rig);
    QCOMPARE(systems.size(), 3);
    Pxl::Simulation *simulation = m_rig->simulation();
    if (allCoherent) {
        QVERIFY(simulationTestRebuilt(simulation, [&] {
            m_rig->manager->scenario()->setValue(QStringLiteral("coherent_threshold"), 30000.0);
        }));
    }
    const Pxa::FractionalOctaveBands band = *Pxl::Simulation::bandOfType(allCoherent ? 5 : 0, allCoherent ? 40 : 0);
    auto before = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(simulation->currentSystem().audioSystem,
                                                                          band);
    QCOMPARE(before->coherentCount() == band.frequencies.size(), allCoherent);
    QVERIFY(before->coherentCount() > 0);
    QVector<Pxa::Point> points;
    for (const QVector3D &p : simulationTestGridPoints(12, 10))
        points.append({double(p.x()), double(p.y()), double(p.z())});
    // The incoherent parts within the map's share, the coherent values not.
    const std::size_t share = ahead ? Pxl::KeptSplMaps::kAheadPartsShare : Pxl::KeptSplMaps::kMapPartsShare;
    const std::size_t incoherent = Pxl::SplMapParts::bytesFor(*before, points.size(), false);
    QVERIFY(2 * incoherent < Pxl::SplMapParts::bytesFor(*before, points.size()));
    Pxl::KeptSplMaps kept(2 * incoherent * share);
    const int priority = ahead ? Pxl::kSplMapAheadPriority : 0;
    const QFuture<double> first = kept.map(before, points, ahead, priority);
    QCOMPARE(log.last().evaluated, 3);
    QVERIFY(SimulationTest::settled(first));

    QVERIFY(simulationTestRebuilt(simulation, [&] { systems[1]->setValue(QStringLiteral("ls.pos_x"), 0.37); }));
    kept.modelReplaced();
    auto after = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(simulation->currentSystem().audioSystem,
                                                                         band);
    const QFuture<double> next = kept.map(after, points, ahead, priority);
    QCOMPARE(log.last().evaluated, evaluated);
    QVERIFY(SimulationTest::settled(next));
    QCOMPARE(next.resultCount(), points.size());
    for (int i = 0; i < points.size(); ++i)
        QCOMPARE(next.resultAt(i), after->splAt(points[i]));
}

// A narrow band's parts stay ahead of a wider band's within the budget: with
// three views mapped in a twelfth-octave band, then in a wider band whose
// parts and the narrow band's do not all fit, a move of one system made in
// the wider band and the change back to the narrow band evaluate only the
// moved system in every view, and each view's levels equal a fresh map.
void TestSimulation::narrowBandPartsOutliveAWiderBandsMaps_data()
{
    QTest::addColumn<int>("wideType");
    QTest::addColumn<int>("wideBand");
    QTest::newRow("broadband") << 0 << 0;
    QTest::newRow("third octaves") << 3 << 13;
}

void TestSimulation::narrowBandPartsOutliveAWiderBandsMaps()
{
    QFETCH(int, wideType);
    QFETCH(int, wideBand);
    const SimulationTest::MapLog log;
    const QList<Pxl::LoudspeakerSystemObject *> systems = simulationTestOpenThreeMeasured(*m_rig);
    QCOMPARE(systems.size(), 3);
    Pxl::Simulation *simulation = m_rig->simulation();
    const Pxa::FractionalOctaveBands narrow = *Pxl::Simulation::bandOfType(5, 50);
    const Pxa::FractionalOctaveBands wide = *Pxl::Simulation::bandOfType(wideType, wideBand);
    QVERIFY(wide.frequencies.size() > narrow.frequencies.size());
    const auto bandsOf = [simulation](const Pxa::FractionalOctaveBands &bands) {
        return std::make_shared<const Pxa::PrecomputedBandAudioSystem>(simulation->currentSystem().audioSystem, bands);
    };
    std::vector<QVector<Pxa::Point>> views(3);
    for (std::size_t v = 0; v < views.size(); ++v) {
        for (const QVector3D &p : simulationTestGridPoints(12, 10))
            views[v].append({double(p.x()) + 9.0 * double(v), double(p.y()), double(p.z())});
    }
    const int count = views.front().size();
    auto narrowBefore = bandsOf(narrow);
    auto wideBefore = bandsOf(wide);

    const auto mapEvery = [&](Pxl::KeptSplMaps &kept, const std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> &band,
                              const QString &when, int evaluated) -> QString {
        for (std::size_t v = 0; v < views.size(); ++v) {
            const QFuture<double> map = kept.map(band, views[v], false, 0);
            const SimulationTest::MapLog::Map started = log.last();
            if (!SimulationTest::settled(map) || map.resultCount() != count)
                return QStringLiteral("%1, view %2: unfinished").arg(when).arg(v);
            if (evaluated >= 0 && started.evaluated != evaluated)
                return QStringLiteral("%1, view %2: %3 speakers evaluated").arg(when).arg(v).arg(started.evaluated);
            for (int i = 0; i < count; ++i) {
                if (!(std::abs(map.resultAt(i) - band->splAt(views[v][i])) <= 1e-9))
                    return QStringLiteral("%1, view %2, point %3: %4 dB mapped, %5 dB fresh")
                        .arg(when).arg(v).arg(i).arg(map.resultAt(i)).arg(band->splAt(views[v][i]));
            }
        }
        return QString();
    };
    // The budget holds the narrow band's maps, the wider band's levels and
    // the parts of one and a half of its maps, each map's parts (the coherent
    // values too where they fit) within its share.
    std::size_t narrowKept = 0, wideLevels = 0;
    {
        Pxl::KeptSplMaps roomy(std::size_t(64) << 20);
        QString fault = mapEvery(roomy, narrowBefore, QStringLiteral("narrow band, all kept"), 3);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        narrowKept = roomy.memory().kept;
        Pxl::KeptSplMaps levelsOnly(std::size_t(64) << 20);
        fault = mapEvery(levelsOnly, wideBefore, QStringLiteral("wide band, all kept"), 3);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        for (const QVector<Pxa::Point> &view : views)
            levelsOnly.pointsLeft(view);
        wideLevels = levelsOnly.memory().kept;
    }
    const auto budgetFor = [&](bool coherent) {
        return narrowKept + wideLevels + 3 * Pxl::SplMapParts::bytesFor(*wideBefore, count, coherent) / 2;
    };
    const std::size_t share = Pxl::KeptSplMaps::kMapPartsShare;
    const bool wideCoherent = Pxl::SplMapParts::bytesFor(*wideBefore, count) <= budgetFor(true) / share;
    const std::size_t budget = budgetFor(wideCoherent);
    QVERIFY(Pxl::SplMapParts::bytesFor(*narrowBefore, count) <= budget / share);
    QCOMPARE(Pxl::SplMapParts::bytesFor(*wideBefore, count) <= budget / share, wideCoherent);
    QVERIFY(Pxl::SplMapParts::bytesFor(*wideBefore, count, wideCoherent) <= budget / share);
    Pxl::KeptSplMaps kept(budget);

    QString fault = mapEvery(kept, narrowBefore, QStringLiteral("narrow band"), 3);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = mapEvery(kept, wideBefore, QStringLiteral("wide band"), 3);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(kept.memory().kept <= budget);

    QVERIFY(simulationTestRebuilt(simulation, [&] { systems[1]->setValue(QStringLiteral("ls.pos_x"), 0.37); }));
    kept.modelReplaced();
    fault = mapEvery(kept, bandsOf(wide), QStringLiteral("wide band after the move"), -1);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = mapEvery(kept, bandsOf(narrow), QStringLiteral("back to the narrow band"), 1);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(kept.memory().kept <= budget);
}

// The component radiators a build of the model takes from the library are
// kept for the builds that follow (a type and filter setting is built once):
// after every step of a sequence of changes (moves and gain changes of
// systems, a definition replaced by one that builds other radiators) the map
// of the simulation's model equals, to 1e-9 dB, the map of a model built from
// scratch by the library at that moment; and a step that leaves the
// definitions alone asks the library for no radiator.
void TestSimulation::modelOfKeptRadiatorsEqualsAFreshBuild_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("moves of one system") << QStringList{"move 0", "move 0", "move 0"};
    QTest::newRow("moves and gains of several") << QStringList{"move 1", "gain 2", "move 3", "gain 1"};
    QTest::newRow("definition replaced, then moves") << QStringList{"replace 5", "move 2", "move 0"};
    QTest::newRow("move, replaced twice, move back")
        << QStringList{"move 3", "replace 3", "replace 11", "back 3"};
}

void TestSimulation::modelOfKeptRadiatorsEqualsAFreshBuild()
{
    QFETCH(QStringList, steps);
    // Two systems of two piston columns each and two of one measured box,
    // all of the same definition.
    m_rig->library.pistons = 8;
    QStringList rows;
    for (int s = 0; s < 4; ++s)
        rows << SimulationTest::systemRows(5 + s, 0.0, 3.0 * s - 4.5, 3.0, 5.0 * s, s < 2 ? 2 : 1, 0,
                                           s < 2 ? QStringLiteral("PA.line") : QStringLiteral("PA.measured"));
    QVERIFY(m_rig->open(rows));
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    const QList<Pxl::LoudspeakerSystemObject *> systems = m_rig->manager->devicesModel()->loudspeakerSystems();
    QCOMPARE(systems.size(), 4);
    // One build per component type of the first model.
    QCOMPARE(m_rig->library.builds.load(), 2);
    simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(3, 5));
    const QVector<QVector3D> points = simulationTestGridPoints(8, 10);
    const auto rebuilt = [&](const std::function<void()> &change) { return simulationTestRebuilt(simulation, change); };
    const auto mapEqualsFreshBuild = [&](const QString &when) {
        return simulationTestMapDifferenceFromFreshBuild(when, simulation, points);
    };
    QString failure = mapEqualsFreshBuild(QStringLiteral("first map"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    double offset = 0.0;
    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        const int n = words.value(1).toInt();
        const int before = m_rig->library.builds;
        if (words.first() == QLatin1String("move")) {
            offset += 0.61;
            QVERIFY(rebuilt([&] { systems[n]->setValue(QStringLiteral("ls.pos_x"), offset); }));
        } else if (words.first() == QLatin1String("back")) {
            QVERIFY(rebuilt([&] { systems[n]->setValue(QStringLiteral("ls.pos_x"), 0.0); }));
        } else if (words.first() == QLatin1String("gain")) {
            QVERIFY(rebuilt([&] { systems[n]->setValue(QStringLiteral("ls.gain"), -3.5 * n); }));
        } else if (words.first() == QLatin1String("replace")) {
            // The new definition's columns have n pistons; the next change
            // rebuilds the model.
            m_rig->library.pistons = n;
            m_rig->library.replaceDefinition();
            QVERIFY(rebuilt([&] { systems[0]->setValue(QStringLiteral("ls.pos_y"), -4.5 + 0.01 * n); }));
        }
        // The model's rebuild asked the library for nothing unless the
        // definitions changed (the comparison's fresh build asks it after this).
        if (words.first() != QLatin1String("replace"))
            QCOMPARE(m_rig->library.builds.load(), before);
        failure = mapEqualsFreshBuild(step);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // The last model has the last definition's columns.
    int pistons = 0;
    for (const Pxa::CompositeRadiatorPtr &radiator : simulation->currentSystem().speakers.value(5).radiators())
        pistons += int(radiator->radiators().size());
    QCOMPARE(pistons, 2 * m_rig->library.pistons);
}

// The installed speaker definitions change while the scenario is open (the
// speaker definition manager installs a new version of a definition, or
// uninstalls it): the simulation's model follows at once, without waiting
// for a change of the scenario. Its map then equals, to 1e-9 dB, the map of
// a model built anew by the library as it is then, and the map of the same
// scenario opened from scratch over a library that never held the old
// version; it is not the kept map of the model before. The scenario's two
// line systems of demo boxes (the definition the program builds from
// tests/support/dsdsources) are plain systems: nothing of them changes but
// the definition.
void TestSimulation::mapsFollowTheInstalledDefinitions_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("new version installed") << QStringLiteral("replace");
    QTest::newRow("definition uninstalled") << QStringLiteral("uninstall");
}

void TestSimulation::mapsFollowTheInstalledDefinitions()
{
    QFETCH(QString, change);
    const QDir data(m_rig->folderPath(QStringLiteral("data")));
    const QDir freshData(m_rig->folderPath(QStringLiteral("fresh")));
    QVERIFY(data.mkpath(QStringLiteral(".")) && freshData.mkpath(QStringLiteral(".")));
    Pxl::SpeakerLibraryModel speakers(data, m_rig->registry(), nullptr, QString());
    Pxl::SpeakerLibraryModel freshSpeakers(freshData, m_rig->registry(), nullptr, QString());
    // The scenario and its work end before the libraries do.
    const auto closeFirst = qScopeGuard([this]() { m_rig->closeAndSettle(); });
    QVERIFY(speakers.importDsd(SimulationTest::demoDefinitionArchive(), DsdId::Dsd(QStringLiteral("kv.demo"))));
    QStringList rows;
    for (int s = 0; s < 2; ++s) {
        const int id = 5 + s;
        rows << QStringLiteral("INSERT INTO device VALUES (%1, 1, 'Line %1', NULL);").arg(id)
             << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                               "dir_phi, gain, is_mute, is_solo) VALUES (%1, 'kv.demo.line', 0, %2, 4, %3, 0, 0, 0);")
                    .arg(id)
                    .arg(4.0 * s - 2.0)
                    .arg(15.0 * s);
        for (int c = 0; c < 3; ++c)
            rows << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                                   "filter_setting) VALUES (%1, 'kv.demo.box', %2, 0, 0);")
                        .arg(id)
                        .arg(2 * c);
    }
    const QVector<QVector3D> points = simulationTestGridPoints(8, 10);
    const auto openAndMap = [&](Pxl::ScenarioSpeakerLibrary *library, QList<double> *levels) {
        m_rig->manager.reset();
        m_rig->useSpeakerLibrary(library);
        if (!m_rig->open(rows) || !m_rig->enableAndWait())
            return QStringLiteral("the scenario did not open");
        m_rig->simulation()->setFrequencyBand(*Pxl::Simulation::bandOfType(2, 3));
        return simulationTestMapDifferenceFromFreshBuild(QStringLiteral("opened"), m_rig->simulation(), points,
                                                         levels);
    };
    QList<double> before;
    QString failure = openAndMap(&speakers, &before);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    Pxl::Simulation *simulation = m_rig->simulation();
    QCOMPARE(simulation->currentSystem().speakers.size(), 2);

    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    if (change == QLatin1String("replace")) {
        // The new version's box radiates from further down and forward, from
        // a measurement of its own, and the next box hangs lower.
        QJsonValue document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
        document = HalcyraTest::withValueAt(document, {"speaker_components", 0, "elements", 0, "position"},
                                            QJsonArray{0.3, 0.0, -0.5});
        document = HalcyraTest::withValueAt(document, {"speaker_components", 0, "next_pivot"},
                                            QJsonArray{0.0, 0.0, -0.6});
        const QString next = m_rig->folderPath(QStringLiteral("kv.demo.next.hysd"));
        QVERIFY(HalcyraTest::writeDemoHysd(next, document.toObject()));
        QVERIFY(speakers.importDsd(next, DsdId::Dsd(QStringLiteral("kv.demo"))));
        QVERIFY(freshSpeakers.importDsd(next, DsdId::Dsd(QStringLiteral("kv.demo"))));
    } else {
        QVERIFY(speakers.uninstallDsd(QStringLiteral("kv.demo")));
    }
    QVERIFY(changed.wait(30000));
    QVERIFY(!simulation->isBuilding());
    QList<double> after;
    failure = simulationTestMapDifferenceFromFreshBuild(change, simulation, points, &after);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Not the map of the model before.
    double moved = 0.0;
    for (int i = 0; i < points.size(); ++i)
        moved = std::max(moved, std::abs(after[i] - before[i]));
    QVERIFY2(moved > 1.0, qPrintable(QString::number(moved)));

    QList<double> fromScratch;
    failure = openAndMap(&freshSpeakers, &fromScratch);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (int i = 0; i < points.size(); ++i)
        QVERIFY2(std::abs(after[i] - fromScratch[i]) <= 1e-9,
                 qPrintable(QStringLiteral("point %1: %2 dB after the change, %3 dB from scratch")
                                .arg(i)
                                .arg(after[i], 0, 'g', 17)
                                .arg(fromScratch[i], 0, 'g', 17)));
}

// A build of the model keeps the beam systems' DSP models and its limiting
// levels for the next build: a move or a turn of a system reuses both, and
// a change of anything they depend on (the system's gain, its beam preset,
// the virtual matrix's channel of its auto-EQ) makes them anew. After every
// step the model's levels and input levels equal those of a build from
// scratch (no cache) exactly, and its map equals that build's to 1e-9 dB.
// The systems are the default "Line" of the demo definition added through
// the devices model's add path (its DSP and routing rows and its auto-EQ
// link) and a copy of it; or two passive systems on an amplifier (its stored
// preset user settings over a base) whose inputs the virtual matrix feeds.
// What a build reads of each system is kept too: a change of one system
// (a move, a turn, its gain, a component's gain or mount angle edited
// through the scenario objects) reads that system alone, and the model
// still equals the fresh build's.
void TestSimulation::cachedModelBuildEqualsAFreshBuild_data()
{
    QTest::addColumn<bool>("amplified");
    QTest::addColumn<QStringList>("steps");
    // A step, and whether it keeps the levels and the DSP models.
    QTest::newRow("moves and turns") << false << QStringList{"move 0", "turn 1", "move 1"};
    QTest::newRow("gain, then moves") << false << QStringList{"gain 1", "move 1", "move 0"};
    QTest::newRow("beam preset, then a move") << false << QStringList{"move 0", "preset 0", "move 0"};
    QTest::newRow("virtual matrix channel, then a move") << false << QStringList{"matrix 0", "move 1", "gain 0"};
    QTest::newRow("edits through the scenario objects between moves")
        << false << QStringList{"move 0", "component 0", "move 0", "angle 1", "move 1", "gain 1", "move 0"};
    QTest::newRow("amplifier: moves, its preset, the matrix")
        << true << QStringList{"move 0", "turn 1", "amplifier 0", "move 1", "matrix 0", "gain 0", "move 0"};
    // Every build's beam presets copied one per turn of the event loop (as
    // a hundred systems' presets are, a few milliseconds' worth per turn).
    QTest::newRow("presets copied one per turn: moves and presets")
        << false << QStringList{"one copy per turn", "move 0", "preset 1", "move 1", "preset 0"};
}

void TestSimulation::cachedModelBuildEqualsAFreshBuild()
{
    QFETCH(bool, amplified);
    QFETCH(QStringList, steps);
    const bool onePerTurn = steps.value(0) == QLatin1String("one copy per turn");
    if (onePerTurn)
        steps.removeFirst();
    const QDir data(m_rig->folderPath(QStringLiteral("data")));
    QVERIFY(data.mkpath(QStringLiteral(".")));
    Pxl::SpeakerLibraryModel speakers(data, m_rig->registry(), nullptr, QString());
    const auto closeFirst = qScopeGuard([this]() { m_rig->closeAndSettle(); });
    // An excitation spectrum: the levels are computed.
    m_rig->offerExcitationSpectra();
    QStringList rows{QStringLiteral("UPDATE scenario SET excitation_spectrum = 4;")};
    if (amplified) {
        QString error;
        const std::unique_ptr<Pxa::DPreset> user = m_rig->amplifierUserPreset(&error);
        QVERIFY2(user, qPrintable(error));
        rows << SimulationTest::systemRows(5, 0, 0, 4, 0) << SimulationTest::systemRows(6, 3, 0, 4, 0)
             << SimulationTest::amplifierRows(4, QString::fromLatin1(Pxl::encodeStoredPresetXml(*user).toHex()))
             << SimulationTest::routingRow(4, QStringLiteral("amp.0"), 5, QStringLiteral("component.0"))
             << SimulationTest::routingRow(4, QStringLiteral("amp.1"), 6, QStringLiteral("component.0"));
        for (int id = 0; id <= 25; ++id)
            rows << SimulationTest::routingRow(1, QStringLiteral("vm.direct"), 4, QStringLiteral("hwi.%1").arg(id));
        rows << QStringLiteral("UPDATE device_loudspeaker_system SET auto_eq_id = 1;");
        m_rig->library.pistonRating = 200.0 * 8.0;
    } else {
        QVERIFY(simulationTestInstallDemo(speakers));
        m_rig->useSpeakerLibrary(&speakers);
    }
    QVERIFY(m_rig->open(rows));
    Pxl::DevicesModel *devices = m_rig->manager->devicesModel();
    if (!amplified) {
        const int first = devices->addLoudspeakerSystem(QStringLiteral("kv.demo.line"), QStringLiteral("Line"));
        QVERIFY(first >= 0);
        QVERIFY(devices->cloneDevice(devices->deviceObjectAt(devices->rowOfId(first))) >= 0);
    }
    const QList<Pxl::LoudspeakerSystemObject *> systems = devices->loudspeakerSystems();
    QCOMPARE(systems.size(), 2);
    systems[1]->setValue(QStringLiteral("ls.pos_x"), 3.0);
    if (onePerTurn) {
        // The simulation's own cache, set as a build over many presets finds it.
        auto &cache = const_cast<Pxl::ModelBuildCache &>(m_rig->simulation()->buildCache());
        cache.setCopyBudgetMs(0);
    }
    QVERIFY(m_rig->enableAndWait());
    Pxl::Simulation *simulation = m_rig->simulation();
    QVERIFY(simulation->lastBuildError().isEmpty());
    simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(3, 20));
    // The systems' auto-EQ (or the matrix over the amplifier) gives them a
    // source, so they have levels.
    QCOMPARE(simulation->currentSystem().levels.size(), 2);
    const QVector<QVector3D> points = simulationTestGridPoints(6, 8);
    const auto levelsEqualFreshBuild = [&](const QString &when) -> QString {
        Pxl::ScenarioDbManager *manager = simulation->database();
        const QFuture<Pxl::Simulation::ExtendedSystem> fresh = Pxl::buildAudioSystem(
            simulation, Pxl::takeBuildInput(manager, devices->loudspeakerSystems(), true, simulation->inputSignal(), {}),
            manager->speakerLibrary());
        if (!SimulationTest::settled(fresh) || fresh.isCanceled())
            return QStringLiteral("%1: the fresh build did not finish").arg(when);
        const Pxl::Simulation::ExtendedSystem &model = simulation->currentSystem();
        const Pxl::Simulation::ExtendedSystem expected = fresh.result();
        if (model.levels.size() != expected.levels.size())
            return QStringLiteral("%1: %2 levels, %3 expected").arg(when).arg(model.levels.size()).arg(
                expected.levels.size());
        for (auto it = expected.levels.cbegin(); it != expected.levels.cend(); ++it) {
            const auto level = model.levels.constFind(it.key());
            if (level == model.levels.cend() || level->level != it->level || level->limitedBy != it->limitedBy)
                return QStringLiteral("%1: system %2's level %3, %4 expected")
                    .arg(when)
                    .arg(it.key())
                    .arg(level == model.levels.cend() ? qQNaN() : level->level)
                    .arg(it->level);
        }
        const auto sameInputs = [](const QVector<Pxl::AudioSystemRoutingBuilder::InputLevel> &a,
                                   const QVector<Pxl::AudioSystemRoutingBuilder::InputLevel> &b) {
            if (a.size() != b.size())
                return false;
            for (int i = 0; i < a.size(); ++i) {
                if (a[i].valid != b[i].valid || (a[i].valid && a[i].level != b[i].level))
                    return false;
            }
            return true;
        };
        if (!sameInputs(model.analogInputLevels, expected.analogInputLevels)
            || !sameInputs(model.digitalInputLevels, expected.digitalInputLevels))
            return QStringLiteral("%1: the input levels differ").arg(when);
        return simulationTestMapDifferenceFromFreshBuild(when, simulation, points);
    };
    QString failure = levelsEqualFreshBuild(QStringLiteral("first model"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const Pxl::ModelBuildCache &cache = simulation->buildCache();
    double offset = 3.0;
    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString what = words.first();
        const int n = words.value(1).toInt();
        const int computations = cache.levels()->computations();
        const int dspBuilds = cache.dspBuilds();
        Pxa::DPreset *preset = nullptr;
        if (what == QLatin1String("preset")) {
            auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(systems[n]);
            QVERIFY(beam && beam->beamPreset());
            preset = beam->beamPreset();
        } else if (what == QLatin1String("matrix")) {
            QVERIFY(devices->virtualMatrix() && devices->virtualMatrix()->activePreset());
            preset = devices->virtualMatrix()->activePreset();
        }
        // An amplifier writes its changed settings back into its row a
        // moment later, which asks for one more build.
        bool writtenBack = true;
        QMetaObject::Connection writeBack;
        if (what == QLatin1String("amplifier")) {
            Pxl::AmplifierObject *amplifier = devices->amplifierObjects().value(n);
            QVERIFY(amplifier && amplifier->activePreset());
            preset = amplifier->activePreset();
            writtenBack = false;
            writeBack = connect(amplifier, &Pxl::AbstractPersistentObject::somethingChanged, this,
                                [&writtenBack](const QString &key) {
                                    writtenBack = writtenBack || key == QLatin1String("dsp.user_preset");
                                });
        }
        // So does a beam system its changed preset (its stored copy), after
        // its write timer: the next step starts once that build has ended.
        if (what == QLatin1String("preset")) {
            writtenBack = false;
            writeBack = connect(systems[n], &Pxl::AbstractPersistentObject::somethingChanged, this,
                                [&writtenBack](const QString &key) {
                                    writtenBack = writtenBack || key == QLatin1String("dsp.user_preset");
                                });
        }
        const auto disconnectWriteBack = qScopeGuard([&writeBack]() { QObject::disconnect(writeBack); });
        const Pxa::TIAddr gain = Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), 0).child(QStringLiteral("gain"));
        QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
        const int reads = cache.systemReads();
        if (what == QLatin1String("move")) {
            offset += 0.73;
            systems[n]->setValue(QStringLiteral("ls.pos_x"), offset);
        } else if (what == QLatin1String("component")) {
            Pxl::LoudspeakerComponentObject *component = systems[n]->componentAt(systems[n]->componentCount() - 1);
            QVERIFY(component);
            component->setValue(QStringLiteral("gain"), component->gain() - 3.0);
        } else if (what == QLatin1String("angle")) {
            QVERIFY(systems[n]->componentCount() > 2);
            systems[n]->setComponentMountAngle(systems[n]->componentAt(1)->mountAngle() + 2.0, 1);
        } else if (what == QLatin1String("turn")) {
            systems[n]->setValue(QStringLiteral("ls.dir_phi"), 17.0);
        } else if (what == QLatin1String("gain")) {
            systems[n]->setValue(QStringLiteral("ls.gain"), -4.5);
        } else {
            QVERIFY(preset->setValue(gain, -5.0));
        }
        // A preset's change may ask for more than one build (its stored
        // copy follows): the model of the last one.
        QTRY_VERIFY_WITH_TIMEOUT(writtenBack && changed.count() > 0 && !simulation->isBuilding(), 30000);
        failure = levelsEqualFreshBuild(step);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const bool keeps = what == QLatin1String("move") || what == QLatin1String("turn")
                           || what == QLatin1String("angle");
        if (keeps)
            QCOMPARE(cache.levels()->computations(), computations);
        else
            QVERIFY(cache.levels()->computations() > computations);
        const bool oneSystem = keeps || what == QLatin1String("gain") || what == QLatin1String("component");
        if (oneSystem)
            QCOMPARE(cache.systemReads() - reads, 1);
        // Only the changed beam preset's model is made again.
        QCOMPARE(cache.dspBuilds(), dspBuilds + (what == QLatin1String("preset") ? 1 : 0));
    }
}

// Where two DSP models differ (their filters' responses at a few
// frequencies, their routing and limiters); empty when nowhere.
QString simulationTestDspDifference(const Pxa::AudioSystem::DSP &got, const Pxa::AudioSystem::DSP &expected)
{
    const Pxa::AudioSystem::DSP::Internal &a = got.internal();
    const Pxa::AudioSystem::DSP::Internal &b = expected.internal();
    if (a.inputFilters.size() != b.inputFilters.size() || a.outputFilters.size() != b.outputFilters.size()
        || a.routing != b.routing || a.limiters.size() != b.limiters.size())
        return QStringLiteral("%1 outputs, %2 expected").arg(a.outputFilters.size()).arg(b.outputFilters.size());
    const auto differs = [](const Pxa::FilterPtr &x, const Pxa::FilterPtr &y) {
        if (x->delay() != y->delay())
            return true;
        for (const double hz : {31.5, 250.0, 1000.0, 4000.0, 16000.0}) {
            if (x->response(2.0 * M_PI * hz) != y->response(2.0 * M_PI * hz))
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < a.inputFilters.size(); ++i) {
        if (differs(a.inputFilters[i], b.inputFilters[i]))
            return QStringLiteral("input %1").arg(i);
    }
    for (std::size_t k = 0; k < a.outputFilters.size(); ++k) {
        if (differs(a.outputFilters[k], b.outputFilters[k]))
            return QStringLiteral("output %1").arg(k);
        if (a.limiters[k].size() != b.limiters[k].size())
            return QStringLiteral("output %1's limiters").arg(k);
    }
    return QString();
}

// Opens an empty scenario over the demo definitions installed in speakers
// and adds `count` "Line" systems through the devices model's add path;
// none when a step failed.
QVector<Pxl::BeamLoudspeakerSystemObject *> simulationTestOpenDemoLines(SimulationTest::Rig &rig,
                                                                       Pxl::SpeakerLibraryModel &speakers,
                                                                       int count)
{
    QVector<Pxl::BeamLoudspeakerSystemObject *> beams;
    if (!simulationTestInstallDemo(speakers))
        return beams;
    rig.useSpeakerLibrary(&speakers);
    if (!rig.open(QStringList()))
        return beams;
    Pxl::DevicesModel *devices = rig.manager->devicesModel();
    for (int i = 0; i < count; ++i) {
        const int id = devices->addLoudspeakerSystem(QStringLiteral("kv.demo.line"), QStringLiteral("Line"));
        auto *beam = id >= 0 ? qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(
                                   devices->deviceObjectAt(devices->rowOfId(id)))
                             : nullptr;
        if (!beam || !beam->beamPreset())
            return {};
        beams.append(beam);
    }
    return beams;
}

// The beam systems' DSP models are designed on the thread pool from what the
// cache took when it was asked: the model equals a design made at that moment
// in the asking thread, whatever the preset becomes while it runs; a second
// ask before the preset changes shares the design, and an ask after the
// change designs the changed preset.
void TestSimulation::beamDspDesignReadsThePresetAsAsked()
{
    const QDir data(m_rig->folderPath(QStringLiteral("data")));
    QVERIFY(data.mkpath(QStringLiteral(".")));
    Pxl::SpeakerLibraryModel speakers(data, m_rig->registry(), nullptr, QString());
    const auto closeFirst = qScopeGuard([this]() { m_rig->closeAndSettle(); });
    const QVector<Pxl::BeamLoudspeakerSystemObject *> beams = simulationTestOpenDemoLines(*m_rig, speakers, 1);
    QCOMPARE(beams.size(), 1);
    Pxl::BeamLoudspeakerSystemObject *beam = beams.first();
    Pxa::DPreset *preset = beam->beamPreset();
    const Pxa::TIAddr gain = Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), 0).child(QStringLiteral("gain"));
    const double before = preset->value(gain).toDouble();
    const auto offset = [beam](int channel) { return beam->channelDelayOffset(channel); };

    Pxl::ModelBuildCache cache;
    const Pxl::PendingDsp asked = cache.beamSystemDsp(*beam, true);
    const Pxa::AudioSystem::DSP expected = Pxl::buildBeamSystemDsp(*preset, offset, true);
    const Pxl::PendingDsp shared = cache.beamSystemDsp(*beam, true);
    QCOMPARE(shared.design, asked.design);
    QCOMPARE(cache.dspBuilds(), 1);
    // Changed while (or before) the design runs.
    QVERIFY(preset->setValue(gain, before - 5.0));
    const Pxa::AudioSystem::DSP changed = Pxl::buildBeamSystemDsp(*preset, offset, true);
    QVERIFY(!simulationTestDspDifference(changed, expected).isEmpty());
    QVERIFY(SimulationTest::settled(asked.model));
    QCOMPARE(asked.model.resultCount(), 1);
    QString difference = simulationTestDspDifference(asked.model.result(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    const Pxl::PendingDsp again = cache.beamSystemDsp(*beam, true);
    QVERIFY(again.design != asked.design);
    QCOMPARE(cache.dspBuilds(), 2);
    QVERIFY(SimulationTest::settled(again.model));
    QCOMPARE(again.model.resultCount(), 1);
    difference = simulationTestDspDifference(again.model.result(), changed);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The presets' copies of one turn take at most the cache's budget; one asked
// beyond it is copied in a later turn as it is then, and its model is kept
// for the preset's revision at the copy: a change before the copy is in the
// model and asks for no other design, a change after it does. A budget of
// 0 ms lets each turn copy one preset.
void TestSimulation::beamDspCopiesBeyondTheBudgetWaitForALaterTurn_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("unchanged") << QString();
    QTest::newRow("changed before its copy") << QStringLiteral("before");
    QTest::newRow("changed after its copy") << QStringLiteral("after");
}

void TestSimulation::beamDspCopiesBeyondTheBudgetWaitForALaterTurn()
{
    QFETCH(QString, change);
    const QDir data(m_rig->folderPath(QStringLiteral("data")));
    QVERIFY(data.mkpath(QStringLiteral(".")));
    Pxl::SpeakerLibraryModel speakers(data, m_rig->registry(), nullptr, QString());
    const auto closeFirst = qScopeGuard([this]() { m_rig->closeAndSettle(); });
    const QVector<Pxl::BeamLoudspeakerSystemObject *> beams = simulationTestOpenDemoLines(*m_rig, speakers, 2);
    QCOMPARE(beams.size(), 2);
    Pxl::BeamLoudspeakerSystemObject *waiting = beams[1];
    Pxa::DPreset *preset = waiting->beamPreset();
    const Pxa::TIAddr gain = Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), 0).child(QStringLiteral("gain"));
    const double before = preset->value(gain).toDouble();
    const auto offset = [waiting](int channel) { return waiting->channelDelayOffset(channel); };

    Pxl::ModelBuildCache cache;
    cache.setCopyBudgetMs(0);
    const Pxl::PendingDsp first = cache.beamSystemDsp(*beams[0], true);
    const Pxl::PendingDsp asked = cache.beamSystemDsp(*waiting, true);
    QCOMPARE(cache.waitingCopies(), 1);
    QCOMPARE(cache.dspBuilds(), 2);
    if (change == QLatin1String("before"))
        QVERIFY(preset->setValue(gain, before - 5.0));
    const Pxa::AudioSystem::DSP expected = Pxl::buildBeamSystemDsp(*preset, offset, true);
    QVERIFY(SimulationTest::settled(first.model));
    QVERIFY(SimulationTest::settled(asked.model));
    QCOMPARE(cache.waitingCopies(), 0);
    QCOMPARE(asked.model.resultCount(), 1);
    QString difference = simulationTestDspDifference(asked.model.result(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    if (change == QLatin1String("after"))
        QVERIFY(preset->setValue(gain, before - 5.0));

    // Asked again: shared while the preset is as it was copied.
    const Pxl::PendingDsp again = cache.beamSystemDsp(*waiting, true);
    const bool designedAgain = change == QLatin1String("after");
    QCOMPARE(again.design != asked.design, designedAgain);
    QCOMPARE(cache.dspBuilds(), designedAgain ? 3 : 2);
    QVERIFY(SimulationTest::settled(again.model));
    QCOMPARE(again.model.resultCount(), 1);
    difference = simulationTestDspDifference(again.model.result(), Pxl::buildBeamSystemDsp(*preset, offset, true));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A build whose future has ended on the pool counts as building until this
// thread has taken its end (its watcher's signal comes in a later turn):
// until then the model is the one before, and a caller that waits for the
// building to end and then maps must not get the old model's levels (a
// busy machine's turn came between the two).
void TestSimulation::buildEndedButNotTakenIsStillBuilding()
{
    const QList<Pxl::LoudspeakerSystemObject *> systems = simulationTestOpenThreeMeasured(*m_rig);
    QCOMPARE(systems.size(), 3);
    Pxl::Simulation *simulation = m_rig->simulation();
    QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding(), 30000);
    const QVector<QVector3D> points = simulationTestGridPoints(5, 6);
    QFutureWatcherBase *watcher = simulation->buildWatcher();
    // The build's end is not taken while the watcher's signals are held.
    watcher->blockSignals(true);
    systems[1]->setValue(QStringLiteral("ls.pos_x"), 1.5);
    QVERIFY(simulation->isBuilding());
    QTRY_VERIFY_WITH_TIMEOUT(watcher->isFinished(), 30000);
    QVERIFY(simulation->isBuilding());
    QVERIFY(simulation->splValues(points).isCanceled());
    watcher->blockSignals(false);
    // The next change's build is taken as it ends: the maps are the new model's.
    systems[1]->setValue(QStringLiteral("ls.pos_x"), 1.75);
    QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding(), 30000);
    const QString failure = simulationTestMapDifferenceFromFreshBuild(QStringLiteral("after"), simulation, points);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// A band form of more than kFormOnPoolFrequencies frequencies made afresh
// (broadband) is made on the pool: the maps asked meanwhile start once it is
// there and equal the maps of a form made at once of a fresh build. As maps
// started at once, they run on the model and band they were asked on when
// either changes before the form is there, and the maps asked after the
// change are those of the new band or model. Maps whose simulation goes
// before the form is there end cancelled.
void TestSimulation::wideBandFormIsMadeOnThePool_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("none") << QString();
    QTest::newRow("band") << QStringLiteral("band");
    QTest::newRow("model") << QStringLiteral("model");
    QTest::newRow("scenario closed") << QStringLiteral("closed");
}

void TestSimulation::wideBandFormIsMadeOnThePool()
{
    QFETCH(QString, change);
    const QList<Pxl::LoudspeakerSystemObject *> systems = simulationTestOpenThreeMeasured(*m_rig);
    QCOMPARE(systems.size(), 3);
    Pxl::Simulation *simulation = m_rig->simulation();
    const Pxa::FractionalOctaveBands broadband = *Pxl::Simulation::bandOfType(0, 0);
    QVERIFY(broadband.frequencies.size() > Pxl::Simulation::kFormOnPoolFrequencies);
    simulation->setFrequencyBand(broadband);
    const QVector<QVector3D> points = simulationTestGridPoints(5, 6);
    const QVector<QVector3D> coarse = simulationTestGridPoints(2, 3);
    const QFuture<Pxl::Simulation::ExtendedSystem> fresh = Pxl::buildAudioSystem(
        simulation, Pxl::takeBuildInput(m_rig->manager.get(), systems, true, simulation->inputSignal(), {}),
        m_rig->manager->speakerLibrary());
    QVERIFY(SimulationTest::settled(fresh) && !fresh.isCanceled());
    const Pxa::PrecomputedBandAudioSystem asked(fresh.result().audioSystem, broadband);
    const QFuture<double> map = simulation->splValues(points);
    const QFuture<double> ahead = simulation->splValues(coarse, Pxl::kSplMapAheadPriority);
    QVERIFY(!map.isFinished());
    QVERIFY(!ahead.isFinished());
    if (change == QLatin1String("band"))
        simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(1, 1));
    else if (change == QLatin1String("model"))
        systems[1]->setValue(QStringLiteral("ls.pos_x"), 1.5);
    if (change == QLatin1String("closed")) {
        // Gone with the simulation: the maps end cancelled.
        m_rig->closeAndSettle();
        QVERIFY(SimulationTest::settled(map));
        QVERIFY(SimulationTest::settled(ahead));
        QVERIFY(map.isCanceled());
        QVERIFY(ahead.isCanceled());
        return;
    }
    QVERIFY(SimulationTest::settled(map));
    QVERIFY(SimulationTest::settled(ahead));
    QString failure = simulationTestMapDifference(QStringLiteral("full"), map, points, asked);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = simulationTestMapDifference(QStringLiteral("ahead"), ahead, coarse, asked);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_VERIFY_WITH_TIMEOUT(!simulation->isBuilding(), 30000);
    failure = simulationTestMapDifferenceFromFreshBuild(QStringLiteral("after"), simulation, points);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The spectrum's curve of an area: per band, the weighted mean over the
// points of each point's band level as the band system gives it point by
// point, to the bit; computed on the pool (no band system made in the
// calling thread, which only chains the work). The curves of several areas
// asked together share the bands' forms of their model, each still its own
// area's mean; after a move the curves are those of the new model, each band
// taking the kept parts of the two systems that did not move.
void TestSimulation::averagedBandCurveIsTheWeightedMeanOfPointLevels()
{
    const QList<Pxl::LoudspeakerSystemObject *> systems = simulationTestOpenThreeMeasured(*m_rig);
    QCOMPARE(systems.size(), 3);
    Pxl::Simulation *simulation = m_rig->simulation();
    const QVector<QVector<Pxl::Simulation::WeightedPoint>> areas = simulationTestCurveAreas();
    const auto check = [&](const QString &when, std::size_t reusedPerBand) -> QString {
        if (!simulationTestListenerLevelsSettled(*m_rig))
            return QStringLiteral("%1: the listener positions' levels did not settle").arg(when);
        const std::size_t reusedBefore = simulation->keptCurveParts().reusedGroups();
        std::size_t bands = 0;
        for (const int type : {2, 3}) {
            QVector<QFuture<Pxl::Simulation::Curve>> futures;
            for (const QVector<Pxl::Simulation::WeightedPoint> &points : qAsConst(areas))
                futures.append(simulation->averagedBandSpectrumCurve(points, type));
            const Pxa::AudioSystem &audio = simulation->currentSystem().audioSystem;
            for (int a = 0; a < areas.size(); ++a) {
                if (!SimulationTest::settled(futures[a]) || futures[a].isCanceled())
                    return QStringLiteral("%1: the curve of area %2 did not finish").arg(when).arg(a);
                const Pxl::Simulation::Curve curve = futures[a].result();
                Pxl::Simulation::Curve expected;
                for (int n = 0;; ++n) {
                    const std::optional<Pxa::FractionalOctaveBands> band = Pxl::Simulation::bandOfType(type, n);
                    const Pxa::PrecomputedBandAudioSystem form(audio, *band);
                    double sum = 0.0;
                    for (const Pxl::Simulation::WeightedPoint &p : areas[a])
                        sum += p.second * form.splAt({double(p.first.x()), double(p.first.y()), double(p.first.z())});
                    expected.append(QPointF(Pxa::Din::bandCentreFrequency(Pxa::Din::BandType(type), n), sum));
                    if (band->frequencies.back() / (2.0 * M_PI) >= 20000.0)
                        break;
                }
                if (curve.size() != expected.size())
                    return QStringLiteral("%1: %2 bands, %3 expected").arg(when).arg(curve.size()).arg(expected.size());
                bands += std::size_t(curve.size());
                for (int n = 0; n < curve.size(); ++n) {
                    if (curve[n].x() != expected[n].x() || curve[n].y() != expected[n].y())
                        return QStringLiteral("%1, area %2, type %3, band %4: %5 dB at %6 Hz, %7 dB at %8 Hz expected")
                            .arg(when)
                            .arg(a)
                            .arg(type)
                            .arg(n)
                            .arg(curve[n].y(), 0, 'g', 17)
                            .arg(curve[n].x())
                            .arg(expected[n].y(), 0, 'g', 17)
                            .arg(expected[n].x());
                }
            }
        }
        // Each system's parts are kept apart.
        const std::size_t reused = simulation->keptCurveParts().reusedGroups() - reusedBefore;
        if (reused != reusedPerBand * bands)
            return QStringLiteral("%1: %2 systems' parts taken from kept parts, %3 expected")
                .arg(when)
                .arg(reused)
                .arg(reusedPerBand * bands);
        return QString();
    };
    QString failure = check(QStringLiteral("first model"), 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    systems[1]->setValue(QStringLiteral("ls.pos_x"), systems[1]->position().x() + 1.5);
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0 && !simulation->isBuilding(), 30000);
    failure = check(QStringLiteral("after a move"), 2);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The spectrum's level curve of an area: per frequency, the weighted mean
// over the points of each point's level, where the systems' pressures add as
// complex values up to the coherence threshold and as powers above it. The
// curve is evaluated in the point lanes of the model's form at the curve's
// frequencies; the plain model evaluates each point frequency by frequency
// (the measurement sampled per frequency, the air's attenuation and the
// filters per point): the two agree to 1e-9 dB (the lanes' sine, cosine and
// exponential lie within a few units in the last place of the C library's,
// and the factors are multiplied in another order: about 1e-15 relative in a
// pressure, far below 1e-9 dB even where coherent pressures cancel to a
// thousandth). The area's curve is also, to the bit, the weighted sum in
// point order of its points' own curves (a point's values do not depend on
// the points evaluated beside it). After a move of one system, and a gain of
// another, each curve evaluates that system's group of speakers only and
// takes the others' sums from the parts the curve of the same points kept,
// and is still, to the bit, the curve evaluated afresh on the new model.
void TestSimulation::averagedLevelCurveIsTheWeightedMeanOfPointLevels_data()
{
    QTest::addColumn<bool>("airAbsorption");
    QTest::addColumn<double>("coherentThresholdHz");

    QTest::newRow("with the air's absorption, coherent up to 300 Hz") << true << 300.0;
    QTest::newRow("without it, coherent up to 2 kHz") << false << 2000.0;
}

void TestSimulation::averagedLevelCurveIsTheWeightedMeanOfPointLevels()
{
    QFETCH(bool, airAbsorption);
    QFETCH(double, coherentThresholdHz);
    const QList<Pxl::LoudspeakerSystemObject *> systems = simulationTestOpenThreeMeasured(*m_rig);
    QCOMPARE(systems.size(), 3);
    Pxl::Simulation *simulation = m_rig->simulation();
    QSignalSpy changed(simulation, &Pxl::Simulation::audioSystemChanged);
    m_rig->manager->scenario()->setValue(QStringLiteral("air_absorption"), airAbsorption ? 1 : 0);
    m_rig->manager->scenario()->setValue(QStringLiteral("coherent_threshold"), coherentThresholdHz);
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0 && !simulation->isBuilding(), 30000);
    QCOMPARE(simulation->currentSystem().audioSystem.coherentThreshold(), 2.0 * M_PI * coherentThresholdHz);
    QCOMPARE(bool(simulation->currentSystem().audioSystem.environment()->airAbsorption), airAbsorption);
    QVector<double> frequencies;
    for (int k = 0; k < 61; ++k)
        frequencies.append(20.0 * std::pow(1000.0, k / 60.0));
    const QVector<QVector<Pxl::Simulation::WeightedPoint>> areas = simulationTestCurveAreas();
    const auto check = [&](const QString &when, std::size_t reusedPerCurve) -> QString {
        if (!simulationTestListenerLevelsSettled(*m_rig))
            return QStringLiteral("%1: the listener positions' levels did not settle").arg(when);
        const std::size_t reusedBefore = simulation->keptCurveParts().reusedGroups();
        QVector<QFuture<Pxl::Simulation::Curve>> futures;
        for (const QVector<Pxl::Simulation::WeightedPoint> &points : qAsConst(areas))
            futures.append(simulation->averagedSpectrumCurve(points, frequencies));
        QVector<QFuture<Pxl::Simulation::Curve>> pointCurves;
        for (const Pxl::Simulation::WeightedPoint &p : qAsConst(areas[0]))
            pointCurves.append(simulation->spectrumCurve(p.first, frequencies));
        const Pxa::AudioSystem &audio = simulation->currentSystem().audioSystem;
        std::vector<double> omegas;
        for (double f : qAsConst(frequencies))
            omegas.push_back(2.0 * M_PI * f);
        for (int a = 0; a < areas.size(); ++a) {
            if (!SimulationTest::settled(futures[a]) || futures[a].isCanceled())
                return QStringLiteral("%1: the curve of area %2 did not finish").arg(when).arg(a);
            const Pxl::Simulation::Curve curve = futures[a].result();
            if (curve.size() != frequencies.size())
                return QStringLiteral("%1: %2 levels, %3 expected").arg(when).arg(curve.size()).arg(frequencies.size());
            std::vector<double> expected(omegas.size(), 0.0);
            for (const Pxl::Simulation::WeightedPoint &p : qAsConst(areas[a])) {
                const std::vector<double> levels =
                    audio.spectrumAt(omegas, {double(p.first.x()), double(p.first.y()), double(p.first.z())});
                for (std::size_t k = 0; k < omegas.size(); ++k)
                    expected[k] += p.second * levels[k];
            }
            std::vector<Pxa::Point> at;
            std::vector<double> weights;
            for (const Pxl::Simulation::WeightedPoint &p : qAsConst(areas[a])) {
                at.push_back({double(p.first.x()), double(p.first.y()), double(p.first.z())});
                weights.push_back(p.second);
            }
            const QFuture<Pxl::Simulation::Curve> fresh =
                Pxl::averagedSpectrumLevels(std::make_shared<Pxl::CurveBandForms>(audio), frequencies, at, weights);
            if (!SimulationTest::settled(fresh) || fresh.isCanceled())
                return QStringLiteral("%1: the fresh curve of area %2 did not finish").arg(when).arg(a);
            if (fresh.result() != curve)
                return QStringLiteral("%1: the curve of area %2 is not the one evaluated afresh").arg(when).arg(a);
            for (int k = 0; k < curve.size(); ++k) {
                if (curve[k].x() != frequencies[k] || !(std::abs(curve[k].y() - expected[std::size_t(k)]) < 1e-9))
                    return QStringLiteral("%1, area %2: %3 dB at %4 Hz, %5 dB expected")
                        .arg(when)
                        .arg(a)
                        .arg(curve[k].y(), 0, 'g', 17)
                        .arg(curve[k].x())
                        .arg(expected[std::size_t(k)], 0, 'g', 17);
            }
        }
        std::vector<double> sums(std::size_t(frequencies.size()), 0.0);
        for (int i = 0; i < pointCurves.size(); ++i) {
            if (!SimulationTest::settled(pointCurves[i]) || pointCurves[i].isCanceled())
                return QStringLiteral("%1: the curve of point %2 did not finish").arg(when).arg(i);
            for (int k = 0; k < frequencies.size(); ++k)
                sums[std::size_t(k)] = sums[std::size_t(k)] + areas[0][i].second * pointCurves[i].result()[k].y();
        }
        for (int k = 0; k < frequencies.size(); ++k) {
            if (futures[0].result()[k].y() != sums[std::size_t(k)])
                return QStringLiteral("%1: %2 dB at %3 Hz, the points' curves sum to %4 dB")
                    .arg(when)
                    .arg(futures[0].result()[k].y(), 0, 'g', 17)
                    .arg(frequencies[k])
                    .arg(sums[std::size_t(k)], 0, 'g', 17);
        }
        // Each system is a group of its own here.
        const std::size_t reused = simulation->keptCurveParts().reusedGroups() - reusedBefore;
        const std::size_t curves = std::size_t(futures.size() + pointCurves.size());
        if (reused != reusedPerCurve * curves)
            return QStringLiteral("%1: %2 groups taken from kept parts, %3 expected")
                .arg(when)
                .arg(reused)
                .arg(reusedPerCurve * curves);
        return QString();
    };
    QString failure = check(QStringLiteral("first model"), 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    changed.clear();
    systems[1]->setValue(QStringLiteral("ls.pos_x"), systems[1]->position().x() + 1.5);
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0 && !simulation->isBuilding(), 30000);
    failure = check(QStringLiteral("after a move"), 2);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    changed.clear();
    systems[2]->setValue(QStringLiteral("ls.gain"), -4.5);
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0 && !simulation->isBuilding(), 30000);
    failure = check(QStringLiteral("after a gain"), 2);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The kept sums of the level curves stay within their bytes, and the forms
// (models with their measurement tables) they hold stay few: the parts of
// other models than the newest two go, even when their points are never
// asked for again. Each step keeps the parts of one curve: its points (a
// letter), its model (a digit; each curve's form is its own, as the curves
// of one model that do not run at the same time have) and its bytes;
// afterwards the points whose parts are found, with their model.
void TestSimulation::keptCurvePartsStayWithinTheirMemory_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("found");
    QTest::addColumn<int>("bytes");

    QTest::newRow("two areas on one model") << QStringList{"a1 100", "b1 100"} << "a1 b1" << 200;
    QTest::newRow("a curve again on a new model") << QStringList{"a1 100", "b1 100", "a2 100"} << "a2 b1" << 200;
    QTest::newRow("an area moved twice between moves")
        << QStringList{"a1 100", "b1 100", "a2 100", "c2 100", "a3 100", "c3 100"} << "a3 c3" << 200;
    QTest::newRow("more bytes than the maximum")
        << QStringList{"a1 100", "b1 100", "c1 100", "d1 100", "e1 100"} << "b1 c1 d1 e1" << 400;
    QTest::newRow("larger than a curve may keep") << QStringList{"a1 100", "a1 101", "b1 50"} << "b1" << 50;
}

void TestSimulation::keptCurvePartsStayWithinTheirMemory()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, found);
    QFETCH(int, bytes);
    Pxl::KeptSpectrumParts kept(400);
    QCOMPARE(kept.maxCurveBytes(), std::size_t(100));
    const auto pointsOf = [](QChar name) { return std::vector<Pxa::Point>{{double(name.unicode()), 0.0, 1.0}}; };
    const std::vector<double> omegas{100.0, 1000.0};
    for (const QString &step : qAsConst(steps)) {
        auto parts = std::make_shared<Pxl::SpectrumCurveParts>();
        parts->form = std::make_shared<const Pxa::PrecomputedBandAudioSystem>(Pxa::AudioSystem(),
                                                                              Pxa::FractionalOctaveBands(2, 0, 3));
        parts->model = quint64(step.at(1).digitValue());
        kept.keep(pointsOf(step.at(0)), omegas, parts, step.mid(3).toULongLong());
    }
    QStringList present;
    for (const QChar name : QStringLiteral("abcde")) {
        if (const std::shared_ptr<const Pxl::SpectrumCurveParts> parts = kept.find(pointsOf(name), omegas))
            present << QString(name) + QString::number(parts->model);
    }
    QCOMPARE(present.join(QLatin1Char(' ')), found);
    QCOMPARE(kept.keptBytes(), std::size_t(bytes));
    // Other frequencies are another curve's.
    QVERIFY(!kept.find(pointsOf(QLatin1Char('b')), {100.0}));
}

#include "tst_simulation.moc"
