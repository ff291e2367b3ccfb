// The designer's signal-flow model: routing from input types, the size of the
// calculator graph, relayed signals, latency and sample-rate changes, FIR
// designs after every rebuild (also while older designs still run), and a
// channel whose FIR cannot be computed.
#include "pxl/curves/signalflowsim.h"

#include "pxa/dsp/firfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "support/developerpresets.h"
#include "support/fakemeasurementlist.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <cmath>

using Pxl::FullCurveId;
using Pxl::SignalFlowSim;

namespace {

void flowBypassFirs(Pxa::DPreset &preset)
{
    // Needs a crossover-fir node under every output, so it has to run before a test removes one.
    for (Pxa::TreeItem *output : preset.deviceItem()->children("output"))
        output->child("crossover-fir")->setChildValue("active", false);
}

// Short designs, so that a test does not wait for long ones.
void flowDesignFirs(Pxa::DPreset &preset)
{
    for (Pxa::TreeItem *output : preset.deviceItem()->children("output")) {
        Pxa::TreeItem *fir = output->child("crossover-fir");
        fir->setChildValue("active", true);
        fir->setChildValue("algorithm-id", 0);
        fir->setChildValue("taps", 256);
        // Presets without input types lack this node. Where it exists, every output is set to type
        // 0, which overrides the output types given to flowSetTypes() before.
        if (output->hasChild("inputtype"))
            output->setChildValue("inputtype", 0);
    }
}

void flowSetTypes(Pxa::DPreset &preset, const QList<int> &inputTypes, const QList<int> &outputTypes)
{
    // The counts come first because the loops below address children that must already exist.
    preset.setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), inputTypes.size());
    preset.setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), outputTypes.size());
    for (int i = 0; i < inputTypes.size(); ++i)
        preset.item(Pxa::TIAddr{"device", "input", i})->setChildValue("inputtype", inputTypes[i]);
    for (int o = 0; o < outputTypes.size(); ++o)
        preset.item(Pxa::TIAddr{"device", "output", o})->setChildValue("inputtype", outputTypes[o]);
}

} // namespace

using FlowRouting = QHash<int, QList<int>>;
// QTest::addColumn and QFETCH need the type known to the meta-type system. The alias is needed
// because the comma in QHash<int, QList<int>> would split the macro's argument.
Q_DECLARE_METATYPE(FlowRouting)

class TestSignalFlowSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void routingFollowsInputTypes_data();
    void routingFollowsInputTypes();
    void presetWithoutInputTypesFeedsEveryOutput();
    void targetDelayChangesLatencyOnly();
    void newSampleRateRebuilds();
    void everyFirIsDesignedAfterARebuild();
    void rebuildWhileDesignsRun();
    void failingFirStillCompletes_data();
    void failingFirStillCompletes();
    void unknownOrIncompleteCurvesGiveEmptyResults();
    void compensatedFirWaysSumFlatAtTheTargetLatency_data();
    void compensatedFirWaysSumFlatAtTheTargetLatency();

private:
    DeveloperPresets m_presets;
};

void TestSignalFlowSim::routingFollowsInputTypes_data()
{
    QTest::addColumn<QList<int>>("inputTypes");
    QTest::addColumn<QList<int>>("outputTypes");
    QTest::addColumn<FlowRouting>("routing");
    // 0 and 1 belong to the combined id 2; 3 and 4 to 5.
    QTest::newRow("types 0 and 1, outputs 0, 1, 2")
        << QList<int>{0, 1} << QList<int>{0, 1, 2} << FlowRouting{{0, {0, 2}}, {1, {1, 2}}};
    // Type 5 matches neither input, so output 1 is left out. Input 1 finds no output of type 1 or
    // 2, but keeps its entry with an empty list.
    QTest::newRow("an output no input feeds")
        << QList<int>{0, 1} << QList<int>{0, 5, 0} << FlowRouting{{0, {0, 2}}, {1, {}}};
    // The combined id works one way only: input type 2 feeds the outputs of type 2 but not output
    // 1, whose type is 0.
    QTest::newRow("combined input type") << QList<int>{2} << QList<int>{2, 0, 2} << FlowRouting{{0, {0, 2}}};
}

void TestSignalFlowSim::routingFollowsInputTypes()
{
    QFETCH(QList<int>, inputTypes);
    QFETCH(QList<int>, outputTypes);
    QFETCH(FlowRouting, routing);
    auto preset = m_presets.make(6500);
    flowSetTypes(*preset, inputTypes, outputTypes);
    flowBypassFirs(*preset);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    QCOMPARE(sim.routing(), routing);
    // A set, because an output fed by two inputs still has only one group of calculators.
    QSet<int> fed;
    for (const QList<int> &outputs : routing)
        for (int o : outputs)
            fed.insert(o);
    // Seven calculators for each fed output and five for each input, even one that feeds nothing.
    // The first row gives 7 * 3 + 5 * 2 = 31, the second 7 * 2 + 5 * 2 = 24.
    QCOMPARE(sim.calculatorCount(), 7 * fed.size() + 5 * routing.size());
    // The seven types in this loop and the five in the next are the ones counted above; an output
    // without an input has none of them.
    for (int o = 0; o < outputTypes.size(); ++o) {
        for (int type : {0, 1, 2, 3, 4, 5, 10})
            QCOMPARE(sim.hasCurve(FullCurveId(type, 1, o)), fed.contains(o));
    }
    for (int i = 0; i < inputTypes.size(); ++i)
        for (int type : {2, 4, 6, 8, 9})
            QVERIFY(sim.hasCurve(FullCurveId(type, 0, i)));
    // An output that does not exist gives an empty list rather than an error.
    QVERIFY(sim.resultKinds(FullCurveId(3, 1, 99)).isEmpty());
    // Type 3 is Fir, asked for the first output that input 0 feeds. The comparison includes the
    // order of the kinds.
    QCOMPARE(sim.resultKinds(FullCurveId(3, 1, routing.value(0).value(0))),
             (QList<Pxl::CurveResultKind>{Pxl::CurveResultKind::Curve, Pxl::CurveResultKind::FirFilter,
                                          Pxl::CurveResultKind::GridResponse}));
}

void TestSignalFlowSim::presetWithoutInputTypesFeedsEveryOutput()
{
    auto preset = m_presets.make(4000);
    // Three outputs and one routed input give 7 * 3 + 5 = 26 calculators.
    preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 3);
    flowBypassFirs(*preset);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    QCOMPARE(sim.routing(), (FlowRouting{{0, {0, 1, 2}}}));
    QCOMPARE(sim.calculatorCount(), 7 * 3 + 5);
    QCOMPARE(sim.inputCount(), preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input")));
}

void TestSignalFlowSim::targetDelayChangesLatencyOnly()
{
    auto preset = m_presets.make(6500);
    flowSetTypes(*preset, {0}, {0, 0, 0, 0});
    flowBypassFirs(*preset);
    FakeMeasurementList measurements;
    // The simulation gets plain pointers to the preset and the measurements. Both are declared
    // before it, so they are destroyed after it.
    SignalFlowSim sim(preset.get(), &measurements);
    QSignalSpy latency(&sim, &SignalFlowSim::latencyChanged);
    QSignalSpy routing(&sim, &SignalFlowSim::routingChanged);
    // The spies exist only since after the construction, so they count this edit alone. No event
    // loop runs before the checks: the signal must be emitted during setValue().
    QVERIFY(preset->setValue(Pxa::TIAddr{"device", "output", 3, "crossover-fir", "target-delay"}, 7.0));
    QCOMPARE(latency.count(), 1);
    QCOMPARE(latency.at(0).at(0).toInt(), 3);
    QCOMPARE(latency.at(0).at(1).toDouble(), 7.0);
    QCOMPARE(sim.targetDelay(3), 7.0);
    // A rebuild of the graph would announce a new routing, so a count of zero shows that the graph
    // was kept.
    QCOMPARE(routing.count(), 0);
}

void TestSignalFlowSim::newSampleRateRebuilds()
{
    auto preset = m_presets.make(6500);
    flowSetTypes(*preset, {0}, {0, 0});
    flowBypassFirs(*preset);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    QCOMPARE(sim.sampleRate(), 48000.0);
    // Two separate spies could not tell which signal came first, so both slots write into one
    // list.
    QStringList order;
    connect(&sim, &SignalFlowSim::samplerateChanged, this, [&order]() { order << "samplerate"; });
    connect(&sim, &SignalFlowSim::routingChanged, this, [&order]() { order << "routing"; });
    QVERIFY(preset->setValue(Pxa::TIAddr{"device", "samplerate"}, 96000));
    // The new rate is announced before the routing, so a slot on routingChanged can already rely
    // on it.
    QCOMPARE(order, (QStringList{"samplerate", "routing"}));
    QCOMPARE(sim.sampleRate(), 96000.0);
    const FullCurveId iir(FullCurveId::Iir, 1, 1), fir(FullCurveId::Fir, 1, 1);
    // Only the Iir curve is requested. The Fir curve must complete without a request, as the
    // rebuild starts the FIRs itself.
    sim.requestRecompute(iir);
    QTRY_VERIFY(sim.isComplete(iir) && sim.isComplete(fir));
    // The frequency axis ends at half the new rate: 96000 / 2 = 48000 Hz.
    QCOMPARE(sim.curve(iir).frequencies.last(), 48000.0);
    QCOMPARE(sim.curve(fir).frequencies.size(), 1000);
    QCOMPARE(sim.firFilter(fir)->grid().sampleRate, 96000.0);
}

void TestSignalFlowSim::everyFirIsDesignedAfterARebuild()
{
    auto preset = m_presets.make(6500);
    flowSetTypes(*preset, {0}, {0, 0});
    flowDesignFirs(*preset);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    QSignalSpy done(&sim, &SignalFlowSim::allFirsCompleted);
    // The designs start with the construction but cannot be finished yet, so the spy is in place
    // before the signal comes.
    QVERIFY(!sim.allFirsComplete());
    QVERIFY(done.wait(60000));
    // One signal for both outputs together, not one for each FIR.
    QCOMPARE(done.count(), 1);
    QVERIFY(sim.allFirsComplete());
    for (int o : {0, 1}) {
        const FullCurveId id(FullCurveId::Fir, 1, o);
        QVERIFY(sim.errorText(id).isEmpty());
        QCOMPARE(sim.firFilter(id)->taps().n_elem, arma::uword(256));
        // The lookup by output index and the one by curve id must lead to the same filter.
        QCOMPARE(sim.outputFir(o), sim.firFilter(id));
        QVERIFY(sim.firLatency(id) >= 0);
    }
    // An edit of the FIR settings designs that FIR again and announces it.
    QVERIFY(preset->setValue(Pxa::TIAddr{"device", "output", 1, "crossover-fir", "taps"}, 128));
    // The spy already holds the first signal; wait() returns true only for a further one, so this
    // waits for the new design.
    QVERIFY(done.wait(60000));
    QCOMPARE(sim.firFilter(FullCurveId(FullCurveId::Fir, 1, 1))->taps().n_elem, arma::uword(128));
}

void TestSignalFlowSim::rebuildWhileDesignsRun()
{
    auto preset = m_presets.make(6500);
    flowSetTypes(*preset, {0, 1}, {0, 0, 0, 1});
    // Also sets output 3 back to type 0, so the values 1, 0, 1, 0 written below are four real
    // changes.
    flowDesignFirs(*preset);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    QSignalSpy done(&sim, &SignalFlowSim::allFirsCompleted);
    QSignalSpy routing(&sim, &SignalFlowSim::routingChanged);
    // Let the first designs start, then rebuild a few times in a burst.
    QTRY_VERIFY(!sim.allFirsComplete() && sim.firFilter(FullCurveId(3, 1, 0)) == nullptr);
    // Gives the running designs a moment, so that the rebuilds overtake work in progress and not
    // just a queue.
    QTest::qWait(5);
    for (int type : {1, 0, 1, 0})
        QVERIFY(preset->setValue(Pxa::TIAddr{"device", "output", 3, "inputtype"}, type));
    QVERIFY(routing.count() >= 4);
    // (The preset's rules may drop the input no output takes.)
    QCOMPARE(sim.routing().value(0), (QList<int>{0, 1, 2, 3}));
    // Holds in both cases: value() gives an empty list for an input that was dropped as well as
    // for one that feeds nothing.
    QVERIFY(sim.routing().value(1).isEmpty());
    QVERIFY(done.wait(60000));
    QVERIFY(sim.allFirsComplete());
    for (int o = 0; o < 4; ++o)
        QVERIFY(sim.firFilter(FullCurveId(FullCurveId::Fir, 1, o)));
    // Designs of the dropped graphs that still finish change nothing here.
    QTest::qWait(200);
    // Late results of older graphs must not announce completion a second time.
    QCOMPARE(done.count(), 1);
    // Takes the number of inputs from the routing, since it may be one or two: 28 + 5 = 33 or 28 +
    // 10 = 38 calculators.
    QCOMPARE(sim.calculatorCount(), 7 * 4 + 5 * sim.routing().size());
}

void TestSignalFlowSim::failingFirStillCompletes_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("no crossover-fir") << "missing" << "crossover-fir";
    // A tree refuses an "inputtype" of 26 (the computation's range check is
    // for trees read without their schema), so that fault has no row here.
}

void TestSignalFlowSim::failingFirStillCompletes()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    std::unique_ptr<Pxa::DPreset> preset;
    preset = m_presets.make(6500);
    flowSetTypes(*preset, {0}, {0, 0});
    // Has to come before the node is removed, because it reaches into the crossover-fir of every
    // output.
    flowBypassFirs(*preset);
    Pxa::TreeItem *output1 = preset->item(Pxa::TIAddr{"device", "output", 1});
    if (fault == "missing") {
        // The schema insists on the node; a damaged tree may still lack it.
        Pxa::TreeItem *node = output1->child("crossover-fir");
        // Once detached, the node no longer belongs to the tree, so the test has to delete it.
        node->detachFromParent();
        delete node;
    } else {
        output1->child("crossover-fir")->setChildValue("active", true);
        output1->setChildValue("inputtype", 26);
        QCOMPARE(output1->childValue("inputtype").toInt(), 26);
    }
    FakeMeasurementList measurements;
    // Registered before the construction, because the simulation starts its FIRs there and the
    // warning may follow at once. A missing warning fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FullCurveId\\(Fir, Output, 1\\) failed: "));
    SignalFlowSim sim(preset.get(), &measurements);
    // The output stays in the routing although its FIR cannot be computed.
    QVERIFY(sim.routing().value(0).contains(1));
    QSignalSpy done(&sim, &SignalFlowSim::allFirsCompleted);
    // A failed FIR counts as completed; otherwise anything waiting for this signal would wait
    // forever.
    QVERIFY(done.wait(10000));
    const FullCurveId fir(FullCurveId::Fir, 1, 1);
    // Complete therefore does not mean usable: the error text tells the two apart, and the results
    // are a null filter, an empty curve and a latency of -1.
    QVERIFY(sim.isComplete(fir));
    QVERIFY2(sim.errorText(fir).contains(error), qPrintable(sim.errorText(fir)));
    QVERIFY(sim.firFilter(fir) == nullptr);
    QVERIFY(sim.curve(fir).response.isEmpty());
    QCOMPARE(sim.firLatency(fir), -1);
    // The output total that needs this FIR fails the same way and completes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FullCurveId\\(Net, Output, 1\\) failed: "));
    sim.requestRecompute(FullCurveId(FullCurveId::Net, 1, 1));
    QTRY_VERIFY(sim.isComplete(FullCurveId(FullCurveId::Net, 1, 1)));
    // The failure is passed on as an empty spectrum, not as a total that silently leaves out the
    // FIR.
    QVERIFY(sim.spectrum(FullCurveId(FullCurveId::Net, 1, 1)).values.is_empty());
}

void TestSignalFlowSim::unknownOrIncompleteCurvesGiveEmptyResults()
{
    auto preset = m_presets.make(6500);
    flowSetTypes(*preset, {0}, {0});
    flowDesignFirs(*preset);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId fir(FullCurveId::Fir, 1, 0);
    // Designing: nothing to read yet.
    QVERIFY(!sim.isComplete(fir));
    // A design still running gives the same empty results as a failed one, so a caller has to ask
    // isComplete() to tell them apart.
    QVERIFY(sim.firFilter(fir) == nullptr);
    QCOMPARE(sim.firLatency(fir), -1);
    QVERIFY(sim.curve(fir).response.isEmpty());
    QVERIFY(sim.responseOnGrid(fir, Pxa::FrequencyGrid::standard()).values.is_empty());
    // The preset has a single output, so index 7 is outside the graph.
    const FullCurveId unknown(FullCurveId::Fir, 1, 7);
    QVERIFY(!sim.hasCurve(unknown));
    QVERIFY(!sim.isComplete(unknown));
    QVERIFY(sim.spectrum(unknown).values.is_empty());
    QVERIFY(sim.firFilter(unknown) == nullptr);
    QSignalSpy done(&sim, &SignalFlowSim::allFirsCompleted);
    QVERIFY(done.wait(60000));
    // The same call that gave nothing during the design now fills the whole standard grid.
    QCOMPARE(sim.responseOnGrid(fir, Pxa::FrequencyGrid::standard()).values.n_elem, arma::uword(8193));
}

// A 2-way box whose crossover FIRs equalise the measurements (woofer 90 dB,
// 55 Hz high-pass, 3.5 kHz low-pass, 2.9 ms; tweeter 92 dB, 1.1 kHz
// high-pass, 2.8 ms), Linkwitz-Riley 24 dB/oct at 2 kHz, 512 taps, target
// 100 dB and 5 ms, with measured delays of 3.02 and 2.84 ms at the default
// 4 m microphone distance. The pre-FIR delays come from the automatic rule or
// are typed (the same for both ways); either way the ways stay aligned: the
// sum lies within 1 dB of the ideal crossover sum (SciPy) from 300 Hz to
// 10 kHz (below, 512 taps at 48 kHz, 94 Hz apart, leave a ripple of about
// 2 dB in the woofer's equalised 55 Hz high-pass), and the latency after the flight time (the median group delay of
// the sum from 1 to 10 kHz) is the target within 0.1 ms, a thirtieth of the
// error of a measured delay counted twice.
void TestSignalFlowSim::compensatedFirWaysSumFlatAtTheTargetLatency_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("typedPreDelay");
    QTest::newRow("automatic pre-FIR delay") << true << 0;
    // The typed number is written only in this row; the 0 of the automatic row is never used.
    QTest::newRow("typed pre-FIR delay 398 samples") << false << 398;
}

void TestSignalFlowSim::compensatedFirWaysSumFlatAtTheTargetLatency()
{
    QFETCH(bool, automatic);
    QFETCH(int, typedPreDelay);

    auto context = QSharedPointer<TestPresetContext>::create();
    // Ids 1 and 2 are used again for the spectra and for each output's measurement-id, o + 1.
    // These delays are in milliseconds, while those in the oracle's input are in seconds.
    context->setMeasurementDelay(1, 3.02);
    context->setMeasurementDelay(2, 2.84);
    auto preset = m_presets.make(6500, context);
    flowSetTypes(*preset, {0}, {0, 0});
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    // The oracle gets the simulation's own frequencies, so that its levels and the computed curve
    // can be compared index by index.
    const QVector<double> frequencies = sim.frequencies();

    QJsonArray freqs;
    for (double f : frequencies)
        freqs.append(f);
    // These numbers repeat what the test sets elsewhere: rate and points match the grid of the
    // responses below, and crossover, upper edge and target level match the FIR settings. A change
    // on one side only compares two different boxes.
    QJsonObject input{{"fs", 96000},
                      {"points", 16385},
                      {"ways", QJsonArray{QJsonObject{{"spl", 90},
                                                      {"highpass", QJsonArray{55, 2}},
                                                      {"lowpass", QJsonArray{3500, 2}},
                                                      {"delay", 0.0029}},
                                          QJsonObject{{"spl", 92},
                                                      {"highpass", QJsonArray{1100, 2}},
                                                      {"delay", 0.0028}}}},
                      {"crossover", 2000},
                      {"upper", QJsonArray{22000, 2}},
                      {"design_fs", 48000},
                      {"target_spl", 100},
                      {"freqs", freqs}};
    const HalcyraTest::PythonOracleOutput oracle = HalcyraTest::runPythonOracle(
        QStringLiteral(CURVES_TEST_DIR "/fir_compensation_reference.py"), QJsonDocument(input));
    // A script that could not run fails here with its own message, before its output is used.
    QVERIFY2(oracle.error.isEmpty(), qPrintable(oracle.error));
    const QJsonArray spectra = oracle.json.object().value("measurements").toArray();
    const QJsonArray sumDb = oracle.json.object().value("sum_db").toArray();
    QCOMPARE(sumDb.size(), frequencies.size());
    for (int m = 0; m < 2; ++m) {
        const QJsonArray values = spectra.at(m).toArray();
        Pxa::SampledResponse response;
        response.grid = Pxa::FrequencyGrid::withPoints(96000.0, 16385u);
        response.values.set_size(arma::uword(values.size()));
        // Each value is a pair of real and imaginary part.
        for (int k = 0; k < values.size(); ++k)
            response.values[arma::uword(k)] = std::complex<float>(float(values.at(k).toArray().at(0).toDouble()),
                                                                  float(values.at(k).toArray().at(1).toDouble()));
        measurements.setMeasurement(m + 1, response);
    }

    // Written through the preset's rules, as the designer's editors write.
    const auto set = [&preset](const Pxa::TIAddr &address, const QVariant &value) {
        // The result of the write is dropped here; the settings that decide between the two rows
        // are read back after the loop.
        preset->setValue(address, value);
    };
    set(Pxa::TIAddr{"device", "auto-pre-delay"}, automatic);
    for (int o = 0; o < 2; ++o) {
        const Pxa::TIAddr output{"device", "output", o};
        const Pxa::TIAddr fir{output, "crossover-fir"};
        // Edge 0 is the output's high-pass, edge 1 its low-pass: the woofer
        // has its low-pass only, the tweeter its high-pass and a 2nd order
        // Butterworth low-pass at 22 kHz.
        set(Pxa::TIAddr{fir, "low-pass-only"}, o == 0);
        for (int edge = 0; edge < 2; ++edge) {
            // For the woofer (o = 0) edge 1 is the crossover and gets 2000 Hz, characteristic 3,
            // order 4, while edge 0 gets 22000, 2, 2. For the tweeter the two are exchanged.
            const bool crossover = edge == (o == 0 ? 1 : 0);
            set(Pxa::TIAddr{fir, "frequency", edge}, crossover ? 2000 : 22000);
            set(Pxa::TIAddr{fir, "characteristic", edge}, crossover ? 3 : 2);
            set(Pxa::TIAddr{fir, "order", edge}, crossover ? 4 : 2);
        }
        set(Pxa::TIAddr{fir, "taps"}, 512);
        set(Pxa::TIAddr{fir, "target-spl"}, 100.0);
        set(Pxa::TIAddr{fir, "target-delay"}, 5.0);
        set(Pxa::TIAddr{fir, "equalize-measurement"}, true);
        set(Pxa::TIAddr{fir, "algorithm-id"}, 0);
        set(Pxa::TIAddr{fir, "active"}, true);
        set(Pxa::TIAddr{output, "measurement-id"}, o + 1);
        if (!automatic)
            set(Pxa::TIAddr{output, "pre-fir-delay"}, typedPreDelay);
    }
    // The preset's rules could have changed these values during the later writes, and then both
    // rows would test the same case.
    QCOMPARE(preset->value(Pxa::TIAddr{"device", "auto-pre-delay"}).toBool(), automatic);
    if (!automatic) {
        for (int o = 0; o < 2; ++o)
            QCOMPARE(preset->value(Pxa::TIAddr{"device", "output", o, "pre-fir-delay"}).toInt(), typedPreDelay);
    }
    // The expected latency leaves out the flight time over this distance, so another default would
    // shift the result.
    QCOMPARE(preset->value(Pxa::TIAddr{"device", "measurement-mic-distance"}).toDouble(), 4.0);

    const FullCurveId sum(FullCurveId::Sum, 0, 0);
    QSignalSpy done(&sim, &SignalFlowSim::allFirsCompleted);
    // Polls the state instead of waiting for the signal: the many edits above can start several
    // designs, and an earlier completion must not count.
    QTRY_VERIFY_WITH_TIMEOUT(sim.allFirsComplete(), 120000);
    // Requested only once the FIRs are complete, so that the sum is computed from the final
    // filters.
    sim.requestRecompute(sum);
    QTRY_VERIFY_WITH_TIMEOUT(sim.isComplete(sum), 60000);
    const Pxl::CurvePoints points = sim.curve(sum);
    // From here on, index k means the same frequency in the curve and in sum_db.
    QCOMPARE(points.frequencies, frequencies);

    QStringList off;
    QVector<double> delaysMs;
    for (int k = 0; k < frequencies.size(); ++k) {
        const double f = frequencies[k];
        if (f < 300.0 || f > 10000.0)
            continue;
        // The level is relative to 20 micropascals: a magnitude of 2 gives 20 * log10(2 / 2e-5) =
        // 100 dB.
        const double level = 20.0 * std::log10(std::abs(points.response[k]) / 2e-5);
        // Deviations are collected, so that a failure lists every frequency that is off and not
        // just the first.
        if (std::abs(level - sumDb.at(k).toDouble()) > 1.0)
            off << QStringLiteral("%1 Hz: %2 dB, ideal %3 dB").arg(f).arg(level).arg(sumDb.at(k).toDouble());
        if (f >= 1000.0 && k + 1 < frequencies.size()) {
            // The phase step between neighbouring points gives the group delay: a turn of -0.314
            // rad over 10 Hz is 0.314 / (2 pi * 10) = 5 ms. std::arg only covers one turn, so for
            // 5 ms the points must lie less than 100 Hz apart.
            const double turn = std::arg(points.response[k + 1] / points.response[k]);
            delaysMs << -turn / (2.0 * M_PI * (frequencies[k + 1] - f)) * 1000.0;
        }
    }
    QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
    std::sort(delaysMs.begin(), delaysMs.end());
    // The median ignores single outliers that ripple puts into the phase steps and that would pull
    // a mean away.
    const double latency = delaysMs.at(delaysMs.size() / 2);
    QVERIFY2(std::abs(latency - 5.0) < 0.1, qPrintable(QStringLiteral("latency %1 ms").arg(latency)));
}

HALCYRA_TEST_MAIN(TestSignalFlowSim)
#include "tst_signalflowsim.moc"
