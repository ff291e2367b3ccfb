// Frequency responses from text files: the checks of columns, counts, spacing
// and sample rate, the options that re-evaluate, and the pressures against
// NumPy.
#include "pxl/measurement/stringtablemodel.h"
#include "pxl/measurement/textfilecurveimporter.h"
#include "support/pythonoracle.h"
#include "support/testmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Pxl;

namespace {

// Lines "f,a,b" for count points from 0 to lastFrequency.
QByteArray curveLines(int count, double lastFrequency, double a = 1.0, double b = 0.0, char separator = ',')
{
    QByteArray out;
    for (int k = 0; k < count; ++k) {
        out += QByteArray::number(lastFrequency * k / (count - 1), 'g', 10) + separator + QByteArray::number(a, 'g', 10)
             + separator + QByteArray::number(b, 'g', 10) + '\n';
    }
    return out;
}

std::unique_ptr<TextFileCurveImporter> importerOf(const QByteArray &text)
{
    return std::unique_ptr<TextFileCurveImporter>(TextFileCurveImporter::fromText(text));
}

} // namespace

class TestTextFileCurveImporter : public QObject
{
    Q_OBJECT

private slots:
    void evaluates_data();
    void evaluates();
    void gridOfAReadyImport();
    void everyFrequencyStepIsChecked_data();
    void everyFrequencyStepIsChecked();
    void footerIsCutWhenIgnored();
    void optionsReEvaluate();
    void snapsSampleRates_data();
    void snapsSampleRates();
    void pressuresMatchNumpy_data();
    void pressuresMatchNumpy();
    void unreadableFiles();
    void tableShowsTheRows();
};

void TestTextFileCurveImporter::evaluates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("sampleRate");
    QTest::newRow("Hz, 1025 lines") << curveLines(1025, 24000) << int(TextFileCurveImporter::ReadyForImport) << 48000.0;
    QTest::newRow("kHz, 1025 lines") << curveLines(1025, 24) << int(TextFileCurveImporter::ReadyForImport) << 48000.0;
    QTest::newRow("44.1 kHz") << curveLines(17, 22050) << int(TextFileCurveImporter::ReadyForImport) << 44100.0;
    QTest::newRow("1024 lines") << curveLines(1024, 24000) << int(TextFileCurveImporter::WrongSampleCount) << -1.0;
    QTest::newRow("8 lines") << curveLines(8, 24000) << int(TextFileCurveImporter::TooFewSamples) << -1.0;
    QTest::newRow("no rate near 60 kHz") << curveLines(1025, 30000) << int(TextFileCurveImporter::SampleRateNotFound)
                                         << -1.0;
    QTest::newRow("trailing text") << curveLines(1025, 24000) + "end of data\n"
                                   << int(TextFileCurveImporter::NonNumericData) << -1.0;
    QTest::newRow("four parts first") << QByteArray("0,1,0,9\n") + curveLines(1024, 24000).mid(0)
                                      << int(TextFileCurveImporter::ColumnsNotIdentified) << -1.0;
    QTest::newRow("four parts later") << QByteArray("0,1,0\n")
                                             + curveLines(1025, 24000).mid(curveLines(1025, 24000).indexOf('\n') + 1)
                                                   .replace("\n", ",7\n")
                                      << int(TextFileCurveImporter::ReadyForImport) << 48000.0;
    QTest::newRow("uneven steps") << QByteArray("0,1,0\n5,1,0\n") + curveLines(1025, 24000).mid(12)
                                  << int(TextFileCurveImporter::NonLinearFrequencies) << -1.0;
    QTest::newRow("empty lines only") << QByteArray("\n\n\n") << int(TextFileCurveImporter::ColumnsNotIdentified) << -1.0;
    // Read as numbers by the locale, but none a curve can hold.
    const QByteArray lines = curveLines(1025, 24000);
    QVERIFY(lines.contains("\n46.875,1,0\n"));
    const auto withLine = [&lines](const QByteArray &line) {
        return QByteArray(lines).replace("\n46.875,1,0\n", "\n" + line);
    };
    QTest::newRow("nan") << withLine("46.875,nan,0\n") << int(TextFileCurveImporter::NonNumericData) << -1.0;
    QTest::newRow("inf") << withLine("46.875,1,inf\n") << int(TextFileCurveImporter::NonNumericData) << -1.0;
    QTest::newRow("-inf frequency") << withLine("-inf,1,0\n") << int(TextFileCurveImporter::NonNumericData) << -1.0;
    QTest::newRow("1e308, beyond single precision")
        << withLine("46.875,1e308,0\n") << int(TextFileCurveImporter::NonNumericData) << -1.0;
}

void TestTextFileCurveImporter::evaluates()
{
    QFETCH(QByteArray, text);
    QFETCH(int, status);
    QFETCH(double, sampleRate);
    auto importer = importerOf(text);
    QCOMPARE(int(importer->status()), status);
    QCOMPARE(importer->grid().sampleRate, sampleRate);
    if (status == TextFileCurveImporter::ReadyForImport)
        QCOMPARE(int(importer->result().values.n_elem), int(importer->grid().pointCount));
    else
        QCOMPARE(int(importer->result().values.n_elem), 0);
    QVERIFY(importer->isFileRead());
    QVERIFY(importer->errorText().isEmpty());
}

void TestTextFileCurveImporter::everyFrequencyStepIsChecked_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("headerLines");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("row"); // of the evaluated data, from 1; 0 for none
    // 1025 lines from 0 to 24000 Hz: steps of 23.4375 Hz.
    const QList<QByteArray> lines = curveLines(1025, 24000).split('\n');
    const auto joined = [](QList<QByteArray> rows) { return rows.join('\n'); };
    QList<QByteArray> repeated = lines;
    repeated[49] = repeated[48]; // row 50 repeats row 49's frequency
    QList<QByteArray> swapped = lines;
    swapped.swapItemsAt(49, 50);
    QList<QByteArray> reversed = lines.mid(0, 1025);
    std::reverse(reversed.begin(), reversed.end());
    QByteArray wholeHz;
    QByteArray kHz;
    for (int k = 0; k < 1025; ++k) {
        wholeHz += QByteArray::number(std::round(24000.0 * k / 1024.0), 'f', 0) + ",1,0\n";
        kHz += QByteArray::number(24.0 * k / 1024.0, 'f', 3) + ",1,0\n";
    }
    const int uneven = int(TextFileCurveImporter::NonLinearFrequencies);
    const int ready = int(TextFileCurveImporter::ReadyForImport);
    QTest::newRow("row 50 repeats row 49") << joined(repeated) << 0 << uneven << 50;
    QTest::newRow("rows 50 and 51 swapped") << joined(swapped) << 0 << uneven << 50;
    QTest::newRow("falling frequencies") << joined(reversed) << 0 << uneven << 2;
    QTest::newRow("a short first step") << QByteArray("0,1,0\n5,1,0\n") + curveLines(1025, 24000).mid(12) << 0
                                        << uneven << 2;
    QTest::newRow("row 50 repeated, below two header lines")
        << QByteArray("Frequency response\nHz,Re,Im\n") + joined(repeated) << 2 << uneven << 50;
    // Rounding of the written frequencies is no uneven step.
    QTest::newRow("rounded to whole Hz") << wholeHz << 0 << ready << 0;
    QTest::newRow("kHz with three decimals") << kHz << 0 << ready << 0;
}

// The values are placed on an even grid: every step must rise by the mean
// step (within what rounding gives), and the row that breaks it is named.
void TestTextFileCurveImporter::everyFrequencyStepIsChecked()
{
    QFETCH(QByteArray, text);
    QFETCH(int, headerLines);
    QFETCH(int, status);
    QFETCH(int, row);
    auto importer = importerOf(text);
    importer->setHeaderLines(headerLines);
    QCOMPARE(int(importer->status()), status);
    QCOMPARE(importer->irregularRow(), row);
    if (row > 0) {
        QCOMPARE(importer->statusMessage(),
                 QStringLiteral("Non-linearly spaced frequency vector: unsupported (row %1)").arg(row));
        QCOMPARE(int(importer->result().values.n_elem), 0);
    } else {
        QCOMPARE(importer->statusMessage(), QStringLiteral("Ready for import"));
        QCOMPARE(importer->grid().sampleRate, 48000.0);
    }
}

void TestTextFileCurveImporter::gridOfAReadyImport()
{
    auto importer = importerOf(curveLines(1025, 24000));
    const Pxa::FrequencyGrid grid = importer->grid();
    QCOMPARE(grid.sampleRate, 48000.0);
    QCOMPARE(grid.pointCount, 1025u);
    QCOMPARE(grid.angularStep, 48000.0 * M_PI / 1024.0);
    QCOMPARE(grid.delayMs, 0.0);
    auto broken = importerOf(curveLines(8, 24000));
    QCOMPARE(broken->grid().pointCount, 8193u);
    QCOMPARE(broken->grid().angularStep, -M_PI / 8192.0);
    QCOMPARE(broken->result().grid.sampleRate, 48000.0);
    QCOMPARE(broken->result().grid.pointCount, 0u);
}

void TestTextFileCurveImporter::footerIsCutWhenIgnored()
{
    auto importer = importerOf(QByteArray("freq,re,im\n") + curveLines(1025, 24000) + "END\nsaved by meter");
    QCOMPARE(importer->status(), TextFileCurveImporter::NonNumericData);
    QSignalSpy header(importer.get(), &TextFileCurveImporter::headerChanged);
    QSignalSpy footer(importer.get(), &TextFileCurveImporter::footerChanged);
    QSignalSpy result(importer.get(), &TextFileCurveImporter::resultChanged);
    importer->setHeaderLines(1);
    QCOMPARE(header.last().at(0).toString(), QStringLiteral("freq,re,im"));
    QCOMPARE(importer->status(), TextFileCurveImporter::NonNumericData);
    QCOMPARE(result.count(), 1);
    QCOMPARE(footer.count(), 0);
    importer->setIgnoreFooter(true);
    QCOMPARE(importer->status(), TextFileCurveImporter::ReadyForImport);
    QCOMPARE(footer.last().at(0).toString(), QStringLiteral("END\nsaved by meter"));
    QCOMPARE(importer->model()->rowCount(), 1025);
    importer->setIgnoreFooter(false);
    QCOMPARE(importer->status(), TextFileCurveImporter::NonNumericData);
    QCOMPARE(importer->model()->rowCount(), 1027);
}

void TestTextFileCurveImporter::optionsReEvaluate()
{
    // Semicolons, decimal commas and leading blanks.
    QByteArray text;
    for (int k = 0; k < 9; ++k)
        text += "  " + QByteArray::number(3 * k) + ";1,5;0\n";
    auto importer = importerOf(text);
    QCOMPARE(importer->status(), TextFileCurveImporter::ColumnsNotIdentified);
    importer->setSeparator(QRegularExpression(QStringLiteral("\\;")));
    QCOMPARE(importer->status(), TextFileCurveImporter::NonNumericData);
    importer->setLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(importer->status(), TextFileCurveImporter::ReadyForImport);
    QCOMPARE(importer->grid().sampleRate, 48000.0);
    QCOMPARE(importer->result().values[3].real(), 1.5f);
    // White space: the leading blanks make no empty first column.
    auto spaced = importerOf(curveLines(9, 24, 2.0, 0.0, ' ').replace("\n", " \n").prepend("   "));
    spaced->setSeparator(QRegularExpression(QStringLiteral("\\s+")));
    QCOMPARE(spaced->status(), TextFileCurveImporter::ReadyForImport);
    QCOMPARE(spaced->model()->columnCount(), 3);
    // A separator pattern of another kind goes through the expression.
    auto tabbed = importerOf(curveLines(9, 24, 2.0, 0.0, '\t'));
    tabbed->setSeparator(QRegularExpression(QStringLiteral("[\\t]+")));
    QCOMPARE(tabbed->status(), TextFileCurveImporter::ReadyForImport);
    tabbed->setColumnMode(7);
    QCOMPARE(tabbed->status(), TextFileCurveImporter::ColumnsNotIdentified);
    QCOMPARE(int(tabbed->result().values.n_elem), 0);
}

void TestTextFileCurveImporter::snapsSampleRates_data()
{
    QTest::addColumn<double>("kHz");
    QTest::addColumn<double>("snapped");
    QTest::newRow("48") << 48.0 << 48.0;
    QTest::newRow("47.9") << 47.9 << 48.0;
    QTest::newRow("45 is nearer 44.1 and within 5 %") << 45.0 << 44.1;
    QTest::newRow("46 is nearer 48") << 46.0 << 48.0;
    QTest::newRow("60") << 60.0 << -1.0;
    QTest::newRow("48000") << 48000.0 << -1.0;
    QTest::newRow("190") << 190.0 << 192.0;
    QTest::newRow("0") << 0.0 << -1.0;
}

void TestTextFileCurveImporter::snapsSampleRates()
{
    QFETCH(double, kHz);
    QFETCH(double, snapped);
    QCOMPARE(TextFileCurveImporter::snapSampleRate(kHz), snapped);
}

void TestTextFileCurveImporter::pressuresMatchNumpy_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("real/imag") << 0;
    QTest::newRow("magnitude/phase") << 1;
    QTest::newRow("level/phase") << 2;
}

void TestTextFileCurveImporter::pressuresMatchNumpy()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("curve.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray text;
        for (int k = 0; k < 33; ++k) {
            const double a = mode == 2 ? 60.0 + 1.25 * k : 0.05 * k - 0.4;
            const double b = mode == 0 ? 0.3 - 0.02 * k : -180.0 + 11.0 * k;
            text += QByteArray::number(24000.0 * k / 32, 'g', 12) + ',' + QByteArray::number(a, 'g', 12) + ','
                  + QByteArray::number(b, 'g', 12) + '\n';
        }
        // The reference level: 94 dB at phase 0 is about 1 Pa.
        QVERIFY(file.write(text) == text.size());
    }
    TextFileCurveImporter importer(path);
    importer.setColumnMode(mode);
    QCOMPARE(importer.status(), TextFileCurveImporter::ReadyForImport);
    const auto out = HalcyraTest::runPythonOracle(
        qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/pxl/measurement/curve_levels.py"),
        QJsonDocument(QJsonObject{{"file", path}, {"mode", mode}, {"delimiter", ","}}));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonArray re = out.json.object().value("re").toArray();
    const QJsonArray im = out.json.object().value("im").toArray();
    const arma::cx_fvec values = importer.result().values;
    QCOMPARE(int(values.n_elem), re.size());
    for (int k = 0; k < re.size(); ++k) {
        // Single-precision storage: a relative error of a few float epsilons of
        // the magnitude (the phase is rounded to float before its sine and cosine).
        const double scale = std::max(1e-9, std::hypot(re[k].toDouble(), im[k].toDouble()));
        QVERIFY2(std::abs(values[k].real() - re[k].toDouble()) <= 1e-6 * scale + 1e-12, qPrintable(QString::number(k)));
        QVERIFY2(std::abs(values[k].imag() - im[k].toDouble()) <= 1e-6 * scale + 1e-12, qPrintable(QString::number(k)));
    }
    if (mode == 2) {
        // 94 dB re 20 uPa is 1.0024 Pa.
        auto level = importerOf(curveLines(9, 24, 94.0, 0.0));
        level->setColumnMode(2);
        QVERIFY(std::abs(level->result().values[4].real() - 1.0024) < 1e-3);
        QCOMPARE(level->result().values[4].imag(), 0.0f);
    }
}

void TestTextFileCurveImporter::unreadableFiles()
{
    TextFileCurveImporter missing(QStringLiteral("/nonexistent/curve.txt"));
    QCOMPARE(missing.status(), TextFileCurveImporter::FileOpenFailed);
    QCOMPARE(missing.errorText(), QStringLiteral("File open failed."));
    QVERIFY(!missing.isFileRead());
    missing.setHeaderLines(2);
    QCOMPARE(missing.status(), TextFileCurveImporter::FileOpenFailed);

    auto oneLine = importerOf("0,1,0");
    QCOMPARE(oneLine->status(), TextFileCurveImporter::FileReadFailed);
    QCOMPARE(oneLine->errorText(), QStringLiteral("File read failed."));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(TextFileCurveImporter::maxFileSize + 1));
    file.close();
    TextFileCurveImporter huge(path);
    QCOMPARE(huge.status(), TextFileCurveImporter::FileReadFailed);
}

void TestTextFileCurveImporter::tableShowsTheRows()
{
    auto importer = importerOf("a,b\n0,1,0\n");
    StringTableModel *model = importer->model();
    // The line feed at the end leaves an empty last row.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 2);
    QCOMPARE(model->index(1, 2).data().toString(), QString());
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("b"));
    QVERIFY(!model->index(0, 1).data(Qt::EditRole).isValid());
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Real [Pa]"));
    importer->setColumnMode(2);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Magnitude [dB]"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Phase [°]"));
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QString());
    importer->setColumnMode(5);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toInt(), 2);
}

HALCYRA_TEST_MAIN(TestTextFileCurveImporter)
#include "tst_textfilecurveimporter.moc"
