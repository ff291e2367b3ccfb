// Piston and composite radiators: the piston's directivity against SciPy's J1,
// its on-axis law, calibration by a recorded response, placement, copies,
// headroom; the composite's sums, gains and environments.
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/dsp/fractionaloctavebands.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "support/logcapture.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <armadillo>

#include <cmath>
#include <limits>

using namespace Pxa;
using cd = std::complex<double>;

namespace {

// A recorded response: fixed complex values on a grid, read as a measured
// filter is read (its grid and responseOnGrid()).
class RecordedResponseValues : public Filter
{
public:
    RecordedResponseValues(arma::cx_fvec values, const FrequencyGrid &grid) : Filter(grid), m_values(std::move(values))
    {
    }
    cd response(double omega) const override
    {
        const arma::uword i = arma::uword(std::lround(omega / m_grid.angularStep));
        return i < m_values.n_elem ? cd(m_values[i]) : cd(0.0, 0.0);
    }
    arma::cx_fvec responseOnGrid() const override { return m_values; }

private:
    arma::cx_fvec m_values;
};

// A filter whose response is 0 at one frequency and 1 elsewhere.
class NotchAtFilter : public Filter
{
public:
    explicit NotchAtFilter(double omega) : m_omega(omega) {}
    cd response(double omega) const override { return omega == m_omega ? cd(0.0, 0.0) : cd(1.0, 0.0); }

private:
    double m_omega;
};

bool radiatorsClose(cd a, cd b, double relative)
{
    return std::abs(a - b) <= relative * std::max(std::abs(a), std::abs(b));
}

} // namespace

class TestRadiators : public QObject
{
    Q_OBJECT

private slots:
    // The directivity 2 J1(v) / v, v = ka sin(angle), over a table of ka and
    // angles (front, side and back), as the ratio of the response at the angle to
    // the on-axis response at the same distance. SciPy's j1 (Cephes) and Boost's
    // J1 are both accurate to a few ulps; 1e-12 absolute leaves room for the
    // rounding of sin(angle) through the point's coordinates.
    void pistonDirectivityMatchesScipy()
    {
        const QVector<double> kas{0.05, 0.5, 1.0, 2.0, 3.8317059702075125, 5.0, 7.0155866698156, 10.0, 17.3, 31.4, 60.0, 150.0};
        const QVector<double> angles{0.0, 0.1, 0.5, M_PI / 4, 1.2, M_PI / 2, 2.0, 2.9, M_PI};
        QJsonArray jc;
        for (double ka : kas)
            for (double a : angles)
                jc.append(QJsonObject{{"ka", ka}, {"angle", a}});
        QJsonDocument out;
        QString error;
        QVERIFY2(HalcyraTest::runPythonOracle(QStringLiteral(ACOUSTICS_TEST_DIR "/acoustics_reference.py"),
                                              QJsonDocument(QJsonObject{{"task", "piston"}, {"cases", jc}}), &out,
                                              &error),
                 qPrintable(error));
        const QJsonArray results = out.array();
        QCOMPARE(results.size(), kas.size() * angles.size());
        PistonRadiator piston(0.1);
        const double c = piston.environment()->speedOfSound();
        const double r = 3.0;
        int n = 0;
        for (double ka : kas) {
            const double omega = ka * c / 0.1;
            const cd onAxis = piston.modelResponse(omega, {r, 0, 0});
            for (double a : angles) {
                const Point p{r * std::cos(a), r * std::sin(a) * std::cos(0.4), r * std::sin(a) * std::sin(0.4)};
                const cd ratio = piston.modelResponse(omega, p) / onAxis;
                const double expected = results[n++].toDouble();
                QVERIFY2(std::abs(ratio.real() - expected) < 1e-12 && std::abs(ratio.imag()) < 1e-12,
                         qPrintable(QStringLiteral("ka %1 angle %2: %3 vs %4").arg(ka).arg(a).arg(ratio.real(), 0, 'g', 17).arg(expected, 0, 'g', 17)));
                QVERIFY(std::abs(PistonRadiator::directivity(ka * std::abs(std::sin(a))) - expected) < 1e-12);
            }
        }
    }

    // On axis the directivity is 1: |p| = 0.025 omega a^2 / r exactly, rising with
    // omega and falling with 1/r, with the propagation delay r / c. The negative
    // axis gives the same as the positive one.
    void pistonOnAxisLaw()
    {
        PistonRadiator piston(0.05);
        const double c = piston.environment()->speedOfSound();
        for (double omega : {10.0, 300.0, 5000.0, 120000.0}) {
            for (double r : {0.5, 2.0, 40.0}) {
                const cd p = piston.modelResponse(omega, {r, 0, 0});
                const double expected = 0.025 * omega * 0.05 * 0.05 / r;
                QVERIFY(std::abs(std::abs(p) / expected - 1.0) < 1e-14);
                // p = -j u e^(-jkr) / r with u > 0: the phase is -pi/2 - kr.
                const cd unit = p / std::abs(p);
                const cd want = std::polar(1.0, -M_PI / 2 - omega * r / c);
                QVERIFY(std::abs(unit - want) < 1e-9);
                QVERIFY(radiatorsClose(piston.modelResponse(omega, {-r, 0, 0}), p, 1e-15));
            }
            const cd near = piston.modelResponse(omega, {1.0, 0, 0});
            QVERIFY(radiatorsClose(piston.modelResponse(2 * omega, {1.0, 0, 0}) / near,
                                   2.0 * std::polar(1.0, -omega / c), 1e-12));
        }
    }

    // Closer than 1 mm to the centre the piston gives zeros instead of dividing
    // by zero; from 1 mm on it answers normally.
    void pistonNearCentreGivesZeros()
    {
        PistonRadiator piston(0.1);
        const std::vector<double> omegas{0.0, 100.0, 1e4};
        for (const Point &p : {Point{0, 0, 0}, Point{0.0005, 0, 0}, Point{0, 0.0007, -0.0007}}) {
            for (const cd &v : piston.responses(omegas, p))
                QCOMPARE(v, cd(0.0, 0.0));
        }
        const Responses atLimit = piston.responses(omegas, {0.001, 0, 0});
        QVERIFY(std::isfinite(atLimit[2].real()) && std::abs(atLimit[2]) > 0.0);
        // A map point on the piston's position: the placed piston answers zeros too.
        piston.setPlacement(Placement(0.3, 1.0, 0.0, {2, 3, 4}, false));
        for (const cd &v : piston.responsesAt(omegas, {2, 3, 4}))
            QCOMPARE(v, cd(0.0, 0.0));
    }

    // Calibration: the recorded magnitude over the model's on-axis magnitude at
    // 1 m, capped at 1e6 (point 0, where the model is 0, always gets 1e6). Exactly
    // at a point the factor is used alone; between points it is interpolated in
    // single precision; at or beyond the last point + 1 the answer is 0 with one
    // warning per piston.
    void pistonCalibration()
    {
        PistonRadiator piston(0.08);
        const FrequencyGrid grid = FrequencyGrid::withPoints(48000.0, 64);
        arma::cx_fvec values(64);
        for (arma::uword i = 0; i < 64; ++i) {
            const double m = std::abs(piston.modelResponse(i * grid.angularStep, {1, 0, 0}));
            const float factor = i < 32 ? 2.0f : 0.5f;
            values[i] = std::polar(float(m) * factor, 0.3f * float(i));
        }
        piston.setRecordedResponse(std::make_shared<RecordedResponseValues>(values, grid));
        QCOMPARE(piston.calibrationStep(), grid.angularStep);
        QCOMPARE(int(piston.calibration().size()), 64);
        QCOMPARE(piston.calibration()[0], 1000000.0f);
        // Factors as recorded, within single precision of the recording.
        QVERIFY(std::abs(piston.calibration()[5] - 2.0f) < 2e-6f);
        QVERIFY(std::abs(piston.calibration()[40] - 0.5f) < 1e-6f);

        const Point p{3, 1, -0.5};
        const double w5 = 5 * grid.angularStep;
        QCOMPARE(piston.responseAt(w5, p), piston.modelResponse(w5, p) * double(piston.calibration()[5]));
        // Between points 31 (2) and 32 (0.5), a quarter of the way: 1.625.
        const double wq = 31.25 * grid.angularStep;
        const float g = float(1.0 - 0.25) * piston.calibration()[31] + float(0.25) * piston.calibration()[32];
        QCOMPARE(piston.responseAt(wq, p), piston.modelResponse(wq, p) * double(g));
        QVERIFY(std::abs(double(g) - 1.625) < 1e-5);
        // Between the last point and the end of the table: the last factor.
        const double wl = 63.5 * grid.angularStep;
        QCOMPARE(piston.responseAt(wl, p), piston.modelResponse(wl, p) * double(piston.calibration()[63]));

        LogCapture log;
        QCOMPARE(piston.responseAt(64 * grid.angularStep, p), cd(0.0, 0.0));
        QCOMPARE(piston.responseAt(1e6, p), cd(0.0, 0.0));
        const Responses many = piston.responses({2e5, 3e5, 4e5}, p);
        for (const cd &v : many)
            QCOMPARE(v, cd(0.0, 0.0));
        QCOMPARE(log.lines().join(QLatin1Char('|')),
                 QStringLiteral("warning: Value out of recorded frequency range (w=%1) requested! Returning 0.")
                     .arg(64 * grid.angularStep));
        // Another piston warns for itself.
        PistonRadiator other(0.08);
        other.setRecordedResponse(piston.recordedResponse());
        QCOMPARE(other.responseAt(1e6, p), cd(0.0, 0.0));
        QCOMPARE(log.lines().size(), 2);

        // Without a recorded response the piston is the pure model.
        PistonRadiator plain(0.08);
        QCOMPARE(plain.responseAt(1e6, p), plain.modelResponse(1e6, p));
    }

    // The radiator's placement is the shared placement record: a placed piston
    // answers at a parent point what the unplaced piston answers at the point's
    // local coordinates, its main axis points along the record's local x axis
    // (phi turns it towards -y, theta raises it towards +z), and mirroring negates
    // only local z.
    void pistonPlacementUsesPlacementRecord()
    {
        const double theta = 0.35, phi = -0.8, psi = 1.3;
        const Point position{1.0, -2.0, 0.5};
        PistonRadiator placed(0.1);
        placed.setPlacement(Placement(theta, phi, psi, position, false));
        PistonRadiator bare(0.1);
        const std::vector<double> omegas{200.0, 3000.0, 40000.0};
        const Point p{4.0, 1.0, -1.5};
        const Responses a = placed.responsesAt(omegas, p);
        const Responses b = bare.responses(omegas, placed.placement().toLocal(p));
        for (std::size_t k = 0; k < omegas.size(); ++k)
            QCOMPARE(a[k], b[k]);
        // On the main axis, 5 m out: directivity 1, the on-axis magnitude.
        const Point axis{std::cos(theta) * std::cos(phi), -std::cos(theta) * std::sin(phi), std::sin(theta)};
        const Point onAxis{position.x + 5 * axis.x, position.y + 5 * axis.y, position.z + 5 * axis.z};
        const Point local = placed.placement().toLocal(onAxis);
        QVERIFY(std::abs(local.x - 5.0) < 1e-14 && std::abs(local.y) < 1e-14 && std::abs(local.z) < 1e-14);
        const cd v = placed.responsesAt({40000.0}, onAxis)[0];
        QVERIFY(std::abs(std::abs(v) / (0.025 * 40000.0 * 0.01 / 5.0) - 1.0) < 1e-12);
        // Mirror: only local z changes sign.
        const Placement plain(theta, phi, psi, position, false);
        const Placement mirrored(theta, phi, psi, position, true);
        const Point l1 = plain.toLocal(p), l2 = mirrored.toLocal(p);
        QCOMPARE(l2.x, l1.x);
        QCOMPARE(l2.y, l1.y);
        QCOMPARE(l2.z, -l1.z);
    }

    // Copies share the recorded response and the environment object; the
    // environment set on the source afterwards is not the copy's.
    void pistonCopiesShareEnvironment()
    {
        PistonRadiator piston(0.1);
        piston.setFilter(std::make_shared<GainDelayPhaseFilter>(0.0, 0.5));
        const std::unique_ptr<Radiator> copy = piston.clone();
        QVERIFY(dynamic_cast<PistonRadiator *>(copy.get()));
        QCOMPARE(copy->environment(), piston.environment());
        QCOMPARE(copy->filter(), piston.filter());
        const cd before = copy->responses({5000.0}, {2, 0, 0})[0];
        piston.environment()->setTemperature(35.0);
        QVERIFY(copy->responses({5000.0}, {2, 0, 0})[0] != before);
        QCOMPARE(copy->responses({5000.0}, {2, 0, 0})[0], piston.responses({5000.0}, {2, 0, 0})[0]);
        const auto old = piston.environment();
        piston.setEnvironment(std::make_shared<RadiatorEnvironment>(10.0));
        QCOMPARE(copy->environment(), old);
    }

    // Headroom: 10 log10(rating / sum |X H|^2) over the excitation's grid; none
    // without a rating; an all-zero excitation gives an infinite headroom.
    void headroom()
    {
        PistonRadiator piston(0.1);
        const FrequencyGrid grid = FrequencyGrid::withPoints(48000.0, 16);
        RecordedResponseValues excitation(arma::cx_fvec(16, arma::fill::ones) * std::complex<float>(0.5f, 0.0f), grid);
        QVERIFY(!piston.headroomDb(excitation));
        piston.setRatedVoltageSquared(400.0);
        // 16 points of |0.5|^2: sum 4, 10 log10(100) = 20 dB.
        QVERIFY(std::abs(*piston.headroomDb(excitation) - 20.0) < 1e-12);
        piston.setFilter(std::make_shared<GainDelayPhaseFilter>(0.0, 2.0));
        QVERIFY(std::abs(*piston.headroomDb(excitation) - (20.0 - 20.0 * std::log10(2.0))) < 1e-12);
        RecordedResponseValues silent(arma::cx_fvec(16, arma::fill::zeros), grid);
        QCOMPARE(*piston.headroomDb(silent), std::numeric_limits<double>::infinity());
    }

    // The composite's documented cases.
    void composite()
    {
        const std::vector<double> omegas{100.0, 2000.0, 30000.0};
        const Point p{3.0, 0.5, -0.2};
        CompositeRadiator empty;
        const Responses zeros = empty.responses(omegas, p);
        QCOMPARE(int(zeros.size()), 3);
        for (const cd &v : zeros)
            QCOMPARE(v, cd(0.0, 0.0));
        RecordedResponseValues flat(arma::cx_fvec(16, arma::fill::ones), FrequencyGrid::withPoints(48000.0, 16));
        QVERIFY(!empty.derivedHeadroomDb(flat));

        // Two identical pistons: twice one piston.
        PistonRadiator single(0.1);
        CompositeRadiator pair;
        pair.addRadiator(std::make_unique<PistonRadiator>(0.1));
        pair.addRadiator(std::make_unique<PistonRadiator>(0.1));
        const Responses one = single.responses(omegas, p);
        Responses two = pair.responses(omegas, p);
        for (std::size_t k = 0; k < omegas.size(); ++k)
            QCOMPARE(two[k], 2.0 * one[k]);
        // Band responses follow the same sum.
        const FractionalOctaveBands bands(5, 0, 3);
        const Responses bandTwo = pair.bandResponses(bands, p);
        const Responses bandOne = single.responses(bands.frequencies, p);
        for (std::size_t k = 0; k < bandTwo.size(); ++k)
            QCOMPARE(bandTwo[k], 2.0 * bandOne[k]);

        // -6.02 dB halves it.
        pair.setGainDb(-6.020599913279624);
        QVERIFY(std::abs(pair.gain() - 0.5) < 1e-15);
        two = pair.responses(omegas, p);
        for (std::size_t k = 0; k < omegas.size(); ++k)
            QVERIFY(radiatorsClose(two[k], one[k], 1e-14));

        // A member whose filter is 0 at a frequency adds nothing there.
        CompositeRadiator notched;
        auto member = std::make_unique<PistonRadiator>(0.1);
        member->setFilter(std::make_shared<NotchAtFilter>(2000.0));
        notched.addRadiator(std::move(member));
        notched.addRadiator(std::make_unique<PistonRadiator>(0.1));
        const Responses n = notched.responses(omegas, p);
        QCOMPARE(n[1], one[1]);
        QCOMPARE(n[0], 2.0 * one[0]);

        // A clone after setGainDb(6) has gain 1 again; the members are clones.
        pair.setGainDb(6.0);
        const std::unique_ptr<Radiator> clone = pair.clone();
        auto *c = dynamic_cast<CompositeRadiator *>(clone.get());
        QVERIFY(c);
        QCOMPARE(c->gain(), 1.0);
        QCOMPARE(int(c->radiators().size()), 2);
        QVERIFY(c->radiators()[0].get() != pair.radiators()[0].get());

        // setEnvironment reaches nested members; addRadiator hands down the composite's air.
        CompositeRadiator outer;
        auto inner = std::make_unique<CompositeRadiator>();
        inner->addRadiator(std::make_unique<PistonRadiator>(0.1));
        const Radiator *nested = inner->radiators()[0].get();
        outer.addRadiator(std::move(inner));
        QCOMPARE(nested->environment(), outer.environment());
        const auto air = std::make_shared<RadiatorEnvironment>(5.0);
        outer.setEnvironment(air);
        QCOMPARE(nested->environment(), air);

        // takeRadiators empties the composite.
        const auto taken = outer.takeRadiators();
        QCOMPARE(int(taken.size()), 1);
        QVERIFY(outer.radiators().empty());
    }

    // Derived headroom: the smallest member headroom; one unrated member makes it empty.
    void compositeDerivedHeadroom()
    {
        RecordedResponseValues flat(arma::cx_fvec(16, arma::fill::ones), FrequencyGrid::withPoints(48000.0, 16));
        CompositeRadiator box;
        auto a = std::make_unique<PistonRadiator>(0.1);
        a->setRatedVoltageSquared(1600.0);
        auto b = std::make_unique<PistonRadiator>(0.1);
        b->setRatedVoltageSquared(160.0);
        box.addRadiator(std::move(a));
        box.addRadiator(std::move(b));
        QVERIFY(std::abs(*box.headroomDb(flat) - 10.0) < 1e-12);
        box.addRadiator(std::make_unique<PistonRadiator>(0.1));
        QVERIFY(!box.headroomDb(flat));
        // The composite's own rating wins over its members.
        box.setRatedVoltageSquared(16.0);
        QVERIFY(std::abs(*box.headroomDb(flat) - 0.0) < 1e-12);
    }
};

HALCYRA_TEST_MAIN(TestRadiators)
#include "tst_radiators.moc"
