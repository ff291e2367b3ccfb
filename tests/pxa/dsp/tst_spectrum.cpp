// The real-FFT plan (against Armadillo's own FFT) and the spectrum and window helpers.
#include "pxa/dsp/realfftplan.h"
#include "pxa/dsp/spectrumhelpers.h"
#include "pxa/dsp/targetresponse.h"
#include "support/testmain.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

using namespace Pxa;

Q_DECLARE_METATYPE(arma::cx_vec)

namespace {

// Half spectrum of a unit impulse delayed by d samples, for a transform of 2 (N - 1).
template<typename CxVec>
CxVec delayedImpulse(arma::uword n, double d)
{
    CxVec x(n);
    const double len = 2.0 * double(n - 1);
    for (arma::uword k = 0; k < n; ++k)
        x[k] = typename CxVec::elem_type(std::polar(1.0, -2.0 * M_PI * double(k) * d / len));
    return x;
}

double maxAbs(const arma::cx_fvec &a) { return double(arma::max(arma::abs(a))); }

} // namespace

class TestSpectrum : public QObject
{
    Q_OBJECT

private slots:
    void fftMatchesArmadillo_data();
    void fftMatchesArmadillo();
    void fftMisalignedAndSizes();
    void fftConcurrentUse();
    void mirrorAndHermitian();
    void impulseOnsetAndCentroid();
    void linspaceAndDb();
    void fractionalOctaveSmooth();
    void windows();
    void nearestResample();
    void phaseSlopeAndTail();
    void tailFromValuesMatchesThePhases_data();
    void tailFromValuesMatchesThePhases();
    void midbandAndAutoEqGain();
};

void TestSpectrum::fftMatchesArmadillo_data()
{
    QTest::addColumn<int>("n");
    for (int n : {2, 16, 1000, 16384, 65536})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

// Random input through both engines: the forward bins must agree with the first
// N bins of Armadillo's complex FFT, and the inverse must give the input back.
void TestSpectrum::fftMatchesArmadillo()
{
    QFETCH(int, n);
    arma::arma_rng::set_seed(uint64_t(n));
    const arma::fvec x = arma::randn<arma::fvec>(arma::uword(n));
    const RealFftPlan plan{arma::uword(n)};
    QCOMPARE(plan.binCount(), arma::uword(n / 2 + 1));
    const arma::cx_fvec bins = plan.forward(x);
    QCOMPARE(bins.n_elem, plan.binCount());

    const arma::cx_vec ref = arma::fft(arma::conv_to<arma::vec>::from(x));
    const double scale = std::sqrt(double(n)); // rms magnitude of a bin
    double worst = 0.0;
    for (arma::uword k = 0; k < bins.n_elem; ++k)
        worst = std::max(worst, std::abs(std::complex<double>(bins[k]) - ref[k]));
    QVERIFY2(worst < 1e-5 * scale * std::log2(double(n) + 1), qPrintable(QString::number(worst)));
    QCOMPARE(bins[0].imag(), 0.0f);
    QCOMPARE(bins[bins.n_elem - 1].imag(), 0.0f);

    const arma::fvec back = plan.inverse(bins);
    QCOMPARE(back.n_elem, arma::uword(n));
    QVERIFY(double(arma::max(arma::abs(back - x))) < 1e-5 * std::log2(double(n) + 1));
}

void TestSpectrum::fftMisalignedAndSizes()
{
    const arma::uword n = 256;
    arma::fvec storage(n + 1, arma::fill::randn);
    // A view one float into the buffer is not SIMD-aligned.
    const arma::fvec misaligned(storage.memptr() + 1, n, false, true);
    const arma::fvec copy = misaligned;
    const RealFftPlan plan(n);
    const arma::cx_fvec a = plan.forward(misaligned), b = plan.forward(copy);
    QVERIFY(maxAbs(a - b) == 0.0);
    arma::cx_fvec binStorage(plan.binCount() + 1);
    arma::cx_fvec binsOut(binStorage.memptr() + 1, plan.binCount(), false, true);
    plan.forward(copy, binsOut);
    QVERIFY(maxAbs(binsOut - b) == 0.0);
    arma::fvec outStorage(n + 1);
    arma::fvec out(outStorage.memptr() + 1, n, false, true);
    plan.inverse(b, out);
    QVERIFY(double(arma::max(arma::abs(out - copy))) < 1e-5);

    QVERIFY_EXCEPTION_THROWN(plan.forward(arma::fvec(n - 1)), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(plan.inverse(arma::cx_fvec(n)), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(RealFftPlan(0), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(RealFftPlan(15), std::invalid_argument);
}

// Plans made and used from many threads at once give the single-thread result.
void TestSpectrum::fftConcurrentUse()
{
    const QVector<arma::uword> lengths = {512, 4096, 6000, 8192, 4096, 512, 10002, 6000,
                                          512, 4096, 6000, 8192, 4096, 512, 10002, 6000};
    QVector<arma::fvec> inputs;
    for (int i = 0; i < lengths.size(); ++i) {
        arma::arma_rng::set_seed(uint64_t(100 + i));
        inputs.append(arma::randn<arma::fvec>(lengths[i]));
    }
    QVector<arma::cx_fvec> parallel(lengths.size());
    std::vector<std::thread> threads;
    for (int i = 0; i < lengths.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int r = 0; r < 20; ++r)
                parallel[i] = RealFftPlan(lengths[i]).forward(inputs[i]);
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < lengths.size(); ++i)
        QVERIFY(maxAbs(parallel[i] - RealFftPlan(lengths[i]).forward(inputs[i])) == 0.0);
}

void TestSpectrum::mirrorAndHermitian()
{
    using cf = std::complex<float>;
    const arma::cx_fvec h = hermitianSpectrum(arma::cx_fvec{cf(1, 0), cf(2, 1), cf(3, 0)});
    QCOMPARE(h.n_elem, arma::uword(4));
    QCOMPARE(h[1], cf(2, 1));
    QCOMPARE(h[3], cf(2, -1));
    const arma::cx_vec hd = hermitianSpectrum(arma::cx_vec{{1, 0}, {2, 1}, {3, 0}});
    QCOMPARE(hd[3], std::complex<double>(2, -1));
    const arma::vec m = mirrorHalfSpectrum(arma::vec{1, 2, 3});
    QVERIFY(arma::approx_equal(m, arma::vec{1, 2, 3, 2}, "absdiff", 0.0));
    QVERIFY_EXCEPTION_THROWN(mirrorHalfSpectrum(arma::vec{1}), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(hermitianSpectrum(arma::cx_fvec()), std::invalid_argument);
}

void TestSpectrum::impulseOnsetAndCentroid()
{
    const arma::cx_fvec ones(1025, arma::fill::ones);
    QCOMPARE(impulseOnsetIndex(ones, 30.0), 0.0);
    QCOMPARE(impulseOnsetIndex(ones, 3.0), 0.0);
    QVERIFY(std::abs(impulseCentroidIndex(ones)) < 1e-6);

    // An impulse delayed by 48 samples at 48 kHz: 1 ms by both measures.
    const arma::cx_fvec d48 = delayedImpulse<arma::cx_fvec>(8193, 48.0);
    QCOMPARE(impulseOnsetIndex(d48, 30.0), 48.0);
    QVERIFY(std::abs(impulseCentroidIndex(d48) - 48.0) < 1e-3);
    const arma::cx_vec d48d = delayedImpulse<arma::cx_vec>(8193, 48.0);
    QCOMPARE(impulseOnsetIndex(d48d, 30.0), 48.0);
    QVERIFY(std::abs(impulseCentroidIndex(d48d) - 48.0) < 1e-9);

    SampledResponse r;
    r.values = d48;
    r.grid = FrequencyGrid::standard();
    QCOMPARE(onsetDelayMs(r), 1.0);
    QVERIFY(std::abs(centroidDelayMs(r) - 1.0) < 1e-4);

    // Two impulses: 1 at 10, 0.1 at 30 (energy 0.01, -20 dB) -> centroid of the energy.
    arma::cx_vec two = delayedImpulse<arma::cx_vec>(513, 10.0) + 0.1 * delayedImpulse<arma::cx_vec>(513, 30.0);
    QVERIFY(std::abs(impulseCentroidIndex(two) - (10.0 + 0.01 * 30.0) / 1.01) < 1e-9);
    // Onset before the main peak: the weak pre-echo at 4 counts only above its level.
    arma::cx_vec pre = delayedImpulse<arma::cx_vec>(513, 10.0) + 0.1 * delayedImpulse<arma::cx_vec>(513, 4.0);
    QCOMPARE(impulseOnsetIndex(pre, 30.0), 4.0);
    QCOMPARE(impulseOnsetIndex(pre, 15.0), 10.0);

    QCOMPARE(centroidIndex(arma::fvec{0, 0, 1, 0}), 2.0);
    QCOMPARE(centroidIndex(arma::vec{1, 0, 0, 1}), 1.5);
}

void TestSpectrum::linspaceAndDb()
{
    QVERIFY(arma::approx_equal(linspace(0, 1, 1), arma::vec{1}, "absdiff", 0.0));
    QVERIFY(arma::approx_equal(linspace(0, 1, 0), arma::vec{1}, "absdiff", 0.0));
    const arma::vec l = linspace(-1, 2, 7);
    QCOMPARE(l.n_elem, arma::uword(7));
    QCOMPARE(l[0], -1.0);
    QCOMPARE(l[6], 2.0);
    QVERIFY(std::abs(l[3] - 0.5) < 1e-15);

    const arma::vec db = magnitudeToDbFloored(arma::vec{0.0, 1e-9, 1.0, 10.0});
    QCOMPARE(db[0], -80.0);
    QCOMPARE(db[1], -80.0);
    QCOMPARE(db[2], 0.0);
    QCOMPARE(db[3], 20.0);
    QCOMPARE(amplitudeToDb(100.0), 40.0);
    QCOMPARE(phaseDegrees({0.0, 1.0}), 90.0);
    QCOMPARE(phaseDegrees({-1.0, 0.0}), 180.0);
}

void TestSpectrum::fractionalOctaveSmooth()
{
    arma::arma_rng::set_seed(7);
    const arma::vec x = arma::randu<arma::vec>(200);
    const arma::vec y = Pxa::fractionalOctaveSmooth(x, 2.9296875, 1.0);
    QCOMPARE(y.n_elem, x.n_elem);
    QCOMPARE(y[0], x[0]);
    QVERIFY(std::abs(y[10] - arma::mean(x.subvec(5, 20))) < 1e-12);
    // Third octave at point 100: 100 / 2^(1/3) = 79.37 -> 79, 100 * 2^(1/3) = 125.99 -> 126.
    const arma::vec t = Pxa::fractionalOctaveSmooth(x, 1.0, 3.0);
    QVERIFY(std::abs(t[100] - arma::mean(x.subvec(79, 126))) < 1e-12);
    // The window is cut at the last point.
    QVERIFY(std::abs(y[150] - arma::mean(x.subvec(75, 199))) < 1e-12);
    // A flat curve stays flat.
    QVERIFY(arma::approx_equal(Pxa::fractionalOctaveSmooth(arma::vec(8193, arma::fill::ones), 2.9, 6.0),
                               arma::vec(8193, arma::fill::ones), "absdiff", 1e-12));
}

void TestSpectrum::windows()
{
    // Cosine tapers are Tukey windows: scipy.signal.windows.tukey values.
    const arma::fvec t11 = tukeyWindow(11, 0.5);
    const double ref11[] = {0.0, 0.3454915028125263, 0.9045084971874738, 1, 1, 1, 1, 1,
                            0.9045084971874736, 0.34549150281252616, 0.0};
    const arma::fvec t16 = tukeyWindow(16, 0.3);
    const double ref16[] = {0.0, 0.41317591116653485, 0.9698463103929542, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                            0.9698463103929544, 0.41317591116653374, 0.0};
    for (int i = 0; i < 11; ++i)
        QVERIFY2(std::abs(t11[arma::uword(i)] - ref11[i]) < 1e-6, qPrintable(QString::number(i)));
    for (int i = 0; i < 16; ++i)
        QVERIFY2(std::abs(t16[arma::uword(i)] - ref16[i]) < 1e-6, qPrintable(QString::number(i)));

    // Fraction 0 still tapers one sample at each end.
    const arma::fvec t0 = tukeyWindow(64, 0.0);
    QCOMPARE(t0[0], 0.0f);
    QCOMPARE(t0[63], 0.0f);
    QVERIFY(arma::all(t0.subvec(1, 62) == 1.0f));

    // Planck rise: 0 at the start, close to 1 at the end of the rise, monotone.
    const arma::fvec p = taperWindow(101, PlanckTaper, 0.4, CosineTaper, 0.0);
    QCOMPARE(p[0], 0.0f);
    QVERIFY(p[10] > 0.4f && p[10] < 0.6f); // symmetric about the middle of the rise
    QVERIFY(p[19] > 0.99f);
    for (int i = 1; i < 20; ++i)
        QVERIFY(p[arma::uword(i)] >= p[arma::uword(i - 1)]);
    QCOMPARE(p[20], 1.0f);
    // Planck fall mirrors the rise.
    const arma::fvec pf = taperWindow(101, CosineTaper, 0.0, PlanckTaper, 0.4);
    QCOMPARE(pf[100], 0.0f);
    for (int i = 1; i < 20; ++i)
        QVERIFY(std::abs(pf[arma::uword(100 - i)] - p[arma::uword(i)]) < 1e-5f);
    // An unknown kind leaves that side at 1.
    const arma::fvec u = taperWindow(32, 7, 0.5, 7, 0.5);
    QVERIFY(arma::all(u == 1.0f));

    const arma::fvec half = fallingHalfTukey(8, 0.5);
    const arma::fvec full = tukeyWindow(16, 0.5);
    QCOMPARE(half.n_elem, arma::uword(8));
    QVERIFY(arma::all(half == full.subvec(8, 15)));
    QCOMPARE(half[7], 0.0f);
}

void TestSpectrum::nearestResample()
{
    arma::cx_fvec v(10);
    for (arma::uword i = 0; i < 10; ++i)
        v[i] = std::complex<float>(float(i), -float(i));
    const FrequencyGrid src = FrequencyGrid::withPoints(48000.0, 10);
    FrequencyGrid dst = src;
    dst.angularStep = 2.0 * src.angularStep;
    dst.pointCount = 8;
    const arma::cx_vec r = Pxa::nearestResample(v, src, dst);
    QCOMPARE(r.n_elem, arma::uword(8));
    for (arma::uword i = 0; i < 5; ++i)
        QCOMPARE(r[i], std::complex<double>(2.0 * i, -2.0 * i));
    for (arma::uword i = 5; i < 8; ++i)
        QCOMPARE(r[i], std::complex<double>(0.0, 0.0));
    // 1.5 source steps per point: halves round away from zero.
    dst.angularStep = 1.5 * src.angularStep;
    const arma::cx_vec q = Pxa::nearestResample(v, src, dst);
    QCOMPARE(q[1].real(), 2.0); // 1.5 -> 2
    QCOMPARE(q[3].real(), 5.0); // 4.5 -> 5
    QCOMPARE(q[6].real(), 9.0);
    QCOMPARE(q[7].real(), 0.0); // 10.5 lies beyond the source
}

void TestSpectrum::phaseSlopeAndTail()
{
    const FrequencyGrid g = FrequencyGrid::standard();
    const arma::uword n = g.pointCount;
    // Group delay 3 ms below point K, 0.5 ms from K on.
    const arma::uword K = 341; // about 1 kHz
    arma::cx_vec h(n);
    double phase = 0.0;
    for (arma::uword i = 0; i < n; ++i) {
        h[i] = std::polar(0.5 + 0.0001 * i, phase);
        phase -= (i < K ? 0.003 : 0.0005) * g.angularStep;
    }
    arma::vec s(n);
    for (arma::uword i = 0; i < n; ++i)
        s[i] = std::arg(h[i]);
    QCOMPARE(excessDelayEnd(s, g, 0.001, n / 100), K);
    QCOMPARE(excessDelayEnd(s, g, 0.004, n / 100), arma::uword(0));
    QCOMPARE(excessDelayEnd(s, g, 0.0001, n / 100), n - n / 100 - 1);

    const arma::vec slope = phaseSlope(h, g);
    QCOMPARE(slope[0], 0.0);
    QVERIFY(std::abs(slope[100] + 0.003) < 1e-9);
    QVERIFY(std::abs(slope[5000] + 0.0005) < 1e-9);

    const arma::cx_vec tail = linearPhaseTail(h, g, 0.001);
    QVERIFY(arma::approx_equal(arma::abs(tail), arma::abs(h), "absdiff", 1e-12));
    for (arma::uword i : {K, K + 1, arma::uword(5000), n - 1}) {
        const std::complex<double> expected = std::polar(std::abs(h[i]), -double(i) * g.angularStep * 0.001);
        QVERIFY2(std::abs(tail[i] - expected) < 1e-9, qPrintable(QString::number(i)));
    }
    // Below K the own phase is kept, shifted by a constant.
    const double shift = std::arg(tail[10] / h[10]);
    QVERIFY(std::abs(std::arg(tail[200] / h[200]) - shift) < 1e-9);
}

// excessDelayEndOf() finds the end from the values, the phases only near a
// boundary; it gives what excessDelayEnd() finds from the phases, and the
// tail is the one built from magnitudes and phases, to rounding.
void TestSpectrum::tailFromValuesMatchesThePhases_data()
{
    QTest::addColumn<arma::cx_vec>("h");
    QTest::addColumn<double>("tau");
    const FrequencyGrid g = FrequencyGrid::standard();
    const arma::uword n = g.pointCount;
    std::mt19937 random(90);
    std::uniform_real_distribution<double> anyStep(-M_PI, M_PI), level(0.01, 2.0);
    const auto withSteps = [&](const std::function<double(arma::uword)> &step) {
        arma::cx_vec h(n);
        double phase = 0.3;
        for (arma::uword i = 0; i < n; ++i) {
            h[i] = std::polar(level(random), phase);
            phase -= step(i);
        }
        return h;
    };
    const double limit = 0.001 * g.angularStep;
    // Steps below the limit but for a few, so that the scan runs far down.
    const arma::cx_vec fewAbove = withSteps([&](arma::uword i) {
        return i == 700 || i == 3000 ? limit + 0.2 : 0.5 * limit * std::sin(0.01 * double(i));
    });
    for (double tau : {0.0, 0.001, 0.003, -0.001, 0.1})
        QTest::newRow(qPrintable(QString("steps of any size, delay %1 s").arg(tau))) << withSteps([&](arma::uword) {
            return anyStep(random);
        }) << tau;
    QTest::newRow("a few steps above the limit") << fewAbove << 0.001;
    QTest::newRow("a few steps above the limit, long delay") << fewAbove << 0.01;
    // Steps on the limit and on a quarter turn take the phases.
    QTest::newRow("steps on the boundaries") << withSteps([&](arma::uword i) {
        return i % 3 == 0 ? limit : (i % 3 == 1 ? M_PI / 2 : -M_PI / 2);
    }) << 0.001;
    arma::cx_vec holes = fewAbove;
    holes[5000] = 0.0;
    holes[6000] = std::complex<double>(1e-200, -1e-200);
    holes[7000] = std::complex<double>(-0.0, 0.0);
    QTest::newRow("zeros and tiny values") << holes << 0.001;
    arma::cx_vec nan = fewAbove;
    nan[4000] = std::complex<double>(std::numeric_limits<double>::quiet_NaN(), 0.0);
    QTest::newRow("a value that is not a number") << nan << 0.001;
}

void TestSpectrum::tailFromValuesMatchesThePhases()
{
    QFETCH(arma::cx_vec, h);
    QFETCH(double, tau);
    const FrequencyGrid g = FrequencyGrid::standard();
    const arma::uword n = h.n_elem;
    arma::vec s(n);
    for (arma::uword i = 0; i < n; ++i)
        s[i] = std::atan2(h[i].imag(), h[i].real());
    const arma::uword k = excessDelayEnd(s, g, tau, n / 100);
    QCOMPARE(excessDelayEndOf(h, g, tau, n / 100), k);

    // The tail as magnitudes and phases.
    const double shift = double(k) * g.angularStep * tau + s[k];
    const arma::cx_vec tail = linearPhaseTail(h, g, tau);
    for (arma::uword i = 0; i < n; ++i) {
        const double phase = i < k ? s[i] - shift : -double(i) * g.angularStep * tau;
        const std::complex<double> want = std::polar(std::abs(h[i]), phase);
        if (std::isnan(want.real())) {
            QVERIFY(std::isnan(tail[i].real()));
            continue;
        }
        QVERIFY2(std::abs(tail[i] - want) <= 1e-10 * std::abs(h[i]), qPrintable(QString::number(i)));
    }
}

void TestSpectrum::midbandAndAutoEqGain()
{
    const FrequencyGrid g = FrequencyGrid::standard();
    QVERIFY(arma::approx_equal(normaliseToMidband(arma::fvec(8193, arma::fill::value(0.25f)), g),
                               arma::vec(8193, arma::fill::ones), "absdiff", 1e-12));
    QVERIFY_EXCEPTION_THROWN(normaliseToMidband(arma::fvec(100, arma::fill::ones), g), std::out_of_range);

    // A flat measurement against a flat target: no correction anywhere.
    AutoEqConfig flat;
    flat.lowCutOffOrder = 0;
    flat.highCutOffOrder = 0;
    const arma::vec g1 = autoEqGainCurve(flat, arma::fvec(8193, arma::fill::ones), g, 20000.0);
    QCOMPARE(g1.n_elem, arma::uword(std::round(8192.0 * 20000.0 / 48000.0) + 1));
    QVERIFY(arma::approx_equal(g1, arma::vec(g1.n_elem, arma::fill::ones), "absdiff", 1e-12));

    // Scaled measurement: relative to its own midband, still flat. With the
    // default target, the gain follows the target's magnitude.
    AutoEqConfig withCuts;
    const arma::vec g2 = autoEqGainCurve(withCuts, arma::fvec(8193, arma::fill::value(3.0f)), g, 24000.0);
    const TargetResponse target(withCuts);
    for (arma::uword j : {1u, 20u, 341u, 3000u, 4096u})
        QVERIFY(std::abs(g2[j] - std::min(target.magnitude(j * g.angularStep), 10.0)) < 1e-12);

    // Dips are filled up to the boost limit; non-finite points count as silence.
    AutoEqConfig narrow = flat;
    narrow.logSmoothBWOctFraction = 100.0;
    narrow.maxBoost_dB = 12.0;
    arma::fvec x(8193, arma::fill::ones);
    x[20] = std::numeric_limits<float>::quiet_NaN();
    x[21] = 0.5f;
    x[22] = 0.01f;
    const arma::vec g3 = autoEqGainCurve(narrow, x, g, 20000.0);
    const double cap = std::pow(10.0, 12.0 / 20.0);
    QVERIFY(std::abs(g3[20] - cap) < 1e-12);
    QVERIFY(std::abs(g3[21] - 2.0) < 1e-12);
    QVERIFY(std::abs(g3[22] - cap) < 1e-12);
    QVERIFY(std::abs(g3[40] - 1.0) < 1e-12);
}

HALCYRA_TEST_MAIN(TestSpectrum)
#include "tst_spectrum.moc"
