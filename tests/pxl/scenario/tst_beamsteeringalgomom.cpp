// The beam-steering optimiser job: its states, a run through FIRization to
// 512-tap channel FIRs, cancel, a failing run, new filters from setParams,
// the input it refuses, and the FIR score without sound areas.

#include <QSignalSpy>
#include <QtTest>

#include "pxl/scenario/beamsteeringalgomom.h"
#include "pxl/scenario/channelwriteout.h"
#include "support/beamsweeprig.h"
#include "support/testmain.h"

namespace {

// Brings algo from NoInput to Ready. The array is cloned, so algo works on its own copy and the
// caller can go on using its input. Together the three setters cause a single state change, which
// runToDone() relies on when it counts four.
void algoReady(Pxl::BeamsteeringAlgoMom &algo, const Pxl::Mom::OptimizerInput &input)
{
    algo.setArray(input.array->clone());
    algo.setVirtualAreas(input.areas);
    algo.setParams(input.params);
}

} // namespace

// Each test builds its own algo, so no state or result carries over. Runs end asynchronously:
// QSignalSpy::wait() turns the event loop until the signal arrives or the time is up.
class TestBeamsteeringAlgoMom : public QObject
{
    Q_OBJECT

private slots:
    void runToDone();
    void cancelDropsTheRun();
    void failingRunIsReported();
    void setParamsMakesNewFilters();
    void otherArrayMakesReady();
    void refusedInput_data();
    void refusedInput();
    void firScoreWithoutSoundArea();
};

void TestBeamsteeringAlgoMom::runToDone()
{
    Pxl::BeamsteeringAlgoMom algo;
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::NoInput);
    // Progress reads 1.0 before anything has run, so it does not tell whether a result exists;
    // state() does.
    QCOMPARE(algo.progress(), 1.0);
    QVERIFY(algo.channelFirTaps(0).isEmpty());
    const Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    // Created before the setters so that the step from NoInput to Ready is counted too.
    QSignalSpy states(&algo, &Pxl::BeamsteeringAlgoMom::stateChanged);
    algoReady(algo, input);
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::Ready);
    QSignalSpy finished(&algo, &Pxl::BeamsteeringAlgoMom::computationFinished);
    // QtTest fails a test whose expected messages never arrive, so these lines also prove that
    // both the optimiser and the FIRization ran. They are registered before run() because logging
    // can start inside it.
    QTest::ignoreMessage(QtInfoMsg, "MOM Run optimizer...");
    QTest::ignoreMessage(QtInfoMsg, "MOM optimization finished. Triggering FIRization...");
    QTest::ignoreMessage(QtInfoMsg, "MOM FIRization finished");
    QTest::ignoreMessage(QtDebugMsg, "I've just got 8 filters");
    // An empty string means the run was accepted; otherwise the string holds the reason for
    // refusing, as in refusedInput().
    QVERIFY(algo.run().isEmpty());
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::Optimizing);
    QVERIFY(finished.wait(60000));
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::Done);
    // One filter and one stack per channel, for the eight channels of the small input.
    QCOMPARE(int(algo.optimizerResult().filters.size()), 8);
    QCOMPARE(int(algo.firResult().stacks.size()), 8);
    QVERIFY(std::abs(algo.progress() - 1.0) < 1e-12);
    // NoInput -> Ready -> Optimizing -> Firizing -> Done.
    QCOMPARE(states.count(), 4);

    const QVector<double> taps = algo.channelFirTaps(3);
    QCOMPARE(taps.size(), Pxl::foldedFirTapCount);
    QVERIFY(std::any_of(taps.begin(), taps.end(), [](double t) { return t != 0.0; }));
    // Channels run from 0 to 7, so -1 and 8 are just outside. With a result present they give 512
    // zeros, whereas without input the list is empty.
    QCOMPARE(algo.channelFirTaps(-1), QVector<double>(512, 0.0));
    QCOMPARE(algo.channelFirTaps(8), QVector<double>(512, 0.0));
    // The FIR score answers at any frequency.
    const Pxl::Mom::OptimizerScore score = algo.firResult().score(1000.0);
    QVERIFY(std::isfinite(score.total) && score.uniformity > 0.0);
}

void TestBeamsteeringAlgoMom::cancelDropsTheRun()
{
    Pxl::BeamsteeringAlgoMom algo;
    Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    // A larger population and more nodes give the run more work, so that cancel() meets it still
    // under way.
    input.params.population = 200;
    input.params.nFreqNodes = 30;
    algoReady(algo, input);
    QSignalSpy cancelled(&algo, &Pxl::BeamsteeringAlgoMom::computationCancelled);
    QSignalSpy finished(&algo, &Pxl::BeamsteeringAlgoMom::computationFinished);
    QTest::ignoreMessage(QtInfoMsg, "MOM Run optimizer...");
    QTest::ignoreMessage(QtInfoMsg, "MOM cancelled");
    QTest::ignoreMessage(QtInfoMsg, "MOM optimization cancelled");
    QVERIFY(algo.run().isEmpty());
    // cancel() does not replace waiting: results and state are checked only after
    // computationCancelled has arrived.
    algo.cancel();
    QVERIFY(cancelled.wait(60000));
    QCOMPARE(cancelled.count(), 1);
    // No FIRization follows: nothing more arrives.
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(algo.optimizerResult().filters.empty());
    QVERIFY(algo.firResult().stacks.empty());
    // The input outlives the cancelled run, so the state falls back to Ready and not to NoInput.
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::Ready);
}

void TestBeamsteeringAlgoMom::failingRunIsReported()
{
    Pxl::BeamsteeringAlgoMom algo;
    Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    algoReady(algo, input);
    // A delay profile of an order the special functions refuse.
    input.params.order = 200;
    // Replaces only the parameters; the array and areas set by algoReady() stay in use.
    algo.setParams(input.params);
    QSignalSpy failed(&algo, &Pxl::BeamsteeringAlgoMom::computationFailed);
    QSignalSpy cancelled(&algo, &Pxl::BeamsteeringAlgoMom::computationCancelled);
    QTest::ignoreMessage(QtInfoMsg, "MOM Run optimizer...");
    QTest::ignoreMessage(QtWarningMsg, "MOM optimization failed: Legendre polynomial of degree 128 out of range");
    // The order passes the checks made by run(), so the error comes up only during the
    // optimisation and is reported by signal, not by the return value.
    QVERIFY(algo.run().isEmpty());
    QVERIFY(failed.wait(60000));
    // The first argument of the first emission carries the bare error text, without the prefix
    // used in the log.
    QCOMPARE(failed.first().first().toString(), QStringLiteral("Legendre polynomial of degree 128 out of range"));
    QCOMPARE(cancelled.count(), 0);
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::Ready);
}

// Changing these parameters after a run rebuilds the filters within setParams() itself: the state
// stays Done and no second run or wait is needed.
void TestBeamsteeringAlgoMom::setParamsMakesNewFilters()
{
    Pxl::BeamsteeringAlgoMom algo;
    const Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    algoReady(algo, input);
    QSignalSpy finished(&algo, &Pxl::BeamsteeringAlgoMom::computationFinished);
    QVERIFY(algo.run().isEmpty());
    QVERIFY(finished.wait(60000));
    // Copying the list keeps hold of the run's own filters whatever setParams() puts into the
    // result, so old and new can be compared below.
    const auto before = algo.optimizerResult().filters;
    const size_t points = before.front()->beams().front()->gains().size();
    Pxl::Mom::OptimizerParams p = input.params;
    p.freqInterpolation = 2;
    p.tightenULF = true;
    algo.setParams(p);
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::Done);
    const auto &after = algo.optimizerResult().filters;
    QCOMPARE(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // Both the filter and the beam inside it must be new objects; a shared beam would let the
        // new interpolation show through in the old filter.
        QVERIFY(after[i] != before[i]);
        QVERIFY(after[i]->beams().front() != before[i]->beams().front());
        QCOMPARE(after[i]->beams().front()->interpolation(), 2);
        QCOMPARE(after[i]->beams().front()->gains().size(), points + 1); // the 10 Hz anchor
        // The published filters of the run stay as they were.
        QCOMPARE(before[i]->beams().front()->interpolation(), 0);
        QCOMPARE(before[i]->beams().front()->gains().size(), points);
    }
    // Switching the option off again must bring back the run's point count, so the extra point is
    // not carried from one rebuild to the next.
    p.tightenULF = false;
    algo.setParams(p);
    QCOMPARE(algo.optimizerResult().filters.front()->beams().front()->gains().size(), points);
}

void TestBeamsteeringAlgoMom::otherArrayMakesReady()
{
    Pxl::BeamsteeringAlgoMom algo;
    const Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    algoReady(algo, input);
    QSignalSpy finished(&algo, &Pxl::BeamsteeringAlgoMom::computationFinished);
    QVERIFY(algo.run().isEmpty());
    QVERIFY(finished.wait(60000));
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::Done);
    // Another array makes the finished result out of date, but the input is still complete, hence
    // Ready.
    algo.setArray(HalcyraTest::makeLineArray(6));
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::Ready);
    // Without areas the input is incomplete even though an array is still set.
    algo.setVirtualAreas({});
    QCOMPARE(algo.state(), Pxl::BeamsteeringAlgoMom::NoInput);
    QVERIFY(algo.channelFirTaps(0).isEmpty());
}

// "what" selects the one change refusedInput() makes to an otherwise valid input; "reason" is the
// exact text expected both from run() and in the log.
void TestBeamsteeringAlgoMom::refusedInput_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no array") << "array" << "No beam-steering array";
    QTest::newRow("no sound area") << "sound" << "No sound area";
    // Three channels with 0 and 2 listed as not steered leave only channel 1.
    QTest::newRow("one steered channel") << "one" << "At least two steered channels are needed";
    QTest::newRow("one height") << "flat" << "The steered channels are all at one height";
    QTest::newRow("no node") << "nodes" << "At least one frequency node is needed";
    // The case sets the limit to 900 Hz: being below 1 kHz is not enough, a node has to fall
    // between the two.
    QTest::newRow("nothing below 1 kHz") << "low" << "The lowest frequency leaves no frequency node below 1 kHz";
    // The case uses 3, one below the smallest population accepted.
    QTest::newRow("small population") << "population" << "The population must be at least 4";
}

void TestBeamsteeringAlgoMom::refusedInput()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    if (what == "array")
        input.array.reset();
    else if (what == "sound")
        input.areas.soundAreas.clear();
    else if (what == "one")
        input.array = HalcyraTest::makeLineArray(3, 0.1, 4.0, 0.04, {0, 2});
    else if (what == "flat")
        input.array = HalcyraTest::makeLineArray(4, 0.0);
    else if (what == "nodes")
        input.params.nFreqNodes = 0;
    else if (what == "low")
        input.params.notBelowFreq = 900.0;
    else if (what == "population")
        input.params.population = 3;
    Pxl::BeamsteeringAlgoMom algo;
    if (input.array)
        algo.setArray(input.array);
    algo.setVirtualAreas(input.areas);
    algo.setParams(input.params);
    // The state before run() differs with what is missing, so it is recorded here and a refusal is
    // required to leave it as it was.
    const Pxl::BeamsteeringAlgoMom::State state = algo.state();
    // This line is logged even for a refused run, ahead of the warning.
    QTest::ignoreMessage(QtInfoMsg, "MOM Run optimizer...");
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("MOM cannot run: ") + reason));
    QCOMPARE(algo.run(), reason);
    QCOMPARE(algo.state(), state);
}

void TestBeamsteeringAlgoMom::firScoreWithoutSoundArea()
{
    Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput();
    input.areas.soundAreas.clear();
    // firize() is called directly, without an object or a run; given no filters it still returns a
    // stack for each of the eight channels.
    const Pxl::BeamsteeringAlgoMom::FirResult result = Pxl::BeamsteeringAlgoMom::firize(input, {});
    QCOMPARE(int(result.stacks.size()), 8);
    for (double f : {100.0, 1000.0, 12000.0}) {
        const Pxl::Mom::OptimizerScore s = result.score(f);
        // QCOMPARE on doubles is relative, so against 0.0 only an exact zero passes; a NaN from
        // averaging over no areas would fail.
        QCOMPARE(s.loudness, 0.0);
        QCOMPARE(s.uniformity, 0.0);
        QCOMPARE(s.silence, 0.0);
        QCOMPARE(s.total, 0.0);
    }
}

HALCYRA_TEST_MAIN(TestBeamsteeringAlgoMom)
#include "tst_beamsteeringalgomom.moc"
