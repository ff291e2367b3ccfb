// Measured and FIR filters, their makers, the log-polar interpolation and the
// analytic signal, checked against values worked out by hand.
#include "pxa/dsp/firfilter.h"
#include "pxa/dsp/firhelpers.h"
#include "pxa/dsp/measuredfilter.h"
#include "pxa/dsp/realfftplan.h"
#include "pxa/dsp/spectrumhelpers.h"
#include "support/armametatypes.h"
#include "support/logcapture.h"
#include "support/testmain.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Pxa;


namespace {

const double firTestPi = M_PI;

// A filter whose response is a pure delay of d samples at rate fs.
class DelayFilterForFir : public Filter
{
public:
    DelayFilterForFir(double samples, const SpectrumGrid &grid) : Filter(grid), m_samples(samples) {}
    std::complex<double> response(double omega) const override
    {
        return std::polar(1.0, -omega * m_samples / m_grid.sampleRate);
    }

private:
    double m_samples;
};

} // namespace

class TestFirFilters : public QObject
{
    Q_OBJECT

private slots:
    void unitImpulse();
    void delayOfTaps();
    void responseMatchesTheTransform();
    void paddedTransformIsTheTransformOfThePaddedTaps();
    void outOfRangeWarnsOncePerFilter();
    void interpolation_data();
    void interpolation();
    void measuredFilterLooksUpNearestPoint();
    void firizedChainIsWindowedAndRotated();
    void analyticSignalOfACosine();
    void gridWithDelayKeepsRateAndPoints();
    void refusals();
};

void TestFirFilters::unitImpulse()
{
    const FirFilterPtr fir = makeUnitImpulseFir(16, SpectrumGrid::standard());
    QCOMPARE(fir->delaySamples(), 0);
    QCOMPARE(fir->delay(), 0.0);
    const arma::cx_fvec r = fir->responseOnGrid();
    QCOMPARE(r.n_elem, arma::uword(8193));
    QVERIFY(arma::all(r == std::complex<float>(1.0f, 0.0f)));
    QCOMPARE(fir->response(1000.0), std::complex<double>(1.0, 0.0));
    QCOMPARE(fir->energyCentroid(), 0.0f);
    QCOMPARE(fir->maxMagnitude(), 1.0f);
    QVERIFY_EXCEPTION_THROWN(makeUnitImpulseFir(0, SpectrumGrid::standard()), std::out_of_range);
}

// 4096 taps, only the first 1, zero-delay flag cleared: 2048 samples.
void TestFirFilters::delayOfTaps()
{
    arma::fvec taps(4096, arma::fill::zeros);
    taps[0] = 1.0f;
    const FirFilterPtr fir = makeFirFilter(taps, SpectrumGrid::standard(), false);
    QCOMPARE(fir->delaySamples(), 2048);
    QCOMPARE(fir->delay(), 2048.0 / 48000.0);
    QCOMPARE(makeFirFilter(taps, SpectrumGrid::standard(), true)->delaySamples(), 0);
}

// A tap at sample 3 gives e^(-j 3 w / fs) on the grid; more taps than the
// transform holds are cut, not refused.
void TestFirFilters::responseMatchesTheTransform()
{
    const SpectrumGrid grid = SpectrumGrid::withPoints(48000.0, 9); // transform of 16
    arma::fvec taps(20, arma::fill::zeros);
    taps[3] = 0.5f;
    taps[18] = 7.0f; // beyond 16 samples: cut
    const FirFilterPtr fir = makeFirFilter(taps, grid, true);
    QCOMPARE(fir->taps().n_elem, arma::uword(20));
    for (arma::uword k = 0; k < 9; ++k) {
        const std::complex<double> expected = 0.5 * std::polar(1.0, -3.0 * firTestPi * double(k) / 8.0);
        QVERIFY2(std::abs(fir->response(double(k) * grid.angularStep) - expected) < 1e-6, qPrintable(QString::number(k)));
    }
    QCOMPARE(fir->maxMagnitude(), 0.5f);
    QCOMPARE(fir->energyCentroid(), float((3 * 0.25 + 18 * 49.0) / (0.25 + 49.0)));
}

// The filter's response comes from the taps padded in the plan's own buffer:
// the same bins as the transform of a padded (or cut) copy, also where an
// earlier, longer set of taps left values in that buffer.
void TestFirFilters::paddedTransformIsTheTransformOfThePaddedTaps()
{
    for (const auto &[length, tapCount] :
         {std::pair<arma::uword, arma::uword>{16, 20}, {65536, 1024}, {65536, 100}, {16, 3}, {65536, 0}}) {
        const RealFftPlan plan(length);
        arma::fvec taps(tapCount);
        for (arma::uword i = 0; i < tapCount; ++i)
            taps[i] = float(std::sin(0.7 * double(i)) / (1.0 + double(i)));
        arma::fvec padded(length, arma::fill::zeros);
        const arma::uword used = std::min(length, tapCount);
        if (used)
            padded.head(used) = taps.head(used);
        arma::cx_fvec got;
        plan.forwardPadded(taps.memptr(), taps.n_elem, got);
        QVERIFY2(arma::all(got == plan.forward(padded)), qPrintable(QString::number(length)));
    }
}

void TestFirFilters::outOfRangeWarnsOncePerFilter()
{
    const FirFilterPtr a = makeUnitImpulseFir(4, SpectrumGrid::standard());
    const FirFilterPtr b = makeUnitImpulseFir(4, SpectrumGrid::standard());
    const double beyond = 8200.0 * SpectrumGrid::standard().angularStep;
    LogCapture log;
    QCOMPARE(a->response(beyond), std::complex<double>(0.0, 0.0));
    QCOMPARE(a->response(beyond * 2), std::complex<double>(0.0, 0.0));
    QCOMPARE(a->responseAt(beyond), std::complex<double>(0.0, 0.0));
    QCOMPARE(a->response(-100.0), std::complex<double>(0.0, 0.0));
    QCOMPARE(a->response(-1.0), std::complex<double>(1.0, 0.0)); // rounds to point 0
    QCOMPARE(b->responseAt(std::nan("")), std::complex<double>(0.0, 0.0));
    QCOMPARE(log.lines(), QStringList({QStringLiteral("warning: requested filter frequency %1 out of range.").arg(beyond),
                                       QStringLiteral("warning: requested filter frequency nan out of range.")}));
    // The last grid point is inside.
    QCOMPARE(a->responseAt(8192.0 * SpectrumGrid::standard().angularStep), std::complex<double>(1.0, 0.0));
}

void TestFirFilters::interpolation_data()
{
    QTest::addColumn<arma::cx_fvec>("values");
    QTest::addColumn<double>("x");
    QTest::addColumn<std::complex<float>>("expected");
    using C = std::complex<float>;
    const arma::cx_fvec oneThenJ{C(0, 0), C(0, 0), C(1, 0), C(0, 1)};
    QTest::newRow("between 1 and j: magnitude 1, phase pi/4")
        << oneThenJ << 2.5 << C(std::cos(float(M_PI) / 4), std::sin(float(M_PI) / 4));
    QTest::newRow("on a point") << oneThenJ << 3.0 << C(0, 1);
    QTest::newRow("last index holds its value") << oneThenJ << 3.75 << C(0, 1);
    const arma::cx_fvec oneThenZero{C(1, 0), C(0, 0)};
    QTest::newRow("1 and 0 at t = 0.5 gives 0") << oneThenZero << 0.5 << C(0, 0);
    QTest::newRow("1 and 0 at t = 0.49 gives 1") << oneThenZero << 0.49 << C(1, 0);
    // Log magnitude: between 1 and 4 halfway is 2.
    QTest::newRow("geometric magnitude") << arma::cx_fvec{C(1, 0), C(4, 0)} << 0.5 << C(2, 0);
    // From phase 3.0 to -3.0 the short way across pi: halfway is pi.
    const arma::cx_fvec across{std::polar(1.0f, 3.0f), std::polar(1.0f, -3.0f)};
    QTest::newRow("across pi") << across << 0.5 << std::polar(1.0f, float(M_PI));
}

void TestFirFilters::interpolation()
{
    QFETCH(arma::cx_fvec, values);
    QFETCH(double, x);
    QFETCH(std::complex<float>, expected);
    const std::complex<float> got = interpolateSpectrum(values, x);
    QVERIFY2(std::abs(got - expected) < 2e-6f,
             qPrintable(QString("(%1, %2)").arg(got.real()).arg(got.imag())));
}

void TestFirFilters::measuredFilterLooksUpNearestPoint()
{
    using C = std::complex<float>;
    const SpectrumGrid grid = SpectrumGrid::withPoints(1000.0, 3); // step 500 pi
    const MeasuredFilter m(arma::cx_fvec{C(1, 0), C(2, 1), C(3, -1)}, grid);
    QCOMPARE(m.response(0.0), std::complex<double>(1, 0));
    QCOMPARE(m.response(500.0 * M_PI * 0.6), std::complex<double>(2, 1));
    QCOMPARE(m.response(1000.0 * M_PI), std::complex<double>(3, -1));
    QVERIFY_EXCEPTION_THROWN(m.response(1300.0 * M_PI), std::out_of_range);
    QCOMPARE(m.responseOnGrid().n_elem, arma::uword(3));
    QCOMPARE(m.delay(), 0.0);
    QCOMPARE(m.grid().pointCount, 3u);
}

// A pure delay of 1 sample made into 8 taps: the impulse moves by the 4
// samples rotated to the front and lands at tap 5 under the Tukey window.
// Inverted it changes sign.
void TestFirFilters::firizedChainIsWindowedAndRotated()
{
    const SpectrumGrid grid = SpectrumGrid::withPoints(48000.0, 33); // transform of 64
    const FirTarget target(grid);
    const std::vector<FilterPtr> chain{std::make_shared<DelayFilterForFir>(1.0, grid)};
    const FirFilterPtr fir = firizeFilterChain(chain, 8, false, target);
    QCOMPARE(fir->delaySamples(), 4);
    QCOMPARE(fir->taps().n_elem, arma::uword(8));
    const arma::fvec w = tukeyWindow(8, 0.5);
    for (arma::uword i = 0; i < 8; ++i)
        QVERIFY2(std::abs(fir->taps()[i] - (i == 5 ? w[5] : 0.0f)) < 1e-6f, qPrintable(QString::number(i)));
    const FirFilterPtr inverted = firizeFilterChain(chain, 8, true, target);
    QVERIFY(std::abs(inverted->taps()[5] + w[5]) < 1e-6f);

    // No members: a unit impulse at the middle.
    const FirFilterPtr plain = firizeFilterChain({}, 8, false, target);
    QVERIFY(std::abs(plain->taps()[4] - w[4]) < 1e-6f);
    QVERIFY_EXCEPTION_THROWN(firizeFilterChain(chain, 65, false, target), std::out_of_range);
    const std::vector<FilterPtr> shorter{std::make_shared<DelayFilterForFir>(1.0, SpectrumGrid::withPoints(48000.0, 9))};
    const std::vector<FilterPtr> mixed{chain[0], shorter[0]};
    QVERIFY_EXCEPTION_THROWN(firizeFilterChain(mixed, 8, false, target), std::out_of_range);
}

// The analytic signal of cos(2 pi 3 n / 16) is e^(j 2 pi 3 n / 16).
void TestFirFilters::analyticSignalOfACosine()
{
    arma::vec x(16);
    for (arma::uword n = 0; n < 16; ++n)
        x[n] = std::cos(2.0 * firTestPi * 3.0 * double(n) / 16.0);
    const arma::cx_vec a = analyticSignal(x);
    for (arma::uword n = 0; n < 16; ++n)
        QVERIFY(std::abs(a[n] - std::polar(1.0, 2.0 * firTestPi * 3.0 * double(n) / 16.0)) < 1e-12);
    QCOMPARE(analyticSignal(arma::vec()).n_elem, arma::uword(0));
}

void TestFirFilters::gridWithDelayKeepsRateAndPoints()
{
    SpectrumGrid g{44100.0, 101u, 123.0, 4.0};
    const SpectrumGrid d = gridWithDelay(0.0025, g);
    QCOMPARE(d.sampleRate, 44100.0);
    QCOMPARE(d.pointCount, 101u);
    QCOMPARE(d.angularStep, 44100.0 * M_PI / 100.0);
    QCOMPARE(d.delayMs, 2.5);
}

void TestFirFilters::refusals()
{
    const SpectrumGrid grid = SpectrumGrid::withPoints(48000.0, 9);
    QVERIFY_EXCEPTION_THROWN(FirFilter(grid, arma::fvec(4, arma::fill::ones), RealFftPlan(32), 0), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(makeFirFilter(arma::fvec(4), SpectrumGrid::withPoints(48000.0, 1), true), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(interpolateSpectrum(arma::cx_fvec(3, arma::fill::ones), 3.0), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(interpolateSpectrum(arma::cx_fvec(3, arma::fill::ones), -0.5), std::out_of_range);
}

HALCYRA_TEST_MAIN(TestFirFilters)
#include "tst_firfilters.moc"
