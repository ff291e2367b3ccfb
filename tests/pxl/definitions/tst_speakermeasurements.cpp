/*
 * Checks how SpeakerLibrary::measurement() hands out measurements as futures: when loads are
 * shared or repeated, how failures arrive, and what is built from dat and SPK data. Every test
 * writes a definition archive with demoWithMeasurement() and write(), loads it with loadDsd() and
 * then requests "hf" or "alt". The last argument of the request chooses a test request, which
 * checks the keys but reads no data, or a real load. Bad keys throw out of the call itself, while
 * unreadable data fails the future, whose text measurementFailure() returns. Where signals are
 * counted, the spies are connected after loadDsd(), so that they see the requests alone.
 */
#include <QtTest>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "pxa/acoustics/radiatormeasurement2d.h"
#include "pxa/json/jsonerrors.h"
#include "pxl/definitions/speakerlibrary.h"
#include "support/hysdfiles.h"
#include "support/testmain.h"

using namespace Pxl;
using MeasurementFuture = QFuture<Pxa::RadiatorMeasurementPtr>;

namespace {

// The demo document with a second measurement "alt": a copy of "hf" with
// these keys changed, which no component uses.
QJsonObject demoWithMeasurement(const QJsonObject &changes)
{
    // With no changes "alt" equals "hf" except for its id. The demo has its measurement at index 0
    // and "alt" is appended after it, which is why the expected error paths below say
    // measurements[1].
    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    QJsonArray measurements = document.value("measurements").toArray();
    QJsonObject alt = measurements.at(0).toObject();
    alt.insert("measurement_id", "alt");
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A null value removes the key, so a test can describe a missing key; a JSON null itself
        // can therefore not be written this way.
        if (it.value().isNull())
            alt.remove(it.key());
        else
            alt.insert(it.key(), it.value());
    }
    // The array and the object were copies, so both have to be put back: first "alt" into the
    // array, then the array into the document.
    measurements.append(alt);
    document.insert("measurements", measurements);
    return document;
}

// The text of the future's failure; empty when it has a result.
QString measurementFailure(const MeasurementFuture &future)
{
    // result() waits for the end of the task and rethrows the exception stored in the future.
    // Exceptions not derived from QException pass through to the caller.
    try {
        future.result();
    } catch (const QException &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestSpeakerMeasurements : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void requestsShareOneLoad();
    void releasedMeasurementLoadsAgain();
    void truncatedDatFailsWithItsTextAndLoadsAnew();
    void keyChecks_data();
    void keyChecks();
    void unknownMeasurementThrowsAtOnce();
    void balloonReadsItsFolderOfSpkFiles();
    void twoDimensionalReadsOneRowOfSpkFiles_data();
    void twoDimensionalReadsOneRowOfSpkFiles();

private:
    // Writes the document and the extra archive entries, keyed by their path in the archive, and
    // returns the path of the archive.
    QString write(const QString &name, const QJsonObject &document, const QMap<QString, QByteArray> &files = {});
    // One directory serves all tests and is deleted with the test object, so archives that must
    // exist side by side need different names.
    QTemporaryDir m_dir;
};

void TestSpeakerMeasurements::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestSpeakerMeasurements::write(const QString &name, const QJsonObject &document,
                                       const QMap<QString, QByteArray> &files)
{
    const QString path = m_dir.filePath(name);
    // QVERIFY would only return from this helper and let the test go on with a bad path; qFatal
    // ends the whole run instead.
    if (!HalcyraTest::writeDemoHysd(path, document, files))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestSpeakerMeasurements::requestsShareOneLoad()
{
    SpeakerLibrary library;
    library.loadDsd(write("shared.hysd", demoWithMeasurement({})));
    QSignalSpy started(&library, &SpeakerLibrary::startedLoadingSpeakers);
    QSignalSpy finished(&library, &SpeakerLibrary::finishedLoadingSpeakers);

    // Both requests are made without returning to the event loop, so the second one meets a load
    // that is still registered as running. It has to join that load: one start signal for two
    // futures.
    const MeasurementFuture first = library.measurement("kv.demo", "hf", false);
    const MeasurementFuture second = library.measurement("kv.demo", "hf", false);
    QCOMPARE(started.count(), 1);
    QVERIFY(library.isLoadingMeasurements());
    QTRY_VERIFY(first.isFinished() && second.isFinished());
    // The futures may finish before the library has announced the end, so the signal gets a wait
    // of its own.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(first.result());
    // The results are shared pointers, so equality means the same object and not just equal
    // contents.
    QCOMPARE(first.result(), second.result());
    QVERIFY(!library.isLoadingMeasurements());

    // While it lives, a third request takes it without loading.
    const MeasurementFuture third = library.measurement("kv.demo", "hf", false);
    // No waiting here: the future must already be finished when it is returned, and the start
    // count below stays at 1.
    QVERIFY(third.isFinished());
    QCOMPARE(third.result(), first.result());
    QCOMPARE(started.count(), 1);
}

void TestSpeakerMeasurements::releasedMeasurementLoadsAgain()
{
    SpeakerLibrary library;
    library.loadDsd(write("released.hysd", demoWithMeasurement({})));
    QSignalSpy started(&library, &SpeakerLibrary::startedLoadingSpeakers);
    QSignalSpy finished(&library, &SpeakerLibrary::finishedLoadingSpeakers);
    // A weak pointer watches the first measurement without keeping it alive.
    std::weak_ptr<const Pxa::RadiatorMeasurement> firstLoad;
    {
        // The future holds a reference to its result, so it lives in a block of its own; the end
        // of the block drops the last reference the test has.
        MeasurementFuture f = library.measurement("kv.demo", "hf", false);
        QTRY_VERIFY(f.isFinished());
        QTRY_COMPARE(finished.count(), 1);
        firstLoad = f.result();
    }
    // This holds only if the library itself keeps no owning reference after the load. Such a
    // reference would also keep the start count at 1 below.
    QVERIFY(firstLoad.expired());
    const MeasurementFuture again = library.measurement("kv.demo", "hf", false);
    QCOMPARE(started.count(), 2);
    QTRY_VERIFY(again.isFinished());
    QTRY_COMPARE(finished.count(), 2);
    QVERIFY(again.result());
}

void TestSpeakerMeasurements::truncatedDatFailsWithItsTextAndLoadsAnew()
{
    const QByteArray dat = HalcyraTest::demoDatBytes();
    SpeakerLibrary library;
    // The entry "hf.dat" gets the demo's bytes without the last five, so the definition loads but
    // the data of "hf" cannot be read.
    library.loadDsd(write("truncated.hysd", demoWithMeasurement({}), {{"hf.dat", dat.left(dat.size() - 5)}}));
    QSignalSpy started(&library, &SpeakerLibrary::startedLoadingSpeakers);
    QSignalSpy finished(&library, &SpeakerLibrary::finishedLoadingSpeakers);
    // The second round shows that a failure is not remembered: the same request starts a new load,
    // so both counts equal the round number, and it fails with the same text.
    for (int round = 1; round <= 2; ++round) {
        const MeasurementFuture f = library.measurement("kv.demo", "hf", false);
        QCOMPARE(started.count(), round);
        QTRY_VERIFY(f.isFinished());
        QCOMPARE(measurementFailure(f), QStringLiteral("MeasurementInconsistency:Could not read dat file"));
        QTRY_COMPARE(finished.count(), round);
        QVERIFY(!library.isLoadingMeasurements());
    }
}

void TestSpeakerMeasurements::keyChecks_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("error");
    // The expected texts are built with the exception classes themselves, so the rows depend on
    // subject and detail but not on how a class joins them.
    auto ce = [](const char *subject, const char *detail) { return Pxa::ConfigurationError(subject, detail).message(); };
    // The symmetry is left as copied from "hf". A quarter covers 0 to 90 degrees with both ends,
    // so a step of 10 needs 90 / 10 + 1 = 10 angles.
    const QJsonObject quarter10{{"angle_step_v_deg", 10}, {"n_v_angles", 10}};
    QTest::newRow("quarter, 10 degrees, 10 angles") << quarter10 << QString();
    QTest::newRow("quarter, 10 degrees, 19 angles")
        << QJsonObject{{"angle_step_v_deg", 10}, {"n_v_angles", 19}}
        << ce("measurements", "n_v_angles unlike expected for symmetry in alt");
    // The right half covers 180 degrees with both ends: 180 / 10 + 1 = 19 angles.
    QTest::newRow("right half, 19 angles")
        << QJsonObject{{"symmetry", "right-half"}, {"angle_step_v_deg", 10}, {"n_v_angles", 19}} << QString();
    QTest::newRow("right half, 10 angles")
        << QJsonObject{{"symmetry", "right-half"}, {"angle_step_v_deg", 10}, {"n_v_angles", 10}}
        << ce("measurements", "n_v_angles unlike expected for symmetry in alt");
    // A full circle ends where it starts, so the last angle is not counted twice: 360 / 10 = 36,
    // and 37 is refused.
    QTest::newRow("full, 36 angles") << QJsonObject{{"symmetry", "full"}, {"angle_step_v_deg", 10}, {"n_v_angles", 36}}
                                     << QString();
    QTest::newRow("full, 37 angles") << QJsonObject{{"symmetry", "full"}, {"angle_step_v_deg", 10}, {"n_v_angles", 37}}
                                     << ce("measurements", "n_v_angles unlike expected for symmetry in alt");
    // The horizontal angles run from 0 to 180 with both ends: 180 / 5 + 1 = 37. This count does
    // not depend on the symmetry in its error text.
    QTest::newRow("h step 5, 37 angles") << QJsonObject{{"angle_step_h_deg", 5}, {"n_h_angles", 37}} << QString();
    QTest::newRow("h step 5, 36 angles") << QJsonObject{{"angle_step_h_deg", 5}, {"n_h_angles", 36}}
                                         << ce("measurements", "n_h_angles unlike expected in alt");
    QTest::newRow("v step 0") << QJsonObject{{"angle_step_v_deg", 0}}
                              << ce("angle_step_v_deg", "must be greater than 0");
    QTest::newRow("h step -90") << QJsonObject{{"angle_step_h_deg", -90}}
                                << ce("angle_step_h_deg", "must be greater than 0");
    QTest::newRow("no bands per octave") << QJsonObject{{"freqs_per_oct", 0}}
                                         << ce("freqs_per_oct", "must be greater than 0");
    QTest::newRow("negative bands per octave") << QJsonObject{{"freqs_per_oct", -24}}
                                               << ce("freqs_per_oct", "must be greater than 0");
    // 1001 is the first value above the limit of 1000.
    QTest::newRow("more bands than are read") << QJsonObject{{"n_freqs", 1001}}
                                              << ce("n_freqs", "must be at most 1000");
    // Axial is accepted only together with "spk_dir", as the 2D rows below use it; without the
    // folder it is refused like an unknown word.
    QTest::newRow("axial without folder") << QJsonObject{{"symmetry", "axial"}} << ce("symmetry", "axial is not known");
    QTest::newRow("unknown symmetry") << QJsonObject{{"symmetry", "half"}} << ce("symmetry", "half is not known");
    QTest::newRow("balloon step 0") << QJsonObject{{"spk_dir", "hf"}, {"angle_step_h_deg", 0}}
                                    << ce("angle_step_h_deg", "must be greater than 0");
    // The null removes the key, so the error comes from reading the JSON and carries the path of
    // "alt" in the document.
    QTest::newRow("2D without its vertical angle")
        << QJsonObject{{"symmetry", "axial"}, {"spk_dir", "two"}, {"angle_v_deg", QJsonValue()}}
        << Pxa::ConfigurationErrorJP("speaker_library::$.measurements[1].angle_v_deg", "Expected an integer.").message();
    QTest::newRow("2D step 0") << QJsonObject{{"symmetry", "axial"}, {"spk_dir", "two"}, {"angle_v_deg", 0},
                                              {"angle_step_h_deg", 0}}
                               << ce("angle_step_h_deg", "must be greater than 0");
    QTest::newRow("no dat file") << QJsonObject{{"dat_file", QJsonValue()}}
                                 << Pxa::ConfigurationErrorJP("speaker_library::$.measurements[1].dat_file",
                                                              "Expected a string.").message();
}

// The checks run in the request, before any task starts; a refused request
// that announced a start announces the end too.
void TestSpeakerMeasurements::keyChecks()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QString, error);
    SpeakerLibrary library;
    library.loadDsd(write("keys.hysd", demoWithMeasurement(changes)));
    QSignalSpy started(&library, &SpeakerLibrary::startedLoadingSpeakers);
    QSignalSpy finished(&library, &SpeakerLibrary::finishedLoadingSpeakers);
    QString got;
    try {
        const MeasurementFuture f = library.measurement("kv.demo", "alt", true);
        // A failing key check throws from measurement() above, so this wait is reached only by
        // rows whose keys are accepted.
        QTRY_VERIFY(f.isFinished());
    } catch (const Pxa::Exception &e) {
        got = e.message();
    }
    QCOMPARE(got, error);
    // A test request announces nothing, whether its keys are accepted or refused.
    QCOMPARE(started.count(), 0);
    if (error.isEmpty())
        return;
    // The macro catches by reference, so the rows that expect the text of ConfigurationErrorJP
    // pass here only because that class derives from ConfigurationError.
    QVERIFY_EXCEPTION_THROWN(library.measurement("kv.demo", "alt", false), Pxa::ConfigurationError);
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!library.isLoadingMeasurements());
}

void TestSpeakerMeasurements::unknownMeasurementThrowsAtOnce()
{
    SpeakerLibrary library;
    library.loadDsd(write("unknown.hysd", demoWithMeasurement({})));
    QSignalSpy started(&library, &SpeakerLibrary::startedLoadingSpeakers);
    QString got;
    try {
        // The demo has no measurement "lf". Unlike a bad key in a known measurement, an unknown id
        // is refused before the start is announced, so the count below is 0. Without an exception
        // the text stays empty and the comparison fails.
        library.measurement("kv.demo", "lf", false);
    } catch (const Pxa::Exception &e) {
        got = e.message();
    }
    QCOMPARE(got, Pxa::ConfigurationError("measurement::lf", "Measurement is unknown").message());
    QCOMPARE(started.count(), 0);
}

// A quarter balloon of 45 and 90 degree steps in the archive's folder "ball".
void TestSpeakerMeasurements::balloonReadsItsFolderOfSpkFiles()
{
    // The values depend on the angles: for 45 and 90 degrees the real part is 1 + 0.001 * 135 =
    // 1.135. The imaginary part grows with the index k and is 0.01 at k = 1000.
    const HalcyraTest::SpkFileSet set = HalcyraTest::balloonSpkFiles(
        Pxa::AzimuthRange::of(Pxa::MeasurementSymmetry::Quarter), 45, 90, 8193, 48000.0,
        [](int azimuth, int polar, uint32_t k) { return std::complex<float>(1.0f + 0.001f * float(azimuth + polar), k * 1e-5f); });
    QMap<QString, QByteArray> files;
    for (const auto &[angles, bytes] : set.files)
        files.insert(QStringLiteral("ball/") + QString::fromStdString(Pxa::measurementSpkFileName(angles.first, angles.second)),
                     QByteArray(bytes.data(), int(bytes.size())));
    const QJsonObject changes{{"symmetry", "quarter"}, {"angle_step_v_deg", 45}, {"angle_step_h_deg", 90},
                              {"spk_dir", "ball"}};
    SpeakerLibrary library;
    library.loadDsd(write("balloon.hysd", demoWithMeasurement(changes), files));

    // A test request reads nothing and is not remembered.
    const MeasurementFuture test = library.measurement("kv.demo", "alt", true);
    QTRY_VERIFY(test.isFinished());
    QVERIFY(!test.result());
    QVERIFY(!library.isLoadingMeasurements());

    // The same request as a real one has to build the measurement; had the test request been
    // remembered, its null result would come back here.
    const MeasurementFuture built = library.measurement("kv.demo", "alt", false);
    QTRY_VERIFY(built.isFinished());
    QCOMPARE(measurementFailure(built), QString());
    QVERIFY(built.result());

    // Without one of its files the balloon fails, and says which file.
    files.remove(QStringLiteral("ball/V045H090.spk"));
    // The first measurement is still held by "built", so a second library with an archive of its
    // own makes sure that the files are read again.
    SpeakerLibrary missing;
    missing.loadDsd(write("holed.hysd", demoWithMeasurement(changes), files));
    // Has to be registered before the request. The test also fails if the message does not come.
    QTest::ignoreMessage(QtDebugMsg, "spk @ angles 45 90 is missing");
    const MeasurementFuture holed = missing.measurement("kv.demo", "alt", false);
    QTRY_VERIFY(holed.isFinished());
    QVERIFY(!measurementFailure(holed).isEmpty());
}

// "angleV" goes into the document and "filesAt" into the file names. In the last row they differ,
// so the folder holds files for 20 degrees while the measurement asks for 10.
void TestSpeakerMeasurements::twoDimensionalReadsOneRowOfSpkFiles_data()
{
    QTest::addColumn<int>("angleV");
    QTest::addColumn<int>("filesAt");
    QTest::addColumn<bool>("readable");
    QTest::newRow("10 degrees") << 10 << 10 << true;
    QTest::newRow("0 degrees") << 0 << 0 << true;
    QTest::newRow("-5 degrees") << -5 << -5 << true;
    QTest::newRow("files of another vertical angle") << 10 << 20 << false;
}

// An axial measurement: the SPK files of one vertical angle over the
// horizontal angles 0..180 in 45 degree steps, the level rising with the
// horizontal angle. The files are named "V%1H%2.spk", each angle written in
// three places filled with '0'.
void TestSpeakerMeasurements::twoDimensionalReadsOneRowOfSpkFiles()
{
    QFETCH(int, angleV);
    QFETCH(int, filesAt);
    QFETCH(bool, readable);
    constexpr int kPoints = 513;
    // Gives 1 at 0 degrees, 1.5 at 45, 2 at 90 and 3 at 180, so each direction has a level of its
    // own.
    const auto level = [](int horizontal) { return 1.0f + float(horizontal) / 90.0f; };
    QMap<QString, QByteArray> files;
    for (int h = 0; h <= 180; h += 45) {
        arma::cx_fvec values(kPoints);
        // The spectrum is flat and real, so an expected magnitude depends on the angle alone.
        values.fill(std::complex<float>(level(h), 0.0f));
        const std::string bytes = HalcyraTest::measurementSpkBytes(values, 48000.0);
        files.insert(QStringLiteral("two/V%1H%2.spk").arg(filesAt, 3, 10, QLatin1Char('0')).arg(h, 3, 10, QLatin1Char('0')),
                     QByteArray(bytes.data(), int(bytes.size())));
    }
    // The nulls remove the keys of the dat and balloon forms, which shows that a 2D measurement
    // loads without them.
    const QJsonObject changes{{"symmetry", "axial"}, {"spk_dir", "two"}, {"angle_v_deg", angleV},
                              {"angle_step_h_deg", 45}, {"angle_step_v_deg", QJsonValue()},
                              {"n_v_angles", QJsonValue()}, {"dat_file", QJsonValue()}};
    // The row's name makes the archive name unique, for example "two10degrees.hysd". The path is
    // needed again for the expected debug message.
    const QString archive = write(QStringLiteral("two%1.hysd").arg(QTest::currentDataTag()).remove(' '),
                                  demoWithMeasurement(changes), files);
    SpeakerLibrary library;
    library.loadDsd(archive);
    QSignalSpy started(&library, &SpeakerLibrary::startedLoadingSpeakers);
    QSignalSpy finished(&library, &SpeakerLibrary::finishedLoadingSpeakers);

    // A test request reads nothing, says so and is not remembered.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("json for 2D measurement %1 :: two tested successfully")
                                                    .arg(archive)));
    const MeasurementFuture test = library.measurement("kv.demo", "alt", true);
    QTRY_VERIFY(test.isFinished());
    QVERIFY(!test.result());
    QVERIFY(!library.isLoadingMeasurements());
    QCOMPARE(started.count(), 0);

    const MeasurementFuture built = library.measurement("kv.demo", "alt", false);
    QCOMPARE(started.count(), 1);
    QTRY_VERIFY(built.isFinished());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!library.isLoadingMeasurements());
    // Missing files do not make the request throw: the load starts, announces its end and leaves
    // the failure in the future.
    if (!readable) {
        QVERIFY(!measurementFailure(built).isEmpty());
        return;
    }
    QCOMPARE(measurementFailure(built), QString());
    // The cast gives null if the library built another kind of measurement.
    const auto measurement = std::dynamic_pointer_cast<const Pxa::RadiatorMeasurement2D>(built.result());
    QVERIFY(measurement);
    // The five files at 0, 45, 90, 135 and 180 degrees.
    QCOMPARE(measurement->polarCount(), 5);
    QCOMPARE(measurement->pointCount(), uint32_t(kPoints));
    // Magnitudes are divided by the measurement voltage (2.83 V); between two
    // horizontal angles they are interpolated linearly. Float arithmetic:
    // relative tolerance 1e-5.
    const float voltage = 2.83f;
    const float quarter = float(M_PI / 4);
    // The third sample lies at 67.5 degrees, halfway between two files: 0.5 * (1.5 + 2) = 1.75,
    // which divided by 2.83 V gives about 0.618. The others lie on measured angles, including both
    // ends of the range.
    const struct { float theta; float level; } samples[] = {
        {0.0f, level(0)}, {quarter, level(45)}, {quarter * 1.5f, 0.5f * (level(45) + level(90))}, {float(M_PI), level(180)}};
    for (const auto &s : samples) {
        const float got = measurement->sample(0.0f, s.theta, 0.0f).magnitude;
        QVERIFY2(std::abs(got - s.level / voltage) <= 1e-5f * s.level / voltage,
                 qPrintable(QStringLiteral("theta %1: %2").arg(s.theta).arg(got)));
    }
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here as well; otherwise the meta object would be undefined at link time.
HALCYRA_TEST_MAIN(TestSpeakerMeasurements)
#include "tst_speakermeasurements.moc"
