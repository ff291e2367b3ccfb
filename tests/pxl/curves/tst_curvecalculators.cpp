// The designer's curve calculators on default presets of the registry: the
// output chain (mute, EQ before or after the FIR), the measured response and
// its scale, the sum of outputs with their propagation delays, the IIR modes,
// and the IIR and stored-tap FIR curves against SciPy and NumPy.
#include "pxl/curves/curvefunctions.h"
#include "pxl/curves/signalflowsim.h"
#include "pxl/curves/sumcurvecalculator.h"
#include "pxl/curves/totalcurvecalculator.h"

#include "pxa/dsp/biquadfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "support/developerpresets.h"
#include "support/fakemeasurementlist.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <functional>

using Pxl::FullCurveId;
using Pxl::SignalFlowSim;
using cf = std::complex<float>;
using cd = std::complex<double>;

namespace {

// The build passes the directory of the reference script in as a macro, so the path does not
// depend on the working directory.
const QString curvesOracle = QStringLiteral(CURVES_TEST_DIR "/curve_reference.py");

Pxa::TreeItem *curvesOutput(Pxa::DPreset &preset, int o)
{
    return preset.item(Pxa::TIAddr{"device", "output", o});
}

// Every FIR of the preset bypassed, so that no design runs.
void curvesBypassFirs(Pxa::DPreset &preset)
{
    for (Pxa::TreeItem *output : preset.deviceItem()->children("output"))
        output->child("crossover-fir")->setChildValue("active", false);
}

// Gives the channel n EQs, each active with its own boost.
void curvesAddEqs(Pxa::DPreset &preset, const Pxa::TIAddr &channel, int n)
{
    preset.setChildCount(channel, QStringLiteral("eq"), n);
    // Frequency, gain and quality all differ from EQ to EQ, so a swapped, skipped or doubled one
    // shows in the curve. Three EQs give 300 Hz at +4 dB, 1200 Hz at +1 dB and 2700 Hz at -2 dB,
    // with qualities 0.7, 1.7 and 2.7.
    for (int i = 0; i < n; ++i) {
        Pxa::TreeItem *eq = preset.item(Pxa::TIAddr{channel, "eq", i});
        eq->setChildValue("active", true);
        eq->setChildValue("frequency", 300.0 * (i + 1) * (i + 1));
        eq->setChildValue("gain", 4.0 - 3.0 * i);
        eq->setChildValue("quality", 0.7 + i);
    }
}

// Requests one curve and runs the event loop until it is complete or ten seconds have passed;
// false means the time ran out. A failed computation also counts as complete, so callers that care
// must look at errorText(). If the old result is still complete it returns at once, so after an
// edit the tests first wait for the curve to become invalid.
bool curvesCompute(SignalFlowSim &sim, const FullCurveId &id)
{
    sim.requestRecompute(id);
    return QTest::qWaitFor([&]() { return sim.isComplete(id); }, 10000);
}

// A calculator that delivers a fixed spectrum.
class FixedSpectrum : public Pxl::CurveCalculatorBase
{
public:
    // The record may be empty, which gives the sum test a source without values.
    explicit FixedSpectrum(const Pxa::SampledResponse &record)
        : CurveCalculatorBase(FullCurveId::Net, 1, 0, nullptr), m_record(record)
    {
    }
    QList<Pxl::CurveResultKind> resultKinds() const override { return {Pxl::CurveResultKind::Spectrum}; }
    Pxa::SampledResponse spectrum() const override { return m_record; }

protected:
    // Nothing to work out, so it reports completion at once. A record holding NaN is not checked
    // here; the failure that the tests expect for it comes from the base class.
    void compute() override { notifyCompleted(); }

private:
    Pxa::SampledResponse m_record;
};

// A calculator whose computation fails with a text.
class FailingSpectrum : public Pxl::CurveCalculatorBase
{
public:
    // Its id is Iir while FixedSpectrum uses Net, so the log messages of the two can be told
    // apart.
    explicit FailingSpectrum(const QString &text) : CurveCalculatorBase(FullCurveId::Iir, 1, 0, nullptr), m_text(text)
    {
    }
    QList<Pxl::CurveResultKind> resultKinds() const override { return {Pxl::CurveResultKind::Spectrum}; }

protected:
    // Takes the other way to fail: it reports a text instead of throwing, and does not call
    // notifyCompleted() itself.
    void compute() override { failComputation(m_text); }

private:
    QString m_text;
};

// The spectrum at each frequency, interpolated linearly between its grid points.
QVector<cd> curvesLerp(const Pxa::SampledResponse &s, const QVector<double> &frequencies)
{
    QVector<cd> out;
    // The grid keeps its step in radians per second; dividing by 2 pi gives hertz. With 8193
    // points at 48 kHz the step is 24000 / 8192 = 2.93 Hz.
    const double df = s.grid.angularStep / (2.0 * M_PI);
    for (double f : frequencies) {
        // The position in grid points, split into a whole index and a weight for the right
        // neighbour. On the 2.93 Hz grid, 1000 Hz gives x = 341.33, so point 341 counts two thirds
        // and point 342 one third. Frequencies must not be negative, because the index is
        // unsigned.
        const double x = f / df;
        const arma::uword u = arma::uword(x);
        const double w = x - double(u);
        // The last grid point has no right neighbour and is used as it is; beyond it the result is
        // zero.
        if (u + 1 < s.values.n_elem)
            out.append(cd(s.values[u]) * (1.0 - w) + cd(s.values[u + 1]) * w);
        else
            out.append(u < s.values.n_elem ? cd(s.values[u]) : cd(0.0, 0.0));
    }
    return out;
}

QJsonArray curvesJsonList(const QVector<double> &values)
{
    QJsonArray out;
    for (double v : values)
        out.append(v);
    return out;
}

// The oracle writes a complex number as a pair of real and imaginary part, since JSON has no
// complex type.
cd curvesJsonComplex(const QJsonValue &pair)
{
    return cd(pair.toArray().at(0).toDouble(), pair.toArray().at(1).toDouble());
}

} // namespace

class TestCurveCalculators : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void mutedOutputIsZero();
    void eqBeforeOrAfterFir_data();
    void eqBeforeOrAfterFir();
    void measurementAndScale_data();
    void measurementAndScale();
    void sumAddsDelayedOutputs();
    void failuresReachTheTotals_data();
    void failuresReachTheTotals();
    void eqThatIsNoNumberFailsItsCurves();
    void iirModesSplitSpecialEqs();
    void iirCurveMatchesScipy();
    void replacedEqListIsRecomputed();
    void storedTapsMatchNumpy();
    void filterNodesEqualTheFiltersOwnResponses();
    void plottedCurvesFollowTheGridSpectra();
    void deferredSpectrumKeepsItsComputation();
    void firFollowsBypassAndStoredTaps();

private:
    // Shared by the tests, but each of them makes its own preset from it, so edits do not carry
    // over.
    DeveloperPresets m_presets;
};

// Mutes an output whose EQs sit behind the FIR, so the zeros have to pass through a later stage
// that multiplies them.
void TestCurveCalculators::mutedOutputIsZero()
{
    auto preset = m_presets.make(6500);
    curvesBypassFirs(*preset);
    curvesAddEqs(*preset, Pxa::TIAddr{"device", "output", 0}, 2);
    curvesOutput(*preset, 0)->setChildValue("mute", true);
    curvesOutput(*preset, 0)->setChildValue("is-eq-pre-fir", false);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId net(FullCurveId::Net, 1, 0);
    QVERIFY(curvesCompute(sim, net));
    const Pxa::SampledResponse s = sim.spectrum(net);
    QCOMPARE(s.values.n_elem, arma::uword(16385));
    // The EQ after the FIR still multiplies the zeros: they stay zeros.
    QCOMPARE(arma::abs(s.values).max(), 0.0f);
}

void TestCurveCalculators::eqBeforeOrAfterFir_data()
{
    QTest::addColumn<bool>("preFir");
    QTest::newRow("EQ before the FIR") << true;
    QTest::newRow("EQ after the FIR") << false;
}

// Divides the spectra of neighbouring stages to find out on which side of the FIR the EQ was
// applied: it must appear in exactly one of the two ratios.
void TestCurveCalculators::eqBeforeOrAfterFir()
{
    QFETCH(bool, preFir);
    auto preset = m_presets.make(6500);
    curvesBypassFirs(*preset);
    const Pxa::TIAddr out0{"device", "output", 0};
    curvesAddEqs(*preset, out0, 1);
    curvesOutput(*preset, 0)->setChildValue("is-eq-pre-fir", preFir);
    // Gain, delay, polarity and crossover filters are made neutral, which leaves the EQ as the
    // only thing that can change the ratios.
    curvesOutput(*preset, 0)->setChildValue("gain", 0.0);
    curvesOutput(*preset, 0)->setChildValue("delay", 0);
    curvesOutput(*preset, 0)->setChildValue("phase-inversion", false);
    preset->setChildCount(out0, QStringLiteral("filter"), 0);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId net(FullCurveId::Net, 1, 0), pre(FullCurveId::PreFir, 1, 0), meas(FullCurveId::Measurement, 1, 0);
    QVERIFY(curvesCompute(sim, net));

    const auto eq = Pxa::biquadFromTreeItem(preset->item(Pxa::TIAddr{out0, "eq", 0}), 48000.0);
    const Pxa::SampledResponse m = sim.spectrum(meas), p = sim.spectrum(pre), n = sim.spectrum(net);
    // 1 kHz and 30 kHz: below and above the FIR's Nyquist frequency.
    for (arma::uword k : {arma::uword(341), arma::uword(10240)}) {
        // With a step of 48000 / 16384 = 2.93 Hz, point 341 lies at 999 Hz and point 10240 at
        // 30000 Hz.
        const double f = m.grid.frequencyAt(uint32_t(k));
        const cd h = eq->response(2 * M_PI * f);
        // The loudspeaker's own response cancels in this ratio, leaving what is applied ahead of
        // the FIR. The next ratio leaves the FIR, which is bypassed, and what follows it.
        const cd beforeFir = cd(p.values[k]) / cd(m.values[k]);
        const cd afterFir = cd(n.values[k]) / cd(p.values[k]);
        // Single-precision products: 1e-5 relative.
        QVERIFY2(std::abs(beforeFir - (preFir ? h : cd(1.0))) < 1e-5 * std::abs(h), qPrintable(QString::number(f)));
        QVERIFY2(std::abs(afterFir - (preFir ? cd(1.0) : h)) < 1e-5 * std::abs(h), qPrintable(QString::number(f)));
    }
}

void TestCurveCalculators::measurementAndScale_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<double>("expectedDelayMs");
    QTest::addColumn<double>("expectedScale");
    // The microphone is 3.43 m away (the tree keeps centimetres): the sound
    // takes 3.43 / 343.21462268256795 s at 20 degrees Celsius.
    QTest::newRow("built-in measurement 0: no distance delay, no voltage") << 0 << 0.0 << 1.0;
    // With these numbers the delay is about 9.994 ms and the scale about 0.5.
    QTest::newRow("measurement 5 driven with 1.549 V") << 5 << 3.43 / 343.21462268256795 * 1000.0 << 0.7746 / 1.549;
}

// Checks that the calculator passes the measured values on untouched, rebuilds the grid's step and
// delay, and leaves the scaling to the stage before the FIR.
void TestCurveCalculators::measurementAndScale()
{
    QFETCH(int, id);
    QFETCH(double, expectedDelayMs);
    QFETCH(double, expectedScale);
    auto context = QSharedPointer<TestPresetContext>::create();
    // Set in both rows, so the row of the built-in measurement also proves that the voltage is
    // ignored there.
    context->setValue(QStringLiteral("measurement-voltage"), 1.549);
    auto preset = m_presets.make(6500, context);
    curvesBypassFirs(*preset);
    preset->setChildCount(Pxa::TIAddr{"device", "output", 0}, QStringLiteral("eq"), 0);
    preset->item(Pxa::TIAddr{"device", "measurement-mic-distance"})->setValue(3.43);
    curvesOutput(*preset, 0)->setChildValue("measurement-id", id);
    FakeMeasurementList measurements;
    Pxa::SampledResponse five;
    // The step 1.0 and the delay 99.0 are wrong on purpose: if either were copied from the record,
    // the checks below would fail.
    five.grid = Pxa::FrequencyGrid{48000.0, 4u, 1.0, 99.0}; // step and delay rebuilt by the calculator
    five.values = arma::cx_fvec{cf(1, 0), cf(0, 2), cf(-3, 0), cf(0, 0.5f)};
    measurements.setMeasurement(5, five);
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId meas(FullCurveId::Measurement, 1, 0), pre(FullCurveId::PreFir, 1, 0);
    QVERIFY(curvesCompute(sim, pre));

    const Pxa::SampledResponse m = sim.spectrum(meas);
    const Pxa::SampledResponse expected = measurements.measurement(id);
    QCOMPARE(m.values.n_elem, expected.values.n_elem);
    // A tolerance of zero: the values must come through unchanged, and the scale may appear only
    // in the PreFir spectrum.
    QVERIFY(arma::approx_equal(m.values, expected.values, "absdiff", 0.0f));
    QCOMPARE(m.grid.sampleRate, expected.grid.sampleRate);
    // The points run from 0 to half the sample rate, so n points have n - 1 steps between them.
    // For the four-point record at 48 kHz that is 24000 / 3 = 8000 Hz, written in radians per
    // second.
    QCOMPARE(m.grid.angularStep, expected.grid.sampleRate * M_PI / (expected.grid.pointCount - 1));
    QVERIFY(std::abs(m.grid.delayMs - expectedDelayMs) < 1e-9);

    const Pxa::SampledResponse p = sim.spectrum(pre);
    // Starts at 1, so the value at 0 Hz is not compared, and stops after point 3 or at the end of
    // a shorter spectrum. The small absolute term keeps the bound above zero where the measured
    // value is zero.
    for (arma::uword k = 1; k < std::min<arma::uword>(4, p.values.n_elem); ++k)
        QVERIFY(std::abs(cd(p.values[k]) - expectedScale * cd(m.values[k])) < 1e-6 * std::abs(cd(m.values[k])) + 1e-7);
}

void TestCurveCalculators::sumAddsDelayedOutputs()
{
    Pxa::SampledResponse flat;
    flat.grid = Pxa::FrequencyGrid::standard();
    // The values are all 1 and the delay exists only in the grid, so any phase in the sum must
    // come from the calculator turning the delay into one.
    flat.grid.delayMs = 1.0;
    flat.values.set_size(8193);
    flat.values.fill(cf(1.0f, 0.0f));
    auto delayed = Pxl::makeCurveCalculator<FixedSpectrum>(flat);
    // A source without values must neither shorten the sum nor make it fail.
    auto empty = Pxl::makeCurveCalculator<FixedSpectrum>(Pxa::SampledResponse());
    auto preset = m_presets.make(6500);
    auto sum = Pxl::makeCurveCalculator<Pxl::SumCurveCalculator>(
        QList<Pxl::CurveCalculatorPtr>{delayed, empty}, preset.get(), 0);
    QCOMPARE(sum->id(), FullCurveId(FullCurveId::Sum, 0, 0));
    // Before any computation: no values on the 48 kHz grid.
    QCOMPARE(sum->spectrum().grid.pointCount, 8193u);
    QCOMPARE(sum->spectrum().values.n_elem, arma::uword(0));

    QSignalSpy completed(sum.get(), &Pxl::CurveCalculator::resultCompleted);
    sum->requestRecompute();
    QVERIFY(completed.wait(2000));
    const Pxa::SampledResponse s = sum->spectrum();
    QCOMPARE(s.values.n_elem, arma::uword(8193));
    // The sum is zero at 0 Hz, although the source has 1 there.
    QCOMPARE(s.values[0], cf(0.0f, 0.0f));
    // The points are spread over the band because the phase grows with frequency. At point 341
    // (999 Hz) 1 ms is almost a whole turn and hides an error, but at point 4000 (11718.75 Hz) it
    // is 11.72 turns, where a missing delay or a wrong sign is plain.
    for (arma::uword i : {arma::uword(1), arma::uword(341), arma::uword(4000), arma::uword(8191)}) {
        const double f = s.grid.frequencyAt(uint32_t(i));
        // +2 pi f 1 ms, in single precision.
        const cd expected = std::exp(cd(0.0, 2 * M_PI * f * 0.001));
        QVERIFY2(std::abs(cd(s.values[i]) - expected) < 2e-3, qPrintable(QString::number(f)));
    }
}

void TestCurveCalculators::failuresReachTheTotals_data()
{
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("error");
    // The two rows fail in different ways: here the source reports a text itself, in the next row
    // it completes with a value that is not finite.
    QTest::newRow("a source that failed") << true << QStringLiteral("Linkwitz-Riley order 3 is not supported");
    QTest::newRow("a source whose result is no number") << false << QStringLiteral("The result is not a finite number");
}

void TestCurveCalculators::failuresReachTheTotals()
{
    // The sum of two outputs and the input total over it: one output failing
    // fails both with its error instead of summing it as silence.
    QFETCH(bool, failed);
    QFETCH(QString, error);
    Pxa::SampledResponse flat;
    flat.grid = Pxa::FrequencyGrid::standard();
    flat.values.set_size(8193);
    flat.values.fill(cf(1.0f, 0.0f));
    Pxa::SampledResponse broken = flat;
    // One bad value among 8193 is enough to make the whole result count as failed.
    broken.values[100] = cf(std::nanf(""), 0.0f);
    auto good = Pxl::makeCurveCalculator<FixedSpectrum>(flat);
    // Held through the base class, because the two rows use different classes for the source.
    Pxl::CurveCalculatorPtr bad;
    if (failed)
        bad = Pxl::makeCurveCalculator<FailingSpectrum>(error);
    else
        bad = Pxl::makeCurveCalculator<FixedSpectrum>(broken);
    auto preset = m_presets.make(6500);
    auto sum = Pxl::makeCurveCalculator<Pxl::SumCurveCalculator>(QList<Pxl::CurveCalculatorPtr>{good, bad},
                                                                 preset.get(), 0);
    // The total takes the sum as its source, so an error has two levels to climb.
    auto total = Pxl::makeCurveCalculator<Pxl::TotalCurveCalculator>(sum, preset.get(),
                                                                     Pxa::TIAddr{"device", "input", 0});
    QSignalSpy completed(total.get(), &Pxl::CurveCalculator::resultCompleted);
    if (!failed)
        QTest::ignoreMessage(QtWarningMsg, "FullCurveId(Net, Output, 0) failed: The result is not a finite number");
    // Sum and total each log the failure under their own id. Qt Test reports a failure if one of
    // these messages is missing, so the path of the error is checked as well as its end.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("FullCurveId(Sum, Input, 0) failed: %1").arg(error)));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("FullCurveId(Net, Input, 0) failed: %1").arg(error)));
    if (failed)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("FullCurveId(Iir, Output, 0) failed: %1").arg(error)));
    // Only the total is requested; the sum and both sources have to be pulled in by it.
    total->requestRecompute();
    QVERIFY(completed.wait(2000));
    QCOMPARE(total->status(), Pxl::CurveCalculator::Complete);
    QCOMPARE(bad->errorText(), error);
    QCOMPARE(sum->errorText(), error);
    QCOMPARE(total->errorText(), error);
    // Errors travel upwards only: the good source next to the failed one stays without an error.
    QVERIFY(good->errorText().isEmpty());
}

void TestCurveCalculators::eqThatIsNoNumberFailsItsCurves()
{
    // A bell of quality 0 and +1e6 dB has no finite response: its IIR curve
    // and every total it reaches fail instead of plotting NaN.
    auto preset = m_presets.make(6500);
    curvesBypassFirs(*preset);
    const Pxa::TIAddr out0{"device", "output", 0};
    curvesAddEqs(*preset, out0, 1);
    preset->item(Pxa::TIAddr{out0, "eq", 0})->setChildValue("quality", 0.0);
    // As an amplitude ratio 1e6 dB is 10^50000, while a double ends near 1.8e308, so the gain
    // cannot be represented.
    preset->item(Pxa::TIAddr{out0, "eq", 0})->setChildValue("gain", 1e6);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId iir(FullCurveId::Iir, 1, 0), total(FullCurveId::Net, 0, 0);
    // Both calls return true although the curves fail, since a failed computation still ends as
    // complete.
    QVERIFY(curvesCompute(sim, iir) && curvesCompute(sim, total));
    QCOMPARE(sim.errorText(iir), QStringLiteral("The result is not a finite number"));
    QCOMPARE(sim.errorText(total), QStringLiteral("The result is not a finite number"));
}

// Compares the three IIR modes of one input: Iir, MasterEq and RoomEq. The is-special flag of an
// EQ decides whether it goes into the master or the room curve.
void TestCurveCalculators::iirModesSplitSpecialEqs()
{
    auto preset = m_presets.make(6500);
    curvesBypassFirs(*preset);
    const Pxa::TIAddr in0{"device", "input", 0};
    curvesAddEqs(*preset, in0, 2);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId iir(FullCurveId::Iir, 0, 0), master(FullCurveId::MasterEq, 0, 0), room(FullCurveId::RoomEq, 0, 0);
    QVERIFY(curvesCompute(sim, iir) && curvesCompute(sim, master) && curvesCompute(sim, room));
    // No EQ is special yet, so the master curve must equal the full one exactly and the room
    // curve, a product of no filters, must be exactly 1.
    QCOMPARE(sim.curve(master).response, sim.curve(iir).response);
    for (const cd &v : sim.curve(room).response)
        QCOMPARE(v, cd(1.0, 0.0));

    // The second EQ marked special moves from the master EQ to the room EQ.
    preset->setValue(Pxa::TIAddr{in0, "eq", 1, "is-special"}, true);
    // The edit takes effect some turns later. Without this wait curvesCompute() could find the old
    // curves still complete and the checks would read outdated values.
    QTRY_VERIFY(!sim.isComplete(master) && !sim.isComplete(room));
    QVERIFY(curvesCompute(sim, master) && curvesCompute(sim, room));
    const auto eq0 = Pxa::biquadFromTreeItem(preset->item(Pxa::TIAddr{in0, "eq", 0}), 48000.0);
    const auto eq1 = Pxa::biquadFromTreeItem(preset->item(Pxa::TIAddr{in0, "eq", 1}), 48000.0);
    const Pxl::CurvePoints m = sim.curve(master), r = sim.curve(room);
    // The 1000 plot frequencies and each of the two bells' centre and band edges.
    QCOMPARE(m.frequencies.size(), 1006);
    // A step of 97 takes eleven samples, from index 0 to 970, spread over the whole list.
    for (int k = 0; k < m.frequencies.size(); k += 97) {
        const double w = 2 * M_PI * m.frequencies[k];
        QVERIFY(std::abs(m.response[k] - eq0->response(w)) < 1e-12);
        QVERIFY(std::abs(r.response[k] - eq1->response(w)) < 1e-12);
    }
}

// Sends the sections of the active EQs and the plot frequencies to the reference script and
// compares the two responses point by point.
void TestCurveCalculators::iirCurveMatchesScipy()
{
    auto preset = m_presets.make(6500);
    curvesBypassFirs(*preset);
    const Pxa::TIAddr out0{"device", "output", 0};
    preset->setChildCount(out0, QStringLiteral("filter"), 0);
    curvesAddEqs(*preset, out0, 3);
    // The middle EQ is switched off and left out of the list sent to the oracle, so a calculator
    // that ignored the flag would differ.
    preset->item(Pxa::TIAddr{out0, "eq", 1})->setChildValue("active", false);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId iir(FullCurveId::Iir, 1, 0);
    QVERIFY(curvesCompute(sim, iir));
    const Pxl::CurvePoints points = sim.curve(iir);

    QJsonArray sos;
    for (int i : {0, 2}) {
        // The coefficients come from the preset's own filters, so this checks how they are
        // evaluated and multiplied, not how they are designed.
        const auto b = Pxa::biquadFromTreeItem(preset->item(Pxa::TIAddr{out0, "eq", i}), 48000.0);
        const auto &c = b->coefficients();
        // SciPy's row order is b0, b1, b2, a0, a1, a2. The 1.0 stands for a0, because the
        // coefficients are already divided by it.
        sos.append(QJsonArray{c.b0, c.b1, c.b2, 1.0, c.a1, c.a2});
    }
    // The oracle is given the very frequencies of the curve, so both answers can be compared index
    // by index.
    QJsonObject input{{"kind", "sos"}, {"sos", sos}, {"fs", 48000.0}, {"freqs", curvesJsonList(points.frequencies)}};
    const HalcyraTest::PythonOracleOutput out = HalcyraTest::runPythonOracle(curvesOracle, QJsonDocument(QJsonArray{input}));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonArray reference = out.json.array().at(0).toObject().value("response").toArray();
    // Without this check a short or empty answer would make the loop below pass with too few
    // comparisons.
    QCOMPARE(reference.size(), points.response.size());
    // Both in double precision: 1e-9 relative.
    for (int k = 0; k < reference.size(); ++k) {
        const cd r = curvesJsonComplex(reference.at(k));
        QVERIFY2(std::abs(points.response[k] - r) <= 1e-9 * std::max(1.0, std::abs(r)),
                 qPrintable(QString::number(points.frequencies[k])));
    }
}

void TestCurveCalculators::replacedEqListIsRecomputed()
{
    // What "Copy EQ to..." does: output 0's EQ list replaced by output 1's,
    // one +9 dB bell; only the structure of output 0 changes, no value.
    auto preset = m_presets.make(6500);
    preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 2);
    curvesBypassFirs(*preset);
    const Pxa::TIAddr out0{"device", "output", 0}, out1{"device", "output", 1};
    // Output 0 starts without EQs, so its curve is exactly 1 and whatever shows up later must come
    // from the replacement.
    preset->setChildCount(out0, QStringLiteral("eq"), 0);
    curvesAddEqs(*preset, out1, 1);
    preset->item(Pxa::TIAddr{out1, "eq", 0})->setChildValue("gain", 9.0);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId iir(FullCurveId::Iir, 1, 0);
    QVERIFY(curvesCompute(sim, iir));
    for (const cd &v : sim.curve(iir).response)
        QCOMPARE(v, cd(1.0, 0.0));

    curvesOutput(*preset, 0)->replaceChildren(QStringLiteral("eq"), curvesOutput(*preset, 1)->children("eq"));
    // No value has changed, so the curve can become invalid here only if the calculator also
    // listens to changes of the structure.
    QTRY_VERIFY(!sim.isComplete(iir));
    QVERIFY(curvesCompute(sim, iir));
    const auto bell = Pxa::biquadFromTreeItem(preset->item(Pxa::TIAddr{out0, "eq", 0}), 48000.0);
    const Pxl::CurvePoints points = sim.curve(iir);
    double peak = 0.0;
    for (int k = 0; k < points.frequencies.size(); ++k) {
        QVERIFY(std::abs(points.response[k] - bell->response(2 * M_PI * points.frequencies[k])) < 1e-12);
        peak = std::max(peak, std::abs(points.response[k]));
    }
    // Guards against both sides being flat: the bell rises to 9 dB at its centre, and 8.9 dB
    // leaves a little room.
    QVERIFY(20.0 * std::log10(peak) > 8.9);
}

// Stores known taps, lets the FIR curve be computed and compares response and latency with the
// reference script.
void TestCurveCalculators::storedTapsMatchNumpy()
{
    auto preset = m_presets.make(6500);
    const Pxa::TIAddr out0{"device", "output", 0};
    Pxa::TreeItem *firNode = curvesOutput(*preset, 0)->child("crossover-fir");
    firNode->setChildValue("active", true);
    firNode->setChildValue("algorithm-id", 1);
    QVector<double> taps;
    // The taps fall off by exp(-0.3 i) and change sign irregularly. The list is not symmetric, so
    // reading it in the wrong direction would give a different response.
    for (int i = 0; i < 24; ++i)
        taps.append(std::exp(-0.3 * i) * std::cos(0.9 * i) * (i % 3 == 1 ? -1.0 : 1.0));
    FloatVector stored; // last tap first
    // The node keeps the taps in reverse, so taps[23] is stored first and taps[0] last.
    for (int i = taps.size() - 1; i >= 0; --i)
        stored.append(float(taps[i]));
    curvesOutput(*preset, 0)->child("fir")->setValue(QVariant::fromValue(stored));
    // 48 samples at 48 kHz are 0.001 s, the value checked through preFirDelay() and handed to the
    // oracle as its delay.
    curvesOutput(*preset, 0)->setChildValue("pre-fir-delay", 48);
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId fir(FullCurveId::Fir, 1, 0);
    // Only waits and makes no request, so the simulation has to compute the FIR curve by itself.
    QVERIFY(QTest::qWaitFor([&]() { return sim.isComplete(fir); }, 10000));
    QVERIFY(sim.errorText(fir).isEmpty());
    const Pxl::CurvePoints points = sim.curve(fir);
    QCOMPARE(sim.preFirDelay(0).seconds, 0.001);

    // The preset stores single-precision taps. The oracle gets the same rounded values, so that
    // the rounding does not count as a difference.
    QVector<double> tapsAsFloats;
    for (double t : taps)
        tapsAsFloats.append(double(float(t)));
    QJsonObject input{{"kind", "fir"}, {"taps", curvesJsonList(tapsAsFloats)}, {"fs", 48000.0}, {"delay", 0.001},
                      {"freqs", curvesJsonList(points.frequencies)}};
    const HalcyraTest::PythonOracleOutput out = HalcyraTest::runPythonOracle(curvesOracle, QJsonDocument(QJsonArray{input}));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonObject result = out.json.array().at(0).toObject();
    // The latency is a whole number of samples, so the oracle's centre is rounded to the nearest
    // one before the comparison.
    QCOMPARE(sim.firLatency(fir), int(std::lround(result.value("centre").toDouble())));
    const QJsonArray reference = result.value("response").toArray();
    QCOMPARE(reference.size(), points.response.size());
    // The stored response is single precision: 1e-5 of the peak.
    for (int k = 0; k < reference.size(); ++k) {
        const cd r = curvesJsonComplex(reference.at(k));
        // The 4.0 is a bound for the peak: a response cannot exceed the sum of the tap magnitudes,
        // which stays below 1 / (1 - exp(-0.3)) = 3.86.
        QVERIFY2(std::abs(points.response[k] - r) <= 1e-5 * 4.0, qPrintable(QString::number(points.frequencies[k])));
    }
}

// The EQ chain of a channel evaluated by the curve functions (which share
// the sines of the points between sections and calls) gives bit for bit the
// product of each filter's own response, at two frequency lists in turn and
// at another sample rate.
void TestCurveCalculators::filterNodesEqualTheFiltersOwnResponses()
{
    auto preset = m_presets.make(6500);
    const Pxa::TIAddr channel{"device", "output", 0};
    curvesAddEqs(*preset, channel, 5);
    // One EQ in the middle is inactive, so the curve functions have to skip it just as the
    // reference loop below does.
    preset->item(Pxa::TIAddr{channel, "eq", 3})->setChildValue("active", false);
    const QList<Pxa::TreeItem *> items = preset->item(channel)->children("eq");
    const QVector<double> grid = Pxl::gridFrequencies(Pxa::FrequencyGrid::standard());
    QVector<double> plot;
    // 300 points in equal ratios from 20 Hz to 20 * 1000 = 20000 Hz, a list that differs from the
    // grid in length and spacing.
    for (int k = 0; k < 300; ++k)
        plot.append(20.0 * std::pow(1000.0, k / 299.0));
    // The grid comes back after the plot list and both rates are tried on each list, so values
    // kept from an earlier call with another list or rate would be noticed.
    for (const QVector<double> &frequencies : {grid, plot, grid}) {
        for (double rate : {48000.0, 96000.0}) {
            // applyFilterNodes() multiplies into the vector it is given, so it must start as ones;
            // zeros would stay zeros.
            QVector<cd> got(frequencies.size(), cd(1.0, 0.0));
            Pxl::applyFilterNodes(got, frequencies, items, rate);
            arma::cx_fvec gotF(arma::uword(frequencies.size()), arma::fill::value(cf(1.0f, 0.0f)));
            Pxl::applyFilterNodes(gotF, frequencies, items, rate);
            for (int k = 0; k < frequencies.size(); ++k) {
                cd want(1.0, 0.0);
                cf wantF(1.0f, 0.0f);
                for (const Pxa::TreeItem *item : items) {
                    if (!item->childValue("active").toBool())
                        continue;
                    const cd h = Pxa::filterFromTreeItem(item, rate)->response(2.0 * M_PI * frequencies[k]);
                    want *= h;
                    // Each factor is rounded to single precision before it is multiplied. Rounding
                    // the finished double product instead could differ in the last bit and fail
                    // the exact comparison.
                    wantF *= cf(h);
                }
                // Compared with no tolerance on purpose: sharing work between sections must not
                // change a single bit.
                if (got[k] != want || gotF[arma::uword(k)] != wantF)
                    QFAIL(qPrintable(QStringLiteral("%1 Hz at %2 Hz").arg(frequencies[k]).arg(rate)));
            }
        }
    }
}

// The output, sum and total curves at the plot frequencies are worked out
// there from the curves below them; the spectra on the analysis grids come by
// the grid route. Both must tell the same story, before and after an EQ edit
// and a change of the stored FIR taps.
void TestCurveCalculators::plottedCurvesFollowTheGridSpectra()
{
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setValue(QStringLiteral("measurement-voltage"), 2.0);
    auto preset = m_presets.make(6500, context);
    curvesBypassFirs(*preset);
    preset->item(Pxa::TIAddr{"device", "measurement-mic-distance"})->setValue(3.43);
    // A smooth loudspeaker: a second-order high-pass at 80 Hz, a first-order
    // roll-off from 6 kHz, on the 96 kHz grid of the measurements.
    Pxa::SampledResponse speaker;
    speaker.grid = Pxa::FrequencyGrid::withPoints(96000.0, 16385u);
    speaker.values.set_size(16385);
    for (arma::uword k = 0; k < speaker.values.n_elem; ++k) {
        // Here s is the frequency in hertz times i, without 2 pi, so the corners can be written
        // directly as 80 and 6000. At 0 Hz the high-pass makes the response zero.
        const cd s(0.0, speaker.grid.frequencyAt(uint32_t(k)));
        const cd h = (s / 80.0) * (s / 80.0) / ((s / 80.0) * (s / 80.0) + 1.41 * s / 80.0 + 1.0) / (1.0 + s / 6000.0);
        speaker.values[k] = cf(h);
    }
    FakeMeasurementList measurements;
    measurements.setMeasurement(5, speaker);

    const Pxa::TIAddr in0{"device", "input", 0};
    preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 4);
    preset->item(in0)->setChildValue("inputtype", 0);
    curvesAddEqs(*preset, in0, 2);
    preset->item(in0)->setChildValue("delay", 12);
    preset->item(in0)->setChildValue("gain", 1.5);
    preset->item(in0)->setChildValue("phase-inversion", true);
    const int outputs = preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
    // Each output gets its own mix of settings. The delays are 24, 48, 72 and 96 samples, the
    // gains 0, -2, -4 and -6 dB, outputs 1 and 3 are inverted, and only output 1 has its EQ behind
    // the FIR. Settings taken from the wrong output therefore change the sum.
    for (int o = 0; o < outputs; ++o) {
        const Pxa::TIAddr out{"device", "output", o};
        curvesAddEqs(*preset, out, 2);
        Pxa::TreeItem *node = curvesOutput(*preset, o);
        node->setChildValue("inputtype", 0);
        node->setChildValue("measurement-id", 5);
        node->setChildValue("delay", 24 * (o + 1));
        node->setChildValue("gain", -2.0 * o);
        node->setChildValue("phase-inversion", o % 2 == 1);
        node->setChildValue("is-eq-pre-fir", o != 1);
    }
    // Output 0 runs stored taps.
    Pxa::TreeItem *firNode = curvesOutput(*preset, 0)->child("crossover-fir");
    firNode->setChildValue("active", true);
    firNode->setChildValue("algorithm-id", 1);
    // Writes 16 alternating taps, last one first, and returns them in that stored order, so the
    // end of the test can compare them with the filter's taps.
    auto storeTaps = [&](double decay) {
        FloatVector stored; // last tap first
        for (int i = 15; i >= 0; --i)
            stored.append(float(std::exp(-decay * i) * (i % 2 ? -0.5 : 1.0)));
        curvesOutput(*preset, 0)->child("fir")->setValue(QVariant::fromValue(stored));
        return stored;
    };
    storeTaps(0.4);

    SignalFlowSim sim(preset.get(), &measurements);
    QList<FullCurveId> ids;
    for (int o : sim.outputsOfInput(0))
        ids.append(FullCurveId(FullCurveId::Net, 1, o));
    QCOMPARE(ids.size(), 4);
    // The input total goes last because ids.last() is used below to wait until an edit has worked
    // its way up.
    ids << FullCurveId(FullCurveId::Sum, 0, 0) << FullCurveId(FullCurveId::Net, 0, 0);

    // Returns a description of the first mismatch, or an empty string if there is none. The Qt
    // Test macros leave a function with a plain return, which a lambda returning a string cannot
    // do, so the callers do the check.
    auto compare = [&](const char *when) {
        for (const FullCurveId &id : ids) {
            if (!curvesCompute(sim, id))
                return QStringLiteral("%1: %2 did not complete").arg(when, id.toString());
            const Pxl::CurvePoints plotted = sim.curve(id);
            // Both lists must match exactly, since the loop below pairs plotted and interpolated
            // values by index.
            if (plotted.frequencies != sim.frequencies() || plotted.response.size() != plotted.frequencies.size())
                return QStringLiteral("%1: %2 has no plotted curve").arg(when, id.toString());
            const QVector<cd> grid = curvesLerp(sim.spectrum(id), plotted.frequencies);
            // The tolerance is tied to the largest magnitude of the curve, so deep dips are not
            // held to a bound far below the interpolation error.
            double peak = 0.0;
            for (const cd &v : grid)
                peak = std::max(peak, std::abs(v));
            // The grid values are single precision and interpolated between
            // points 2.9 Hz apart. The sum's grid spectrum turns by the 10 ms
            // propagation delay less the output delays (0.5 to 2 ms), up to
            // 0.18 rad per point, and a straight line between two points of a
            // phasor turning by t falls short of it by up to t^2 / 8 = 4e-3 of
            // its magnitude: 6e-3 of the peak. An EQ applied twice or left
            // out, or a delay, gain or polarity mixed up between outputs, is
            // off by far more.
            for (int k = 0; k < grid.size(); ++k)
                if (std::abs(plotted.response[k] - grid[k]) > 6e-3 * peak)
                    return QStringLiteral("%1: %2 at %3 Hz: %4 dB, %5 rad plotted against %6 dB, %7 rad")
                        .arg(when, id.toString())
                        .arg(plotted.frequencies[k])
                        .arg(20 * std::log10(std::abs(plotted.response[k])))
                        .arg(std::arg(plotted.response[k]))
                        .arg(20 * std::log10(std::abs(grid[k])))
                        .arg(std::arg(grid[k]));
        }
        return QString();
    };
    QString failure = compare("at first");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    preset->setValue(Pxa::TIAddr{"device", "output", 0, "eq", 0, "gain"}, -7.5);
    preset->setValue(Pxa::TIAddr{"device", "output", 1, "eq", 1, "frequency"}, 2500.0);
    // Waits for the total, the last to hear of an edit in the outputs. Asking earlier could
    // compare curves from before the edit.
    QTRY_VERIFY(!sim.isComplete(ids.last()));
    failure = compare("after the EQ edits");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // New stored taps reach the FIR (and through it the curves).
    const FloatVector stored = storeTaps(0.1);
    QTRY_VERIFY(!sim.isComplete(ids.last()));
    failure = compare("after new taps");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const Pxa::FirFilter *fir = sim.firFilter(FullCurveId(FullCurveId::Fir, 1, 0));
    QVERIFY(fir);
    QCOMPARE(fir->taps().n_elem, arma::uword(stored.size()));
    // The filter holds its taps in natural order and the preset in reverse, so stored[0] belongs
    // to taps()[15].
    for (int i = 0; i < stored.size(); ++i)
        QCOMPARE(fir->taps()[arma::uword(stored.size() - 1 - i)], stored[i]);
}

// A spectrum handed out by one computation keeps that computation's values,
// even when it is first read after the preset has changed and the calculator
// has computed again.
void TestCurveCalculators::deferredSpectrumKeepsItsComputation()
{
    Pxa::SampledResponse flat;
    flat.grid = Pxa::FrequencyGrid::standard();
    flat.values.set_size(8193);
    flat.values.fill(cf(1.0f, 0.0f));
    auto source = Pxl::makeCurveCalculator<FixedSpectrum>(flat);
    auto preset = m_presets.make(6500);
    const Pxa::TIAddr in0{"device", "input", 0};
    curvesAddEqs(*preset, in0, 1);
    auto total = Pxl::makeCurveCalculator<Pxl::TotalCurveCalculator>(source, preset.get(), in0);
    // Makes one full computation. The spy is new on each call and is attached before the request,
    // so an earlier completion cannot satisfy the wait.
    auto computeTotal = [&]() {
        QSignalSpy completed(total.get(), &Pxl::CurveCalculator::resultCompleted);
        total->requestRecompute();
        return completed.wait(2000);
    };
    const Pxa::TIAddr gain{in0, "eq", 0, "gain"};
    QVERIFY(computeTotal());
    // Taken now but deliberately not read: the values must not have been worked out yet, otherwise
    // the test would say nothing about late evaluation.
    const Pxl::DeferredSpectrumPtr first = total->deferredSpectrum();
    QVERIFY(!first->isEvaluated());

    preset->setValue(gain, -9.0);
    // A request to a calculator that is still complete only logs a message and computes nothing,
    // so the change must have arrived before computeTotal() is called.
    QTRY_COMPARE(total->status(), Pxl::CurveCalculator::Invalid);
    QVERIFY(computeTotal());
    const arma::cx_fvec changed = total->spectrum().values;
    // 4 dB is the gain curvesAddEqs() gave this EQ, so this computation repeats the conditions of
    // the first one and provides its expected values.
    preset->setValue(gain, 4.0);
    QTRY_COMPARE(total->status(), Pxl::CurveCalculator::Invalid);
    QVERIFY(computeTotal());
    const arma::cx_fvec again = total->spectrum().values;

    QCOMPARE(first->record().values.n_elem, arma::uword(8193));
    // The first read happens only after two further computations, and it must still match the
    // original gain exactly.
    QVERIFY(arma::approx_equal(first->record().values, again, "absdiff", 0.0f));
    // Proves that the check above means something: the spectrum at -9 dB differs from the one at 4
    // dB.
    QVERIFY(!arma::approx_equal(first->record().values, changed, "absdiff", 1e-3f));
}

// A FIR of stored taps or a bypass keeps its filter across computations whose
// taps and rate are unchanged; every edit that changes them must still reach
// the filter, in any order.
void TestCurveCalculators::firFollowsBypassAndStoredTaps()
{
    auto preset = m_presets.make(6500);
    curvesBypassFirs(*preset);
    const Pxa::TIAddr out0{"device", "output", 0};
    curvesAddEqs(*preset, out0, 1);
    Pxa::TreeItem *node = curvesOutput(*preset, 0);
    // Two lists of different length, made of fractions that a float holds exactly, so the
    // comparison below can be exact.
    const FloatVector tapsA{0.25f, -0.5f, 1.0f};
    const FloatVector tapsB{0.125f, 0.0f, 0.75f, 1.0f};
    node->child("fir")->setValue(QVariant::fromValue(tapsA));
    FakeMeasurementList measurements;
    SignalFlowSim sim(preset.get(), &measurements);
    const FullCurveId fir(FullCurveId::Fir, 1, 0);

    // One edit together with the taps the filter must hold after it. The steps build on each other
    // and have to run in this order.
    struct Step
    {
        const char *what;
        std::function<void()> edit;
        FloatVector expected; // last tap first; one unit tap when empty
    };
    // The order matters: taps must survive an unrelated EQ edit, give way to the unit tap on a
    // bypass, and return when it is switched on again although nobody stores them anew. The first
    // step edits nothing and only waits for the initial computation.
    const QList<Step> steps{
        {"bypassed", [] {}, {}},
        {"switched on to stored taps", [&] {
             preset->setValue(Pxa::TIAddr{out0, "crossover-fir", "active"}, true);
             preset->setValue(Pxa::TIAddr{out0, "crossover-fir", "algorithm-id"}, 1);
         }, tapsA},
        {"an EQ edit", [&] { preset->setValue(Pxa::TIAddr{out0, "eq", 0, "gain"}, -3.0); }, tapsA},
        {"new taps", [&] { preset->setValue(Pxa::TIAddr{out0, "fir"}, QVariant::fromValue(tapsB)); }, tapsB},
        {"switched off", [&] { preset->setValue(Pxa::TIAddr{out0, "crossover-fir", "active"}, false); }, {}},
        {"switched on again", [&] {
             preset->setValue(Pxa::TIAddr{out0, "crossover-fir", "active"}, true);
             preset->setValue(Pxa::TIAddr{out0, "crossover-fir", "algorithm-id"}, 1);
         }, tapsB},
        {"the first taps again", [&] { preset->setValue(Pxa::TIAddr{out0, "fir"}, QVariant::fromValue(tapsA)); }, tapsA},
    };
    // Attached before the first step, so that the first completion of the FIR is not missed.
    QSignalSpy completed(&sim, &SignalFlowSim::resultCompleted);
    // Needs both a completion signal since the last clear and a result that is complete now. The
    // status alone could belong to the result before the edit, and the signal alone to one that
    // has become invalid again.
    auto firCompleted = [&]() {
        for (const QList<QVariant> &args : qAsConst(completed))
            if (args.at(0).value<FullCurveId>() == fir)
                return sim.isComplete(fir);
        return false;
    };
    for (const Step &step : steps) {
        step.edit();
        // Each edit invalidates the FIR (an edit below the output through the
        // response at the FIR input): wait for its next result.
        QVERIFY2(QTest::qWaitFor(firCompleted, 10000), step.what);
        // Forgets the signals of this step, so that the next one has to see a completion of its
        // own.
        completed.clear();
        const Pxa::FirFilter *filter = sim.firFilter(fir);
        QVERIFY2(filter, step.what);
        // A bypassed FIR is expected to hold a single tap of 1, which passes the signal unchanged.
        const FloatVector expected = step.expected.isEmpty() ? FloatVector{1.0f} : step.expected;
        QVector<float> got;
        // Reads the taps backwards to get the stored order. The index is unsigned, so it runs from
        // the count down to 1 and is reduced by one at the access; a loop down to 0 would never
        // end.
        for (arma::uword i = filter->taps().n_elem; i > 0; --i)
            got.append(filter->taps()[i - 1]);
        QVERIFY2(got == expected, step.what);
        // The curve belongs to the filter: its value at the first plot frequency.
        const cd want = filter->responseAt(2.0 * M_PI * sim.frequencies().first());
        QVERIFY2(std::abs(sim.curve(fir).response.first() - want) < 1e-12, step.what);
    }
}

HALCYRA_TEST_MAIN(TestCurveCalculators)
#include "tst_curvecalculators.moc"
