// The readers of MLSSA, CLIO and CLIO Pocket measurement files against files
// written byte by byte: grids, values and where they come from, the refusals
// of each format with their texts, and hostile counts refused before any large
// allocation. The CLIO Pocket spectrum is checked against NumPy.
#include "pxa/core/exception.h"
#include "pxa/dsp/cliocrpreader.h"
#include "pxa/dsp/cliomlsreader.h"
#include "pxa/dsp/mlssareader.h"
#include "pxa/dsp/realfftplan.h"
#include "support/armametatypes.h"
#include "support/measurementreaderfiles.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace Pxa;
using HalcyraTest::crpFileBytes;
using HalcyraTest::frqFileBytes;
using HalcyraTest::mlsFileBytes;

namespace {

using ReaderValues = QVector<std::complex<float>>;

// What a reader made of a file: its grid and data, or its error text.
struct ReaderOutcome
{
    // Empty on success. When it is set, values is still empty, but grid may already be filled if
    // only the data step failed, so callers look at this field first.
    QString error;
    SpectrumGrid grid;
    ReaderValues values;
};

// Turns a reader's exception into a value that a data row can state. Only the Error type given is
// caught; an exception of another type passes through and is not taken for a refusal.
template<typename Reader, typename Error>
ReaderOutcome readMeasurementFile(const QString &path)
{
    ReaderOutcome out;
    try {
        // The constructor and readData() share one try block, so a refusal of the header and one
        // of the data end up in the same error field.
        Reader reader(path);
        out.grid = reader.grid();
        const arma::cx_fvec data = reader.readData();
        out.values = ReaderValues(data.begin(), data.end());
    } catch (const Error &e) {
        out.error = QString::fromStdString(e.what());
    }
    return out;
}

// Picks the reader from the suffix argument, not from the name in path. Whatever is neither "frq"
// nor "mls" goes to the CLIO Pocket reader.
ReaderOutcome readerOutcomeOf(const QString &suffix, const QString &path)
{
    if (suffix == QLatin1String("frq"))
        return readMeasurementFile<MlssaReader, MlssaReadError>(path);
    if (suffix == QLatin1String("mls"))
        return readMeasurementFile<ClioMlsReader, ClioMlsReadError>(path);
    return readMeasurementFile<ClioCrpReader, ClioCrpReadError>(path);
}

// Expected bins of a windowed impulse; n samples give n / 2 + 1 bins, so 128 give 65. The window
// must be at least as long as the samples. The transform is RealFftPlan itself, so this checks the
// windowing, while clioPocketSpectrumMatchesNumPy checks against an outside transform.
ReaderValues spectrumOf(const QVector<float> &samples, const QVector<float> &window)
{
    arma::fvec x(arma::uword(samples.size()));
    for (int i = 0; i < samples.size(); ++i)
        x[arma::uword(i)] = samples[i] * window[i];
    const arma::cx_fvec bins = RealFftPlan(x.n_elem).forward(x);
    return ReaderValues(bins.begin(), bins.end());
}

// One for start <= i < end and zero elsewhere, with end cut to the length s. gateWindow(128, 10,
// 100) keeps samples 10 to 99, and a start equal to s leaves only zeros. start must not be
// negative.
QVector<float> gateWindow(int s, int start, int end)
{
    QVector<float> w(s, 0.0f);
    for (int i = start; i < std::min(end, s); ++i)
        w[i] = 1.0f;
    return w;
}

// Samples with a clear largest magnitude (negative) at peak and small,
// distinct values elsewhere.
QVector<float> impulseWithPeak(int s, int peak)
{
    // The background runs from -0.05 to 0.07 and repeats every 13 samples, far below the 3.0 of
    // the peak. As the peak is negative, a search for the largest signed value would stop at
    // sample 11 (77 % 13 = 12, so 0.07) instead. peak must be a valid index.
    QVector<float> x(s);
    for (int i = 0; i < s; ++i)
        x[i] = 0.01f * float((i * 7) % 13) - 0.05f;
    x[peak] = -3.0f;
    return x;
}

// Steps of 0.5 are exact in single precision, so the values can be compared without a tolerance.
// Nine values from 1.0 end at 5.0 and nine from -7.0 end at -3.0; the ranges do not overlap, so
// exchanged real and imaginary blocks would show.
QVector<float> rampValues(int count, float offset)
{
    QVector<float> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = offset + float(i) * 0.5f;
    return v;
}

} // namespace

// Each test writes its bytes into a temporary folder, lets the matching reader open the path and
// compares the ReaderOutcome. The slots ending in _data fill the table whose rows Qt Test then
// passes one by one to the slot of the same name.
class TestMeasurementReaders : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot of this name before every test function and again before every data
    // row, so no row sees the files of another.
    void init();
    void readsFiles_data();
    void readsFiles();
    void missingFileNamesThePath();
    void hostileCountsAreRefused_data();
    void hostileCountsAreRefused();
    void clioPocketSpectrumMatchesNumPy_data();
    void clioPocketSpectrumMatchesNumPy();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Owns the current folder; paths returned by write() are good only until the next init()
    // replaces it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMeasurementReaders::init()
{
    // The assignment destroys the previous QTemporaryDir, which removes its folder and the files
    // in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestMeasurementReaders::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    // QVERIFY leaves the enclosing function with a plain return on failure, which does not compile
    // in a function that returns a QString. The lambda gives it a void function to leave; the path
    // is returned even then, with the test already marked as failed.
    [&] { QVERIFY(HalcyraTest::writeFileBytes(path, bytes)); }();
    return path;
}

// One row per file: the format (suffix), the bytes, and either the error text
// or the grid and the values expected.
void TestMeasurementReaders::readsFiles_data()
{
    // Each row must stream its values in this column order. Refusal rows fill rate, points and
    // values with zeros and an empty list, which readsFiles() never looks at because it returns
    // after comparing the error.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("points");
    QTest::addColumn<ReaderValues>("values");

    // MLSSA: 2049 points at 0.01 kHz resolution are 40960 Hz (in single
    // precision), values a thousandth of those stored.
    {
        QVector<float> stored;
        ReaderValues expected;
        for (int i = 0; i < 2049; ++i) {
            // Real and imaginary parts alternate, so 2049 points take 4098 floats. The factor -2
            // makes a swapped pair or a lost sign visible.
            stored << float(i) << -2.0f * float(i);
            expected << std::complex<float>(float(i) * 0.001f, -2.0f * float(i) * 0.001f);
        }
        // The rate is twice the highest frequency: 2 * 1000 * (points - 1) * resolution in kHz.
        // The product has to be formed in float, where it rounds to 40960; in double, the float
        // nearest to 0.01 would give about 40959.999 and the comparison would fail.
        QTest::newRow("frq 2049 points") << "frq" << frqFileBytes(-17186, 0.01f, 2049, stored) << QString()
                                         << double(float(2000 * 2048) * 0.01f) << 2049 << expected;
    }
    // Four points need eight floats and the file has three. Point 1 keeps its real part and gets 0
    // as imaginary part, the later points are 0, and the file is not refused. The rate is 2000 * 3
    // * 0.5 = 3000.
    QTest::newRow("frq ends early: zeros")
        << "frq" << frqFileBytes(-17186, 0.5f, 4, {1000.0f, 2000.0f, 3000.0f}) << QString() << 3000.0 << 4
        << ReaderValues{{1000.0f * 0.001f, 2000.0f * 0.001f}, {3000.0f * 0.001f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    // The two stray bytes are half of the third float, which must count as missing and not be
    // built from a partial read. The length is passed to append() so that exactly these two bytes
    // are added.
    QTest::newRow("frq half a float at the end is 0")
        << "frq" << frqFileBytes(-17186, 1.0f, 2, {5000.0f, 6000.0f}).append("\x01\x02", 2) << QString()
        << 2000.0 << 2 << ReaderValues{{5000.0f * 0.001f, 6000.0f * 0.001f}, {0.0f, 0.0f}};
    const QString frqHeader = QStringLiteral("Failed to read MLSSA FRQ header.");
    QTest::newRow("frq wrong tag") << "frq" << frqFileBytes(-17185, 0.01f, 2, {}) << "Wrong IdentificationTag."
                                   << 0.0 << 0 << ReaderValues();
    // Without any bytes the tag is what fails, so the text is that of a wrong tag and not that of
    // the header.
    QTest::newRow("frq empty file") << "frq" << QByteArray() << "Wrong IdentificationTag." << 0.0 << 0
                                    << ReaderValues();
    // The first eight bytes hold a good tag, so the refusal has to come from the rest of the
    // header.
    QTest::newRow("frq header cut short") << "frq" << frqFileBytes(-17186, 0.01f, 2, {}).left(8) << frqHeader
                                          << 0.0 << 0 << ReaderValues();
    QTest::newRow("frq resolution 0") << "frq" << frqFileBytes(-17186, 0.0f, 2, {}) << frqHeader << 0.0 << 0
                                      << ReaderValues();
    QTest::newRow("frq resolution negative") << "frq" << frqFileBytes(-17186, -0.01f, 2, {}) << frqHeader << 0.0
                                             << 0 << ReaderValues();
    // NaN compares false with every number, so a check written as "resolution <= 0" would let it
    // pass; infinity in the next row would pass a check for "greater than 0".
    QTest::newRow("frq resolution NaN") << "frq" << frqFileBytes(-17186, std::nanf(""), 2, {}) << frqHeader << 0.0
                                        << 0 << ReaderValues();
    QTest::newRow("frq resolution infinite") << "frq" << frqFileBytes(-17186, INFINITY, 2, {}) << frqHeader << 0.0
                                             << 0 << ReaderValues();
    QTest::newRow("frq count 0") << "frq" << frqFileBytes(-17186, 0.01f, 0, {}) << frqHeader << 0.0 << 0
                                 << ReaderValues();
    // The one value present shows that the count is what is refused. With one point the factor
    // points - 1 is 0, which would make the sampling rate 0.
    QTest::newRow("frq count 1: no frequency step") << "frq" << frqFileBytes(-17186, 1.0f, 1, {5000.0f}) << frqHeader
                                                   << 0.0 << 0 << ReaderValues();
    // The count has to be judged as a signed number; read as unsigned, -3 would be a huge count.
    QTest::newRow("frq count negative") << "frq" << frqFileBytes(-17186, 0.01f, -3, {}) << frqHeader << 0.0 << 0
                                        << ReaderValues();

    // CLIO MLS: 16 samples are 9 points; the blocks lie at 940 + 16 N and
    // 4 N - 8 bytes after the real parts.
    {
        const QVector<float> re = rampValues(9, 1.0f);
        const QVector<float> im = rampValues(9, -7.0f);
        ReaderValues expected;
        for (int i = 0; i < 9; ++i)
            expected << std::complex<float>(re[i], im[i]);
        const QByteArray bytes = mlsFileBytes(16, 48000, re, im);
        QTest::newRow("mls size 16") << "mls" << bytes << QString() << 48000.0 << 9 << expected;
        // A single missing byte refuses the whole file, unlike MLSSA, where missing values are
        // read as zeros.
        QTest::newRow("mls one byte short") << "mls" << bytes.left(bytes.size() - 1)
                                            << "Failed to read CLIO MLS data." << 0.0 << 0 << ReaderValues();
        // The rate must stay positive: the same 16 bits taken as a signed number would be -1.
        QTest::newRow("mls rate 65535") << "mls" << mlsFileBytes(16, 65535, re, im) << QString() << 65535.0 << 9
                                        << expected;
    }
    // Both the rate and the size are invalid. The text names the rate, which fixes the order of
    // the two checks.
    QTest::newRow("mls rate 31999 before an invalid size")
        << "mls" << mlsFileBytes(17, 31999, {}, {})
        << "Failed to read CLIO MLS header: 31999 is not a valid sampling rate" << 0.0 << 0 << ReaderValues();
    QTest::newRow("mls size 17") << "mls" << mlsFileBytes(17, 48000, {}, {})
                                 << "Failed to read CLIO MLS header: 17 is not a valid size" << 0.0 << 0
                                 << ReaderValues();
    // Even but too small; together with the accepted 16 this row pins the lower limit of the size,
    // as 17 above pins that it must be even.
    QTest::newRow("mls size 14") << "mls" << mlsFileBytes(14, 48000, {}, {})
                                 << "Failed to read CLIO MLS header: 14 is not a valid size" << 0.0 << 0
                                 << ReaderValues();
    QTest::newRow("mls header block cut short")
        << "mls" << mlsFileBytes(16, 48000, {}, {}).left(815)
        << "Failed to read CLIO MLS header: file readstate = 6" << 0.0 << 0 << ReaderValues();
    // One byte less than in the next row, where the header is complete and the refusal moves on to
    // the data. leftJustified() only pads here, so the valid header fields stay as they were
    // written.
    QTest::newRow("mls file ends in the skipped bytes")
        << "mls" << mlsFileBytes(16, 48000, {}, {}).leftJustified(955, 'x')
        << "Failed to read CLIO MLS header: file readstate = 2" << 0.0 << 0 << ReaderValues();
    QTest::newRow("mls header alone") << "mls" << mlsFileBytes(16, 48000, {}, {}).leftJustified(956, 'x')
                                      << "Failed to read CLIO MLS data." << 0.0 << 0 << ReaderValues();
    // With nothing read the rate is 0, and it is checked before the state of the file, so the text
    // is about the rate and not about the readstate.
    QTest::newRow("mls empty file") << "mls" << QByteArray()
                                    << "Failed to read CLIO MLS header: 0 is not a valid sampling rate" << 0.0 << 0
                                    << ReaderValues();

    // CLIO Pocket: gates and the half-Hann window.
    {
        // Shared by the rows of this block: 128 samples, hence 65 bins, with the largest magnitude
        // at sample 30. The arguments of crpFileBytes after the rate are window kind (0 gate, 1
        // half-Hann), start, end and samples.
        const QVector<float> x = impulseWithPeak(128, 30);
        QTest::newRow("crp gate 10 to 100") << "crp" << crpFileBytes(128, 48000, 0, 10, 100, x) << QString()
                                            << 48000.0 << 65 << spectrumOf(x, gateWindow(128, 10, 100));
        // A plain gate may end beyond the impulse and is cut to its length; the half-Hann window
        // ending at 129 further down is refused instead.
        QTest::newRow("crp gate end beyond the impulse keeps the rest")
            << "crp" << crpFileBytes(128, 44100, 0, 10, 5000, x) << QString() << 44100.0 << 65
            << spectrumOf(x, gateWindow(128, 10, 128));
        // A start equal to the length is still accepted and leaves silence, while 129 is refused
        // below.
        QTest::newRow("crp empty gate") << "crp" << crpFileBytes(128, 48000, 0, 128, 128, x) << QString()
                                        << 48000.0 << 65 << ReaderValues(65, {0.0f, 0.0f});
        // The window starts one sample after the maximum at 30. A maximum exactly at the start is
        // allowed, as a row of the NumPy test shows.
        QTest::newRow("crp maximum before the window")
            << "crp" << crpFileBytes(128, 48000, 1, 31, 100, x) << "Auto HalfHann: Maximum outside window" << 0.0
            << 0 << ReaderValues();
        // An end of 29 lies before the maximum at 30. An end equal to the position of the maximum
        // is accepted, see the row for the window end below.
        QTest::newRow("crp maximum after the window")
            << "crp" << crpFileBytes(128, 48000, 1, 0, 29, x) << "Auto HalfHann: Maximum outside window" << 0.0
            << 0 << ReaderValues();
        // The text holds the character with code 2, not the digit "2", because the kind appears in
        // it as a raw byte.
        QTest::newRow("crp kind 2") << "crp" << crpFileBytes(128, 48000, 2, 0, 128, x)
                                    << QStringLiteral("Failed to read CLIO CRP: \x02 is not supported") << 0.0 << 0
                                    << ReaderValues();
        // The end of 200 would be fine for a gate, so the start of 129 alone causes the refusal.
        QTest::newRow("crp window start beyond the impulse")
            << "crp" << crpFileBytes(128, 48000, 0, 129, 200, x)
            << "Failed to read CLIO CRP header: window outside the impulse" << 0.0 << 0 << ReaderValues();
        QTest::newRow("crp half-Hann end beyond the impulse")
            << "crp" << crpFileBytes(128, 48000, 1, 0, 129, x)
            << "Failed to read CLIO CRP header: window outside the impulse" << 0.0 << 0 << ReaderValues();
        QTest::newRow("crp one sample short") << "crp" << crpFileBytes(128, 48000, 0, 0, 128, x.mid(0, 127))
                                              << "Failed to read CLIO CRP data." << 0.0 << 0 << ReaderValues();
    }
    {
        // The largest sample at the window end: the gate alone, which also
        // removes the maximum itself.
        const QVector<float> x = impulseWithPeak(64, 40);
        // The end is exclusive, so samples 4 to 39 stay and the -3.0 at sample 40 is dropped. No
        // samples are left between maximum and end for a falling slope, hence the expected window
        // is the bare gate.
        QTest::newRow("crp half-Hann maximum at the window end")
            << "crp" << crpFileBytes(64, 96000, 1, 4, 40, x) << QString() << 96000.0 << 33
            << spectrumOf(x, gateWindow(64, 4, 40));
    }
    QTest::newRow("crp rate 31999 before an invalid size")
        << "crp" << crpFileBytes(17, 31999, 0, 0, 16, {})
        << "Failed to read CLIO CRP header: 31999 is not a valid sampling rate" << 0.0 << 0 << ReaderValues();
    QTest::newRow("crp size 17") << "crp" << crpFileBytes(17, 48000, 0, 0, 16, {})
                                 << "Failed to read CLIO CRP header: 17 is not a valid size" << 0.0 << 0
                                 << ReaderValues();
    QTest::newRow("crp record cut short") << "crp" << crpFileBytes(16, 48000, 0, 0, 16, {}).left(846)
                                          << "Failed to read CLIO CRP header: file readstate = 6" << 0.0 << 0
                                          << ReaderValues();
    QTest::newRow("crp file ends in the skipped bytes")
        << "crp" << crpFileBytes(16, 48000, 0, 0, 16, {}).left(1109)
        << "Failed to read CLIO CRP header: file readstate = 2" << 0.0 << 0 << ReaderValues();
}

void TestMeasurementReaders::readsFiles()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(double, rate);
    QFETCH(int, points);
    QFETCH(ReaderValues, values);

    const ReaderOutcome out = readerOutcomeOf(suffix, write(QStringLiteral("m.") + suffix, bytes));
    // Rows that should succeed have an empty error, so an unexpected refusal fails here and shows
    // its text.
    QCOMPARE(out.error, error);
    if (!error.isEmpty())
        return;
    QCOMPARE(out.grid.sampleRate, rate);
    QCOMPARE(int(out.grid.pointCount), points);
    QCOMPARE(out.grid.delayMs, 0.0);
    // The band up to half the sampling rate, M_PI * rate in radians per second, is divided into
    // points - 1 steps: 48000 Hz and 65 points give about 2356.19. The condition keeps the divisor
    // from being zero.
    if (points > 1)
        QCOMPARE(out.grid.angularStep, M_PI * rate / double(points - 1));
    // The loop below indexes both lists with one counter, so their sizes must agree first.
    QCOMPARE(out.values.size(), values.size());
    // Exact for the stored formats; the spectra of the gated impulses come
    // from the same transform of the same products, so they agree to float
    // rounding of the largest bin.
    float largest = 0.0f;
    for (const auto &v : values)
        largest = std::max(largest, std::abs(v));
    // The floor of 1.0 keeps the tolerance at 1e-6 for the empty gate, whose largest bin is 0. For
    // the other formats it is 0, so every value must match exactly.
    const float tolerance = suffix == QLatin1String("crp") ? 1e-6f * std::max(largest, 1.0f) : 0.0f;
    for (int i = 0; i < values.size(); ++i) {
        if (std::abs(out.values[i] - values[i]) > tolerance)
            QFAIL(qPrintable(QStringLiteral("value %1: (%2, %3), expected (%4, %5)")
                                 .arg(i)
                                 .arg(double(out.values[i].real()))
                                 .arg(double(out.values[i].imag()))
                                 .arg(double(values[i].real()))
                                 .arg(double(values[i].imag()))));
    }
}

// The open failure names the path as given, also one with non-Latin
// characters; such a path opens like any other.
void TestMeasurementReaders::missingFileNamesThePath()
{
    // The folder is created first, so that only the file itself is missing and the refusal cannot
    // come from the path above it.
    const QString folder = m_dir->filePath(QStringLiteral("Messungen äöü 測定"));
    QVERIFY(QDir().mkpath(folder));
    const QString missing = folder + QStringLiteral("/fehlt.frq");
    QCOMPARE(readerOutcomeOf(QStringLiteral("frq"), missing).error, QStringLiteral("Could not open %1.").arg(missing));
    QCOMPARE(readerOutcomeOf(QStringLiteral("mls"), missing).error, QStringLiteral("Could not open %1.").arg(missing));
    QCOMPARE(readerOutcomeOf(QStringLiteral("crp"), missing).error, QStringLiteral("Could not open %1.").arg(missing));

    // The counterpart in the same folder: it opens and its four floats give two points, so the
    // refusals above are due to the absent file and not to the characters in its path.
    const QString present = folder + QStringLiteral("/Hochtöner.frq");
    QVERIFY(HalcyraTest::writeFileBytes(present, frqFileBytes(-17186, 0.01f, 2, {1.0f, 2.0f, 3.0f, 4.0f})));
    const ReaderOutcome out = readerOutcomeOf(QStringLiteral("frq"), present);
    QCOMPARE(out.error, QString());
    QCOMPARE(out.values.size(), 2);
}

// Counts far beyond the bytes of the file: refused at once by the header's
// cap or the data's size check, before the announced blocks are allocated.
void TestMeasurementReaders::hostileCountsAreRefused_data()
{
    // No columns for a grid or values, since every row is refused. The text tells which stage did
    // it: a header text stands for the cap on the count, a data text for the check against the
    // file size.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("frq 10,000,001 points") << "frq" << frqFileBytes(-17186, 0.01f, 10000001, {1.0f})
                                           << "Failed to read MLSSA FRQ header.";
    QTest::newRow("frq largest count") << "frq" << frqFileBytes(-17186, 0.01f, 0x7fffffff, {})
                                       << "Failed to read MLSSA FRQ header.";
    // A size of N gives N / 2 + 1 points, so 20000000 is the first even size above ten million
    // points.
    QTest::newRow("mls 10,000,001 points") << "mls" << mlsFileBytes(20000000, 48000, {}, {}).leftJustified(956, 'x')
                                           << "Failed to read CLIO MLS header: 20000000 is not a valid size";
    // The value is even, so it cannot be refused as an odd size. Its 2147483648 points no longer
    // fit a signed 32-bit integer, and the text must print the size as an unsigned number.
    QTest::newRow("mls largest even size") << "mls" << mlsFileBytes(0xfffffffe, 48000, {}, {}).leftJustified(956, 'x')
                                           << "Failed to read CLIO MLS header: 4294967294 is not a valid size";
    // 19999998 / 2 + 1 is exactly 10,000,000 points, which the header accepts. The two announced
    // blocks would need 80,000,000 bytes of floats, so the 956 bytes present are refused at the
    // data stage.
    QTest::newRow("mls 10,000,000 points, header alone")
        << "mls" << mlsFileBytes(19999998, 48000, {}, {}).leftJustified(956, 'x') << "Failed to read CLIO MLS data.";
    QTest::newRow("crp 10,000,001 points") << "crp" << crpFileBytes(20000000, 48000, 0, 0, 16, {})
                                           << "Failed to read CLIO CRP header: 20000000 is not a valid size";
    QTest::newRow("crp largest even size") << "crp" << crpFileBytes(0xfffffffe, 48000, 0, 0, 16, {})
                                           << "Failed to read CLIO CRP header: 4294967294 is not a valid size";
    QTest::newRow("crp 10,000,000 points, header alone")
        << "crp" << crpFileBytes(19999998, 48000, 0, 0, 16, {}) << "Failed to read CLIO CRP data.";
}

void TestMeasurementReaders::hostileCountsAreRefused()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QCOMPARE(readerOutcomeOf(suffix, write(QStringLiteral("big.") + suffix, bytes)).error, error);
}

// The gated or half-Hann windowed impulse's spectrum against numpy.fft.rfft of
// the same samples under the window computed in NumPy, within 1e-5 of the
// largest bin (single-precision products and transform against a
// double-precision transform of single-precision inputs).
void TestMeasurementReaders::clioPocketSpectrumMatchesNumPy_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("peak");

    QTest::newRow("half-Hann 1024") << 1024 << 1 << 40 << 700 << 100;
    // Both limits at once: the maximum lies on the first sample of the window and the end equals
    // the length.
    QTest::newRow("half-Hann peak at the start") << 512 << 1 << 100 << 512 << 100;
    // The end of 101 is exclusive, so only sample 100 follows the maximum at 99.
    QTest::newRow("half-Hann one sample after the peak") << 256 << 1 << 0 << 101 << 99;
    QTest::newRow("gate 10 to 100") << 256 << 0 << 10 << 100 << 50;
    // A length that is even but not a power of two (2 * 27 * 37), giving 1000 bins.
    QTest::newRow("half-Hann length 1998") << 1998 << 1 << 0 << 1998 << 3;
}

void TestMeasurementReaders::clioPocketSpectrumMatchesNumPy()
{
    QFETCH(int, length);
    QFETCH(int, kind);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, peak);

    QVector<float> x(length);
    QJsonArray samples;
    for (int i = 0; i < length; ++i) {
        // Sine times decay never exceeds 1 in magnitude, so the 2.0 set at peak is the one largest
        // sample, and the half-Hann window has a single possible centre.
        x[i] = float(std::sin(0.37 * i) * std::exp(-0.01 * std::abs(i - peak)));
        if (i == peak)
            x[i] = 2.0f;
        // The sample is sent after rounding to float, so NumPy starts from the same numbers as the
        // file.
        samples.append(double(x[i]));
    }
    const ReaderOutcome out =
        readerOutcomeOf(QStringLiteral("crp"), write(QStringLiteral("i.crp"),
                                                     crpFileBytes(quint32(length), 48000, quint8(kind), quint32(start),
                                                                  quint32(end), x)));
    QCOMPARE(out.error, QString());

    // The script gets the raw samples and the window's parameters, not a finished window, so an
    // error in the reader's own windowing cannot cancel out.
    const HalcyraTest::PythonOracleOutput ref = HalcyraTest::runPythonOracle(
        QStringLiteral(DSP_TEST_DIR "/impulse_reference.py"),
        QJsonDocument(QJsonObject{{"samples", samples}, {"start", start}, {"end", end}, {"kind", kind}}));
    QVERIFY2(ref.error.isEmpty(), qPrintable(ref.error));
    const QJsonArray re = ref.json.object().value("re").toArray();
    const QJsonArray im = ref.json.object().value("im").toArray();
    QCOMPARE(re.size(), length / 2 + 1);
    QCOMPARE(out.values.size(), re.size());
    double largest = 0.0;
    for (int i = 0; i < re.size(); ++i)
        largest = std::max(largest, std::hypot(re[i].toDouble(), im[i].toDouble()));
    // Makes sure the comparison has substance: with a reference of zeros the tolerance below would
    // be zero as well and say nothing about accuracy.
    QVERIFY(largest > 1.0);
    for (int i = 0; i < re.size(); ++i) {
        // The distance in the complex plane, so errors of magnitude and phase count alike. It is
        // measured against the largest bin of the whole spectrum, not the bin itself: with a
        // largest bin of 50, each bin may be off by 5e-4.
        const double dev = std::hypot(double(out.values[i].real()) - re[i].toDouble(),
                                      double(out.values[i].imag()) - im[i].toDouble());
        if (dev > 1e-5 * largest)
            QFAIL(qPrintable(QStringLiteral("bin %1 deviates by %2 of the largest %3").arg(i).arg(dev).arg(largest)));
    }
}

HALCYRA_TEST_MAIN(TestMeasurementReaders)
#include "tst_measurementreaders.moc"
