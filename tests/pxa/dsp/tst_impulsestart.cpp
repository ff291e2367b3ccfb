// Where an impulse starts (against NumPy's inverse real FFT) and the
// tab-separated curve table.
#include "pxa/dsp/curvetable.h"
#include "pxa/dsp/impulsestart.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <random>
#include <stdexcept>

using namespace Pxa;

namespace {

// A half spectrum of n bins whose impulse is silent up to `start`, then
// decaying noise; the bins are the forward transform of that impulse.
arma::cx_vec impulseStartSpectrum(std::mt19937 &random, arma::uword n, arma::uword start, double decay)
{
    const arma::uword length = 2 * (n - 1);
    std::normal_distribution<double> noise(0.0, 1.0);
    arma::vec h(length, arma::fill::zeros);
    for (arma::uword i = start; i < length; ++i)
        h[i] = noise(random) * std::exp(-double(i - start) / decay);
    const arma::cx_vec full = arma::fft(h);
    return full.head(n);
}

struct ImpulseStartCase
{
    arma::cx_vec spectrum;
    double threshold;
};

} // namespace

class TestImpulseStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesNumpy();
    void pureDelays_data();
    void pureDelays();
    void refusesEmptySpectrum();
    void curveTableText();
    void curveTableRefusesShortColumn();

private:
    QVector<ImpulseStartCase> m_cases;
    QJsonArray m_reference;
};

void TestImpulseStart::initTestCase()
{
    std::mt19937 random(71);
    std::uniform_int_distribution<int> starts(0, 4000);
    std::uniform_real_distribution<double> decays(2.0, 400.0);
    std::uniform_real_distribution<double> thresholds(3.0, 40.0);
    QJsonArray input;
    for (int i = 0; i < 24; ++i) {
        // The listener analysis size (8193 bins) and a few small ones.
        const arma::uword n = i < 16 ? 8193 : arma::uword(3 + 37 * i);
        const arma::uword start = arma::uword(starts(random)) % (2 * (n - 1));
        ImpulseStartCase c{impulseStartSpectrum(random, n, start, decays(random)), i % 3 ? thresholds(random) : 20.0};
        QJsonArray re, im;
        for (const auto &bin : c.spectrum) {
            re.append(bin.real());
            im.append(bin.imag());
        }
        input.append(QJsonObject{{"re", re}, {"im", im}, {"threshold", c.threshold}});
        m_cases.append(c);
    }
    const auto out = HalcyraTest::runPythonOracle(QStringLiteral(DSP_TEST_DIR "/impulse_start_reference.py"),
                                                  QJsonDocument(input));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    m_reference = out.json.array();
    QCOMPARE(m_reference.size(), m_cases.size());
}

// Both precisions must pick NumPy's sample. A case where some sample lies
// within 1e-3 (relative) of the limit could be decided by single-precision
// rounding (about 1e-6 relative on the transform, squared and summed over
// 16384 bins); such cases are checked in double precision only.
void TestImpulseStart::matchesNumpy()
{
    int bothChecked = 0;
    for (int i = 0; i < m_cases.size(); ++i) {
        const ImpulseStartCase &c = m_cases[i];
        const QJsonObject ref = m_reference[i].toObject();
        const arma::uword expected = arma::uword(ref.value("index").toInt());
        QCOMPARE(impulseStartIndex(c.spectrum, c.threshold), expected);
        if (ref.value("margin").toDouble() < 1e-3)
            continue;
        ++bothChecked;
        QCOMPARE(impulseStartIndex(arma::cx_fvec(arma::conv_to<arma::cx_fvec>::from(c.spectrum)), c.threshold),
                 expected);
    }
    QVERIFY2(bothChecked >= m_cases.size() / 2, "too few cases were clear enough for single precision");
}

// A pure delay of d samples has one non-zero sample at d; the start is d.
void TestImpulseStart::pureDelays_data()
{
    QTest::addColumn<int>("delay");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("480") << 480;
    QTest::newRow("last") << 16383;
}

void TestImpulseStart::pureDelays()
{
    QFETCH(int, delay);
    const arma::uword n = 8193;
    arma::cx_vec x(n);
    for (arma::uword k = 0; k < n; ++k)
        x[k] = std::polar(1.0, -2.0 * M_PI * double(k) * delay / 16384.0);
    QCOMPARE(impulseStartIndex(x, 20.0), arma::uword(delay));
    QCOMPARE(impulseStartIndex(arma::cx_fvec(arma::conv_to<arma::cx_fvec>::from(x)), 20.0), arma::uword(delay));
}

void TestImpulseStart::refusesEmptySpectrum()
{
    QVERIFY_EXCEPTION_THROWN(impulseStartIndex(arma::cx_vec(), 20.0), std::invalid_argument);
    QVERIFY_EXCEPTION_THROWN(impulseStartIndex(arma::cx_fvec(), 20.0), std::invalid_argument);
}

// Bytes worked out by hand: the header, two decimals with "." even for
// values that round up, no trailing TAB, a TAB and line breaks in a name
// turned into spaces, UTF-8.
void TestImpulseStart::curveTableText()
{
    CurveTable table({31.5, 1000.0, 16000.004});
    QVERIFY(table.addColumn(QStringLiteral("A\tfront"), {-3.456, 0.0, 94.995}));
    QVERIFY(table.addColumn(QStringLiteral("B\r\nrear \u00e4"), {1.0, -0.004, 120.0}));
    const QByteArray expected = "f [Hz]\tA front\tB  rear \xc3\xa4\n"
                                "31.50\t-3.46\t1.00\n"
                                "1000.00\t0.00\t-0.00\n"
                                "16000.00\t95.00\t120.00\n";
    QCOMPARE(table.toText(), expected);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(table.write(buffer));
    QCOMPARE(buffer.data(), expected);

    // Only x values: the header alone names the x column.
    QCOMPARE(CurveTable({20.0}).toText(), QByteArray("f [Hz]\n20.00\n"));
}

void TestImpulseStart::curveTableRefusesShortColumn()
{
    CurveTable table({1.0, 2.0});
    QVERIFY(!table.addColumn(QStringLiteral("short"), {1.0}));
    QVERIFY(table.columns().isEmpty());
}

HALCYRA_TEST_MAIN(TestImpulseStart)
#include "tst_impulsestart.moc"
