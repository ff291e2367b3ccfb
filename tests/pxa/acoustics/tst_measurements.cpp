// Radiation measurements: balloon, 2-D and dat readers with their folds, file
// names and rows, sampling against SciPy's RegularGridInterpolator, phase
// unwrapping across angles, the readers' checks of outside files, and the
// measured radiator.
#include "pxa/acoustics/measuredradiator.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/acoustics/radiatormeasurement2d.h"
#include "pxa/acoustics/radiatormeasurementballoon.h"
#include "pxa/acoustics/radiatormeasurementdat.h"
#include "pxa/core/exception.h"
#include "pxa/dsp/fractionaloctavebands.h"
#include "support/measurementfiles.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>
#include <random>

using namespace Pxa;
using HalcyraTest::SpkFileSet;

Q_DECLARE_METATYPE(Pxa::MeasurementSymmetry)

namespace {

constexpr double measurementDeg = M_PI / 180.0;

// Magnitude linear in every coordinate, so trilinear interpolation is exact.
std::complex<float> linearMagnitude(int azimuth, int polar, uint32_t k)
{
    return {100.0f + float(azimuth) + 0.5f * float(polar) + 0.25f * float(k), 0.0f};
}

QString measurementFailure(const std::function<void()> &read)
{
    try {
        read();
    } catch (const MeasurementInconsistency &e) {
        return QStringLiteral("measurement: ") + QString::fromStdString(e.what());
    } catch (const SpkReadError &e) {
        return QStringLiteral("spk: ") + QString::fromStdString(e.what());
    }
    return QStringLiteral("no error");
}

} // namespace

class TestMeasurements : public QObject
{
    Q_OBJECT

private slots:
    void balloonFolds_data();
    void balloonFolds();
    void balloonFileNames_data();
    void balloonFileNames();
    void frequencyBetweenPoints();
    void phasesUnwrappedAcrossAngles();
    void datRowsBandsAndDelay();
    void readerFailures_data();
    void readerFailures();
    void balloonAgainstScipy();
    void measuredRadiator();
};

void TestMeasurements::balloonFolds_data()
{
    QTest::addColumn<MeasurementSymmetry>("symmetry");
    QTest::addColumn<double>("phiDeg");
    QTest::addColumn<double>("rowAzimuth");
    QTest::newRow("right-half at 100 uses 80") << MeasurementSymmetry::RightHalf << 100.0 << 80.0;
    QTest::newRow("right-half at -100 uses -80") << MeasurementSymmetry::RightHalf << -100.0 << -80.0;
    QTest::newRow("right-half at -30") << MeasurementSymmetry::RightHalf << -30.0 << -30.0;
    QTest::newRow("quarter at 30") << MeasurementSymmetry::Quarter << 30.0 << 30.0;
    QTest::newRow("quarter at -30") << MeasurementSymmetry::Quarter << -30.0 << 30.0;
    QTest::newRow("quarter at 150") << MeasurementSymmetry::Quarter << 150.0 << 30.0;
    QTest::newRow("quarter at -150") << MeasurementSymmetry::Quarter << -150.0 << 30.0;
    QTest::newRow("full at -10 uses 350") << MeasurementSymmetry::Full << -10.0 << 350.0;
    QTest::newRow("full at 170") << MeasurementSymmetry::Full << 170.0 << 170.0;
}

void TestMeasurements::balloonFolds()
{
    QFETCH(MeasurementSymmetry, symmetry);
    QFETCH(double, phiDeg);
    QFETCH(double, rowAzimuth);
    const AzimuthRange range = AzimuthRange::of(symmetry);
    const SpkFileSet files = HalcyraTest::balloonSpkFiles(range, 10, 30, 9, 48000.0, linearMagnitude);
    const RadiatorMeasurementBalloon balloon(symmetry, files.getter(), 10, 30, 2.0);
    const float step = balloon.angularStep();
    QCOMPARE(step, float(48000.0 * M_PI / 8.0));
    const auto s = balloon.sample(3.0f * step, float(60 * measurementDeg), float(phiDeg * measurementDeg));
    // Magnitudes are per volt; 1e-4 relative covers the single-precision fold.
    const double expected = (100.0 + rowAzimuth + 30.0 + 0.75) / 2.0;
    QVERIFY2(std::abs(s.magnitude - expected) <= 1e-4 * expected,
             qPrintable(QStringLiteral("%1 instead of %2").arg(s.magnitude).arg(expected)));
}

void TestMeasurements::balloonFileNames_data()
{
    QTest::addColumn<MeasurementSymmetry>("symmetry");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("marks"); // index:name pairs
    QTest::newRow("right-half 5 degrees")
        << MeasurementSymmetry::RightHalf << 37
        << QStringList{"0:V270H000.spk", "665:V355H180.spk", "666:V000H000.spk", "1368:V090H180.spk"};
    QTest::newRow("full 5 degrees reads 360 from 0")
        << MeasurementSymmetry::Full << 73
        << QStringList{"0:V000H000.spk", "2663:V355H180.spk", "2664:V000H000.spk", "2700:V000H180.spk"};
}

void TestMeasurements::balloonFileNames()
{
    QFETCH(MeasurementSymmetry, symmetry);
    QFETCH(int, rows);
    QFETCH(QStringList, marks);
    const SpkFileSet files =
        HalcyraTest::balloonSpkFiles(AzimuthRange::of(symmetry), 5, 5, 3, 48000.0, linearMagnitude);
    const RadiatorMeasurementBalloon balloon(symmetry, files.getter(), 5, 5, 1.0);
    QCOMPARE(balloon.rowCount(), rows);
    QCOMPARE(balloon.polarCount(), 37);
    QCOMPARE(int(files.asked->size()), rows * 37);
    for (const QString &mark : marks) {
        const int at = mark.section(':', 0, 0).toInt();
        QCOMPARE(QString::fromStdString(files.asked->at(size_t(at))), mark.section(':', 1));
    }
}

void TestMeasurements::frequencyBetweenPoints()
{
    SpkFileSet files;
    for (int h = 0; h <= 180; h += 90) {
        arma::cx_fvec v(5);
        for (uint32_t k = 0; k < 5; ++k)
            v[k] = std::polar(1.0f + float(k), 0.1f * float(k));
        files.files[{0, h}] = HalcyraTest::measurementSpkBytes(v, 8.0);
    }
    const RadiatorMeasurement2D m(files.getter(), 0, 90, 1.0);
    const float step = m.angularStep();
    QCOMPARE(step, float(8.0 * M_PI / 4.0));
    // The magnitude interpolates, the phase takes the nearer point; half-way
    // takes the higher one. Beyond the last point the last holds.
    struct Case
    {
        float at;
        float magnitude;
        float phase;
    };
    for (const Case &c : {Case{2.4f, 3.4f, 0.2f}, Case{2.5f, 3.5f, 0.3f}, Case{2.6f, 3.6f, 0.3f},
                          Case{-1.0f, 1.0f, 0.0f}, Case{9.0f, 5.0f, 0.4f}}) {
        const auto s = m.sample(c.at * step, 0.3f, 2.0f);
        QVERIFY2(std::abs(s.magnitude - c.magnitude) < 1e-5f, qPrintable(QString::number(c.at)));
        QVERIFY2(std::abs(s.phase - c.phase) < 1e-5f, qPrintable(QString::number(c.at)));
    }
}

void TestMeasurements::phasesUnwrappedAcrossAngles()
{
    // By hand: 0 -> 3 stays; 3 -> -3 jumps by -6 < -pi, so -3 + 2 pi; then
    // 0 continues from there at 2 pi.
    std::vector<std::vector<float>> rows{{0.0f, 1.0f}, {3.0f, 1.0f}, {-3.0f, 1.0f}, {0.0f, 1.0f}};
    unwrapAcrossAngles(rows);
    const float twoPi = 6.2831855f;
    QCOMPARE(rows[1][0], 3.0f);
    QCOMPARE(rows[2][0], twoPi - 3.0f);
    QCOMPARE(rows[3][0], twoPi);
    QCOMPARE(rows[3][1], 1.0f);
    std::vector<std::vector<float>> empty{{}, {1.0f}};
    unwrapAcrossAngles(empty);
    QCOMPARE(empty[1][0], 1.0f);

    // A 2-D measurement whose phase grows by 2.5 rad per polar angle reads
    // back continuous across the angles (the files hold it wrapped).
    SpkFileSet files;
    for (int h = 0, j = 0; h <= 180; h += 30, ++j) {
        arma::cx_fvec v(3);
        v.fill(std::polar(1.0f, 2.5f * float(j)));
        files.files[{45, h}] = HalcyraTest::measurementSpkBytes(v, 48000.0);
    }
    const RadiatorMeasurement2D m(files.getter(), 45, 30, 1.0);
    for (int j = 0; j <= 6; ++j) {
        const auto s = m.sample(0.0f, float(j * 30 * measurementDeg), 0.0f);
        QVERIFY2(std::abs(s.phase - 2.5f * float(j)) < 1e-4f, qPrintable(QString::number(j)));
    }
}

void TestMeasurements::datRowsBandsAndDelay()
{
    const AzimuthRange full = AzimuthRange::of(MeasurementSymmetry::Full);
    const FractionalOctaveBands bands(4, 0, 3);
    auto magnitude = [](int a, int h, int b) { return 1.0f + float(a) + 0.01f * float(h) + 0.001f * float(b); };
    auto phase = [](int a, int h, int b) { return 0.001f * float(a + h + b); };
    const std::string bytes = HalcyraTest::datFileBytes(full, 5, 30, 4, magnitude, phase);
    QCOMPARE(uint64_t(bytes.size()), RadiatorMeasurementDat::expectedFileSize(MeasurementSymmetry::Full, 5, 30, 4));
    QCOMPARE(bytes.size(), size_t(72 * 7 * 4 * 2 * 4));
    const double delay = 0.0001;
    const RadiatorMeasurementDat dat(MeasurementSymmetry::Full, std::make_unique<std::istringstream>(bytes), 5, 30,
                                     2.0, bands, delay, "horn.dat");
    QCOMPARE(dat.rowCount(), 73);
    for (int b = 0; b < 4; ++b)
        for (int h = 0; h < 7; ++h) {
            QCOMPARE(dat.magnitudeAt(b, h, 72), dat.magnitudeAt(b, h, 0));
            QCOMPARE(dat.phaseAt(b, h, 72), dat.phaseAt(b, h, 0));
        }
    QCOMPARE(dat.magnitudeAt(2, 1, 3), magnitude(15, 30, 2) / 2.0f);
    QCOMPARE(dat.phaseAt(2, 1, 3), float(double(phase(15, 30, 2)) + delay * bands.frequencies[2]));

    // Below the first band the first band's values, above the last the last's.
    const float theta = float(60 * measurementDeg);
    const float phi = float(20 * measurementDeg);
    auto below = dat.sample(float(bands.frequencies[0] * 0.5), theta, phi);
    auto above = dat.sample(float(bands.frequencies[3] * 2.0), theta, phi);
    QVERIFY(std::abs(below.magnitude - magnitude(20, 60, 0) / 2.0f) < 1e-4f);
    QVERIFY(std::abs(above.magnitude - magnitude(20, 60, 3) / 2.0f) < 1e-4f);
    // Just below 360 degrees the copied row, which repeats row 0, dominates.
    auto nearFull = dat.sample(float(bands.frequencies[1]), theta, float(-1e-4));
    const float row0 = magnitude(0, 60, 1) / 2.0f;
    const float row355 = magnitude(355, 60, 1) / 2.0f;
    QVERIFY(std::abs(nearFull.magnitude - row0) < 0.01f * (row355 - row0));

    // Bands inside the file's take its rows exactly; others are sampled.
    const FractionalOctaveBands inside(2, 1, 3);
    const auto rows = dat.sampleBands(inside, theta, phi);
    QCOMPARE(int(rows.magnitudes.size()), 2);
    for (int i = 0; i < 2; ++i) {
        const auto s = dat.sample(float(inside.frequencies[size_t(i)]), theta, phi);
        QVERIFY(std::abs(rows.magnitudes[size_t(i)] - s.magnitude) < 1e-4f);
        QVERIFY(std::abs(rows.phases[size_t(i)] - s.phase) < 1e-5f);
    }
    const FractionalOctaveBands sixth(3, 2, 6);
    const auto sampled = dat.sampleBands(sixth, theta, phi);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(sampled.magnitudes[size_t(i)], dat.sample(float(sixth.frequencies[size_t(i)]), theta, phi).magnitude);
}

void TestMeasurements::readerFailures_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<QString>("failure");
    QTest::newRow("balloon, differing lengths")
        << 0 << "measurement: MeasurementInconsistency:Expecting the same number of samples in each file!";
    QTest::newRow("2-D, differing lengths")
        << 1
        << "measurement: MeasurementInconsistency:Failed reading spk-files: Expecting the same number of samples in "
           "each file!";
    QTest::newRow("balloon, missing file") << 2 << "spk: Could not read spk header.";
    QTest::newRow("azimuth step 0")
        << 3 << "measurement: MeasurementInconsistency:Azimuth step of 0 degrees does not divide 90 degrees";
    QTest::newRow("polar step 7")
        << 4 << "measurement: MeasurementInconsistency:Polar step of 7 degrees does not divide 180 degrees";
    QTest::newRow("too many points")
        << 5 << "measurement: MeasurementInconsistency:V000H000.spk has 65537 frequency points (2 to 65536 are read)";
    QTest::newRow("too large in total")
        << 6
        << "measurement: MeasurementInconsistency:V000H000.spk: 65341 files of 65536 points exceed the size of one "
           "measurement";
    QTest::newRow("dat short") << 7 << "measurement: MeasurementInconsistency:Could not read dat file";
    QTest::newRow("dat long")
        << 8 << "measurement: MeasurementInconsistency:horn.dat is longer than its description implies (224 bytes)";
    QTest::newRow("dat too many bands")
        << 9 << "measurement: MeasurementInconsistency:horn.dat has 1001 bands (2 to 1000 are read)";
    QTest::newRow("dat step not dividing")
        << 10 << "measurement: MeasurementInconsistency:Azimuth step of 7 degrees does not divide 360 degrees";
    QTest::newRow("balloon, a NaN value")
        << 11 << "measurement: MeasurementInconsistency:V045H090.spk holds values that are not finite numbers";
    QTest::newRow("2-D, an infinite value")
        << 12 << "measurement: MeasurementInconsistency:V000H180.spk holds values that are not finite numbers";
    QTest::newRow("balloon, voltage 0")
        << 13 << "measurement: MeasurementInconsistency:V000H000.spk is measured at 0 V (a positive voltage is needed)";
    QTest::newRow("2-D, voltage NaN")
        << 14 << "measurement: MeasurementInconsistency:V000H000.spk is measured at nan V (a positive voltage is needed)";
    QTest::newRow("dat, a NaN magnitude")
        << 15 << "measurement: MeasurementInconsistency:horn.dat holds values that are not finite numbers";
    QTest::newRow("dat, an infinite phase")
        << 16 << "measurement: MeasurementInconsistency:horn.dat holds values that are not finite numbers";
    QTest::newRow("dat, negative voltage")
        << 17 << "measurement: MeasurementInconsistency:horn.dat is measured at -1 V (a positive voltage is needed)";
    QTest::newRow("balloon, a voltage beyond float")
        << 18 << "measurement: MeasurementInconsistency:V000H000.spk is measured at 1e+300 V (a positive voltage is needed)";
}

void TestMeasurements::readerFailures()
{
    QFETCH(int, reader);
    QFETCH(QString, failure);
    const AzimuthRange quarter = AzimuthRange::of(MeasurementSymmetry::Quarter);
    SpkFileSet files = HalcyraTest::balloonSpkFiles(quarter, 45, 90, 4, 48000.0, linearMagnitude);
    const FractionalOctaveBands bands(2, 0, 3);
    const std::string dat = HalcyraTest::datFileBytes(
        quarter, 45, 90, 2, [](int, int, int) { return 1.0f; }, [](int, int, int) { return 0.0f; });
    QCOMPARE(dat.size(), size_t(3 * 3 * 2 * 2 * 4));
    std::function<void()> read;
    switch (reader) {
    case 0:
        files.files[{45, 90}] = HalcyraTest::measurementSpkBytes(arma::cx_fvec(5, arma::fill::ones), 48000.0);
        read = [&] { RadiatorMeasurementBalloon(MeasurementSymmetry::Quarter, files.getter(), 45, 90, 1.0); };
        break;
    case 1:
        files.files[{0, 180}] = HalcyraTest::measurementSpkBytes(arma::cx_fvec(5, arma::fill::ones), 48000.0);
        read = [&] { RadiatorMeasurement2D(files.getter(), 0, 90, 1.0); };
        break;
    case 2:
        files.files.erase({90, 180});
        read = [&] { RadiatorMeasurementBalloon(MeasurementSymmetry::Quarter, files.getter(), 45, 90, 1.0); };
        break;
    case 3:
        read = [&] { RadiatorMeasurementBalloon(MeasurementSymmetry::Quarter, files.getter(), 0, 90, 1.0); };
        break;
    case 4:
        read = [&] { RadiatorMeasurement2D(files.getter(), 0, 7, 1.0); };
        break;
    case 5:
        files.files[{0, 0}] = HalcyraTest::measurementSpkBytes(arma::cx_fvec(65537, arma::fill::ones), 48000.0);
        read = [&] { RadiatorMeasurementBalloon(MeasurementSymmetry::Quarter, files.getter(), 45, 90, 1.0); };
        break;
    case 6:
        files.files[{0, 0}] = HalcyraTest::measurementSpkBytes(arma::cx_fvec(65536, arma::fill::ones), 48000.0);
        read = [&] { RadiatorMeasurementBalloon(MeasurementSymmetry::Full, files.getter(), 1, 1, 1.0); };
        break;
    case 7:
        read = [&] {
            RadiatorMeasurementDat(MeasurementSymmetry::Quarter,
                                   std::make_unique<std::istringstream>(dat.substr(0, dat.size() - 1)), 45, 90, 1.0,
                                   bands, 0.0, "horn.dat");
        };
        break;
    case 8:
        read = [&] {
            RadiatorMeasurementDat(MeasurementSymmetry::Quarter, std::make_unique<std::istringstream>(dat + "x"), 45,
                                   90, 1.0, FractionalOctaveBands(2, 0, 3), 0.0, "horn.dat");
        };
        failure.replace("224", QString::number(dat.size()));
        break;
    case 9:
        read = [&] {
            RadiatorMeasurementDat(MeasurementSymmetry::Quarter, std::make_unique<std::istringstream>(dat), 45, 90,
                                   1.0, FractionalOctaveBands(1001, 0, 3), 0.0, "horn.dat");
        };
        break;
    case 10:
        read = [&] {
            RadiatorMeasurementDat(MeasurementSymmetry::Full, std::make_unique<std::istringstream>(dat), 7, 90, 1.0,
                                   bands, 0.0, "horn.dat");
        };
        break;
    case 11:
    case 12: {
        arma::cx_fvec values(4, arma::fill::ones);
        values[2] = reader == 11 ? std::complex<float>(std::nanf(""), 0.0f)
                                 : std::complex<float>(0.0f, std::numeric_limits<float>::infinity());
        if (reader == 11) {
            files.files[{45, 90}] = HalcyraTest::measurementSpkBytes(values, 48000.0);
            read = [&] { RadiatorMeasurementBalloon(MeasurementSymmetry::Quarter, files.getter(), 45, 90, 1.0); };
        } else {
            files.files[{0, 180}] = HalcyraTest::measurementSpkBytes(values, 48000.0);
            read = [&] { RadiatorMeasurement2D(files.getter(), 0, 90, 1.0); };
        }
        break;
    }
    case 13:
        read = [&] { RadiatorMeasurementBalloon(MeasurementSymmetry::Quarter, files.getter(), 45, 90, 0.0); };
        break;
    case 14:
        read = [&] { RadiatorMeasurement2D(files.getter(), 0, 90, std::nan("")); };
        break;
    case 15:
    case 16: {
        const float bad = reader == 15 ? std::nanf("") : -std::numeric_limits<float>::infinity();
        const std::string broken = HalcyraTest::datFileBytes(
            quarter, 45, 90, 2,
            [reader, bad](int a, int p, int b) { return reader == 15 && a == 45 && p == 90 && b == 1 ? bad : 1.0f; },
            [reader, bad](int a, int p, int b) { return reader == 16 && a == 0 && p == 0 && b == 0 ? bad : 0.0f; });
        read = [broken, bands] {
            RadiatorMeasurementDat(MeasurementSymmetry::Quarter, std::make_unique<std::istringstream>(broken), 45, 90,
                                   1.0, bands, 0.0, "horn.dat");
        };
        break;
    }
    case 17:
        read = [&] {
            RadiatorMeasurementDat(MeasurementSymmetry::Quarter, std::make_unique<std::istringstream>(dat), 45, 90,
                                   -1.0, bands, 0.0, "horn.dat");
        };
        break;
    case 18:
        read = [&] { RadiatorMeasurementBalloon(MeasurementSymmetry::Quarter, files.getter(), 45, 90, 1e300); };
        break;
    }
    QCOMPARE(measurementFailure(read), failure);
}

void TestMeasurements::balloonAgainstScipy()
{
    const int rows = 7;
    const int polars = 13;
    const uint32_t points = 33;
    std::mt19937 random(20261215);
    std::uniform_real_distribution<float> level(0.1f, 10.0f);
    std::vector<float> magnitudes(size_t(rows * polars) * points);
    for (float &m : magnitudes)
        m = level(random);
    const AzimuthRange quarter = AzimuthRange::of(MeasurementSymmetry::Quarter);
    const SpkFileSet files =
        HalcyraTest::balloonSpkFiles(quarter, 15, 15, points, 48000.0, [&](int a, int h, uint32_t k) {
            return std::complex<float>(magnitudes[(size_t(a / 15) * polars + size_t(h / 15)) * points + k], 0.0f);
        });
    const RadiatorMeasurementBalloon balloon(MeasurementSymmetry::Quarter, files.getter(), 15, 15, 1.0);

    QJsonArray queries;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::array<float, 3>> asked;
    for (int i = 0; i < 300; ++i) {
        const float omega = float((unit(random) * 35.0 - 1.0) * balloon.angularStep());
        const float theta = float(unit(random) * (M_PI + 0.2) - 0.1);
        const float phi = float(unit(random) * 2.0 * M_PI - M_PI);
        asked.push_back({omega, theta, phi});
        queries.append(QJsonArray{omega, theta, phi});
    }
    QJsonArray values;
    for (float m : magnitudes)
        values.append(double(m));
    const QJsonObject task{{"task", "balloon"},
                           {"rows", rows},
                           {"polars", polars},
                           {"points", int(points)},
                           {"magnitudes", values},
                           {"azimuthStep", double(balloon.azimuthStep())},
                           {"polarStep", double(balloon.polarStep())},
                           {"angularStep", double(balloon.angularStep())},
                           {"range", QJsonArray{0, 90}},
                           {"queries", queries}};
    const auto out = HalcyraTest::runPythonOracle(ACOUSTICS_TEST_DIR "/acoustics_reference.py", QJsonDocument(task));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonArray expected = out.json.array();
    QCOMPARE(expected.size(), int(asked.size()));
    // Single-precision weights and fold constants: 1e-4 relative.
    for (int i = 0; i < expected.size(); ++i) {
        const auto &q = asked[size_t(i)];
        const double want = expected[i].toDouble();
        const double got = balloon.sample(q[0], q[1], q[2]).magnitude;
        QVERIFY2(std::abs(got - want) <= 1e-4 * want,
                 qPrintable(QStringLiteral("query %1: %2 instead of %3").arg(i).arg(got).arg(want)));
    }
}

void TestMeasurements::measuredRadiator()
{
    SpkFileSet files;
    for (int h = 0; h <= 180; h += 90) {
        arma::cx_fvec v(9);
        v.fill(std::polar(4.0f, 0.3f));
        files.files[{0, h}] = HalcyraTest::measurementSpkBytes(v, 48000.0);
    }
    auto measurement = std::make_shared<const RadiatorMeasurement2D>(files.getter(), 0, 90, 2.0);
    MeasuredRadiator radiator(measurement);
    const double c = radiator.environment()->speedOfSound();
    const std::vector<double> omegas{100.0, 2000.0, 30000.0};
    const auto r = radiator.responses(omegas, Point{3.0, 4.0, 0.0});
    for (size_t i = 0; i < omegas.size(); ++i) {
        const std::complex<double> want = std::polar(2.0 / 5.0, 0.3 - omegas[i] / c * 5.0);
        QVERIFY(std::abs(r[i] - want) < 1e-6);
    }
    const FractionalOctaveBands bands(3, 0, 3);
    const auto b = radiator.bandResponses(bands, Point{3.0, 4.0, 0.0});
    const auto direct = radiator.responses(bands.frequencies, Point{3.0, 4.0, 0.0});
    for (size_t i = 0; i < 3; ++i)
        QVERIFY(std::abs(b[i] - direct[i]) < 1e-9);
    for (const auto &v : radiator.responses(omegas, Point{0.0005, 0.0, 0.0003}))
        QCOMPARE(v, std::complex<double>(0.0, 0.0));
    auto copy = radiator.clone();
    QCOMPARE(static_cast<MeasuredRadiator *>(copy.get())->measurement(), radiator.measurement());
}

HALCYRA_TEST_MAIN(TestMeasurements)
#include "tst_measurements.moc"
