// What the beam-steering views compute of an array: its frame and aim, the
// relative level over a band and the directivity levels over a circle,
// against analytic results and a NumPy model of the same pistons and FIRs.
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/tables/din.h"
#include "pxl/scenario/beamdirectivity.h"
#include "pxl/scenario/beamrelativespl.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "support/beamarrayrig.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

namespace BeamViewFieldTest {

constexpr double kRadius = 0.04;

QJsonArray pointsJson(const std::vector<Pxa::Point> &points)
{
    QJsonArray a;
    for (const Pxa::Point &p : points)
        a.append(QJsonArray{p.x, p.y, p.z});
    return a;
}

// The NumPy model's values for a line array of n channels (pitch 0.1 m from
// 4 m) with the given taps.
QVector<double> numpyValues(const Pxl::BeamsteeringArray &array, int n, const std::vector<arma::fvec> &taps,
                            const QJsonObject &task)
{
    QJsonArray pistons, tapLists;
    for (int k = 0; k < n; ++k)
        pistons.append(QJsonArray{0.0, 0.0, 4.0 + 0.1 * k});
    for (const arma::fvec &t : taps) {
        QJsonArray list;
        for (float v : t)
            list.append(double(v));
        tapLists.append(list);
    }
    QJsonObject input = task;
    input["radius"] = kRadius;
    input["c"] = array.speaker().radiators().front()->environment()->speedOfSound();
    input["pistons"] = pistons;
    input["taps"] = tapLists;
    const HalcyraTest::PythonOracleOutput out = HalcyraTest::runPythonOracle(
        QStringLiteral(SCENARIO_TEST_DIR "/beam_field_model.py"), QJsonDocument(input));
    if (!out.error.isEmpty()) {
        qWarning() << out.error;
        return {};
    }
    QVector<double> values;
    for (const QJsonValue &v : out.json.object().value("values").toArray())
        values.append(v.toDouble());
    return values;
}

QVector<double> waitFor(const QFuture<double> &future)
{
    QFutureWatcher<double> watcher;
    watcher.setFuture(future);
    watcher.waitForFinished();
    return future.results().toVector();
}

} // namespace BeamViewFieldTest

using namespace BeamViewFieldTest;

class TestBeamViewField : public QObject
{
    Q_OBJECT

private slots:
    // The default centre is the middle of the steered channels in the
    // speaker's frame; moved and turned, the array maps it to the venue and
    // aims along its own +x laid flat.
    void frameAndAim_data()
    {
        QTest::addColumn<double>("azimuth");
        QTest::newRow("0") << 0.0;
        QTest::newRow("90") << 90.0;
        QTest::newRow("217") << 217.0;
    }
    void frameAndAim()
    {
        QFETCH(double, azimuth);
        const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(5, 0.1, 4.0, kRadius, {4});
        Pxa::AudioSystem::Speaker speaker = array->speaker();
        speaker.setPosition(Pxa::Point{3.0, -2.0, 1.0});
        speaker.setAzimuth(azimuth * M_PI / 180.0);
        const Pxa::Point centre = array->defaultCentre();
        QCOMPARE(centre.x, 0.0);
        QCOMPARE(centre.y, 0.0);
        QVERIFY(std::abs(centre.z - 4.15) < 1e-12);
        const Pxa::Point mapped = array->mapToScenario(centre);
        const Pxa::Point centroid = array->centroid();
        QVERIFY(std::abs(mapped.x - centroid.x) < 1e-12 && std::abs(mapped.y - centroid.y) < 1e-12 &&
                std::abs(mapped.z - centroid.z) < 1e-12);
        QVERIFY(std::abs(mapped.z - 5.15) < 1e-12);
        const Pxa::Point aim = array->horizontalAim();
        const Pxa::Point ahead = array->mapToScenario(Pxa::Point{1.0, 0.0, 0.0}) - array->mapToScenario(Pxa::Point{});
        QVERIFY(std::abs(std::hypot(aim.x, aim.y) - 1.0) < 1e-12);
        QCOMPARE(aim.z, 0.0);
        QVERIFY(std::abs(aim.x - ahead.x) < 1e-12 && std::abs(aim.y - ahead.y) < 1e-12);
        QVERIFY(std::abs(std::abs(std::atan2(aim.y, aim.x)) - std::abs(std::remainder(azimuth, 360.0)) * M_PI / 180.0) <
                1e-9);
    }

    // One piston without filters: on its axis the level falls as the inverse
    // square of the distance in every band, so the relative level at d metres
    // is -20 log10(d) (air absorption is off).
    void relativeLevelOnAxis_data()
    {
        QTest::addColumn<int>("bandType");
        QTest::addColumn<int>("band");
        QTest::newRow("1/12 octave at 2 kHz") << int(Pxa::Din::TwelfthOctave) << 77;
        QTest::newRow("octave at 125 Hz") << int(Pxa::Din::Octave) << 2;
        QTest::newRow("broadband") << int(Pxa::Din::Broadband) << 0;
    }
    void relativeLevelOnAxis()
    {
        QFETCH(int, bandType);
        QFETCH(int, band);
        const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(1, 0.1, 4.0, kRadius);
        const QVector<double> distances{0.5, 1.0, 2.0, 10.0, 137.0};
        QVector<QVector3D> points;
        for (double d : distances)
            points.append(QVector3D(float(d), 0.0f, 4.0f));
        const QVector<double> levels = waitFor(Pxl::computeRelativeSpl(
            *array, points, Pxa::Din::bandFrequencies(Pxa::Din::BandType(bandType), band)));
        QCOMPARE(levels.size(), distances.size());
        for (int i = 0; i < distances.size(); ++i)
            QVERIFY2(std::abs(levels[i] + 20.0 * std::log10(distances[i])) < 1e-9,
                     qPrintable(QStringLiteral("%1 m: %2 dB").arg(distances[i]).arg(levels[i])));
    }

    // Sixteen pistons behind steering FIRs of 512 taps: the relative band
    // levels over a section agree with the NumPy model within 1e-4 dB (the
    // FIR responses are stored in single precision). The copy is private:
    // the array may change while the points are evaluated.
    void relativeLevelAgainstNumPy()
    {
        const int n = 16;
        const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(n, 0.1, 4.0, kRadius);
        const std::vector<arma::fvec> taps = HalcyraTest::installBeamFirs(*array, 0.7);
        std::vector<Pxa::Point> points;
        QVector<QVector3D> qpoints;
        for (int i = 0; i < 60; ++i) {
            const Pxa::Point p{-1.0 + 0.5 * i, 0.3 * (i % 5), 0.2 + 0.15 * i};
            points.push_back(p);
            qpoints.append(QVector3D(float(p.x), float(p.y), float(p.z)));
        }
        std::vector<Pxa::Point> exact;
        for (const QVector3D &q : qpoints)
            exact.push_back({double(q.x()), double(q.y()), double(q.z())});
        const QVector<double> frequencies = Pxa::Din::bandFrequencies(Pxa::Din::TwelfthOctave, 77);
        const QFuture<double> future = Pxl::computeRelativeSpl(*array, qpoints, frequencies);
        HalcyraTest::installBeamFirs(*array, -3.0);
        const QVector<double> ours = waitFor(future);
        const Pxa::Point reference = array->acousticCentre(Pxa::Point{1.0, 0.0, 0.0});
        QJsonArray freqs;
        for (double f : frequencies)
            freqs.append(f);
        const QVector<double> theirs =
            numpyValues(*array, n, taps,
                        QJsonObject{{"mode", "band"},
                                    {"points", pointsJson(exact)},
                                    {"frequencies", freqs},
                                    {"reference", QJsonArray{reference.x, reference.y, reference.z}}});
        QCOMPARE(theirs.size(), ours.size());
        for (int i = 0; i < ours.size(); ++i)
            QVERIFY2(std::abs(ours[i] - theirs[i]) < 1e-4,
                     qPrintable(QStringLiteral("point %1: %2 against %3 dB").arg(i).arg(ours[i]).arg(theirs[i])));
    }

    // The evaluation angles: an odd count so that 0 degrees is one of them
    // exactly, symmetric about it.
    void circleAngles_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("outermost");
        QTest::newRow("1 degree") << 1.0 << 181 << 89.50276243093923;
        QTest::newRow("2 degrees") << 2.0 << 91 << 89.01098901098901;
        QTest::newRow("0.7 degrees") << 0.7 << 259 << 89.65250965250965;
    }
    void circleAngles()
    {
        QFETCH(double, step);
        QFETCH(int, count);
        QFETCH(double, outermost);
        const std::vector<double> a = Pxl::BeamDirectivity::angles(step);
        QCOMPARE(int(a.size()), count);
        QCOMPARE(a[size_t(count / 2)], 0.0);
        QVERIFY(std::abs(a.back() - outermost) < 1e-12);
        QVERIFY(std::abs(a.front() + outermost) < 1e-12);
        const std::vector<double> f = Pxl::BeamDirectivity::frequencies();
        QCOMPARE(int(f.size()), 300);
        QVERIFY(std::abs(f.front() - 133.16666666666666) < 1e-9 && std::abs(f.back() - 19966.833333333332) < 1e-9);
    }

    // The directivity levels of a steered array over the 181 points of a
    // circle at all 300 frequencies agree with the NumPy model (0.01 dB
    // wherever the level is within 60 dB of the frequency's loudest point),
    // and each channel's filters run once per frequency, not once per point.
    void directivityAgainstNumPy()
    {
        const int n = 16;
        const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(n, 0.1, 4.0, kRadius);
        const std::vector<arma::fvec> taps = HalcyraTest::installBeamFirs(*array, 0.5);
        const std::shared_ptr<HalcyraTest::CountingFilter> counter = HalcyraTest::installCountingFilter(*array);
        const Pxa::Point centre = array->mapToScenario(array->defaultCentre());
        std::vector<Pxa::Point> points;
        for (double angle : Pxl::BeamDirectivity::angles(1.0))
            points.push_back(Pxl::BeamDirectivity::circlePoint(centre, 30.0, array->horizontalAim(), angle));
        const std::vector<double> frequencies = Pxl::BeamDirectivity::frequencies();
        const std::vector<double> ours = Pxl::BeamDirectivity::levels(*array, points, frequencies);
        QCOMPARE(counter->calls(), (long long)(n * frequencies.size()));
        QJsonArray freqs;
        for (double f : frequencies)
            freqs.append(f);
        const QVector<double> theirs = numpyValues(
            *array, n, taps, QJsonObject{{"mode", "levels"}, {"points", pointsJson(points)}, {"frequencies", freqs}});
        QCOMPARE(size_t(theirs.size()), ours.size());
        const size_t nf = frequencies.size();
        int compared = 0;
        for (size_t i = 0; i < nf; ++i) {
            double loudest = -1e300;
            for (size_t j = 0; j < points.size(); ++j)
                loudest = std::max(loudest, theirs[int(j * nf + i)]);
            for (size_t j = 0; j < points.size(); ++j) {
                const double t = theirs[int(j * nf + i)];
                if (t < loudest - 60.0)
                    continue;
                ++compared;
                QVERIFY2(std::abs(ours[j * nf + i] - t) < 0.01,
                         qPrintable(QStringLiteral("%1 Hz, point %2: %3 against %4 dB")
                                        .arg(frequencies[i])
                                        .arg(j)
                                        .arg(ours[j * nf + i])
                                        .arg(t)));
            }
        }
        QVERIFY(compared > int(points.size() * nf / 2));
    }

    // Normalising: to the axis level of each frequency, or to the mean of
    // the two highest levels (two equal maxima read 0 dB each; one point
    // reads 0 dB).
    void normalisation_data()
    {
        QTest::addColumn<QVector<double>>("levels");
        QTest::addColumn<int>("normalisation");
        QTest::addColumn<QVector<double>>("expected");
        // Two points (rows) of two frequencies (columns).
        QTest::newRow("axis") << QVector<double>{10, 20, 30, 40} << 0 << QVector<double>{9, 18, 29, 38};
        QTest::newRow("maximum") << QVector<double>{10, 20, 30, 40} << 1 << QVector<double>{-10, -10, 10, 10};
        QTest::newRow("equal maxima") << QVector<double>{5, 7, 5, 7} << 1 << QVector<double>{0, 0, 0, 0};
        QTest::newRow("one point") << QVector<double>{5, 7} << 1 << QVector<double>{0, 0};
    }
    void normalisation()
    {
        QFETCH(QVector<double>, levels);
        QFETCH(int, normalisation);
        QFETCH(QVector<double>, expected);
        const std::vector<double> v = Pxl::BeamDirectivity::normalised(
            std::vector<double>(levels.begin(), levels.end()), {1.0, 2.0}, normalisation, 2);
        QCOMPARE(QVector<double>(v.begin(), v.end()), expected);
    }
};

HALCYRA_TEST_MAIN(TestBeamViewField)
#include "tst_beamviewfield.moc"
