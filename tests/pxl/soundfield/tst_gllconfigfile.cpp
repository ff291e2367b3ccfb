/*
 * Checks the text file that writeGllConfiguration makes from a GllExportInput, and the filter
 * chains gllChannelFilters derives from a beam array for it. Most tests take the input from
 * gllInput, change what they are about, write to a path in a temporary folder and read the file
 * back with readAll, or with readAll and lines. The expected text is put together from kGllHeader,
 * gllElement and kGllFooter, with one block per channel filter between the element and the footer.
 * The number passed to the writer is how many points a response is sampled at, evenly from 0 to
 * 24000 Hz: 2 points give 0 and 24000, 9 give steps of 3000. The last test makes writes fail and
 * checks that the target file keeps its old content.
 */
#include <QtTest>

#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxl/soundfield/gllconfigfile.h"
#include "support/beamarrayrig.h"
#include "support/filesystemfaults.h"
#include "support/testmain.h"

#include <cmath>

namespace {

// Compared byte for byte, so spacing, quotes and the bare newline at the end of a line are all
// part of the expectation.
const char kGllHeader[] = "\"GLC\"\n"
                          "\"Format\", \"GLL Configuration\"\n"
                          "\"FormatVersion\", \"1.01\"\n"
                          "\"Configuration\"\n";

// Follows the last channel block, or the element itself when there are no channels. Its nine lines
// enter the line count in namesAreWrittenAsTheyStandOnOneLine.
const char kGllFooter[] = "\"External Filter\"\n"
                          "\"GFB\"\n"
                          "\"Format\", \"General Lspk\"\n"
                          "\"FormatVersion\", \"1.0\"\n"
                          "\"Bypass\", \"No\"\n"
                          "\"Gain\", 0\n"
                          "\"Delay\", 0\n"
                          "\"Invert Polarity\", \"No\"\n"
                          "\"Filters\", 0\n";

QByteArray gllElement(int channels)
{
    // Ten lines, the last of which carries the channel count. The box type and internal filter
    // must match what gllInput sets, so change them together.
    return QByteArray("\"Element\"\n"
                      "\"Box Type\", \"BX-16\"\n"
                      "\"Connecting Angle\", 0\n"
                      "\"Gain\", 0\n"
                      "\"Input Config\", \"FIR\"\n"
                      "\"Inputs\", 1\n"
                      "\"Input\"\n"
                      "\"Internal Filter\", \"IF-A\"\n"
                      "\"Override Setting\", \"MOM Algo\"\n"
                      "\"Internal Filters To Override\", ")
           + QByteArray::number(channels) + "\n";
}

// Leaves channelFilters empty: a test that doesn't set it writes a file with no channel blocks.
Pxl::GllExportInput gllInput()
{
    Pxl::GllExportInput in;
    in.name = QStringLiteral("Column 16");
    in.manufacturer = QStringLiteral("Acme");
    in.frame = QStringLiteral("F1");
    in.boxType = QStringLiteral("BX-16");
    in.internalFilter = QStringLiteral("IF-A");
    return in;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that can't be opened reads as empty, like an empty file. Comparing with text that
    // isn't empty therefore also fails when the file is missing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> l = text.split('\n');
    // The newline that ends the text makes split return an empty last piece. Dropping it makes the
    // list's size the number of lines; an empty text gives an empty list.
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

} // namespace

// Qt Test runs the private slots as tests and takes the one with the _data suffix as the source of
// rows for its namesake. A test moved out of this section would no longer run.
class TestGllConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void withoutChannelsTheFileIsHeaderElementAndFooter()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.xglc");
        Pxl::GllConfigFile file(path);
        QString error;
        QVERIFY(Pxl::writeGllConfiguration(file, gllInput(), 2, &error));
        const QByteArray expected = QByteArray(kGllHeader)
                                    + "\"Used System\", \"Column 16\", \"Column 16\", \"LA\", 2, \"Acme\"\n"
                                      "\"Frame\", \"F1\"\n"
                                      "\"Pinpoint Used\", \"No\"\n"
                                      "\"Pinpoint\", 0\n"
                                      "\"Angle\", 0\n"
                                      "\"Elements\", 1\n"
                                    + gllElement(0) + kGllFooter;
        // The file object still exists here, so the whole text must be at the path by the time
        // writeGllConfiguration returns, not when the object is destroyed.
        QCOMPARE(readAll(path), expected);
    }

    // From an array: one new chain per channel entry (steered or not) that
    // responds as the channel's stack does, written as one block each.
    void channelFiltersFromABeamArray()
    {
        const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(3, 0.1, 4.0, 0.04, {2});
        // Gain on one channel and delay on another make a chain that loses its own settings, or
        // takes another channel's, show up below.
        array->channels()[0].stack->setGainDb(-6.0);
        array->channels()[1].stack->setDelay(0.001);
        const std::vector<Pxa::FilterPtr> filters = Pxl::gllChannelFilters(*array);
        QCOMPARE(int(filters.size()), 3);
        for (int k = 0; k < 3; ++k) {
            QVERIFY(filters[size_t(k)] && filters[size_t(k)] != array->channelFilter(k));
            // The frequencies are in radians per second: zero, about 1 kHz and about 15.9 kHz. The
            // comparison has no tolerance.
            for (double omega : {0.0, 6283.0, 100000.0})
                QCOMPARE(filters[size_t(k)]->response(omega), array->channelFilter(k)->response(omega));
        }
        QTemporaryDir dir;
        Pxl::GllExportInput in = gllInput();
        in.channelFilters = filters;
        Pxl::GllConfigFile file(dir.filePath("array.xglc"));
        QVERIFY(Pxl::writeGllConfiguration(file, in, 2));
        // Blocks are numbered from 0, so S2 is the third of the three channels.
        QVERIFY(readAll(dir.filePath("array.xglc")).contains("\"Override Internal Filter\", \"S2\"\n"));
    }

    // The array's input section comes before every channel's own chain: a
    // half gain with 2 ms delay in front of each channel.
    void channelFiltersStartWithTheArraysInput()
    {
        const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(2);
        array->channels()[1].stack->setGainDb(-6.0);
        array->setInputFilter(std::make_shared<Pxa::GainDelayPhaseFilter>(0.002, 0.5));
        const Pxl::BeamsteeringArrayPtr copy = array->clone();
        // The clone holds the same filter object as the original, not one of its own.
        QCOMPARE(copy->inputFilter(), array->inputFilter());
        // The chains come from the clone while the expected values below use the original's
        // channel filters, so this also checks that the clone kept the channel gain.
        const std::vector<Pxa::FilterPtr> filters = Pxl::gllChannelFilters(*copy);
        QCOMPARE(int(filters.size()), 2);
        for (int k = 0; k < 2; ++k) {
            for (double omega : {0.0, 6283.0, 100000.0}) {
                // The expected value multiplies the input section in by hand because channelFilter
                // leaves it out. A delay of 2 ms turns the phase by -omega * 0.002: none at 0,
                // about -12.57 rad (nearly two full turns) at 6283, and -200 rad at 100000.
                const std::complex<double> expected =
                    0.5 * std::exp(std::complex<double>(0.0, -omega * 0.002)) * array->channelFilter(k)->response(omega);
                const std::complex<double> got = filters[size_t(k)]->response(omega);
                // The expected product is rounded in its own way, hence a tolerance instead of
                // equality.
                QVERIFY2(std::abs(got - expected) < 1e-9, qPrintable(QStringLiteral("%1 %2").arg(k).arg(omega)));
            }
        }
        // Null is a valid argument and takes the input section away again.
        array->setInputFilter(nullptr);
        QVERIFY(!array->inputFilter());
    }

    void twoPointsPerChannelAtZeroAndNyquist()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("b.xglc");
        Pxl::GllExportInput in = gllInput();
        // Without delay the responses are real and the same at both points: 0.5 and -1. The
        // negative gain must appear as a negative real part in the samples, next to an imaginary
        // part of 0.
        in.channelFilters = {std::make_shared<Pxa::GainDelayPhaseFilter>(0.0, 0.5),
                             std::make_shared<Pxa::GainDelayPhaseFilter>(0.0, -1.0)};
        Pxl::GllConfigFile file(path);
        QVERIFY(Pxl::writeGllConfiguration(file, in, 2));
        const QByteArray text = readAll(path);
        // A sample line holds the frequency in Hz, the real part and the imaginary part. With two
        // points they are 0 and 24000, half the sample rate.
        const QByteArray block0 = "\"Override Internal Filter\", \"S0\"\n"
                                  "\"GFB\"\n"
                                  "\"Format\", \"General Lspk\"\n"
                                  "\"FormatVersion\", \"1.0\"\n"
                                  "\"Bypass\", \"No\"\n"
                                  "\"Gain\", 0\n"
                                  "\"Delay\", 0\n"
                                  "\"Invert Polarity\", \"No\"\n"
                                  "\"Filters\", 1\n"
                                  "\"Filter\", \"\", \"\"\n"
                                  "\"Kind of Filter\", \"FIR Filter\"\n"
                                  "\"Bypass\", \"No\"\n"
                                  "\"Gain\", 0\n"
                                  "\"Delay\", 0\n"
                                  "\"Frequency Samples\", 2\n"
                                  "\"Time Samples\", 2\n"
                                  "\"Sample Rate\", 48000\n"
                                  "\"Sample\", 0, 0.5, 0\n"
                                  "\"Sample\", 24000, 0.5, 0\n";
        // Joining the pieces before searching checks their order too: the first block directly
        // follows the element, and the second directly follows the first.
        QVERIFY2(text.contains(gllElement(2) + block0 + "\"Override Internal Filter\", \"S1\"\n"), text.constData());
        // The last block runs straight into the footer, with no separator line.
        QVERIFY(text.contains("\"Sample\", 0, -1, 0\n\"Sample\", 24000, -1, 0\n" + QByteArray(kGllFooter)));
        QVERIFY(text.endsWith(kGllFooter));
    }

    // A channel's nominal delay goes into its record in milliseconds and is
    // taken out of the samples: what is left has no phase slope.
    void nominalDelayIsWrittenApartFromTheSamples()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("c.xglc");
        auto chain = std::make_shared<Pxa::SerialFilter>();
        // At 3000 Hz steps, 1.5 ms is 4.5 turns per step. A delay left in the samples would make
        // them alternate between 2 and -2, which the check of the real part below catches.
        chain->append(std::make_shared<Pxa::GainDelayPhaseFilter>(0.0015, 2.0));
        Pxl::GllExportInput in = gllInput();
        in.channelFilters = {chain};
        Pxl::GllConfigFile file(path);
        QVERIFY(Pxl::writeGllConfiguration(file, in, 9));
        const QList<QByteArray> l = lines(readAll(path));
        QVERIFY(l.contains("\"Delay\", 1.5"));
        int samples = 0;
        for (const QByteArray &line : l) {
            if (!line.startsWith("\"Sample\", "))
                continue;
            // The prefix tested above is 10 characters long, quotes, comma and space included, so
            // this leaves the three numbers.
            const QList<QByteArray> v = line.mid(10).split(',');
            QCOMPARE(v.size(), 3);
            QCOMPARE(v[0].trimmed().toDouble(), samples * 3000.0);
            // Single precision values read back as floats within float rounding of 2 + 0j.
            QVERIFY2(std::abs(v[1].trimmed().toFloat() - 2.0f) < 1e-5f, line.constData());
            QVERIFY2(std::abs(v[2].trimmed().toFloat()) < 1e-5f, line.constData());
            ++samples;
        }
        // Without this count the test would pass if no line had matched the prefix.
        QCOMPARE(samples, 9);
    }

    void namesAreWrittenAsTheyStandOnOneLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QByteArray>("record");
        // Quotes inside a name are written without any escape, so a reader can't find the end of
        // the field by the next quote alone.
        QTest::newRow("quote kept") << QStringLiteral("The \"Big\" One") << QStringLiteral("Acme")
                                    << QByteArray("\"Used System\", \"The \"Big\" One\", \"The \"Big\" One\", \"LA\", 2, \"Acme\"");
        QTest::newRow("empty names") << QString() << QString()
                                     << QByteArray("\"Used System\", \"-- unknown --\", \"-- unknown --\", \"LA\", 2, "
                                                   "\"-- unknown --\"");
        // A carriage return and newline pair becomes one space, not two.
        QTest::newRow("line breaks") << QStringLiteral("Two\nLines") << QStringLiteral("A\r\nB")
                                     << QByteArray("\"Used System\", \"Two Lines\", \"Two Lines\", \"LA\", 2, \"A B\"");
        // The umlaut is two bytes in the file. The letter after the second hex escape is no hex
        // digit, so the escape ends where it should.
        QTest::newRow("utf-8") << QStringLiteral("Säule") << QStringLiteral("Acme")
                               << QByteArray("\"Used System\", \"S\xc3\xa4ule\", \"S\xc3\xa4ule\", \"LA\", 2, \"Acme\"");
    }
    void namesAreWrittenAsTheyStandOnOneLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, manufacturer);
        QFETCH(QByteArray, record);
        QTemporaryDir dir;
        const QString path = dir.filePath("d.xglc");
        Pxl::GllExportInput in = gllInput();
        in.name = name;
        in.manufacturer = manufacturer;
        Pxl::GllConfigFile file(path);
        QVERIFY(Pxl::writeGllConfiguration(file, in, 2));
        const QList<QByteArray> l = lines(readAll(path));
        // The record is the first line after the four header lines. value returns an empty array
        // when the file is shorter, so the comparison fails instead of the test crashing.
        QCOMPARE(l.value(4), record);
        QCOMPARE(l.size(), 4 + 6 + 10 + 9);
    }

    void failuresAreReportedAndLeaveTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("e.xglc");
        {
            // The inner scope closes the file, so its content is on disk before the first attempt
            // to replace it.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QString error;
        {
            Pxl::GllConfigFile file(path);
            // One point is refused even though this input has no channel to sample.
            QVERIFY(!Pxl::writeGllConfiguration(file, gllInput(), 1, &error));
            QVERIFY(!error.isEmpty());
        }
        // Read after the file object has gone, so this also covers what its destructor does to the
        // target.
        QCOMPARE(readAll(path), QByteArray("old"));

        // Cleared before the next case, or the message of the last failure would satisfy its
        // check.
        error.clear();
        {
            Pxl::GllExportInput in = gllInput();
            // One entry that is null, as opposed to an empty list: the writer must report it
            // rather than skip the channel.
            in.channelFilters = {nullptr};
            Pxl::GllConfigFile file(path);
            QVERIFY(!Pxl::writeGllConfiguration(file, in, 2, &error));
            QVERIFY(!error.isEmpty());
        }
        QCOMPARE(readAll(path), QByteArray("old"));

        error.clear();
        {
            // Neither folder exists, so opening fails in the constructor. The object can still be
            // passed to the writer, which has to refuse it with a message.
            Pxl::GllConfigFile file(dir.filePath("missing/folder/f.xglc"));
            QVERIFY(!file.isOpen());
            QVERIFY(!Pxl::writeGllConfiguration(file, gllInput(), 2, &error));
            QVERIFY(!error.isEmpty());
        }

        // A disk that fills up while the samples are written.
        error.clear();
        {
            Pxl::GllExportInput in = gllInput();
            in.channelFilters = {std::make_shared<Pxa::GainDelayPhaseFilter>()};
            Pxl::GllConfigFile file(path);
            // Declared after the file, so it is destroyed first and the limit is lifted before the
            // file object cleans up.
            HalcyraTest::FileSizeLimit limit(512);
            QVERIFY(!Pxl::writeGllConfiguration(file, in, 4097, &error));
            QVERIFY(!error.isEmpty());
        }
        QCOMPARE(readAll(path), QByteArray("old"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it; without that its meta-object code is missing at link time.
HALCYRA_TEST_MAIN(TestGllConfigFile)
#include "tst_gllconfigfile.moc"
