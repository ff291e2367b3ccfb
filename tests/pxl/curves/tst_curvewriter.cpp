// The curve export: which curves go into which file, waiting for the
// simulation, the files as the SPK reader reads them back, and every way a
// save can fail ending in the error callback rather than in silence.
#include "pxa/dsp/spkreader.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "pxl/curves/curvewriter.h"
#include "pxl/curves/signalflowsim.h"
#include "support/developerpresets.h"
#include "support/fakecurvesimulation.h"
#include "support/fakemeasurementlist.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace Pxl;

namespace {

// Every value of a curve tells its identity: type + 10 side as the real part,
// the index as the imaginary part.
Pxa::SampledResponse writerIdentityValues(const FullCurveId &id, const Pxa::FrequencyGrid &grid)
{
    Pxa::SampledResponse out;
    out.grid = grid;
    out.values.set_size(grid.pointCount);
    // Output 3's Fir curve, for example, becomes 3 + 10 * 1 = 13 with imaginary part 3 at every
    // grid point, so a curve in the wrong file or channel shows in a single value.
    out.values.fill(std::complex<float>(float(id.type() + 10 * id.side()), float(id.index())));
    return out;
}

// Every curve the writer exports for the routing, complete.
void writerAddAllCurves(FakeCurveSimulation &sim)
{
    // Reads the inputs and the routing, so both have to be set before the call; outputs routed
    // afterwards have no curves. An input missing from the routing gets its three input curves
    // only.
    for (int i = 0; i < sim.inputs; ++i) {
        for (int type : {FullCurveId::Sum, FullCurveId::Iir, FullCurveId::Net})
            sim.addCurve(FullCurveId(type, 0, i), {1, 3});
        for (int o : sim.routing.value(i))
            for (int type : {FullCurveId::Iir, FullCurveId::Fir, FullCurveId::NetFilter, FullCurveId::Net})
                sim.addCurve(FullCurveId(type, 1, o), {1, 3});
    }
    // Replaces the sampler, so a test that needs its own has to install it after this call.
    sim.sampled = writerIdentityValues;
}

QList<arma::cx_fvec> writerReadChannels(const QString &path, Pxa::FrequencyGrid *grid = nullptr)
{
    // The reader takes over the stream. Binary mode keeps the platform from translating line ends
    // inside the sample data.
    Pxa::SpkReader reader(std::make_unique<std::ifstream>(path.toStdString(), std::ios::binary));
    if (grid)
        *grid = reader.grid();
    QList<arma::cx_fvec> channels;
    // readChannel() takes no index: each call moves on to the next channel, so the list keeps the
    // order of the file.
    for (int c = 0; c < reader.channelCount(); ++c)
        channels.append(reader.readChannel());
    return channels;
}

void writerSetTypes(Pxa::DPreset &preset, const QList<int> &inputTypes, const QList<int> &outputTypes)
{
    // The children have to exist before their types can be written, so both counts come first.
    preset.setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"), inputTypes.size());
    preset.setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), outputTypes.size());
    for (int i = 0; i < inputTypes.size(); ++i)
        preset.item(Pxa::TIAddr{"device", "input", i})->setChildValue("inputtype", inputTypes[i]);
    for (int o = 0; o < outputTypes.size(); ++o) {
        Pxa::TreeItem *output = preset.item(Pxa::TIAddr{"device", "output", o});
        output->setChildValue("inputtype", outputTypes[o]);
        // An inactive FIR still has a curve, and the export still writes it.
        output->child("crossover-fir")->setChildValue("active", false);
    }
}

// The callbacks of one save.
struct WriterOutcome
{
    int finished = 0;
    QStringList errors;
    // Both callbacks capture this, so the object must stay where it is, uncopied, for as long as
    // the writer may call them.
    CurveWriter::FinishedCallback onFinished() { return [this]() { ++finished; }; }
    CurveWriter::ErrorCallback onError() { return [this](const QString &text) { errors << text; }; }
};

} // namespace

class TestCurveWriter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so the types are registered before
    // any spy or connection needs them.
    void initTestCase() { Pxl::registerMetaTypes(); }
    void completeCurvesAreWrittenAtOnce();
    void waitsForTheRealSimulation();
    void failuresEndTheSave_data();
    void failuresEndTheSave();
    void aFailingComputationEndsAWaitingSave();
};

void TestCurveWriter::completeCurvesAreWrittenAtOnce()
{
    FakeCurveSimulation sim;
    sim.inputs = 2;
    // Routing in an order other than the channels': the files follow the index.
    sim.routing = {{0, {3, 1}}, {1, {2}}};
    writerAddAllCurves(sim);
    CurveWriter writer(&sim);
    QTemporaryDir dir;
    // An existing folder is used without complaint.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("curves")));
    const QString folder = dir.filePath(QStringLiteral("curves"));
    QSignalSpy saving(&writer, &CurveWriter::savingCurves);
    QSignalSpy finished(&writer, &CurveWriter::finishedSavingCurves);
    WriterOutcome outcome;
    writer.saveCurves(folder, outcome.onFinished(), outcome.onError());
    // No event loop has run since saveCurves(), so with every curve complete the callback must
    // have come from inside that call.
    QCOMPARE(outcome.finished, 1);
    QCOMPARE(outcome.errors, QStringList());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(saving.count(), 1);
    // The signal carries the folder's own name, not its full path.
    QCOMPARE(saving.first().first().toString(), QStringLiteral("curves"));
    QVERIFY(!writer.isPending());
    QVERIFY(sim.recomputeRequests.isEmpty());

    // Each pair is (type + 10 * side, index). The outputs stand as 1, 2, 3 although input 0 lists
    // them as 3, 1 and input 1 adds 2: channels are sorted by output index across all inputs.
    const QMap<QString, QList<std::complex<float>>> expected{
        {"total_without_master_eq_by_input.spk", {{6, 0}, {6, 1}}},
        {"master_eq_by_input.spk", {{2, 0}, {2, 1}}},
        {"total_by_input.spk", {{4, 0}, {4, 1}}},
        {"iir_pre_fir_eq_by_output.spk", {{12, 1}, {12, 2}, {12, 3}}},
        {"fir_by_output.spk", {{13, 1}, {13, 2}, {13, 3}}},
        {"total_filter_by_output.spk", {{15, 1}, {15, 2}, {15, 3}}},
        {"total_by_output.spk", {{14, 1}, {14, 2}, {14, 3}}},
    };
    // The count catches a file too many, which the loop over the expected names would miss.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        Pxa::FrequencyGrid grid;
        const QList<arma::cx_fvec> channels = writerReadChannels(QDir(folder).filePath(it.key()), &grid);
        QCOMPARE(grid.sampleRate, 48000.0);
        QCOMPARE(grid.pointCount, 8193u);
        QCOMPARE(channels.size(), it.value().size());
        for (int c = 0; c < channels.size(); ++c) {
            QCOMPARE(channels[c].n_elem, arma::uword(8193));
            QCOMPARE(channels[c][0], it.value()[c]);
            // The values are constant over the grid, so the first and the last one show that the
            // channel was read from end to end.
            QCOMPARE(channels[c][8192], it.value()[c]);
        }
    }
}

// Input 1 feeds outputs 2 and 3, input 0 output 3 (type 2 belongs to both
// inputs' types 0 and 1); nothing is computed before the save asks.
void TestCurveWriter::waitsForTheRealSimulation()
{
    DeveloperPresets presets;
    auto preset = presets.make(6500);
    // Outputs 0 and 1 have type 5, which neither input feeds, so they must not appear in the
    // files.
    writerSetTypes(*preset, {0, 1}, {5, 5, 1, 2});
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    QCOMPARE(sim.outputsOfInput(0), QList<int>{3});
    QCOMPARE(sim.outputsOfInput(1), (QList<int>{2, 3}));
    CurveWriter writer(&sim);
    QTemporaryDir dir;
    // This folder does not exist yet; the save has to create it.
    const QString folder = dir.filePath(QStringLiteral("export"));
    QSignalSpy finished(&writer, &CurveWriter::finishedSavingCurves);
    WriterOutcome outcome;
    writer.saveCurves(folder, outcome.onFinished(), outcome.onError());
    // Shows that the save did not finish inside the call; otherwise the spy would wait for a
    // signal that had already passed.
    QVERIFY(writer.isPending());
    QVERIFY(finished.wait(30000));
    QCOMPARE(outcome.finished, 1);
    QCOMPARE(outcome.errors, QStringList());

    const Pxa::FrequencyGrid grid = CurveWriter::fileGrid();
    const QList<arma::cx_fvec> fir = writerReadChannels(QDir(folder).filePath("fir_by_output.spk"));
    QCOMPARE(fir.size(), 3);
    // Output 3 is fed by both inputs and is written once for each, so three channels come from two
    // different outputs.
    const QList<int> outputs{2, 3, 3};
    for (int c = 0; c < 3; ++c) {
        const Pxa::SampledResponse values = sim.sampledCurve(FullCurveId(FullCurveId::Fir, 1, outputs[c]), grid);
        // A tolerance of zero asks for identical floats: the file must hold the simulation's
        // values unrounded. Different lengths also compare as unequal.
        QVERIFY(arma::approx_equal(fir[c], values.values, "absdiff", 0.0f));
    }
    const QList<arma::cx_fvec> totals = writerReadChannels(QDir(folder).filePath("total_by_input.spk"));
    QCOMPARE(totals.size(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(arma::approx_equal(totals[i], sim.sampledCurve(FullCurveId(FullCurveId::Net, 0, i), grid).values,
                                   "absdiff", 0.0f));
}

void TestCurveWriter::failuresEndTheSave_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder below a regular file") << "file" << "Failed to create the folder";
    // The messages are fragments, looked for anywhere in the error text. This one, "cannot be
    // computed", is for a curve the simulation does not know; "could not be computed" is for one
    // that completed with an error.
    QTest::newRow("unknown curve") << "unknown" << "FullCurveId(Iir, Output, 7) cannot be computed.";
    QTest::newRow("failed computation") << "failed" << "FullCurveId(Net, Input, 0) could not be computed: no FIR";
    QTest::newRow("curve without values") << "novalues" << "fir_by_output.spk: FullCurveId(Fir, Output, 0) has no values";
    QTest::newRow("file that cannot be written") << "unwritable" << "total_by_input.spk";
    QTest::newRow("256 inputs") << "many" << "Too many curves for one file: 256 in total_without_master_eq_by_input.spk";
}

void TestCurveWriter::failuresEndTheSave()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    FakeCurveSimulation sim;
    sim.routing = {{0, {0}}};
    if (fault == QLatin1String("many"))
        sim.inputs = 256;
    writerAddAllCurves(sim);
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("curves"));
    if (fault == QLatin1String("file")) {
        QFile plain(dir.filePath(QStringLiteral("plain")));
        // Opening for writing creates the file, and it stays on disk after the QFile is gone. No
        // folder can be made below it.
        QVERIFY(plain.open(QIODevice::WriteOnly));
        folder = dir.filePath(QStringLiteral("plain/curves"));
    } else if (fault == QLatin1String("unknown")) {
        // Changed after the curves were added, so output 7 is routed but has no curves; its Iir
        // curve is the one reported.
        sim.routing = {{0, {0, 7}}};
    } else if (fault == QLatin1String("failed")) {
        // The curve stays complete and only gains an error text, so the writer has to look at the
        // error even when there is nothing to wait for.
        sim.errors.insert(FullCurveId(FullCurveId::Net, 0, 0), QStringLiteral("no FIR"));
    } else if (fault == QLatin1String("novalues")) {
        // Only Fir curves come back empty; the others keep their identity values, so the error
        // must name the Fir file.
        sim.sampled = [](const FullCurveId &id, const Pxa::FrequencyGrid &grid) {
            return id.type() == FullCurveId::Fir ? Pxa::SampledResponse() : writerIdentityValues(id, grid);
        };
    } else if (fault == QLatin1String("unwritable")) {
        // A folder where the file should go: no file can replace it.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/total_by_input.spk")));
    }
    CurveWriter writer(&sim);
    QSignalSpy finished(&writer, &CurveWriter::finishedSavingCurves);
    WriterOutcome outcome;
    // Has to be registered before the save. Qt Test also fails the test if the warning never
    // comes, so each fault must be logged as well as reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Saving curves failed: ")));
    writer.saveCurves(folder, outcome.onFinished(), outcome.onError());
    // Polls with a running event loop, so the error may arrive during saveCurves() or later.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.errors.size(), 1, 10000);
    QVERIFY2(outcome.errors.first().contains(message), qPrintable(outcome.errors.first()));
    QCOMPARE(outcome.finished, 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!writer.isPending());
}

void TestCurveWriter::aFailingComputationEndsAWaitingSave()
{
    FakeCurveSimulation sim;
    sim.routing = {{0, {0}}};
    writerAddAllCurves(sim);
    const FullCurveId fir(FullCurveId::Fir, 1, 0);
    // The curve stays known to the simulation but is no longer complete, so the writer must
    // request this one and wait for it.
    sim.complete.remove(fir);
    CurveWriter writer(&sim);
    QTemporaryDir dir;
    WriterOutcome outcome;
    writer.saveCurves(dir.path(), outcome.onFinished(), outcome.onError());
    QCOMPARE(sim.recomputeRequests, QList<FullCurveId>{fir});
    QVERIFY(writer.isPending());
    // Completions while waiting for another curve change nothing.
    sim.completeCurve(FullCurveId(FullCurveId::Net, 0, 0));
    QVERIFY(writer.isPending());
    // The error has to be in place before the curve completes, because the writer reads it on
    // completion.
    sim.errors.insert(fir, QStringLiteral("design failed"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Saving curves failed: ")));
    sim.completeCurve(fir);
    QCOMPARE(outcome.errors, QStringList{"FullCurveId(Fir, Output, 0) could not be computed: design failed"});
    QCOMPARE(outcome.finished, 0);
    QVERIFY(!writer.isPending());
    // The other curves were ready all along, yet no file was written before the missing one
    // arrived.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

HALCYRA_TEST_MAIN(TestCurveWriter)
#include "tst_curvewriter.moc"
