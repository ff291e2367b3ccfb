// The piston evaluated in vector lanes against the plain evaluation of one
// value at a time (Boost's J1, the C library's sine, cosine and exponential):
// the lane functions over tables of arguments around their branch points,
// the piston's responses over frequencies and over points with and without
// air absorption and calibration, and the independence of a value from the
// batch it is computed in.
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/pistonwaves.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "support/logcapture.h"
#include "support/testmain.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Pxa;
using cd = std::complex<double>;

namespace {

// A recorded response of fixed magnitudes on a grid of 0..(n-1) steps.
class RecordedMagnitudes : public Filter
{
public:
    RecordedMagnitudes(arma::cx_fvec values, const FrequencyGrid &grid) : Filter(grid), m_values(std::move(values)) {}
    cd response(double omega) const override
    {
        const arma::uword i = arma::uword(std::lround(omega / m_grid.angularStep));
        return i < m_values.n_elem ? cd(m_values[i]) : cd(0.0, 0.0);
    }
    arma::cx_fvec responseOnGrid() const override { return m_values; }

private:
    arma::cx_fvec m_values;
};

// 1/24 octave from 20 Hz to 20 kHz as angular frequencies, as the maps use.
std::vector<double> wavesOmegas()
{
    std::vector<double> omegas;
    for (int i = 0; i < 241; ++i)
        omegas.push_back(2.0 * M_PI * 20.0 * std::pow(2.0, i / 24.0));
    return omegas;
}

const std::vector<Point> &wavesPoints()
{
    // On the axis, off it at many angles, behind, far away, and two closer
    // than the near limit (one of them the centre itself).
    static const std::vector<Point> points{{1.0, 0.0, 0.0},    {3.0, 1.0, -0.5},  {0.2, 0.3, 0.1},
                                           {-2.0, 0.5, 1.5},   {0.0, 4.0, 0.0},   {10.0, -0.01, 0.02},
                                           {800.0, 30.0, 5.0}, {0.0005, 0.0, 0.0}, {0.0, 0.0, 0.0},
                                           {5.0, 5.0, 5.0},    {0.01, 0.0, 0.3}};
    return points;
}

// Close in the sense that matters for a pressure: the difference against the
// larger magnitude of the two.
bool wavesClose(cd got, cd expected, double relative)
{
    return std::abs(got - expected) <= relative * std::max(std::abs(got), std::abs(expected));
}

} // namespace

class TestPistonWaves : public QObject
{
    Q_OBJECT

private slots:
    // Sine and cosine: exact quadrant boundaries, negatives, the phases of
    // a venue (k r up to some 1e5), the fallback beyond 1e6, not-a-number.
    // The reduction keeps the error of large arguments at the last place of
    // the result: 3e-16 absolute.
    void sineAndCosineInLanes()
    {
        std::vector<double> x{0.0,     -0.0,      1e-300, 0.5,    M_PI / 4, M_PI / 2, 3 * M_PI / 4, M_PI,
                              -M_PI,   2 * M_PI,  -1.0,   -7.5,   100.25,   1234.5,   -36600.7,     98765.4321,
                              1e6 - 1, 1.5e6,     -3e7,   1e300};
        for (int i = 0; i < 500; ++i)
            x.push_back(-200.0 + 0.8137 * i);
        std::vector<double> sines(x.size()), cosines(x.size());
        pistonSinCosLanes(x.data(), x.size(), sines.data(), cosines.data());
        for (size_t i = 0; i < x.size(); ++i) {
            QVERIFY2(std::abs(sines[i] - std::sin(x[i])) <= 3e-16, qPrintable(QString::number(x[i], 'g', 17)));
            QVERIFY2(std::abs(cosines[i] - std::cos(x[i])) <= 3e-16, qPrintable(QString::number(x[i], 'g', 17)));
        }
        const double nan = std::numeric_limits<double>::quiet_NaN();
        double s = 0.0, c = 0.0;
        pistonSinCosLanes(&nan, 1, &s, &c);
        QVERIFY(std::isnan(s) && std::isnan(c));
    }

    // The exponential over the range the air's losses use (0 down to the
    // underflow) within 2 units in the last place, denormal results included.
    void exponentialInLanes()
    {
        std::vector<double> x{0.0, -0.0, -1e-300, -1e-10, -0.5, -1.0, -2.302585092994046, -20.0, -300.0, -700.0,
                              -708.3, -708.5, -720.0, -740.0, -745.0, -745.2, -746.0, -1000.0, 1.0, 3.5, 700.0};
        for (int i = 0; i < 300; ++i)
            x.push_back(-0.0137 * i * i);
        std::vector<double> got(x.size());
        pistonExpLanes(x.data(), x.size(), got.data());
        for (size_t i = 0; i < x.size(); ++i) {
            const double expected = std::exp(x[i]);
            const double tolerance = std::max(2.0 * std::numeric_limits<double>::epsilon() * expected,
                                              std::numeric_limits<double>::denorm_min() * 2);
            QVERIFY2(std::abs(got[i] - expected) <= tolerance,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(x[i]).arg(got[i], 0, 'g', 17).arg(expected, 0, 'g', 17)));
        }
    }

    // 2 J1(v) / v on both sides of the rational forms' borders 4 and 8, at
    // J1's zeros, tiny, zero, negative and not a number (1), and far out,
    // against the plain directivity (Boost): within 1e-15 absolute (the
    // value is at most 1).
    void directivityInLanes()
    {
        std::vector<double> v{0.0,   -0.0,  -1.0,  1e-300, 1e-8, 0.01, 1.0,  3.8317059702075123, 3.999999, 4.0,
                              4.0000001, 5.5, 7.0155866698156188, 7.9999999, 8.0, 8.0000001, 10.173468135062722,
                              14.6, 50.0, 1000.0, std::numeric_limits<double>::quiet_NaN()};
        for (int i = 0; i < 400; ++i)
            v.push_back(0.04 * i);
        std::vector<double> got(v.size());
        pistonDirectivityLanes(v.data(), v.size(), got.data());
        for (size_t i = 0; i < v.size(); ++i) {
            const double expected = PistonRadiator::directivity(v[i]);
            QVERIFY2(std::abs(got[i] - expected) <= 1e-15,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(v[i]).arg(got[i], 0, 'g', 17).arg(expected, 0, 'g', 17)));
        }
    }

    // The piston over a map's frequencies and over many points at one
    // frequency equals its plain evaluation one value at a time, with and
    // without air absorption, within 1e-13 of the magnitude; points closer
    // than 1 mm give exact zeros.
    void pistonResponsesMatchThePlainEvaluation_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("absorbing");
        QTest::addColumn<double>("temperature");
        QTest::newRow("small, still air") << 0.04 << false << 20.0;
        QTest::newRow("small, absorbing") << 0.04 << true << 20.0;
        QTest::newRow("large, absorbing, cold") << 0.19 << true << -5.0;
    }

    void pistonResponsesMatchThePlainEvaluation()
    {
        QFETCH(double, radius);
        QFETCH(bool, absorbing);
        QFETCH(double, temperature);
        PistonRadiator piston(radius);
        auto env = std::make_shared<RadiatorEnvironment>(temperature);
        env->airAbsorption = absorbing;
        env->setHumidity(35.0);
        piston.setEnvironment(env);
        const std::vector<double> omegas = wavesOmegas();
        for (const Point &p : wavesPoints()) {
            const Responses got = piston.responses(omegas, p);
            for (size_t i = 0; i < omegas.size(); ++i) {
                const cd expected = piston.responseAt(omegas[i], p);
                QVERIFY2(wavesClose(got[i], expected, 1e-13),
                         qPrintable(QStringLiteral("(%1, %2, %3) at %4").arg(p.x).arg(p.y).arg(p.z).arg(omegas[i])));
            }
        }
        std::vector<double> r(wavesPoints().size()), s(wavesPoints().size()), inverse(wavesPoints().size());
        for (size_t j = 0; j < wavesPoints().size(); ++j) {
            PistonRadiator::distanceAndSine(wavesPoints()[j], &r[j], &s[j]);
            inverse[j] = 1.0 / r[j];
        }
        std::vector<cd> out(r.size());
        for (double omega : {omegas.front(), 2.0 * M_PI * 1000.0, omegas.back()}) {
            piston.responsesAtDistances(omega, r.data(), inverse.data(), s.data(), r.size(), out.data());
            for (size_t j = 0; j < r.size(); ++j)
                QVERIFY(wavesClose(out[j], piston.responseAt(omega, wavesPoints()[j]), 1e-13));
        }
        QCOMPARE(out[7], cd(0.0, 0.0));
        QCOMPARE(out[8], cd(0.0, 0.0));
        QCOMPARE(piston.responses(omegas, wavesPoints()[8]), Responses(omegas.size(), cd(0.0, 0.0)));
    }

    // A calibrated piston: the batch applies the same factors, and
    // frequencies beyond the recording give 0 with the piston's one warning.
    // Two pistons of different size and calibration take turns, as in a
    // system of two-way speakers, without mixing their tables.
    void calibratedPistonsTakeTurns()
    {
        const FrequencyGrid grid = FrequencyGrid::withPoints(48000.0, 512);
        auto recorded = [&](float factor) {
            arma::cx_fvec values(512);
            for (arma::uword i = 0; i < 512; ++i)
                values[i] = std::polar(factor * (1.0f + 0.001f * float(i)), 0.1f * float(i));
            return std::make_shared<RecordedMagnitudes>(values, grid);
        };
        PistonRadiator woofer(0.15), tweeter(0.02);
        woofer.setRecordedResponse(recorded(2.0f));
        tweeter.setRecordedResponse(recorded(0.25f));
        std::vector<double> omegas = wavesOmegas();
        // Beyond the recording's 24 kHz.
        omegas.push_back(2.0 * M_PI * 30000.0);
        const Point p{4.0, 0.7, -0.3};
        LogCapture log;
        for (int round = 0; round < 2; ++round) {
            for (const PistonRadiator *piston : {&woofer, &tweeter}) {
                const Responses got = piston->responses(omegas, p);
                for (size_t i = 0; i + 1 < omegas.size(); ++i)
                    QVERIFY(wavesClose(got[i], piston->responseAt(omegas[i], p), 1e-13));
                QCOMPARE(got.back(), cd(0.0, 0.0));
            }
        }
        QCOMPARE(log.lines().size(), 2);
        // A new recording on the same piston is seen at once.
        woofer.setRecordedResponse(recorded(8.0f));
        const Responses after = woofer.responses(omegas, p);
        QVERIFY(wavesClose(after[100], woofer.responseAt(omegas[100], p), 1e-13));
    }

    // A value does not depend on the batch it is computed in: every slice of
    // the frequencies and of the points gives the same bits as the whole, and
    // so does every vector width.
    void valuesDoNotDependOnTheBatch()
    {
        PistonRadiator piston(0.05);
        piston.environment()->airAbsorption = true;
        const std::vector<double> omegas = wavesOmegas();
        const Point p{6.0, -1.0, 2.0};
        const Responses whole = piston.responses(omegas, p);
        for (size_t first : {size_t(0), size_t(1), size_t(3), size_t(117), size_t(240)}) {
            for (size_t count : {size_t(1), size_t(2), size_t(5)}) {
                if (first + count > omegas.size())
                    continue;
                const std::vector<double> part(omegas.begin() + long(first), omegas.begin() + long(first + count));
                const Responses got = piston.responses(part, p);
                QVERIFY(std::memcmp(got.data(), whole.data() + first, count * sizeof(cd)) == 0);
            }
        }
        std::vector<double> r, s, inverse;
        for (int j = 0; j < 37; ++j) {
            double rj = 0.0, sj = 0.0;
            PistonRadiator::distanceAndSine({1.0 + j, 0.3 * j, -0.1 * j}, &rj, &sj);
            r.push_back(rj);
            s.push_back(sj);
            inverse.push_back(1.0 / rj);
        }
        std::vector<cd> all(r.size()), one(1);
        piston.responsesAtDistances(omegas[200], r.data(), inverse.data(), s.data(), r.size(), all.data());
        for (size_t j = 0; j < r.size(); ++j) {
            piston.responsesAtDistances(omegas[200], &r[j], &inverse[j], &s[j], 1, one.data());
            QVERIFY(std::memcmp(&one[0], &all[j], sizeof(cd)) == 0);
        }

        // Every vector width the processor runs gives the same bits, with and
        // without absorption, across all three forms of J1 and far phases.
        std::vector<double> k, ka, strength, rate;
        for (double w : omegas) {
            k.push_back(w / 343.0);
            ka.push_back(w / 343.0 * 0.2);
            strength.push_back(-0.5 * w * 0.04);
            rate.push_back(1e-9 * w);
        }
        std::vector<cd> reference(omegas.size()), other(omegas.size());
        std::vector<cd> referencePoints(r.size()), otherPoints(r.size());
        const std::vector<int> widths = pistonLaneWidths();
        for (const double *rates : {static_cast<const double *>(nullptr), static_cast<const double *>(rate.data())}) {
            pistonWavesAtFrequenciesInWidth(2, k.data(), ka.data(), strength.data(), rates, k.size(), 700.0, 0.9,
                                            reference.data());
            pistonWavesAtPointsInWidth(2, k[230], ka[230], strength[230], rates ? rate[230] : 0.0, r.data(),
                                       inverse.data(), s.data(), r.size(), 1e-3, referencePoints.data());
            for (int width : widths) {
                pistonWavesAtFrequenciesInWidth(width, k.data(), ka.data(), strength.data(), rates, k.size(), 700.0,
                                                0.9, other.data());
                QVERIFY(std::memcmp(other.data(), reference.data(), other.size() * sizeof(cd)) == 0);
                pistonWavesAtPointsInWidth(width, k[230], ka[230], strength[230], rates ? rate[230] : 0.0, r.data(),
                                           inverse.data(), s.data(), r.size(), 1e-3, otherPoints.data());
                QVERIFY(std::memcmp(otherPoints.data(), referencePoints.data(), r.size() * sizeof(cd)) == 0);
            }
        }
        qInfo() << "vector widths checked:" << widths;
    }
};

HALCYRA_TEST_MAIN(TestPistonWaves)
#include "tst_pistonwaves.moc"
