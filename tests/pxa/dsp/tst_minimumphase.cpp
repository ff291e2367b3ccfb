// The minimum-phase FIR design against a NumPy cepstrum-folding reference and
// the properties that follow from its construction.
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/minimumphase.h"
#include "pxa/dsp/spectrumhelpers.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cmath>

using namespace Pxa;

namespace {

// A bumpy magnitude: a low shelf, a bell, a notch and a high-frequency roll-off.
arma::vec minPhaseTestMagnitudes()
{
    const SpectrumGrid g = SpectrumGrid::standard();
    const BiquadFilter shelf(120.0, 6, 0.7, 8.0, g);
    const BiquadFilter bell(2500.0, 4, 2.0, -9.0, g);
    const BiquadFilter notch(7000.0, 4, 8.0, -20.0, g);
    const BiquadFilter rolloff(15000.0, 1, 0.7, 0.0, g);
    arma::vec m(g.pointCount);
    for (arma::uword k = 0; k < m.n_elem; ++k) {
        const double w = double(k) * g.angularStep;
        m[k] = std::abs(shelf.response(w) * bell.response(w) * notch.response(w) * rolloff.response(w));
    }
    return m;
}

double minPhaseLargestTap(const arma::fvec &t)
{
    return double(arma::abs(t).max());
}

} // namespace

class TestMinimumPhase : public QObject
{
    Q_OBJECT

private slots:
    void matchesCepstrumReference_data();
    void matchesCepstrumReference();
    void flatMagnitudeGivesUnitImpulse();
    void scaleIsNormalisedAway();
    void deepNotchesAndZerosAreClipped();
    void spectrumToTapsBandAndWindow();
    void halfSpectrumGivesTheTwoSidedTaps();
    void refusals();
};

void TestMinimumPhase::matchesCepstrumReference_data()
{
    QTest::addColumn<int>("taps");
    QTest::newRow("256 taps") << 256;
    QTest::newRow("1024 taps") << 1024;
    QTest::newRow("4096 taps") << 4096;
}

// Within 1e-5 of the largest tap: the design takes the same route in double
// precision, so only the window's single precision (about 1e-7) and rounding
// of the transforms separate the two.
void TestMinimumPhase::matchesCepstrumReference()
{
    QFETCH(int, taps);
    const arma::vec m = minPhaseTestMagnitudes();
    QJsonArray mags;
    for (double v : m)
        mags.append(v);
    const QJsonObject request{{"minphase", QJsonObject{{"magnitudes", mags}, {"fs", 48000.0}, {"taps", taps}}}};
    const HalcyraTest::PythonOracleOutput out =
        HalcyraTest::runPythonOracle(QStringLiteral(DSP_TEST_DIR "/fir_reference.py"), QJsonDocument(request));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonArray reference = out.json.object().value("minphase").toArray();
    QCOMPARE(reference.size(), taps);

    const arma::fvec t = minimumPhaseTaps(m, SpectrumGrid::standard(), arma::uword(taps));
    QCOMPARE(t.n_elem, arma::uword(taps));
    const double tolerance = 1e-5 * minPhaseLargestTap(t);
    for (int i = 0; i < taps; ++i)
        QVERIFY2(std::abs(double(t[arma::uword(i)]) - reference[i].toDouble()) <= tolerance,
                 qPrintable(QString("tap %1: %2 against %3").arg(i).arg(t[arma::uword(i)]).arg(reference[i].toDouble())));

    const FirFilterPtr fir = makeMinimumPhaseFir(m, SpectrumGrid::standard(), arma::uword(taps),
                                                 SpectrumGrid::withPoints(48000.0, 32769));
    QCOMPARE(fir->delaySamples(), 0);
    QVERIFY(arma::all(fir->taps() == t));
    QCOMPARE(fir->grid().pointCount, 32769u);
}

void TestMinimumPhase::flatMagnitudeGivesUnitImpulse()
{
    const arma::fvec t = minimumPhaseTaps(arma::vec(8193, arma::fill::ones), SpectrumGrid::standard(), 512);
    QVERIFY(std::abs(t[0] - 1.0f) < 1e-6f);
    QVERIFY(arma::abs(t.tail(511)).max() < 1e-6f);
}

void TestMinimumPhase::scaleIsNormalisedAway()
{
    const arma::vec m = minPhaseTestMagnitudes();
    const arma::fvec a = minimumPhaseTaps(m, SpectrumGrid::standard(), 1024);
    const arma::fvec b = minimumPhaseTaps(2.0 * m, SpectrumGrid::standard(), 1024);
    QVERIFY(arma::abs(a - b).max() <= 1e-6 * minPhaseLargestTap(a));
}

// Every log magnitude is held within 10 nepers (86.9 dB) of the median: a bin
// at -120 dB, one at 0 and one at e^-10 all give the same taps.
void TestMinimumPhase::deepNotchesAndZerosAreClipped()
{
    arma::vec m(8193, arma::fill::ones);
    m[3000] = 1e-6;
    const arma::fvec deep = minimumPhaseTaps(m, SpectrumGrid::standard(), 1024);
    m[3000] = 0.0;
    const arma::fvec zero = minimumPhaseTaps(m, SpectrumGrid::standard(), 1024);
    m[3000] = std::exp(-10.0);
    const arma::fvec clipped = minimumPhaseTaps(m, SpectrumGrid::standard(), 1024);
    QVERIFY(arma::all(deep == clipped));
    QVERIFY(arma::all(zero == clipped));
    QVERIFY(clipped.is_finite());
}

// Band mean over bins i0 .. i1 - 1; window applied tap by tap.
void TestMinimumPhase::spectrumToTapsBandAndWindow()
{
    const SpectrumGrid g = SpectrumGrid::withPoints(16.0, 5); // df = 2 Hz, two-sided 8
    arma::cx_vec s(8, arma::fill::zeros);
    s.fill(std::complex<double>(2.0, 0.0)); // impulse 2 at sample 0
    s[3] = 6.0;
    s[5] = 6.0; // the mirror of 3
    const arma::fvec window{1.0f, 0.5f, 0.25f};
    const arma::fvec plain = spectrumToTaps(s, g, window, NormalisationBand{});
    const arma::cx_vec h = arma::ifft(s);
    for (arma::uword i = 0; i < 3; ++i)
        QVERIFY(std::abs(plain[i] - float(double(window[i]) * h[i].real())) < 1e-6f);
    // Bins 2 and 3 (4 .. 8 Hz): mean of 2 and 6 is 4.
    const arma::fvec banded = spectrumToTaps(s, g, window, NormalisationBand{4.0, 8.0});
    QVERIFY(arma::abs(banded - plain / 4.0f).max() < 1e-6f);
}

// The taps straight from a half spectrum are those of its two-sided spectrum,
// bit for bit, with the first and last values' imaginary parts dropped.
void TestMinimumPhase::halfSpectrumGivesTheTwoSidedTaps()
{
    const SpectrumGrid g = SpectrumGrid::standard();
    arma::cx_vec half(g.pointCount);
    for (arma::uword k = 0; k < half.n_elem; ++k)
        half[k] = std::polar(1.0 + 0.5 * std::sin(0.003 * double(k)), -0.37 * double(k) + 0.2);
    arma::fvec window(1024);
    for (arma::uword i = 0; i < window.n_elem; ++i)
        window[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / 1023.0));
    const arma::fvec twoSided = spectrumToTaps(hermitianSpectrum(half), g, window, NormalisationBand{});
    QVERIFY(arma::all(halfSpectrumToTaps(half, window) == twoSided));
    QVERIFY_EXCEPTION_THROWN(halfSpectrumToTaps(arma::cx_vec(1), window), std::invalid_argument);
}

void TestMinimumPhase::refusals()
{
    try {
        minimumPhaseTaps(arma::vec(1025, arma::fill::ones), SpectrumGrid::withPoints(48000.0, 1025), 2049);
        QFAIL("more taps than points were accepted");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Mat::operator(): index out of bounds"));
    }
    QVERIFY_EXCEPTION_THROWN(minimumPhaseTaps(arma::vec(), SpectrumGrid::standard(), 4), std::invalid_argument);
    // A silent curve (a subsystem whose speakers are all muted) and curves
    // that are not finite have no minimum-phase design.
    const auto refusal = [](const arma::vec &m) {
        try {
            minimumPhaseTaps(m, SpectrumGrid::standard(), 512);
        } catch (const std::invalid_argument &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    QCOMPARE(refusal(arma::vec(8193, arma::fill::zeros)),
             QStringLiteral("minimumPhaseTaps: the magnitude is zero everywhere"));
    arma::vec broken(8193, arma::fill::ones);
    broken[10] = std::nan("");
    QCOMPARE(refusal(broken), QStringLiteral("minimumPhaseTaps: the magnitudes are not finite non-negative numbers"));
    broken[10] = HUGE_VAL;
    QCOMPARE(refusal(broken), QStringLiteral("minimumPhaseTaps: the magnitudes are not finite non-negative numbers"));
    // Zero only where the normalisation band lies: the clip keeps it finite.
    arma::vec gap(8193, arma::fill::ones);
    gap.subvec(256, 512).zeros();
    QVERIFY(minimumPhaseTaps(gap, SpectrumGrid::standard(), 512).is_finite());
}

HALCYRA_TEST_MAIN(TestMinimumPhase)
#include "tst_minimumphase.moc"
