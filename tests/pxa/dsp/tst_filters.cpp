// Frequency grids, the elementary filters, excitation weighting, fractional-octave
// bands and the biquad section.
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/biquadlanes.h"
#include "pxa/dsp/bypassfilter.h"
#include "pxa/dsp/excitationspectrumfilter.h"
#include "pxa/dsp/fractionaloctavebands.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/dsp/mutefilter.h"
#include "pxa/dsp/parallelfilter.h"
#include "pxa/dsp/sampledresponse.h"
#include "pxa/dsp/serialfilter.h"
#include "support/testmain.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace Pxa;
using cd = std::complex<double>;

Q_DECLARE_METATYPE(cd)

namespace {

// The tolerance is absolute, so a caller that wants a relative one must scale it first. A NaN on
// either side makes the comparison false, which counts as not near.
bool near(cd a, cd b, double tol) { return std::abs(a - b) <= tol; }

// Direct evaluation of the analog prototype at s for a biquad type, for the
// design check below (the bilinear map sends z = e^{jx} to s = j tan(x/2) / t).
cd prototypeAt(int type, cd s, double q, double v, double w)
{
    // The bell alone uses this Q, reduced by the cosine of the warped centre angle. With q = 2.3,
    // f = 1800 Hz and fs = 48000 Hz, w is about 0.1178 and qc about 2.284.
    const double qc = q * std::cos(w);
    switch (type) {
    case LowPass6: return 1.0 / (s + 1.0);
    case LowPass12: return 1.0 / (s * s + s / q + 1.0);
    case HighPass6: return s / (s + 1.0);
    case HighPass12: return s * s / (s * s + s / q + 1.0);
    // At s = j the terms s * s and 1 cancel, which leaves (v / qc) / (1 / qc) = v, so the peak
    // gain does not depend on Q.
    case Bell: return (s * s + s * v / qc + 1.0) / (s * s + s / qc + 1.0);
    case LowShelf6: return (s + v) / (s + 1.0);
    // The value is v at s = 0 and tends to 1 for large s. The high shelf below swaps the two ends
    // by moving v to the s * s term.
    case LowShelf12: return (s * s + s * std::sqrt(v) / q + v) / (s * s + s / q + 1.0);
    case HighShelf6: return (v * s + 1.0) / (s + 1.0);
    case HighShelf12: return (v * s * s + s * std::sqrt(v) / q + 1.0) / (s * s + s / q + 1.0);
    // On the imaginary axis the numerator is the complex conjugate of the denominator, so the
    // magnitude is 1 and only the phase turns.
    case Allpass6: return (1.0 - s) / (1.0 + s);
    case Allpass12: return (s * s - s / q + 1.0) / (s * s + s / q + 1.0);
    }
    // Reached only for a type outside the cases above; the result is then zero.
    return {};
}

} // namespace

class TestFilters : public QObject
{
    Q_OBJECT

private slots:
    void standardGrid();
    void emptySampledResponse();
    void serialAndParallel();
    void gainDelayPhase();
    void responseOnGrid();
    void excitationNormalisation();
    void fractionalOctaveBands();
    // Qt Test pairs this slot by name with the one below: it fills the table, and the test then
    // runs once per row. Renaming one without the other breaks the pairing.
    void biquadMatchesPrototype_data();
    void biquadMatchesPrototype();
    void biquadEdgeCases();
    void biquadIllegalType();
    void responseOnStepsMatchesPointByPoint_data();
    void responseOnStepsMatchesPointByPoint();
    void biquadLanesFallBackWhereTheDenominatorVanishes();
};

void TestFilters::standardGrid()
{
    const FrequencyGrid g = FrequencyGrid::standard();
    QCOMPARE(g.sampleRate, 48000.0);
    // The points include both 0 Hz and fs/2, so 8193 points make 8192 steps: 24000 / 8192 =
    // 2.9296875 Hz, or 18.4078 rad/s once multiplied by 2 pi.
    QCOMPARE(g.pointCount, 8193u);
    QCOMPARE(g.angularStep, 18.407769454627694);
    QCOMPARE(g.delayMs, 0.0);
    QCOMPARE(g.frequencyAt(1), 2.9296875);
    QCOMPARE(g.frequencyAt(8192), 24000.0);
    const FrequencyGrid g96 = FrequencyGrid::forSampleRate(96000.0);
    // A higher sample rate keeps the point count and widens the step instead, so the last point
    // still lands on fs/2.
    QCOMPARE(g96.pointCount, 8193u);
    QCOMPARE(g96.frequencyAt(8192), 48000.0);
    QCOMPARE(FrequencyGrid::withPoints(48000.0, 8193).angularStep, g.angularStep);
    // The smallest legal grid holds just 0 Hz and fs/2, so its single step is 2 pi * 24000 = 48000
    // pi.
    QCOMPARE(FrequencyGrid::withPoints(48000.0, 2).angularStep, 48000.0 * M_PI);
    // Fewer than two points have no step.
    QVERIFY_EXCEPTION_THROWN(FrequencyGrid::withPoints(48000.0, 1), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(FrequencyGrid::withPoints(48000.0, 0), std::invalid_argument);
    // The default filter grid is the standard one.
    QCOMPARE(MuteFilter().grid().angularStep, g.angularStep);
}

void TestFilters::emptySampledResponse()
{
    const SampledResponse r;
    QCOMPARE(r.values.n_elem, arma::uword(0));
    QCOMPARE(r.grid.sampleRate, 48000.0);
    // Emptiness shows in the point count, not in the step: the step stays finite and non-zero even
    // though there are no points.
    QCOMPARE(r.grid.pointCount, 0u);
    QCOMPARE(r.grid.angularStep, 3.5110033910586525e-05);
}

void TestFilters::serialAndParallel()
{
    SerialFilter serial;
    ParallelFilter parallel;
    // An empty chain gives the neutral element of its operation: 1 for the product in series, 0
    // for the sum in parallel. The delays follow the same idea, 0 for a sum and the largest double
    // for a minimum.
    QCOMPARE(serial.response(1234.0), cd(1.0, 0.0));
    QCOMPARE(serial.delay(), 0.0);
    QCOMPARE(parallel.response(1234.0), cd(0.0, 0.0));
    QCOMPARE(parallel.delay(), std::numeric_limits<double>::max());

    // The constructor takes delay in seconds, then gain, then phase in radians. The two filters
    // differ in all three, so a mixed-up member or operation changes the result.
    auto a = std::make_shared<GainDelayPhaseFilter>(0.002, 2.0, 0.0);
    auto b = std::make_shared<GainDelayPhaseFilter>(0.001, 0.5, M_PI / 2);
    // In a serial chain append returns the index of the new member, counted from 0.
    QCOMPARE(serial.append(a), 0);
    QCOMPARE(serial.append(b), 1);
    parallel.append(a);
    parallel.append(b);
    const double w = 700.0;
    QVERIFY(near(serial.response(w), a->response(w) * b->response(w), 1e-15));
    QVERIFY(near(parallel.response(w), a->response(w) + b->response(w), 1e-15));
    // Delays in series add up, 0.002 + 0.001 = 0.003 s, while the parallel set reports its
    // earliest member, 0.001 s.
    QCOMPARE(serial.delay(), 0.003);
    QCOMPARE(parallel.delay(), 0.001);

    // Members are shared: changing one changes every chain holding it.
    a->setGain(4.0);
    QVERIFY(near(serial.response(w), a->response(w) * b->response(w), 1e-15));
    // Delay and phase leave the magnitude alone, so it is just the product of the gains, 4.0 * 0.5
    // = 2.
    QVERIFY(std::abs(std::abs(serial.response(w)) - 2.0) < 1e-15);

    auto mute = std::make_shared<MuteFilter>();
    serial.append(std::make_shared<BypassFilter>());
    QVERIFY(near(serial.response(w), a->response(w) * b->response(w), 1e-15));
    // One zero factor silences the whole product whatever the other members do. The exact
    // comparison holds even for a negative zero, which compares equal to 0.0.
    serial.append(mute);
    QCOMPARE(serial.response(w), cd(0.0, 0.0));
}

void TestFilters::gainDelayPhase()
{
    const GainDelayPhaseFilter f(0.001, 2.0, 0.0);
    for (double w : {0.0, 100.0, 3141.59, 1e5}) {
        // A delay turns the phase by minus delay times angular frequency. At 3141.59 rad/s and 1
        // ms that is almost -pi, so the expected value is close to -2.
        const cd expected = 2.0 * std::exp(cd(0.0, -0.001 * w));
        QVERIFY(near(f.response(w), expected, 1e-14));
    }
    QCOMPARE(f.delay(), 0.001);
    const GainDelayPhaseFilter defaults;
    // A leftover delay or phase would show at a non-zero frequency, so an exact 1 here means unit
    // gain with neither of them.
    QCOMPARE(defaults.response(5000.0), cd(1.0, 0.0));
}

void TestFilters::responseOnGrid()
{
    const GainDelayPhaseFilter f(0.0005, 1.5, 0.25);
    const arma::cx_fvec r = f.responseOnGrid();
    QCOMPARE(r.n_elem, arma::uword(8193));
    for (arma::uword i : {0u, 1u, 4096u, 8192u}) {
        const cd h = f.response(i * f.grid().angularStep);
        // The response is worked out in double at index times step and rounded to float only when
        // stored. The comparison is exact, so evaluating in float or summing up the steps could
        // fail it.
        QCOMPARE(r[i], std::complex<float>(float(h.real()), float(h.imag())));
    }
    // Evaluated on another grid, the filter's own grid is not used.
    FrequencyGrid other = FrequencyGrid::withPoints(8000.0, 5);
    // Five points at 8 kHz are 1 kHz apart, so index 4 is 4 kHz. The result takes its length and
    // its frequencies from the argument.
    const arma::cx_fvec o = f.responseOnGrid(other);
    QCOMPARE(o.n_elem, arma::uword(5));
    const cd h4 = f.response(4 * other.angularStep);
    QCOMPARE(o[4], std::complex<float>(float(h4.real()), float(h4.imag())));
}

void TestFilters::excitationNormalisation()
{
    ExcitationSpectrumFilter f;
    // Without a spectrum the filter passes everything unchanged.
    QCOMPARE(f.response(100.0), cd(1.0, 0.0));

    const FrequencyGrid g = FrequencyGrid::standard();
    arma::cx_fvec values(g.pointCount);
    for (arma::uword i = 0; i < values.n_elem; ++i)
        values[i] = std::complex<float>(float(1.0 + 0.001 * i), float(0.5 - 0.0001 * i));
    auto spectrum = std::make_shared<ExcitationSpectrum>(values, g);
    double energy = 0.0;
    // The sum runs in double, but std::norm of a float value is itself a float. The comparison is
    // therefore relative and allows 1e-6.
    for (const auto &v : values)
        energy += double(std::norm(v));
    QVERIFY(std::abs(spectrum->energy() - energy) / energy < 1e-6);
    // The number of values must match the grid's point count; 100 values for 8193 points are
    // refused at construction.
    QVERIFY_EXCEPTION_THROWN(ExcitationSpectrum(arma::cx_fvec(100), g), std::invalid_argument);

    f.setSpectrum(spectrum);
    // gain() is the user gain times the normalisation. The user gain is still 1 here, so only 1 /
    // sqrt(energy) remains.
    QVERIFY(std::abs(f.gain() - 1.0 / std::sqrt(spectrum->energy())) < 1e-15);
    // Nearest spectrum point: 10.4 steps -> point 10, 10.5 steps -> point 11.
    const cd v10(values[10].real(), values[10].imag()), v11(values[11].real(), values[11].imag());
    QVERIFY(near(f.response(10.4 * g.angularStep), v10 * f.gain(), 1e-15));
    // A position halfway between two points goes to the upper one. Neighbouring values differ by
    // about 0.001 before the gain, far more than the tolerance, so picking the wrong point fails.
    QVERIFY(near(f.response(10.5 * g.angularStep), v11 * f.gain(), 1e-15));
    // Total power of the weighted spectrum is the user gain squared (1).
    double power = 0.0;
    for (arma::uword i = 0; i < g.pointCount; ++i)
        power += std::norm(f.response(i * g.angularStep));
    QVERIFY(std::abs(power - 1.0) < 1e-6);
    // The last valid index is 8192. A frequency that rounds to 8193 throws instead of being
    // clamped to the last point.
    QVERIFY_EXCEPTION_THROWN(f.response(8193 * g.angularStep), std::out_of_range);

    // A user gain survives a change of spectrum: only the normalisation changes.
    f.setGain(3.0 * f.normalisation());
    // Four times the amplitude is sixteen times the energy, so the normalisation drops to a
    // quarter. The ratio gain / normalisation has to stay 3.
    auto louder = std::make_shared<ExcitationSpectrum>(arma::cx_fvec(values * 4.0f), g);
    f.setSpectrum(louder);
    QVERIFY(std::abs(f.gain() / f.normalisation() - 3.0) < 1e-12);
    QVERIFY(std::abs(f.normalisation() - 1.0 / std::sqrt(louder->energy())) < 1e-15);
    // Removing the spectrum resets the normalisation to 1, so gain() shows the bare user gain of
    // 3. The response is nevertheless 1, because the gain is not applied while there is no
    // spectrum.
    f.setSpectrum(nullptr);
    QCOMPARE(f.normalisation(), 1.0);
    QVERIFY(std::abs(f.gain() - 3.0) < 1e-12);
    QCOMPARE(f.response(100.0), cd(1.0, 0.0));
}

void TestFilters::fractionalOctaveBands()
{
    // The arguments are the number of bands, the number of the first band and the bands per
    // octave.
    const FractionalOctaveBands third(31, 0, 3);
    QCOMPARE(third.frequencies.size(), size_t(31));
    // With three bands per octave, band 0 sits half a band below 1 kHz: 1000 * 10^-0.05 is about
    // 891.25 Hz. Frequencies are stored as angular ones, hence the 2 pi.
    QVERIFY(std::abs(third.frequencies[0] - 2 * M_PI * 1000 * std::pow(10.0, -0.05)) < 1e-9);
    for (int i : {0, 5, 30})
        QVERIFY(std::abs(third.bandPosition(third.frequencies[size_t(i)]) - i) < 1e-12);
    // Third octaves rise by 10^0.1 per band.
    QVERIFY(std::abs(third.frequencies[1] / third.frequencies[0] - std::pow(10.0, 0.1)) < 1e-12);

    // Band numbers may be negative. The first is -4, so index 4 is band 0. bandPosition counts
    // from the first band held, not from band 0, as the loop below relies on.
    const FractionalOctaveBands even(10, -4, 24);
    QVERIFY(std::abs(even.frequencies[4] - 2 * M_PI * 1000) < 1e-9); // band 0 of an even scheme is 1 kHz
    for (int i : {0, 4, 9})
        QVERIFY(std::abs(even.bandPosition(even.frequencies[size_t(i)]) - i) < 1e-12);

    // Both ends of a sub-range are inclusive indices into the larger set: ten bands from band 0
    // give 0 to 9, and five bands from band 26 give 26 to 30.
    const FractionalOctaveBands head(10, 0, 3);
    auto r = third.subRange(head);
    QVERIFY(r.valid);
    QCOMPARE(r.first, 0);
    QCOMPARE(r.last, 9);
    r = third.subRange(FractionalOctaveBands(5, 26, 3));
    QVERIFY(r.valid);
    QCOMPARE(r.first, 26);
    QCOMPARE(r.last, 30);
    QVERIFY(!third.subRange(FractionalOctaveBands(6, 26, 3)).valid); // runs past the end
    // A range that starts before the first band is refused, and so is one with another number of
    // bands per octave, even if its band numbers would fit.
    QVERIFY(!third.subRange(FractionalOctaveBands(5, -1, 3)).valid);
    QVERIFY(!third.subRange(FractionalOctaveBands(5, 0, 6)).valid);
}

// Every type against its analog prototype: the digital response at x = omega/fs
// equals the prototype at s = j tan(x/2) / tan(pi f / fs).
void TestFilters::biquadMatchesPrototype_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("gain");
    // The array is indexed by the type number, so its order must follow the numbering of the
    // types.
    const char *names[] = {"LP6", "LP12", "HP6", "HP12", "Bell", "LS6", "LS12", "HS6", "HS12", "AP6", "AP12"};
    for (int t = 0; t <= 10; ++t) {
        QTest::newRow(qPrintable(QString("%1 +7.5 dB").arg(names[t]))) << t << 7.5;
        // Only the bell and the shelves depend on the gain, so only they get a second row with a
        // cut.
        if (t >= Bell && t <= HighShelf12)
            QTest::newRow(qPrintable(QString("%1 -7.5 dB").arg(names[t]))) << t << -7.5;
    }
}

void TestFilters::biquadMatchesPrototype()
{
    QFETCH(int, type);
    QFETCH(double, gain);
    const double fs = 48000.0, f = 1800.0, q = 2.3;
    const BiquadFilter bq(f, type, q, gain);
    // v comes from the absolute gain, so it is above 1 for boost and cut alike: 7.5 dB gives
    // 10^0.375, about 2.371. The sign is dealt with below.
    const double w = M_PI * f / fs, t = std::tan(w), v = std::pow(10.0, std::abs(gain) / 20.0);
    for (double hz : {20.0, 300.0, 1800.0, 5000.0, 19000.0}) {
        const double x = 2 * M_PI * hz / fs;
        // Dividing by t puts the design frequency at s = j: at 1800 Hz, x / 2 equals w and the
        // quotient is 1.
        const cd s(0.0, std::tan(x / 2) / t);
        cd expected = prototypeAt(type, s, q, v, w);
        // A cut is the exact reciprocal of the boost by the same amount, not the prototype
        // evaluated with v below 1.
        if (gain < 0 && type >= Bell && type <= HighShelf12)
            expected = 1.0 / expected;
        // The tolerance grows with values above 1 but never falls below 1e-12, so responses close
        // to zero are compared absolutely.
        QVERIFY2(near(bq.response(2 * M_PI * hz), expected, 1e-12 * std::max(1.0, std::abs(expected))),
                 qPrintable(QString("at %1 Hz").arg(hz)));
    }
    // First-order types must leave the z^-2 terms at zero, so that the section really is of first
    // order.
    if (type == LowPass6 || type == HighPass6 || type == LowShelf6 || type == HighShelf6 || type == Allpass6) {
        QCOMPARE(bq.coefficients().b2, 0.0);
        QCOMPARE(bq.coefficients().a2, 0.0);
    }
}

void TestFilters::biquadEdgeCases()
{
    // Bell +6 dB at 1 kHz: exactly V at the centre; the cut is the reciprocal.
    const BiquadFilter boost(1000.0, Bell, 1.0, 6.0), cut(1000.0, Bell, 1.0, -6.0);
    // 6 dB is 10^(6/20) = 10^0.3, about 1.995.
    QVERIFY(std::abs(std::abs(boost.response(2 * M_PI * 1000.0)) - std::pow(10.0, 0.3)) < 1e-12);
    for (double hz : {31.0, 999.0, 4000.0, 20000.0})
        QVERIFY(near(cut.response(2 * M_PI * hz), 1.0 / boost.response(2 * M_PI * hz), 1e-12));

    // Gains within 0.01 dB give the flat section.
    for (int type : {4, 5, 6, 7, 8}) {
        for (double g : {0.0, 0.009, -0.009}) {
            // design takes type, frequency, gain, Q and sample rate, while the constructor takes
            // frequency, type, Q and gain. Both orders mix plain numbers, so a swap would compile.
            const auto c = BiquadFilter::design(type, 2500.0, g, 3.0, 48000.0);
            // The flat section's b0 is pinned to this value. QCOMPARE on doubles tolerates about
            // one part in 10^12, so a b0 of exactly 1 would fail.
            QCOMPARE(c.b0, 1.000000238);
            QCOMPARE(c.b1, 0.0);
            QCOMPARE(c.b2, 0.0);
            QCOMPARE(c.a1, 0.0);
            QCOMPARE(c.a2, 0.0);
        }
    }

    // LP12 at fs/4, Q 1/sqrt(2): b0 = b2 = 1/(2 + sqrt 2), a1 = 0.
    const auto c = BiquadFilter::design(LowPass12, 12000.0, 0.0, 1.0 / std::sqrt(2.0), 48000.0);
    // At fs/4 the warped frequency tan(pi/4) is 1 and 1/Q is sqrt 2, so the normalising sum is 1 +
    // sqrt 2 + 1. That makes b0 about 0.2929, and a1 vanishes because its two terms cancel.
    QVERIFY(std::abs(c.b0 - 1.0 / (2.0 + std::sqrt(2.0))) < 1e-15);
    QVERIFY(std::abs(c.b2 - 1.0 / (2.0 + std::sqrt(2.0))) < 1e-15);
    QVERIFY(std::abs(c.a1) < 1e-15);

    // First-order types at 0 Hz give the prototype at s = 0.
    const double v = std::pow(10.0, 4.0 / 20.0);
    // The 4 dB gain must have no effect on the pass and all-pass types. At 0 Hz it shows only in
    // the low shelf, as v = 10^0.2, about 1.585.
    QVERIFY(near(BiquadFilter(700.0, LowPass6, 1.0, 4.0).response(0.0), 1.0, 1e-14));
    QVERIFY(near(BiquadFilter(700.0, HighPass6, 1.0, 4.0).response(0.0), 0.0, 1e-15));
    QVERIFY(near(BiquadFilter(700.0, LowShelf6, 1.0, 4.0).response(0.0), v, 1e-12));
    QVERIFY(near(BiquadFilter(700.0, HighShelf6, 1.0, 4.0).response(0.0), 1.0, 1e-14));
    QVERIFY(near(BiquadFilter(700.0, Allpass6, 1.0, 4.0).response(0.0), 1.0, 1e-14));

    // All-pass magnitudes are 1 below fs/2.
    for (int type : {Allpass6, Allpass12}) {
        const BiquadFilter ap(3000.0, type, 0.7, 0.0);
        for (double hz = 5.0; hz < 24000.0; hz += 997.0)
            QVERIFY(std::abs(std::abs(ap.response(2 * M_PI * hz)) - 1.0) < 1e-12);
    }

    // Parameters are kept; the response uses the grid's sample rate.
    const BiquadFilter p(BiquadParam{440.0, HighShelf12, 0.9, -3.0}, FrequencyGrid::forSampleRate(96000.0));
    QCOMPARE(p.frequency(), 440.0);
    QCOMPARE(p.type(), int(HighShelf12));
    QCOMPARE(p.q(), 0.9);
    QCOMPARE(p.gain(), -3.0);
    QCOMPARE(p.delay(), 0.0);
    // Designing directly at 96 kHz gives the reference; a constructor that ignored the grid's rate
    // would yield other coefficients.
    const auto c96 = BiquadFilter::design(HighShelf12, 440.0, -3.0, 0.9, 96000.0);
    QCOMPARE(p.coefficients().b0, c96.b0);
    QCOMPARE(p.coefficients().a2, c96.a2);

    // A zero denominator gives NaN in both parts. (1 + a1 z^-1) with a1 = -1 at 0 Hz.
    const BiquadFilter degenerate(0.0, LowPass6, 1.0, 0.0); // t = 0: a1 = -1, b0 = b1 = 0
    const cd h = degenerate.response(0.0);
    // NaN is not equal to itself, so both parts need isnan rather than a comparison with an
    // expected value.
    QVERIFY(std::isnan(h.real()) && std::isnan(h.imag()));
}

void TestFilters::biquadIllegalType()
{
    // 11 is one past the last type and -1 one before the first.
    for (int type : {11, -1, 255}) {
        try {
            BiquadFilter f(1000.0, type, 1.0, 0.0);
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            // The message text is part of what is tested, so rewording the exception breaks this
            // test.
            QCOMPARE(QString(e.what()), QString("Illegal Biquad Type"));
        }
        QVERIFY_EXCEPTION_THROWN(BiquadFilter::design(type, 1000.0, 0.0, 1.0, 48000.0), std::runtime_error);
    }
}

using FilterMaker = std::function<FilterPtr(const FrequencyGrid &)>;
// addColumn and QFETCH carry values through Qt's meta-type system, which needs this declaration
// for a std::function type.
Q_DECLARE_METATYPE(FilterMaker)

// A filter's values on a grid's steps (biquads and their chains turn the
// unit-circle point from a table) against response() point by point, within
// 1e-10 of the filter's largest value: near 0 Hz a high-pass's tiny values
// carry the rounding of 1 - cos(x) either way.
void TestFilters::responseOnStepsMatchesPointByPoint_data()
{
    // A row stores a maker rather than a finished filter, so that the test can build the filter on
    // the grid described by the row's other columns.
    QTest::addColumn<FilterMaker>("make");
    QTest::addColumn<double>("sampleRate");
    QTest::addColumn<int>("points");
    const char *typeNames[] = {"low-pass 6", "low-pass 12", "high-pass 6", "high-pass 12", "bell", "low shelf 6",
                               "low shelf 12", "high shelf 6", "high shelf 12", "all-pass 6", "all-pass 12"};
    for (int type = 0; type <= 10; ++type) {
        // The lambda is wrapped in FilterMaker because the streamed type must match the column's
        // type. It captures type by value, since it is called long after the loop has ended.
        QTest::newRow(typeNames[type]) << FilterMaker([type](const FrequencyGrid &g) -> FilterPtr {
            return std::make_shared<BiquadFilter>(1000.0, type, 0.9, 6.0, g);
        }) << 48000.0 << 8193;
    }
    // The grid steps by 48000 / 32768, about 1.46 Hz, so the narrow bell at 20 Hz lies around
    // point 14, where the unit-circle point is still very close to 1.
    QTest::newRow("bell 20 Hz, 96 kHz, 32769 points") << FilterMaker([](const FrequencyGrid &g) -> FilterPtr {
        return std::make_shared<BiquadFilter>(20.0, Bell, 4.0, -12.0, g);
    }) << 96000.0 << 32769;
    QTest::newRow("Linkwitz-Riley 4 high-pass 500 Hz") << FilterMaker([](const FrequencyGrid &g) -> FilterPtr {
        return std::make_shared<IirFilter>(500.0, 1, IirFilter::LinkwitzRiley, 4, g);
    }) << 48000.0 << 8193;
    QTest::newRow("Bessel 10 low-pass 2 kHz, 1000 points") << FilterMaker([](const FrequencyGrid &g) -> FilterPtr {
        return std::make_shared<IirFilter>(2000.0, 0, IirFilter::Bessel, 10, g);
    }) << 48000.0 << 1000;
    QTest::newRow("Butterworth 3 high-pass 80 Hz") << FilterMaker([](const FrequencyGrid &g) -> FilterPtr {
        return std::make_shared<IirFilter>(80.0, 1, IirFilter::Butterworth, 3, g);
    }) << 44100.0 << 8193;
    QTest::newRow("chain of a band and a bell") << FilterMaker([](const FrequencyGrid &g) -> FilterPtr {
        auto chain = std::make_shared<SerialFilter>(g);
        chain->append(std::make_shared<IirFilter>(500.0, 1, IirFilter::LinkwitzRiley, 4, g));
        chain->append(std::make_shared<IirFilter>(5000.0, 0, IirFilter::LinkwitzRiley, 4, g));
        chain->append(std::make_shared<BiquadFilter>(2000.0, Bell, 1.4, 6.0, g));
        return chain;
    }) << 48000.0 << 8193;
    // The delay stage is not a biquad and sits between sections that are, so the chain has to
    // combine both kinds of member and also descend into the inner chain.
    QTest::newRow("nested chain with a delay between its biquads") << FilterMaker([](const FrequencyGrid &g) -> FilterPtr {
        auto inner = std::make_shared<SerialFilter>(g);
        inner->append(std::make_shared<IirFilter>(120.0, 1, IirFilter::Butterworth, 5, g));
        inner->append(std::make_shared<BiquadFilter>(800.0, LowShelf12, 0.8, -4.0, g));
        auto chain = std::make_shared<SerialFilter>(g);
        chain->append(inner);
        chain->append(std::make_shared<GainDelayPhaseFilter>(0.0013, 0.8, 0.1, g));
        chain->append(std::make_shared<IirFilter>(8000.0, 0, IirFilter::LinkwitzRiley, 8, g));
        return chain;
    }) << 48000.0 << 8193;
    QTest::newRow("gain, delay and phase, point by point") << FilterMaker([](const FrequencyGrid &g) -> FilterPtr {
        return std::make_shared<GainDelayPhaseFilter>(0.0005, 1.5, 0.25, g);
    }) << 48000.0 << 8193;
}

void TestFilters::responseOnStepsMatchesPointByPoint()
{
    QFETCH(FilterMaker, make);
    QFETCH(double, sampleRate);
    QFETCH(int, points);
    const FrequencyGrid g = FrequencyGrid::withPoints(sampleRate, uint32_t(points));
    const FilterPtr f = make(g);
    // Starting from 2 - i instead of 1 shows whether the call multiplies the buffer in place or
    // merely overwrites it.
    std::vector<cd> got(size_t(points), cd(2.0, -1.0));
    f->multiplyByResponseOnSteps(g.angularStep, got.size(), got.data());
    std::vector<cd> want(got.size());
    double peak = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
        want[i] = cd(2.0, -1.0) * f->response(double(i) * g.angularStep);
        // The peak includes the starting factor, whose magnitude is sqrt 5, so the tolerance has
        // the same scale as the differences it is held against.
        peak = std::max(peak, std::abs(want[i]));
    }
    for (size_t i = 0; i < want.size(); ++i) {
        QVERIFY2(std::abs(got[i] - want[i]) <= 1e-10 * peak,
                 qPrintable(QString("point %1: %2%3i, want %4%5i")
                                .arg(i)
                                .arg(got[i].real(), 0, 'g', 17)
                                .arg(got[i].imag(), 0, 'g', 17)
                                .arg(want[i].real(), 0, 'g', 17)
                                .arg(want[i].imag(), 0, 'g', 17)));
    }
}

// A section whose denominator vanishes at a point gives NaN there, as
// responseAtUnit does, while the other points of the same lanes keep the
// cascade's values; sections of two sample rates each use their own points.
void TestFilters::biquadLanesFallBackWhereTheDenominatorVanishes()
{
    // 1 / (1 - z^-1)^2 and a plain gain of 2: infinite at 0 Hz.
    const BiquadLaneSection sections[] = {{1.0, 0.0, 0.0, -2.0, 1.0}, {2.0, 0.0, 0.0, 0.0, 0.0}};
    double c[8], s[8], re[8], im[8];
    for (int m = 0; m < 8; ++m) {
        // The lanes take the cosine and sine of the positive angle, so z^-1 is the conjugate. That
        // is why the reference below uses -0.1 * m.
        c[m] = std::cos(0.1 * m);
        s[m] = std::sin(0.1 * m);
        re[m] = 1.0;
        im[m] = 0.0;
    }
    multiplyBiquadSectionsInLanes(sections, 2, c, s, 8, re, im);
    // At m = 0 the angle is 0 and z^-1 is 1, so 1 - 2 + 1 makes the denominator zero. The gain
    // section that follows keeps the NaN.
    QVERIFY(std::isnan(re[0]) && std::isnan(im[0]));
    for (int m = 1; m < 8; ++m) {
        const cd zInverse = std::polar(1.0, -0.1 * m);
        const cd want = 2.0 / ((1.0 - zInverse) * (1.0 - zInverse));
        // The tolerance is relative because the magnitudes fall from about 200 at m = 1 to about
        // 4.3 at m = 7.
        QVERIFY2(std::abs(cd(re[m], im[m]) - want) <= 1e-12 * std::abs(want), qPrintable(QString::number(m)));
    }

    std::vector<BiquadFilter> mixed{BiquadFilter(300.0, HighPass12, 0.7, 0.0, FrequencyGrid::forSampleRate(48000.0)),
                                    BiquadFilter(3000.0, Bell, 2.0, 4.0, FrequencyGrid::forSampleRate(96000.0)),
                                    BiquadFilter(9000.0, LowPass12, 0.7, 0.0, FrequencyGrid::forSampleRate(48000.0))};
    const FrequencyGrid g = FrequencyGrid::standard();
    std::vector<cd> got(g.pointCount, cd(1.0, 0.0));
    // One step in rad/s is a different angle for each sample rate: pi / 8192 per point at 48 kHz
    // but pi / 16384 for the 96 kHz section. Sharing one table of points across all three would
    // bend the middle section's response.
    BiquadFilter::multiplySectionsOnSteps({&mixed[0], &mixed[1], &mixed[2]}, g.angularStep, got.size(), got.data());
    // Starting at 97 avoids 0 Hz, where the high-pass is zero and a relative tolerance would leave
    // no room. The last index visited is 8148, which also stays clear of the low-pass zero at
    // fs/2.
    for (arma::uword i = 97; i < g.pointCount; i += 97) {
        const double w = double(i) * g.angularStep;
        const cd want = mixed[0].response(w) * mixed[1].response(w) * mixed[2].response(w);
        QVERIFY2(std::abs(got[i] - want) <= 1e-12 * std::abs(want), qPrintable(QString::number(i)));
    }
}

HALCYRA_TEST_MAIN(TestFilters)
#include "tst_filters.moc"
