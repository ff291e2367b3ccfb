// The piston evaluated in vector lanes against the plain evaluation of one
// value at a time (Boost's J1, the C library's sine, cosine and exponential):
// the lane functions over tables of arguments around their branch points,
// the piston's responses over frequencies and over points with and without
// air absorption and calibration, and the independence of a value from the
// batch it is computed in.
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/pistonwaves.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/acoustics/radiatormeasurement.h"
#include "support/logcapture.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <armadillo>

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

// A map's frequencies for a piston of 0.2 m (k, k a, strength and a rate per
// frequency) and 37 points from near to far, at many angles.
struct WavesInputs
{
    std::vector<double> k, ka, strength, rate;
    std::vector<double> r, s, inverse;
};

WavesInputs wavesInputs()
{
    WavesInputs in;
    for (double w : wavesOmegas()) {
        in.k.push_back(w / 343.0);
        in.ka.push_back(w / 343.0 * 0.2);
        in.strength.push_back(-0.5 * w * 0.04);
        in.rate.push_back(1e-9 * w);
    }
    for (int j = 0; j < 37; ++j) {
        double r = 0.0, s = 0.0;
        PistonRadiator::distanceAndSine({1.0 + j, 0.3 * j, -0.1 * j}, &r, &s);
        in.r.push_back(r);
        in.s.push_back(s);
        in.inverse.push_back(1.0 / r);
    }
    return in;
}

// The piston's pressure one value at a time with the C library and Boost.
cd plainWave(double k, double ka, double strength, double rate, double r, double s)
{
    const double u = 0.05 * std::exp(-rate * r) * strength * PistonRadiator::directivity(ka * s);
    const double phi = 1.5707963267948966 - k * r;
    return {u * std::cos(phi) / r, u * std::sin(phi) / r};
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
        for (int width : pistonLaneWidths()) {
            std::vector<double> sines(x.size()), cosines(x.size());
            pistonSinCosLanes(width, x.data(), x.size(), sines.data(), cosines.data());
            for (size_t i = 0; i < x.size(); ++i) {
                const QString where = QStringLiteral("%1 in %2 lanes").arg(x[i], 0, 'g', 17).arg(width);
                QVERIFY2(std::abs(sines[i] - std::sin(x[i])) <= 3e-16, qPrintable(where));
                QVERIFY2(std::abs(cosines[i] - std::cos(x[i])) <= 3e-16, qPrintable(where));
            }
            const double nan = std::numeric_limits<double>::quiet_NaN();
            double s = 0.0, c = 0.0;
            pistonSinCosLanes(width, &nan, 1, &s, &c);
            QVERIFY(std::isnan(s) && std::isnan(c));
        }
    }

    // The exponential over the range the air's losses use (0 down to the
    // underflow) within 2 units in the last place, denormal results included.
    void exponentialInLanes()
    {
        std::vector<double> x{0.0, -0.0, -1e-300, -1e-10, -0.5, -1.0, -2.302585092994046, -20.0, -300.0, -700.0,
                              -708.3, -708.5, -720.0, -740.0, -745.0, -745.2, -746.0, -1000.0, 1.0, 3.5, 700.0};
        for (int i = 0; i < 300; ++i)
            x.push_back(-0.0137 * i * i);
        for (int width : pistonLaneWidths()) {
            std::vector<double> got(x.size()), inRange(x.size());
            pistonExpLanes(width, x.data(), x.size(), got.data());
            // The measured waves' form for the air's attenuation: the same
            // bits, whether a vector's lanes all lie within [-700, 700] (the
            // first ones) or not.
            pistonExpInRangeLanes(width, x.data(), x.size(), inRange.data());
            QVERIFY2(std::memcmp(got.data(), inRange.data(), x.size() * sizeof(double)) == 0,
                     qPrintable(QString::number(width)));
            for (size_t i = 0; i < x.size(); ++i) {
                const double expected = std::exp(x[i]);
                const double tolerance = std::max(2.0 * std::numeric_limits<double>::epsilon() * expected,
                                                  std::numeric_limits<double>::denorm_min() * 2);
                QVERIFY2(std::abs(got[i] - expected) <= tolerance,
                         qPrintable(QStringLiteral("%1 in %4 lanes: %2 vs %3")
                                        .arg(x[i])
                                        .arg(got[i], 0, 'g', 17)
                                        .arg(expected, 0, 'g', 17)
                                        .arg(width)));
            }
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
        for (int width : pistonLaneWidths()) {
            std::vector<double> got(v.size());
            pistonDirectivityLanes(width, v.data(), v.size(), got.data());
            for (size_t i = 0; i < v.size(); ++i) {
                const double expected = PistonRadiator::directivity(v[i]);
                QVERIFY2(std::abs(got[i] - expected) <= 1e-15,
                         qPrintable(QStringLiteral("%1 in %4 lanes: %2 vs %3")
                                        .arg(v[i])
                                        .arg(got[i], 0, 'g', 17)
                                        .arg(expected, 0, 'g', 17)
                                        .arg(width)));
            }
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

    // A value does not depend on the batch it is computed in: in every
    // vector width, every slice of the frequencies and of the points gives
    // the same bits as the whole (a tail shorter than the vector included).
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
        const WavesInputs in = wavesInputs();
        for (int width : pistonLaneWidths()) {
            std::vector<cd> all(in.k.size()), part(in.k.size());
            pistonWavesAtFrequenciesInWidth(width, in.k.data(), in.ka.data(), in.strength.data(), in.rate.data(),
                                            in.k.size(), 700.0, 0.9, all.data());
            for (size_t first : {size_t(0), size_t(5), size_t(233)}) {
                for (size_t count : {size_t(1), size_t(3), size_t(7), size_t(8)}) {
                    pistonWavesAtFrequenciesInWidth(width, in.k.data() + first, in.ka.data() + first,
                                                    in.strength.data() + first, in.rate.data() + first, count, 700.0,
                                                    0.9, part.data());
                    QVERIFY2(std::memcmp(part.data(), all.data() + first, count * sizeof(cd)) == 0,
                             qPrintable(QStringLiteral("%1 lanes, %2 from %3").arg(width).arg(count).arg(first)));
                }
            }
            std::vector<cd> points(in.r.size()), one(1);
            pistonWavesAtPointsInWidth(width, in.k[200], in.ka[200], in.strength[200], in.rate[200], in.r.data(),
                                       in.inverse.data(), in.s.data(), in.r.size(), 1e-3, points.data());
            for (size_t j = 0; j < in.r.size(); ++j) {
                pistonWavesAtPointsInWidth(width, in.k[200], in.ka[200], in.strength[200], in.rate[200], &in.r[j],
                                           &in.inverse[j], &in.s[j], 1, 1e-3, one.data());
                QVERIFY(std::memcmp(&one[0], &points[j], sizeof(cd)) == 0);
            }
        }
    }

    // Every vector width against the plain evaluation one value at a time
    // (the C library's sine, cosine and exponential, Boost's J1), with and
    // without absorption, across all three forms of J1 and far phases: within
    // 1e-13 of the magnitude. The wide lanes fuse multiply and add, so they may
    // differ from two lanes in the last places; four and eight lanes do the
    // same operations and give the same bits.
    void everyWidthMatchesThePlainEvaluation()
    {
        const WavesInputs in = wavesInputs();
        const std::vector<int> widths = pistonLaneWidths();
        std::vector<cd> fourLanes[2][2];
        for (int absorbing = 0; absorbing < 2; ++absorbing) {
            const double *rates = absorbing ? in.rate.data() : nullptr;
            for (int width : widths) {
                std::vector<cd> overFrequencies(in.k.size()), overPoints(in.r.size());
                pistonWavesAtFrequenciesInWidth(width, in.k.data(), in.ka.data(), in.strength.data(), rates,
                                                in.k.size(), 700.0, 0.9, overFrequencies.data());
                for (size_t i = 0; i < in.k.size(); ++i) {
                    const cd expected = plainWave(in.k[i], in.ka[i], in.strength[i], rates ? rates[i] : 0.0, 700.0, 0.9);
                    QVERIFY2(wavesClose(overFrequencies[i], expected, 1e-13),
                             qPrintable(QStringLiteral("%1 lanes, frequency %2").arg(width).arg(i)));
                }
                const double rate = absorbing ? in.rate[230] : 0.0;
                pistonWavesAtPointsInWidth(width, in.k[230], in.ka[230], in.strength[230], rate, in.r.data(),
                                           in.inverse.data(), in.s.data(), in.r.size(), 1e-3, overPoints.data());
                for (size_t j = 0; j < in.r.size(); ++j) {
                    const cd expected = plainWave(in.k[230], in.ka[230], in.strength[230], rate, in.r[j], in.s[j]);
                    QVERIFY2(wavesClose(overPoints[j], expected, 1e-13),
                             qPrintable(QStringLiteral("%1 lanes, point %2").arg(width).arg(j)));
                }
                if (width == 4) {
                    fourLanes[absorbing][0] = overFrequencies;
                    fourLanes[absorbing][1] = overPoints;
                } else if (width == 8) {
                    QVERIFY(std::memcmp(overFrequencies.data(), fourLanes[absorbing][0].data(),
                                        overFrequencies.size() * sizeof(cd)) == 0);
                    QVERIFY(std::memcmp(overPoints.data(), fourLanes[absorbing][1].data(),
                                        overPoints.size() * sizeof(cd)) == 0);
                }
            }
        }
        qInfo() << "vector widths checked:" << widths;
    }

    // A level summed over a line of pistons weighted by complex factors, as a
    // map sums a speaker, is the same in every width within 1e-9 dB, and the
    // weighted sum itself has the same bits in every width, tails included,
    // as the products written out one at a time.
    void summedLevelsAgreeAcrossWidths()
    {
        const WavesInputs in = wavesInputs();
        const std::size_t n = in.k.size();
        std::vector<cd> factors(n);
        for (std::size_t i = 0; i < n; ++i)
            factors[i] = std::polar(1.0 + 0.01 * double(i), 0.37 * double(i));
        factors[3] = cd(-0.0, 0.0);
        const std::vector<Point> listeners{{4.0, 0.5, -1.0}, {25.0, -7.0, 3.0}, {0.8, 2.0, 0.1}};
        std::vector<double> reference;
        for (int width : pistonLaneWidths()) {
            for (size_t l = 0; l < listeners.size(); ++l) {
                std::vector<cd> sum(n, cd(0.0, 0.0)), plain(n, cd(0.0, 0.0)), values(n);
                for (int m = 0; m < 16; ++m) {
                    const Point rel{listeners[l].x, listeners[l].y, listeners[l].z - 0.1 * m};
                    double r = 0.0, s = 0.0;
                    PistonRadiator::distanceAndSine(rel, &r, &s);
                    pistonWavesAtFrequenciesInWidth(width, in.k.data(), in.ka.data(), in.strength.data(),
                                                    in.rate.data(), n, r, s, values.data());
                    values[5] = cd(-0.0, -0.0);
                    const double scale = m % 2 ? 0.5 : -1.25;
                    const double *scaling = m % 3 ? &scale : nullptr;
                    accumulateComplexProductsInWidth(width, factors.data(), values.data(), scaling, n, sum.data());
                    for (std::size_t i = 0; i < n; ++i) {
                        const double fr = factors[i].real(), fi = factors[i].imag();
                        const double pr = scaling ? (0.0 + values[i].real()) * scale : values[i].real();
                        const double pi = scaling ? (0.0 + values[i].imag()) * scale : values[i].imag();
                        plain[i] = {plain[i].real() + (fr * pr - fi * pi), plain[i].imag() + (fr * pi + fi * pr)};
                    }
                }
                QVERIFY2(std::memcmp(sum.data(), plain.data(), n * sizeof(cd)) == 0, qPrintable(QString::number(width)));
                // A tail shorter than the vector sums the same way.
                std::vector<cd> head(sum.begin(), sum.begin() + 3), tailSum = head;
                accumulateComplexProductsInWidth(width, factors.data(), values.data(), nullptr, 3, tailSum.data());
                for (std::size_t i = 0; i < 3; ++i)
                    head[i] += factors[i] * values[i];
                QVERIFY(std::memcmp(tailSum.data(), head.data(), 3 * sizeof(cd)) == 0);
                double power = 0.0;
                for (const cd &v : sum)
                    power += std::norm(v);
                const double level = 10.0 * std::log10(power / double(n));
                if (reference.size() <= l)
                    reference.push_back(level);
                else
                    QVERIFY2(std::abs(level - reference[l]) <= 1e-9,
                             qPrintable(QStringLiteral("%1 lanes: %2 dB against %3 dB")
                                            .arg(width)
                                            .arg(level, 0, 'g', 17)
                                            .arg(reference[l], 0, 'g', 17)));
            }
        }
    }

    // A measured radiator's waves in one pass (the band form's measured
    // path): in every width the values of the exponential, sine-cosine and
    // accumulation lanes one after another (the last place may round apart
    // where a tail is summed outside the lanes), and within 1e-12 of the values
    // written out with std::exp and std::polar; tails of every length.
    void measuredWavesInOnePass_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("air");
        QTest::newRow("twelfth octave, air") << 3 << true;
        QTest::newRow("one frequency, still air") << 1 << false;
        QTest::newRow("broadband, air") << 241 << true;
        QTest::newRow("third octave, still air") << 9 << false;
        QTest::newRow("sixteen, air") << 16 << true;
    }

    void measuredWavesInOnePass()
    {
        QFETCH(int, count);
        QFETCH(bool, air);
        const std::size_t n = std::size_t(count);
        std::vector<double> magnitudes(n), phases(n), omegaOverC(n), rates(n);
        std::vector<cd> factors(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i);
            magnitudes[i] = 0.3 + 0.01 * t;
            phases[i] = -2.0 + 0.11 * t;
            omegaOverC[i] = 0.55 * std::pow(1.029, t);
            rates[i] = 1e-5 * std::pow(1.06, t);
            factors[i] = std::polar(1.0 + 0.02 * t, 0.41 * t);
        }
        const double *rate = air ? rates.data() : nullptr;
        for (double r : {0.35, 7.5, 61.0}) {
            for (int width : pistonLaneWidths()) {
                std::vector<cd> fused(n, cd(0.25, -0.5)), apart = fused;
                accumulateMeasuredWavesInWidth(width, magnitudes.data(), phases.data(), omegaOverC.data(), rate, r,
                                               factors.data(), n, fused.data());
                std::vector<double> angles(n), exponents(n), attenuations(n), sines(n), cosines(n);
                std::vector<double> scaled(n);
                std::vector<cd> values(n);
                for (std::size_t k = 0; k < n; ++k) {
                    angles[k] = phases[k] - omegaOverC[k] * r;
                    exponents[k] = -rates[k] * r;
                }
                pistonExpLanes(width, exponents.data(), n, attenuations.data());
                for (std::size_t k = 0; k < n; ++k)
                    scaled[k] = air ? magnitudes[k] * attenuations[k] / r : magnitudes[k] / r;
                pistonSinCosLanes(width, angles.data(), n, sines.data(), cosines.data());
                for (std::size_t k = 0; k < n; ++k)
                    values[k] = {scaled[k] * cosines[k], scaled[k] * sines[k]};
                accumulateComplexProductsInWidth(width, factors.data(), values.data(), nullptr, n, apart.data());
                for (std::size_t k = 0; k < n; ++k)
                    QVERIFY2(std::abs(fused[k] - apart[k]) <= 2e-15 * std::abs(apart[k]),
                             qPrintable(QStringLiteral("%1 lanes, frequency %2 at %3 m").arg(width).arg(k).arg(r)));
                for (std::size_t k = 0; k < n; ++k) {
                    const double attenuation = air ? std::exp(-rates[k] * r) : 1.0;
                    const cd expected = cd(0.25, -0.5)
                                        + factors[k] * std::polar(magnitudes[k] * attenuation / r,
                                                                  phases[k] - omegaOverC[k] * r);
                    QVERIFY2(std::abs(fused[k] - expected) <= 1e-12 * std::abs(expected),
                             qPrintable(QStringLiteral("%1 lanes, frequency %2 at %3 m").arg(width).arg(k).arg(r)));
                }
            }
        }
    }

    // atan2 in lanes against the C library's within two units in the last
    // place: both axes, zeros of either sign (atan2(+-0, -0) is +-pi), the
    // borders of the reduction (|y / x| at 0.66 and tan(3 pi / 8)), tiny and
    // huge ratios, every quadrant.
    void atan2InLanes()
    {
        std::vector<double> y{0.0, -0.0, 0.0, -0.0, 1.0, -1.0, 0.0, -0.0, 1.0, 1e-300, 1e300, 0.66, 0.66,
                              2.414213562373095, 2.4142135623730954, 3.0, -2.0, 1e-9, 7.0};
        std::vector<double> x{0.0, 0.0, -0.0, -0.0, 0.0, 0.0, 1.0, -1.0, 1.0, 1.0, 1.0, 1.0, 1.0000000001, 1.0,
                              1.0, -4.0, -0.5, -1.0, 1e-12};
        for (int i = 0; i < 600; ++i) {
            const double angle = -3.2 + 0.01071 * i;
            const double radius = 0.001 + 0.37 * (i % 13);
            y.push_back(radius * std::sin(angle));
            x.push_back(radius * std::cos(angle));
        }
        for (int width : pistonLaneWidths()) {
            std::vector<double> got(y.size());
            pistonAtan2Lanes(width, y.data(), x.data(), y.size(), got.data());
            for (std::size_t i = 0; i < y.size(); ++i) {
                const double expected = std::atan2(y[i], x[i]);
                const QString where = QStringLiteral("atan2(%1, %2) in %3 lanes: %4 vs %5")
                                          .arg(y[i], 0, 'g', 17)
                                          .arg(x[i], 0, 'g', 17)
                                          .arg(width)
                                          .arg(got[i], 0, 'g', 17)
                                          .arg(expected, 0, 'g', 17);
                QVERIFY2(std::abs(got[i] - expected) <= 2.0 * std::numeric_limits<double>::epsilon() * std::abs(expected),
                         qPrintable(where));
                QVERIFY2(std::signbit(got[i]) == std::signbit(expected), qPrintable(where));
            }
        }
    }

    // A measured member's directions for many points at once: the distance
    // as the plain sum of squares gives it and the angles as the C library's
    // atan2 gives them rounded to float (within one float step, which the
    // double's last places can cross); a point's values do not depend on
    // how many are evaluated with it. The member's waves at many points (its
    // directions, the band table's interpolation and the waves over the
    // table's frequencies in lanes across the points) give in every width
    // the bits of each point's waves alone, and the waves of one point over
    // frequencies (its directions, the table's cell and the interpolation
    // written out, then the waves in lanes across the frequencies) within
    // the last place; a point closer than 1 mm to the member, its centre
    // among them, adds nothing.
    void measuredDirectionsAndWavesAtPoints()
    {
        const double c = std::cos(0.3), s = std::sin(0.3);
        const double matrix[3][3] = {{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}};
        const Point offset{0.1, -0.2, 0.05};
        std::vector<Point> points = wavesPoints();
        for (int i = 0; i < 90; ++i)
            points.push_back({-20.0 + 0.45 * i, 7.0 - 0.3 * i, 1.2 + 0.01 * (i % 7)});
        // The member's centre (local 0: p = -matrix^T offset) and a point 0.4 mm beside it.
        const Point centre{-(c * offset.x + s * offset.y), -(-s * offset.x + c * offset.y), -offset.z};
        points.push_back(centre);
        points.push_back({centre.x, centre.y, centre.z + 0.0004});
        const std::size_t n = points.size();
        std::vector<double> r(n);
        std::vector<float> theta(n), phi(n);
        measuredDirections(matrix, offset, points.data(), n, r.data(), theta.data(), phi.data());
        const auto floatSteps = [](float a, float b) { return std::abs(a - b) <= std::nextafter(std::abs(b), 10.0f) - std::abs(b); };
        for (std::size_t i = 0; i < n; ++i) {
            const Point &q = points[i];
            const double lx = matrix[0][0] * q.x + matrix[0][1] * q.y + matrix[0][2] * q.z + offset.x;
            const double ly = matrix[1][0] * q.x + matrix[1][1] * q.y + matrix[1][2] * q.z + offset.y;
            const double lz = matrix[2][0] * q.x + matrix[2][1] * q.y + matrix[2][2] * q.z + offset.z;
            const QString where = QStringLiteral("point %1").arg(i);
            QVERIFY2(std::abs(r[i] - std::sqrt(lx * lx + ly * ly + lz * lz)) <= 4e-16 * r[i] + 1e-300, qPrintable(where));
            QVERIFY2(floatSteps(theta[i], float(std::atan2(std::sqrt(ly * ly + lz * lz), lx))), qPrintable(where));
            QVERIFY2(floatSteps(phi[i], float(std::atan2(lz, ly))), qPrintable(where));
            double alone = 0.0;
            float thetaAlone = 0.0f, phiAlone = 0.0f;
            measuredDirections(matrix, offset, &points[i], 1, &alone, &thetaAlone, &phiAlone);
            QVERIFY2(alone == r[i] && thetaAlone == theta[i] && phiAlone == phi[i], qPrintable(where));
        }
        // A quarter table of 10 degree polar steps and 15 degree rows, three frequencies.
        MeasurementBandTable table;
        table.range = AzimuthRange::of(MeasurementSymmetry::Quarter);
        table.polarStep = 10.0f * 0.017453292f;
        table.azimuthStep = 15.0f * 0.017453292f;
        table.polars = 19;
        table.rows = 7;
        table.n = 3;
        for (int row = 0; row < table.rows; ++row) {
            for (int polar = 0; polar < table.polars; ++polar) {
                for (int k = 0; k < 3; ++k) {
                    table.magnitudes.push_back(1.0f / (1.0f + 0.1f * float(polar)) + 0.02f * float(row) + 0.1f * float(k));
                    table.phases.push_back(0.05f * float(polar) - 0.03f * float(row) + 0.7f * float(k));
                }
            }
        }
        table.arrangeCells();
        const std::vector<double> omegaOverC{18.3, 19.4, 20.6}, rates{2.5e-3, 2.7e-3, 3.0e-3};
        const std::vector<cd> factors{std::polar(0.8, 1.1), std::polar(0.7, -0.4), std::polar(1.2, 2.9)};
        for (const bool air : {false, true}) {
            const double *rate = air ? rates.data() : nullptr;
            for (int width : pistonLaneWidths()) {
                std::vector<double> re(3 * n), im(3 * n);
                for (std::size_t i = 0; i < 3 * n; ++i) {
                    re[i] = 0.25 - 0.001 * double(i);
                    im[i] = -0.5;
                }
                const std::vector<double> re0 = re, im0 = im;
                accumulateMeasuredMemberAtPointsInWidth(width, matrix, offset, table, factors.data(),
                                                        omegaOverC.data(), rate, points.data(), n, re.data(),
                                                        im.data());
                for (std::size_t i = 0; i < n; ++i) {
                    const QString where = QStringLiteral("point %1, air %2, %3 lanes").arg(i).arg(air).arg(width);
                    double aloneRe[3], aloneIm[3];
                    for (std::size_t k = 0; k < 3; ++k) {
                        aloneRe[k] = re0[k * n + i];
                        aloneIm[k] = im0[k * n + i];
                    }
                    accumulateMeasuredMemberAtPointsInWidth(width, matrix, offset, table, factors.data(),
                                                            omegaOverC.data(), rate, &points[i], 1, aloneRe, aloneIm);
                    std::vector<cd> sum(3);
                    for (std::size_t k = 0; k < 3; ++k) {
                        QVERIFY2(re[k * n + i] == aloneRe[k] && im[k * n + i] == aloneIm[k], qPrintable(where));
                        sum[k] = cd(re0[k * n + i], im0[k * n + i]);
                    }
                    if (r[i] >= 0.001) {
                        const MeasurementBandTable::Cell cell = table.cellOf(theta[i], phi[i]);
                        const float pt = cell.polarT, at = cell.rowT;
                        double magnitudes[3], phases[3];
                        for (std::size_t k = 0; k < 3; ++k) {
                            const auto value = [&](const std::vector<float> &v) {
                                return double((1.0f - at) * ((1.0f - pt) * v[cell.node[0] + k] + pt * v[cell.node[1] + k])
                                              + at * ((1.0f - pt) * v[cell.node[2] + k] + pt * v[cell.node[3] + k]));
                            };
                            magnitudes[k] = value(table.magnitudes);
                            phases[k] = value(table.phases);
                        }
                        accumulateMeasuredWavesInWidth(width, magnitudes, phases, omegaOverC.data(), rate, r[i],
                                                       factors.data(), 3, sum.data());
                    }
                    for (std::size_t k = 0; k < 3; ++k)
                        QVERIFY2(std::abs(cd(re[k * n + i], im[k * n + i]) - sum[k]) <= 4e-16 * std::abs(sum[k]),
                                 qPrintable(where));
                }
            }
        }
    }

    // A measured member's waves at many points in lanes against the NumPy
    // model of the same physics (acoustics_reference.py, "measured-member":
    // the frame change, arctan2 for both angles, the azimuth folded, the
    // bilinear interpolation in double and the waves with NumPy's exp, cos
    // and sin). 150 points: blocks of 64 and a short last one with an odd
    // number of vectors, a point 0.4 mm from the member and its centre
    // (nothing added). Within 1e-5 of each value: the program interpolates
    // the table in float and takes the angles as floats (up to 1.5e-6
    // here); a wave from the wrong cell, lane, point or frequency, or
    // without the air's attenuation, is off by far more. In every lane
    // width, with the demo's coarse grid (eight neighbouring points nearly
    // always in one cell), a balloon of 5 degree steps (often not) and a
    // right half in still air.
    void measuredMemberAtPointsMatchesNumPy_data()
    {
        QTest::addColumn<int>("symmetry");
        QTest::addColumn<int>("polarStepDeg");
        QTest::addColumn<int>("azimuthStepDeg");
        QTest::addColumn<bool>("air");
        QTest::newRow("quarter, 90 and 30 degrees, air") << int(MeasurementSymmetry::Quarter) << 90 << 30 << true;
        QTest::newRow("full balloon, 5 degrees, air") << int(MeasurementSymmetry::Full) << 5 << 5 << true;
        QTest::newRow("right half, 10 and 15 degrees, still air")
            << int(MeasurementSymmetry::RightHalf) << 10 << 15 << false;
    }

    void measuredMemberAtPointsMatchesNumPy()
    {
        QFETCH(int, symmetry);
        QFETCH(int, polarStepDeg);
        QFETCH(int, azimuthStepDeg);
        QFETCH(bool, air);
        constexpr double degree = 0.017453292519943295;
        MeasurementBandTable table;
        table.range = AzimuthRange::of(MeasurementSymmetry(symmetry));
        table.polarStep = float(polarStepDeg) * 0.017453292f;
        table.azimuthStep = float(azimuthStepDeg) * 0.017453292f;
        table.polars = 180 / polarStepDeg + 1;
        table.rows = table.range.span() / azimuthStepDeg + 1;
        table.n = 3;
        for (int row = 0; row < table.rows; ++row) {
            for (int polar = 0; polar < table.polars; ++polar) {
                for (int k = 0; k < 3; ++k) {
                    const double theta = polar * polarStepDeg * degree, phi = row * azimuthStepDeg * degree;
                    table.magnitudes.push_back(
                        float(1.2 + 0.8 * std::cos(theta) * (1.0 + 0.1 * k) + 0.3 * std::sin(2.0 * phi)));
                    table.phases.push_back(float(0.9 * theta - 0.4 * std::cos(phi) + 0.6 * k));
                }
            }
        }
        table.arrangeCells();
        // A member turned about two axes, 0.3 m from its speaker's origin.
        const double a = 0.4, b = -0.25;
        const double matrix[3][3] = {{std::cos(a) * std::cos(b), -std::sin(a), std::cos(a) * std::sin(b)},
                                     {std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)},
                                     {-std::sin(b), 0.0, std::cos(b)}};
        const Point offset{0.3, -0.1, 0.2};
        std::vector<Point> points;
        for (int i = 0; i < 148; ++i) {
            const double t = double(i);
            points.push_back({-12.0 + 0.35 * t, 6.0 * std::sin(0.21 * t), -3.0 + 0.05 * t});
        }
        // The centre (local 0: p = -matrix^T offset) and a point 0.4 mm beside it.
        Point centre;
        centre.x = -(matrix[0][0] * offset.x + matrix[1][0] * offset.y + matrix[2][0] * offset.z);
        centre.y = -(matrix[0][1] * offset.x + matrix[1][1] * offset.y + matrix[2][1] * offset.z);
        centre.z = -(matrix[0][2] * offset.x + matrix[1][2] * offset.y + matrix[2][2] * offset.z);
        points.insert(points.begin() + 70, centre);
        points.insert(points.begin() + 71, {centre.x + 0.0004, centre.y, centre.z});
        const std::size_t n = points.size();
        const std::vector<double> omegaOverC{18.3, 19.4, 20.6}, rates{2.5e-3, 2.7e-3, 3.0e-3};
        const std::vector<cd> factors{std::polar(0.8, 1.1), std::polar(0.7, -0.4), std::polar(1.2, 2.9)};

        QJsonObject task{{"task", "measured-member"},
                         {"offset", QJsonArray{offset.x, offset.y, offset.z}},
                         {"range", QJsonArray{table.range.start, table.range.end}},
                         {"polarStep", double(table.polarStep)},
                         {"azimuthStep", double(table.azimuthStep)},
                         {"polars", table.polars},
                         {"rows", table.rows},
                         {"n", 3},
                         {"rates", air ? QJsonValue(QJsonArray{rates[0], rates[1], rates[2]}) : QJsonValue()}};
        QJsonArray rowsJson, magnitudes, phases, omegas, factorsJson, pointsJson;
        for (const auto &row : matrix)
            rowsJson.append(QJsonArray{row[0], row[1], row[2]});
        for (std::size_t i = 0; i < table.magnitudes.size(); ++i) {
            magnitudes.append(double(table.magnitudes[i]));
            phases.append(double(table.phases[i]));
        }
        for (std::size_t k = 0; k < 3; ++k) {
            omegas.append(omegaOverC[k]);
            factorsJson.append(QJsonArray{factors[k].real(), factors[k].imag()});
        }
        for (const Point &q : points)
            pointsJson.append(QJsonArray{q.x, q.y, q.z});
        task["matrix"] = rowsJson;
        task["magnitudes"] = magnitudes;
        task["phases"] = phases;
        task["omegaOverC"] = omegas;
        task["factors"] = factorsJson;
        task["points"] = pointsJson;
        const auto out = HalcyraTest::runPythonOracle(QStringLiteral(ACOUSTICS_TEST_DIR "/acoustics_reference.py"),
                                                      QJsonDocument(task));
        QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
        const QJsonArray expected = out.json.array();
        QCOMPARE(expected.size(), int(n));
        for (int width : pistonLaneWidths()) {
            std::vector<double> re(3 * n, 0.0), im(3 * n, 0.0);
            accumulateMeasuredMemberAtPointsInWidth(width, matrix, offset, table, factors.data(), omegaOverC.data(),
                                                    air ? rates.data() : nullptr, points.data(), n, re.data(),
                                                    im.data());
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t k = 0; k < 3; ++k) {
                    const QJsonArray e = expected[int(i)].toArray()[int(k)].toArray();
                    const cd want(e[0].toDouble(), e[1].toDouble()), got(re[k * n + i], im[k * n + i]);
                    const QString where = QStringLiteral("point %1, frequency %2, %3 lanes: (%4, %5) vs (%6, %7)")
                                              .arg(i)
                                              .arg(k)
                                              .arg(width)
                                              .arg(got.real(), 0, 'g', 12)
                                              .arg(got.imag(), 0, 'g', 12)
                                              .arg(want.real(), 0, 'g', 12)
                                              .arg(want.imag(), 0, 'g', 12);
                    if (want == cd(0.0, 0.0))
                        QVERIFY2(got == cd(0.0, 0.0), qPrintable(where));
                    else
                        QVERIFY2(std::abs(got - want) <= 1e-5 * std::abs(want), qPrintable(where));
                }
            }
        }
    }

    // The lanes give the same bits whichever compiler built them (GCC for
    // the program, clang for the fuzz build) and at any optimisation: a
    // digest of every lane function over arguments that keep to the lanes'
    // own arithmetic (no C library fallback), pinned per width. Two lanes
    // round products and sums apart; four and eight fuse them alike. A
    // change to the lanes' operations changes the digests and must be made
    // here too.
    void lanesGiveThePinnedBits()
    {
        const std::size_t n = 203;
        std::vector<double> x(n), r(n), inverse(n), s(n), k(n), ka(n), strength(n), rate(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i);
            x[i] = -640.0 + 6.3 * t + 1e-3 * t * t;
            r[i] = 0.0004 + 0.37 * t;
            inverse[i] = 1.0 / r[i];
            s[i] = 0.0049 * t;
            k[i] = 0.36 + 1.8 * t;
            ka[i] = 0.07 * t;
            strength[i] = -0.5 - 0.25 * t;
            rate[i] = 1e-4 * t;
        }
        const QMap<int, quint64> expected{
            {2, 0xde437bd224480ac0ull}, {4, 0xbdd9e1b155eaf4bfull}, {8, 0xbdd9e1b155eaf4bfull}};
        for (int width : pistonLaneWidths()) {
            quint64 digest = 14695981039346656037ull;
            auto mix = [&](const void *p, std::size_t bytes) {
                for (std::size_t b = 0; b < bytes; ++b)
                    digest = (digest ^ static_cast<const unsigned char *>(p)[b]) * 1099511628211ull;
            };
            std::vector<double> a(n), b(n);
            std::vector<cd> c(n), d(n), sum(n, cd(0.5, -0.25));
            pistonDirectivityLanes(width, ka.data(), n, a.data());
            mix(a.data(), n * sizeof(double));
            pistonSinCosLanes(width, x.data(), n, a.data(), b.data());
            mix(a.data(), n * sizeof(double));
            mix(b.data(), n * sizeof(double));
            pistonExpLanes(width, x.data(), n, a.data());
            mix(a.data(), n * sizeof(double));
            pistonWavesAtPointsInWidth(width, 3.0, 0.7, -2.0, 0.01, r.data(), inverse.data(), s.data(), n, 0.001,
                                       c.data());
            mix(c.data(), n * sizeof(cd));
            pistonWavesAtFrequenciesInWidth(width, k.data(), ka.data(), strength.data(), rate.data(), n, 2.5, 0.3,
                                            d.data());
            mix(d.data(), n * sizeof(cd));
            const double scale = 1.5;
            accumulateComplexProductsInWidth(width, c.data(), d.data(), &scale, n, sum.data());
            pistonWavesAtFrequenciesInWidth(width, k.data(), ka.data(), strength.data(), nullptr, n, 7.5, 0.9,
                                            d.data());
            accumulateComplexProductsInWidth(width, d.data(), c.data(), nullptr, n, sum.data());
            mix(sum.data(), n * sizeof(cd));
            QVERIFY2(digest == expected.value(width),
                     qPrintable(QStringLiteral("%1 lanes: %2").arg(width).arg(digest, 16, 16, QLatin1Char('0'))));
        }
    }
};

HALCYRA_TEST_MAIN(TestPistonWaves)
#include "tst_pistonwaves.moc"
