// The crossover FIR design: a Linkwitz-Riley band against scipy.signal, the
// equalisation of a synthetic measurement, and the design's edge cases.
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/crossoverfirdesign.h"
#include "pxa/dsp/crossoverfirlanes.h"
#include "pxa/dsp/realfftplan.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/dsp/spectrumhelpers.h"
#include "support/armametatypes.h"
#include "support/logcapture.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace Pxa;

namespace {

const double xoFs = 48000.0;
const SpectrumGrid xoFirGrid = SpectrumGrid::withPoints(xoFs, 32769);

// The Linkwitz-Riley 4 band 500 Hz .. 5 kHz as a crossover target.
class BandTarget : public CrossoverTarget
{
public:
    BandTarget()
    {
        const SpectrumGrid g = SpectrumGrid::forSampleRate(xoFs);
        m_chain.append(std::make_shared<IirFilter>(500.0, 1, IirFilter::LinkwitzRiley, 4, g));
        m_chain.append(std::make_shared<IirFilter>(5000.0, 0, IirFilter::LinkwitzRiley, 4, g));
    }
    std::complex<double> response(double omega) const override { return m_chain.response(omega); }
    void responseOnSteps(double angularStep, std::size_t count, std::complex<double> *out) const override
    {
        std::fill_n(out, count, std::complex<double>(1.0, 0.0));
        m_chain.multiplyByResponseOnSteps(angularStep, count, out);
    }

private:
    SerialFilter m_chain;
};

// The same band asked point by point (the target's default evaluation).
class PointByPointBandTarget : public CrossoverTarget
{
public:
    std::complex<double> response(double omega) const override { return m_band.response(omega); }

private:
    BandTarget m_band;
};

// 80 Hz high-pass (12 dB/oct, Q 0.707) x +6 dB bell at 2 kHz (Q 1.4) x 0.3 ms.
std::complex<double> syntheticMeasurement(double omega)
{
    static const BiquadFilter highPass(80.0, 3, 0.707, 0.0, SpectrumGrid::forSampleRate(xoFs));
    static const BiquadFilter bell(2000.0, 4, 1.4, 6.0, SpectrumGrid::forSampleRate(xoFs));
    return highPass.response(omega) * bell.response(omega) * std::polar(1.0, -omega * 0.0003);
}

arma::cx_fvec syntheticMeasurementOnGrid(const SpectrumGrid &g)
{
    arma::cx_fvec m(g.pointCount);
    for (arma::uword k = 0; k < m.n_elem; ++k) {
        const std::complex<double> v = syntheticMeasurement(double(k) * g.angularStep);
        m[k] = std::complex<float>(float(v.real()), float(v.imag()));
    }
    return m;
}

// The taps' own transfer value at f (Hz), and their group delay in seconds.
std::complex<double> dtft(const arma::fvec &t, double f)
{
    std::complex<double> sum = 0.0;
    for (arma::uword n = 0; n < t.n_elem; ++n)
        sum += double(t[n]) * std::polar(1.0, -2.0 * M_PI * f * double(n) / xoFs);
    return sum;
}

double groupDelaySeconds(const arma::fvec &t, double f)
{
    std::complex<double> h = 0.0, nh = 0.0;
    for (arma::uword n = 0; n < t.n_elem; ++n) {
        const std::complex<double> e = double(t[n]) * std::polar(1.0, -2.0 * M_PI * f * double(n) / xoFs);
        h += e;
        nh += double(n) * e;
    }
    return (nh / h).real() / xoFs;
}

QVector<double> logFrequencies(double lo, double hi, int n)
{
    QVector<double> f;
    for (int i = 0; i < n; ++i)
        f.append(lo * std::pow(hi / lo, double(i) / (n - 1)));
    return f;
}

double xoDb(std::complex<double> z) { return 20.0 * std::log10(std::abs(z)); }

FirDesignParameters bandParameters()
{
    FirDesignParameters p;
    p.taps = 1024;
    p.targetDelay = 0.010;
    return p;
}

// A minimiser that records its calls and answers a fixed point.
struct FixedAnswer
{
    std::vector<double> answer;
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::vector<double> operator()(const CoefficientObjective &objective, const std::vector<double> &start) const
    {
        ++*calls;
        objective(start);
        return answer;
    }
};

} // namespace

class TestCrossoverFir : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bandMatchesScipy();
    void targetOnStepsDesignsThePointByPointTaps();
    void equalisesASyntheticMeasurement();
    void windows_data();
    void windows();
    void measurementUseAndLevel();
    void unusableMeasurementCountsAsNone_data();
    void unusableMeasurementCountsAsNone();
    void refusals();
    void refinementGoesThroughTheMinimiser();
    void costOfAPureDelayIsZero();
    void refinementLowersTheCost();
    void laneArctangentAndLogarithm_data();
    void laneArctangentAndLogarithm();
    void costMatchesTheBinByBinSum();
    void everyLaneWidthGivesTheSameSums();

private:
    QVector<double> m_freqs;
    QVector<std::complex<double>> m_scipyBand;
};

void TestCrossoverFir::initTestCase()
{
    m_freqs = logFrequencies(100.0, 16000.0, 120);
    QJsonArray freqs;
    for (double f : m_freqs)
        freqs.append(f);
    const QJsonObject request{{"band", QJsonObject{{"fs", xoFs}, {"low", 500.0}, {"high", 5000.0}, {"freqs", freqs}}}};
    const HalcyraTest::PythonOracleOutput out =
        HalcyraTest::runPythonOracle(QStringLiteral(DSP_TEST_DIR "/fir_reference.py"), QJsonDocument(request));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    for (const QJsonValue &v : out.json.object().value("band").toArray())
        m_scipyBand.append(std::complex<double>(v.toArray()[0].toDouble(), v.toArray()[1].toDouble()));
    QCOMPARE(m_scipyBand.size(), m_freqs.size());
}

// No measurement: the taps' magnitude within 0.01 dB of scipy's Linkwitz-Riley
// band from 100 Hz to 16 kHz (1024 taps leave the truncation far below that
// where the band is 56 dB down), group delay 10 ms within 0.01 ms where the
// target's own delay is below 10 ms (700 Hz .. 3.5 kHz).
void TestCrossoverFir::bandMatchesScipy()
{
    const FirFilterPtr fir = designCrossoverFir({}, SpectrumGrid::standard(), bandParameters(), BandTarget(), xoFirGrid);
    QCOMPARE(fir->taps().n_elem, arma::uword(1024));
    QCOMPARE(fir->delaySamples(), 0);
    QCOMPARE(fir->grid().pointCount, 32769u);
    for (int i = 0; i < m_freqs.size(); ++i) {
        const double got = xoDb(dtft(fir->taps(), m_freqs[i]));
        const double want = xoDb(m_scipyBand[i]);
        QVERIFY2(std::abs(got - want) <= 0.01,
                 qPrintable(QString("%1 Hz: %2 dB against %3 dB").arg(m_freqs[i]).arg(got).arg(want)));
    }
    for (double f : logFrequencies(700.0, 3500.0, 40)) {
        const double d = groupDelaySeconds(fir->taps(), f);
        QVERIFY2(std::abs(d - 0.010) <= 0.00001, qPrintable(QString("%1 Hz: %2 s").arg(f).arg(d, 0, 'g', 9)));
    }
}

// A target evaluated on the grid's steps designs the taps of the target asked
// point by point, with and without a measurement, to 1e-6 of the largest tap.
void TestCrossoverFir::targetOnStepsDesignsThePointByPointTaps()
{
    const SpectrumGrid g = SpectrumGrid::forSampleRate(xoFs);
    for (const arma::cx_fvec &measurement : {arma::cx_fvec(), syntheticMeasurementOnGrid(g)}) {
        const arma::fvec steps = designCrossoverFir(measurement, g, bandParameters(), BandTarget(), xoFirGrid)->taps();
        const arma::fvec points =
            designCrossoverFir(measurement, g, bandParameters(), PointByPointBandTarget(), xoFirGrid)->taps();
        QVERIFY(arma::abs(steps - points).max() <= 1e-6f * arma::abs(points).max());
    }
}

// The measured speaker followed by the FIR reaches the target within 0.3 dB
// (the 1/12-octave smoothing of the measurement is what is left).
void TestCrossoverFir::equalisesASyntheticMeasurement()
{
    FirDesignParameters p = bandParameters();
    p.smoothingOctFraction = 12.0;
    p.targetSpl = -20.0 * std::log10(2e-5); // a level factor of 1
    const SpectrumGrid g = SpectrumGrid::standard();
    const FirFilterPtr fir = designCrossoverFir(syntheticMeasurementOnGrid(g), g, p, BandTarget(), xoFirGrid);
    double worst = 0.0;
    for (int i = 0; i < m_freqs.size(); ++i) {
        const double omega = 2.0 * M_PI * m_freqs[i];
        const double got = xoDb(syntheticMeasurement(omega) * dtft(fir->taps(), m_freqs[i]));
        worst = std::max(worst, std::abs(got - xoDb(m_scipyBand[i])));
    }
    QVERIFY2(worst <= 0.3, qPrintable(QString("worst deviation %1 dB").arg(worst)));
}

void TestCrossoverFir::windows_data()
{
    QTest::addColumn<double>("delay");
    QTest::addColumn<int>("mode"); // 0 off, 1 automatic, 2 custom
    QTest::addColumn<arma::fvec>("expected");
    const arma::uword l = 256;
    QTest::newRow("automatic, delay L / 2 fs: both tapers 0.25")
        << double(l) / (2.0 * xoFs) << 1 << taperWindow(l, CosineTaper, 0.25, CosineTaper, 0.25);
    QTest::newRow("automatic, negative delay: left 0, right 0.5")
        << -1.0 << 1 << taperWindow(l, CosineTaper, 0.0, CosineTaper, 0.5);
    QTest::newRow("automatic, delay beyond L: left 0.5, right 0")
        << 1.0 << 1 << taperWindow(l, CosineTaper, 0.5, CosineTaper, 0.0);
    QTest::newRow("off") << 0.002 << 0 << arma::fvec(l, arma::fill::ones);
    const arma::fvec custom = taperWindow(l, PlanckTaper, 0.1, CosineTaper, 0.7);
    QTest::newRow("custom") << 0.002 << 2 << custom;
}

void TestCrossoverFir::windows()
{
    QFETCH(double, delay);
    QFETCH(int, mode);
    QFETCH(arma::fvec, expected);
    FirDesignParameters p;
    p.taps = int(expected.n_elem);
    p.targetDelay = delay;
    p.irWindowing = mode != 0;
    if (mode == 2)
        p.window = expected;
    const FirFilterPtr fir = designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid);
    QVERIFY(arma::all(fir->window() == expected));
}

// Without a measurement (or with equalisation off) the level factor is not
// applied; with one it is 10^(SPL / 20) * 2e-5.
void TestCrossoverFir::measurementUseAndLevel()
{
    const SpectrumGrid g = SpectrumGrid::standard();
    const arma::cx_fvec measurement = syntheticMeasurementOnGrid(g);
    FirDesignParameters p = bandParameters();
    p.targetSpl = 40.0;
    const arma::fvec none = designCrossoverFir({}, g, p, BandTarget(), xoFirGrid)->taps();
    FirDesignParameters p0 = p;
    p0.targetSpl = 0.0;
    QVERIFY(arma::all(designCrossoverFir({}, g, p0, BandTarget(), xoFirGrid)->taps() == none));
    FirDesignParameters off = p;
    off.equalizeMeasurement = false;
    QVERIFY(arma::all(designCrossoverFir(measurement, g, off, BandTarget(), xoFirGrid)->taps() == none));

    const arma::fvec at40 = designCrossoverFir(measurement, g, p, BandTarget(), xoFirGrid)->taps();
    const arma::fvec at0 = designCrossoverFir(measurement, g, p0, BandTarget(), xoFirGrid)->taps();
    QVERIFY(arma::abs(at40 - at0 * 100.0f).max() <= 1e-5f * arma::abs(at40).max());

    // Zero bins get magnitude with zero phase, not a division by zero.
    arma::cx_fvec holes = measurement;
    holes.subvec(2000, 2100).zeros();
    holes[0] = 0.0f;
    QVERIFY(designCrossoverFir(holes, g, p, BandTarget(), xoFirGrid)->taps().is_finite());
    FirDesignParameters lowPass = p;
    lowPass.lowPassOnly = true;
    QVERIFY(designCrossoverFir(holes, g, lowPass, BandTarget(), xoFirGrid)->taps().is_finite());
}

void TestCrossoverFir::unusableMeasurementCountsAsNone_data()
{
    QTest::addColumn<arma::cx_fvec>("measurement");
    QTest::addColumn<QString>("log");
    const QString nothing = "warning: Crossover FIR: the measurement is zero or not finite everywhere; designing without it";
    QTest::newRow("zero everywhere") << arma::cx_fvec(8193, arma::fill::zeros) << nothing;
    arma::cx_fvec nan(8193);
    nan.fill(std::complex<float>(NAN, 0.0f));
    nan[7] = std::complex<float>(INFINITY, 1.0f);
    QTest::newRow("not finite everywhere") << nan << nothing;
    QTest::newRow("empty") << arma::cx_fvec() << QString();
}

void TestCrossoverFir::unusableMeasurementCountsAsNone()
{
    QFETCH(arma::cx_fvec, measurement);
    QFETCH(QString, log);
    FirDesignParameters p = bandParameters();
    p.targetSpl = 60.0;
    const arma::fvec none = designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid)->taps();
    LogCapture capture;
    const arma::fvec got = designCrossoverFir(measurement, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid)->taps();
    QVERIFY(arma::all(got == none));
    QCOMPARE(capture.lines(), log.isEmpty() ? QStringList() : QStringList{log});
}

void TestCrossoverFir::refusals()
{
    FirDesignParameters p = bandParameters();
    for (int taps : {0, -5, 16385}) {
        p.taps = taps;
        QVERIFY_EXCEPTION_THROWN(designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid),
                                 std::invalid_argument);
    }
    p.taps = 1;
    QCOMPARE(designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid)->taps().n_elem, arma::uword(1));
    p.taps = 16384;
    QCOMPARE(designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid)->taps().n_elem,
             arma::uword(16384));
    // A custom window of another length.
    p.taps = 64;
    p.window = arma::fvec(65, arma::fill::ones);
    QVERIFY_EXCEPTION_THROWN(designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid),
                             std::invalid_argument);
    // A level so large that the taps overflow never leaves the design.
    FirDesignParameters loud = bandParameters();
    loud.targetSpl = 1e5;
    const SpectrumGrid g = SpectrumGrid::standard();
    QVERIFY_EXCEPTION_THROWN(designCrossoverFir(syntheticMeasurementOnGrid(g), g, loud, BandTarget(), xoFirGrid),
                             std::domain_error);
}

// The refinement adds sum c_i P(i + 1, 1, x) to the start taps: all-zero
// coefficients keep them, others change them by the Legendre functions.
void TestCrossoverFir::refinementGoesThroughTheMinimiser()
{
    FirDesignParameters p = bandParameters();
    p.taps = 64;
    p.targetDelay = 64.0 / (2.0 * xoFs);
    const arma::fvec plain = designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid)->taps();
    p.useOptimizer = true;
    FixedAnswer zeros{std::vector<double>(9, 0.0)};
    QVERIFY(arma::all(designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid, zeros)->taps() == plain));
    QCOMPARE(*zeros.calls, 1);

    std::vector<double> c(9, 0.0);
    c[0] = 0.5; // P(1, 1, x) = -sqrt(1 - x^2)
    const arma::fvec moved =
        designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid, FixedAnswer{c})->taps();
    for (arma::uword j = 0; j < 64; ++j) {
        const double x = -1.0 + 2.0 * double(j) / 63.0;
        QVERIFY(std::abs(double(moved[j] - plain[j]) - 0.5 * -std::sqrt(1.0 - x * x)) < 1e-6);
    }
    QVERIFY_EXCEPTION_THROWN(designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid,
                                                FixedAnswer{std::vector<double>(3, 0.0)}),
                             std::logic_error);
}

// The delay error counts a pure delay of the target delay as no error, and
// the magnitude error of a perfect match is zero.
void TestCrossoverFir::costOfAPureDelayIsZero()
{
    const SpectrumGrid g = SpectrumGrid::forSampleRate(xoFs);
    const double d = 37.0;
    arma::fvec taps(128, arma::fill::zeros);
    taps[arma::uword(d)] = 1.0f;
    arma::cx_vec target(g.pointCount);
    for (arma::uword k = 0; k < target.n_elem; ++k)
        target[k] = std::polar(1.0, -double(k) * g.angularStep * d / xoFs);
    const arma::cx_vec e(g.pointCount, arma::fill::value(std::complex<double>(1.0, 0.0)));
    QVERIFY(crossoverFirCost(taps, target, e, g, d / xoFs) < 1e-6);
    QVERIFY(crossoverFirCost(taps, target, e, g, (d + 1.0) / xoFs) > 1e-3);
}

// The design's own Nelder-Mead refinement never ends above its start: the
// refined taps cost no more than the plain ones.
void TestCrossoverFir::refinementLowersTheCost()
{
    FirDesignParameters p = bandParameters();
    p.taps = 256;
    p.targetDelay = 0.002;
    const arma::fvec plain = designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid)->taps();
    p.useOptimizer = true;
    const arma::fvec refined = designCrossoverFir({}, SpectrumGrid::standard(), p, BandTarget(), xoFirGrid)->taps();
    QVERIFY(refined.is_finite());

    const SpectrumGrid g = SpectrumGrid::forSampleRate(xoFs);
    const BandTarget band;
    arma::cx_vec t(g.pointCount);
    for (arma::uword k = 0; k < t.n_elem; ++k)
        t[k] = band.response(double(k) * g.angularStep);
    t = linearPhaseTail(t, g, p.targetDelay);
    const arma::cx_vec e(g.pointCount, arma::fill::value(std::complex<double>(1.0, 0.0)));
    const double before = crossoverFirCost(plain, t, e, g, p.targetDelay);
    const double after = crossoverFirCost(refined, t, e, g, p.targetDelay);
    QVERIFY2(after <= before, qPrintable(QString("cost %1 after, %2 before").arg(after).arg(before)));
}

// The cost's lane forms of atan2 and log10 against the C library: every
// octant, the axes, the branch at pi, the reduction's edge and values far
// apart in size.
void TestCrossoverFir::laneArctangentAndLogarithm_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("x");
    const double pairs[][2] = {{0.0, 1.0},     {0.0, -1.0},    {-0.0, -1.0},  {1.0, 0.0},     {-1.0, 0.0},
                               {0.0, 0.0},     {1.0, 1.0},     {-1.0, -1.0},  {0.3, 0.7},     {0.7, 0.3},
                               {-0.3, 0.7},    {0.7, -0.3},    {-0.7, -0.3},  {0.66, 1.0},    {0.6600001, 1.0},
                               {0.4142, 1.0},  {1e-9, -1.0},   {-1e-9, -1.0}, {3.7e5, 2.1e-3}, {-2.5e-7, 8.1e-7},
                               {123.4, -56.7}, {-0.999, 1.001}, {1.2e-30, 3.4e-30}};
    for (const auto &p : pairs)
        QTest::addRow("atan2(%g, %g)", p[0], p[1]) << p[0] << p[1];
}

void TestCrossoverFir::laneArctangentAndLogarithm()
{
    QFETCH(double, y);
    QFETCH(double, x);
    const double want = (y == 0.0 && x < 0.0) ? M_PI : std::atan2(y, x);
    const double got = crossoverFirLaneAtan2(y, x);
    QVERIFY2(std::abs(got - want) <= 4e-16 * std::max(1.0, std::abs(want)),
             qPrintable(QString("%1 against %2").arg(got, 0, 'g', 17).arg(want, 0, 'g', 17)));
    const double magnitude = std::hypot(x, y);
    if (magnitude >= 1e-300) {
        const double l = crossoverFirLaneLog10(magnitude);
        QVERIFY2(std::abs(l - std::log10(magnitude)) <= 4e-16 * std::max(1.0, std::abs(l)),
                 qPrintable(QString("log10(%1): %2").arg(magnitude).arg(l, 0, 'g', 17)));
    }
}

// The cost against the same sum worked out bin by bin with the C library's
// functions, for taps whose phase steps and levels cover every case: the
// lanes and their padded tail add up to the same value.
void TestCrossoverFir::costMatchesTheBinByBinSum()
{
    for (const double fs : {xoFs, 44100.0}) {
        const SpectrumGrid g = SpectrumGrid::forSampleRate(fs);
        const arma::uword n = g.pointCount;
        arma::fvec taps(300);
        for (arma::uword j = 0; j < taps.n_elem; ++j)
            taps[j] = float(std::sin(0.37 * double(j * j)) * std::exp(-double(j) / 60.0));
        arma::cx_vec target(n), e(n);
        for (arma::uword k = 0; k < n; ++k) {
            const double w = double(k) * g.angularStep;
            target[k] = std::polar(1.0 / (1.0 + double(k) / 900.0), -w * 41.0);
            e[k] = std::polar(0.5 + std::abs(std::sin(0.01 * double(k))), 0.3 * w);
        }
        const double delay = 41.0 / fs;

        arma::fvec padded(2 * (n - 1), arma::fill::zeros);
        padded.head(taps.n_elem) = taps;
        const arma::cx_fvec h = RealFftPlan(padded.n_elem).forward(padded);
        const double df = g.angularStep / (2.0 * M_PI);
        double magnitudeSum = 0.0, delaySum = 0.0, previous = 0.0, firstWeight = 0.0;
        for (arma::uword k = 0; k < n; ++k) {
            const std::complex<double> hk(h[k].real(), h[k].imag());
            const double f = std::min(std::max(double(k) * df, 20.0), 20000.0);
            const double w = std::abs(e[k]) / f * std::max(std::abs(target[k]), std::abs(hk));
            const double dm = 20.0 * std::log10(std::max(std::abs(target[k]), 1e-4))
                              - 20.0 * std::log10(std::max(std::abs(hk), 1e-4));
            magnitudeSum += w * dm * dm;
            const double phase = std::arg(hk * e[k]);
            if (k > 0) {
                double d = phase - previous;
                d = d > M_PI ? d - 2.0 * M_PI : d <= -M_PI ? d + 2.0 * M_PI : d;
                const double gd = -d / g.angularStep - delay;
                delaySum += (k == 1 ? w + firstWeight : w) * gd * gd;
            } else {
                firstWeight = w;
            }
            previous = phase;
        }
        const double want = std::sqrt(magnitudeSum + 1000.0 * delaySum);
        const double got = crossoverFirCost(taps, target, e, g, delay);
        QVERIFY2(std::abs(got - want) <= 1e-12 * want,
                 qPrintable(QString("%1 against %2 at %3 Hz").arg(got, 0, 'g', 17).arg(want, 0, 'g', 17).arg(fs)));
    }
}

// The 2-, 4- and 8-lane forms that this processor runs give the same sums,
// for one spectrum and for the refinement's ten, with a tail of bins past the
// last full vector. The refinement's sum of spectra runs in single precision,
// where the widths with fused multiply-adds round differently from the 2-lane
// form: the same to float precision there.
void TestCrossoverFir::everyLaneWidthGivesTheSameSums()
{
    const std::size_t n = 1027;
    std::vector<std::vector<float>> re(crossoverFirRefinementTerms, std::vector<float>(n)),
        im(crossoverFirRefinementTerms, std::vector<float>(n));
    std::vector<const float *> rePointers, imPointers;
    std::vector<double> coefficients;
    for (int t = 0; t < crossoverFirRefinementTerms; ++t) {
        for (std::size_t k = 0; k < n; ++k) {
            re[size_t(t)][k] = float(std::cos(0.05 * double(k * size_t(t + 1))) / double(t + 1));
            im[size_t(t)][k] = float(std::sin(0.031 * double(k) + double(t)) / double(t + 1));
        }
        rePointers.push_back(re[size_t(t)].data());
        imPointers.push_back(im[size_t(t)].data());
        coefficients.push_back(t == 0 ? 1.0 : 1e-3 * double(t));
    }
    std::vector<double> er(n), ei(n), targetAbs(n), targetDb(n), weight(n);
    for (std::size_t k = 0; k < n; ++k) {
        er[k] = std::cos(0.002 * double(k));
        ei[k] = std::sin(0.002 * double(k));
        targetAbs[k] = 0.5 + 0.4 * std::sin(0.01 * double(k));
        targetDb[k] = 20.0 * std::log10(targetAbs[k]);
        weight[k] = 1.0 / (1.0 + double(k));
    }
    const CrossoverFirCostBins bins{er.data(), ei.data(), targetAbs.data(), targetDb.data(), weight.data(), 0.01, 3.0};
    for (const int terms : {1, crossoverFirRefinementTerms}) {
        const CrossoverFirSpectra spectra{rePointers.data(), imPointers.data(), coefficients.data(), terms};
        double magnitude2 = 0.0, delay2 = 0.0;
        crossoverFirCostSumsInLanes(2, spectra, bins, n, &magnitude2, &delay2);
        QVERIFY(magnitude2 > 0.0 && delay2 > 0.0);
        const double tolerance = terms == 1 ? 1e-12 : 1e-6;
        for (int lanes = 4; lanes <= crossoverFirWidestLanes(); lanes *= 2) {
            double magnitude = 0.0, delay = 0.0;
            crossoverFirCostSumsInLanes(lanes, spectra, bins, n, &magnitude, &delay);
            QVERIFY2(std::abs(magnitude - magnitude2) <= tolerance * magnitude2,
                     qPrintable(QString("%1 lanes, %2 terms: %3 against %4").arg(lanes).arg(terms).arg(magnitude).arg(magnitude2)));
            QVERIFY2(std::abs(delay - delay2) <= tolerance * delay2,
                     qPrintable(QString("%1 lanes, %2 terms: %3 against %4").arg(lanes).arg(terms).arg(delay).arg(delay2)));
        }
    }
}

HALCYRA_TEST_MAIN(TestCrossoverFir)
#include "tst_crossoverfir.moc"
