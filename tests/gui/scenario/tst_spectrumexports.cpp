// The spectrum view's exports: the table's bytes, SPK files read back by the
// project's reader and by an independent Python reader, the staircase of band
// levels, and the failures each export reports.

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <unistd.h>
#include <memory>

#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/spkreader.h"
#include "scenario/analysis/spectrumexports.h"
#include "support/pythonoracle.h"
#include "support/recordingprompter.h"
#include "support/widgettestmain.h"

using namespace SpectrumExports;

namespace {

// Band levels at octave centres, as band curves are.
QVector<QPointF> spectrumExportOctaves(double offset)
{
    // The level rises by 1 dB per band: an offset of 80 gives 80 to 84 dB. The centres are the
    // same for every offset, so curves made here can be exported together.
    QVector<QPointF> points;
    const double centres[] = {125.0, 250.0, 500.0, 1000.0, 2000.0};
    for (int i = 0; i < 5; ++i)
        points.append(QPointF(centres[i], offset + i));
    return points;
}

QByteArray spectrumExportRead(const QString &path)
{
    // The marker makes a missing file differ from an empty one when the bytes are compared.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Each export test sets the recording prompter's file answer, runs an export and then checks the
// file, the recorded dialogs and boxes, and the stored folder. All tests share one temporary
// folder, so each uses file names of its own.
class TestSpectrumExports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // A folder stored by one test would change the suggested path in the next, and some tests
        // check that no folder is stored at all.
        QSettings().clear();
        QVERIFY(m_folder.isValid());
    }

    void staircase_data();
    void staircase();
    void selection();
    void csvExport();
    void positionSpkFile();
    void firSpkFile();
    void tooManyCurvesRefused();
    void unwritableFolderReported();
    void cancelledChangesNothing();

private:
    QTemporaryDir m_folder;
};

// Between two bands the step lies at the arithmetic mean of the centres, and outside them the end
// bands carry on. The levels 0, -20 and 20 dB give magnitudes 1, 0.1 and 10.
void TestSpectrumExports::staircase_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("magnitude");
    const QVector<QPointF> bands{{100.0, 0.0}, {200.0, -20.0}, {400.0, 20.0}};
    QTest::newRow("below the first band") << bands << 10.0 << 1.0;
    QTest::newRow("on the first centre") << bands << 100.0 << 1.0;
    // Tells the arithmetic mean, 150 Hz, from the geometric one, about 141.4 Hz, which would
    // already give 0.1 here.
    QTest::newRow("nearer the lower") << bands << 149.0 << 1.0;
    // A tie goes to the upper band: 150 is 50 Hz from both centres, and the result is that of -20
    // dB.
    QTest::newRow("midway takes the upper") << bands << 150.0 << 0.1;
    QTest::newRow("nearer the upper") << bands << 151.0 << 0.1;
    // (200 + 400) / 2 = 300, again a tie, so the 20 dB of the upper band apply.
    QTest::newRow("midway, second pair") << bands << 300.0 << 10.0;
    QTest::newRow("above the last band") << bands << 24000.0 << 10.0;
    // A lone point has no neighbour to form a step with, so its level holds at every frequency, 0
    // Hz included: -6 dB is 10^-0.3, about 0.501.
    QTest::newRow("single point, below") << QVector<QPointF>{{1000.0, -6.0}} << 0.0 << std::pow(10.0, -0.3);
    QTest::newRow("single point, above") << QVector<QPointF>{{1000.0, -6.0}} << 5000.0 << std::pow(10.0, -0.3);
}

// Magnitudes 10^(L/20) in single precision: 1e-6 relative.
void TestSpectrumExports::staircase()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(double, frequency);
    QFETCH(double, magnitude);
    const arma::cx_fvec channel = channelFromCurve({frequency}, points);
    QCOMPARE(channel.n_elem, arma::uword(1));
    // The tolerance scales with the expected value, so that 0.1 and 10 are held to the same
    // precision.
    QVERIFY2(std::abs(double(channel[0].real()) - magnitude) <= 1e-6 * magnitude,
             qPrintable(QString::number(double(channel[0].real()))));
    // Band levels carry no phase, so the imaginary part is exactly zero.
    QCOMPARE(channel[0].imag(), 0.0f);
}

void TestSpectrumExports::selection()
{
    // Has to come before the call that logs. An expected message that does not arrive fails the
    // test, so these two lines also check what is logged.
    QTest::ignoreMessage(QtInfoMsg, "Spectrum export leaves out \"Empty\": it has no points or other frequencies "
                                    "than the first curve");
    QTest::ignoreMessage(QtInfoMsg, "Spectrum export leaves out \"Thirds\": it has no points or other frequencies "
                                    "than the first curve");
    // "Empty" comes first but has no points, so "A" sets the frequencies. "Thirds" shares 125 Hz
    // with it but not the rest and is left out. "B" has other levels at the same centres and
    // stays, in input order.
    const Selection s = selectCurves({{QStringLiteral("Empty"), {}},
                                      {QStringLiteral("A"), spectrumExportOctaves(80.0)},
                                      {QStringLiteral("Thirds"), {{125.0, 1.0}, {160.0, 2.0}}},
                                      {QStringLiteral("B"), spectrumExportOctaves(70.0)}});
    QCOMPARE(s.curves.size(), 2);
    QCOMPARE(s.curves.at(1).name, QStringLiteral("B"));
    QCOMPARE(s.leftOut, (QStringList{QStringLiteral("Empty"), QStringLiteral("Thirds")}));
}

// The dialog's answer without extension gets ".csv"; the bytes are worked
// out by hand; the folder is stored after the success.
void TestSpectrumExports::csvExport()
{
    RecordingPrompterGuard prompter;
    prompter->fileAnswer = m_folder.filePath(QStringLiteral("levels"));
    // The tab in the first name would split the header into an extra column, since tabs separate
    // the fields; it comes out as a space. 71.005 is stored as a double slightly below that value,
    // so two decimals give 71.00.
    const QVector<Curve> curves{{QStringLiteral("FOH\tleft"), {{125.0, 80.456}, {250.0, -3.456}}},
                                {QStringLiteral("Balcony"), {{125.0, 70.0}, {250.0, 71.005}}}};
    QVERIFY(exportCsv(nullptr, curves));
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.first().caption, QStringLiteral("Export Spectra to CSV..."));
    QCOMPARE(prompter->fileDialogs.first().filter, QStringLiteral("CSV - Comma Separated Values (*.csv)"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no stored folder, the suggestion falls back to the documents folder.
    QCOMPARE(prompter->fileDialogs.first().directory, QDir(documents).filePath(QStringLiteral("spectra.csv")));
    QCOMPARE(spectrumExportRead(m_folder.filePath(QStringLiteral("levels.csv"))),
             QByteArray("f [Hz]\tFOH left\tBalcony\n125.00\t80.46\t70.00\n250.00\t-3.46\t71.00\n"));
    // The folder is stored, not the chosen file.
    QCOMPARE(QSettings().value(QStringLiteral("csvSpectraPath")).toString(), m_folder.path());
    QVERIFY(prompter->boxes.isEmpty());
    // The next export suggests its default name in that folder.
    QVERIFY(exportCsv(nullptr, curves));
    QCOMPARE(prompter->fileDialogs.at(1).directory, m_folder.filePath(QStringLiteral("spectra.csv")));
}

// Three curves: channel count 3 at byte 14 and 256 + 3 * 65544 bytes, read
// back by the project's reader and by the Python one (header bytes at their
// offsets, zeros where the layout has them, staircase values).
void TestSpectrumExports::positionSpkFile()
{
    RecordingPrompterGuard prompter;
    const QString path = m_folder.filePath(QStringLiteral("positions.spk"));
    prompter->fileAnswer = path;
    // The offsets make the curves start at magnitudes 1, 0.1 and 10, so channels written in the
    // wrong order would show.
    const QVector<Curve> curves{{QStringLiteral("A"), spectrumExportOctaves(0.0)},
                                {QStringLiteral("B"), spectrumExportOctaves(-20.0)},
                                {QStringLiteral("C"), spectrumExportOctaves(20.0)}};
    QVERIFY(exportPositionSpk(nullptr, curves));
    QCOMPARE(prompter->fileDialogs.first().caption, QStringLiteral("Export Position Spectra to SPK..."));
    QCOMPARE(QSettings().value(QStringLiteral("spkSpectraPath")).toString(), m_folder.path());
    // 8193 points of two 4-byte floats make 65544 bytes per channel, so three channels and the
    // leading 256 bytes come to 196888.
    QCOMPARE(QFileInfo(path).size(), qint64(256 + 3 * 65544));

    // The reader takes over the stream. Its channels are read one after another, so the first
    // readChannel() gives A and the second B.
    Pxa::SpkReader reader(std::make_unique<std::ifstream>(path.toStdString(), std::ios::binary));
    QCOMPARE(reader.channelCount(), 3);
    QCOMPARE(reader.grid().pointCount, 8193u);
    // At 48 kHz the 8193 points run from 0 Hz to 24 kHz in steps of 24000 / 8192, about 2.93 Hz,
    // so index 8192 is the last.
    QCOMPARE(reader.grid().sampleRate, 48000.0);
    const arma::cx_fvec a = reader.readChannel();
    QCOMPARE(a[0].real(), 1.0f);   // 0 Hz: below the first band, 0 dB
    QCOMPARE(a[8192].real(), float(std::pow(10.0, 4.0 / 20.0))); // 24 kHz: the last band
    const arma::cx_fvec b = reader.readChannel();
    // 0.1 has no exact single precision form, hence a tolerance where A's 1.0 is compared
    // directly.
    QVERIFY(std::abs(b[0].real() - 0.1f) < 1e-7f);

    // A layout mistake shared by the writer and SpkReader would cancel out above; a separate
    // reader shows it.
    const auto out = HalcyraTest::runPythonOracle(QStringLiteral(SCENARIO_TEST_DIR "/spk_reference.py"),
                                                  QJsonDocument(QJsonObject{{"path", path}}));
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QJsonObject o = out.json.object();
    QCOMPARE(o.value("count").toInt(), 8193);
    QCOMPARE(o.value("rate").toDouble(), 48000.0);
    QCOMPARE(o.value("channels").toInt(), 3);
    QCOMPARE(o.value("b16").toInt(), 1);
    QCOMPARE(o.value("b27").toInt(), 1);
    QCOMPARE(o.value("b28").toInt(), 1);
    QCOMPARE(o.value("f31").toDouble(), 1.0);
    QCOMPARE(o.value("f135").toDouble(), 100.0);
    QCOMPARE(o.value("f143").toDouble(), 100.0);
    QCOMPARE(o.value("f151").toDouble(), 1.0);
    QVERIFY(o.value("zeros").toBool());
    QCOMPARE(o.value("size").toInt(), 256 + 3 * 65544);
    // Channel C: 20 dB below its first band (10.0), 24 dB above its last;
    // single precision, 1e-6 relative.
    const QJsonArray c = o.value("values").toArray().at(2).toArray();
    QCOMPARE(c.size(), 3);
    QVERIFY(std::abs(c.at(0).toArray().at(0).toDouble() - 10.0) < 1e-5);
    QVERIFY(std::abs(c.at(2).toArray().at(0).toDouble() - std::pow(10.0, 1.2)) < 1e-4);
    // The imaginary parts are zero in the file as well, not just in the computed channel.
    for (const QJsonValue &v : c)
        QCOMPARE(v.toArray().at(1).toDouble(), 0.0);
}

void TestSpectrumExports::firSpkFile()
{
    RecordingPrompterGuard prompter;
    // Given without extension, so the export has to append ".spk", the name opened below.
    const QString path = m_folder.filePath(QStringLiteral("fir"));
    prompter->fileAnswer = path;
    auto filter = std::make_shared<Pxa::GainDelayPhaseFilter>(0.0, 0.5, 0.0);
    QVERIFY(exportFirSpk(nullptr, filter));
    QCOMPARE(prompter->fileDialogs.first().caption, QStringLiteral("Export FIR Spectrum to SPK..."));
    Pxa::SpkReader reader(std::make_unique<std::ifstream>((path + ".spk").toStdString(), std::ios::binary));
    QCOMPARE(reader.channelCount(), 1);
    const arma::cx_fvec h = reader.readChannel();
    // 0.5 is exact in single precision, so the value can be compared without tolerance. The zero
    // imaginary part shows that the filter adds no phase at this point.
    QCOMPARE(h[100], std::complex<float>(0.5f, 0.0f));
    // Without a filter there is nothing to export, and the call reports failure.
    QVERIFY(!exportFirSpk(nullptr, nullptr));
}

void TestSpectrumExports::tooManyCurvesRefused()
{
    RecordingPrompterGuard prompter;
    const QString path = m_folder.filePath(QStringLiteral("many.spk"));
    prompter->fileAnswer = path;
    QVector<Curve> curves;
    // 256 is one more than the limit. All curves share the same centres, so none is left out by
    // the selection and the message counts all 256.
    for (int i = 0; i < 256; ++i)
        curves.append({QString::number(i), spectrumExportOctaves(i)});
    QVERIFY(!exportPositionSpk(nullptr, curves));
    // The refusal comes before a file is created, so no empty or partial file is left.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Failed Exporting Spectra"));
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("The file \"%1\" was not written: an SPK file holds at most 255 curves, 256 are complete.")
                 .arg(path));
    QVERIFY(!QSettings().contains(QStringLiteral("spkSpectraPath")));
    // Exactly 255 curves must pass, under the same name that was just refused.
    curves.removeLast();
    QVERIFY(exportPositionSpk(nullptr, curves));
    // 256 + 255 * 65544 = 16713976 bytes.
    QCOMPARE(QFileInfo(path).size(), qint64(256) + 255 * qint64(65544));
}

// A folder that does not exist: both kinds report it and keep the setting.
void TestSpectrumExports::unwritableFolderReported()
{
    RecordingPrompterGuard prompter;
    // Filled in beforehand, so that a failed export that stored its folder, or cleared the entry,
    // would be noticed.
    QSettings().setValue(QStringLiteral("csvSpectraPath"), QStringLiteral("/earlier"));
    QSettings().setValue(QStringLiteral("spkSpectraPath"), QStringLiteral("/earlier"));
    // The subfolder "missing" is not created, and the exports are expected not to create it
    // either.
    const QString csv = m_folder.filePath(QStringLiteral("missing/out.csv"));
    const QString spk = m_folder.filePath(QStringLiteral("missing/out.spk"));
    const QVector<Curve> curves{{QStringLiteral("A"), spectrumExportOctaves(0.0)}};
    prompter->fileAnswer = csv;
    QVERIFY(!exportCsv(nullptr, curves));
    prompter->fileAnswer = spk;
    QVERIFY(!exportPositionSpk(nullptr, curves));
    // One box for each failed export, in the order of the calls.
    QCOMPARE(prompter->boxes.size(), 2);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Failed Exporting Spectra"));
    QCOMPARE(prompter->boxes.at(0).text, QStringLiteral("The file \"%1\" could not be opened for writing.").arg(csv));
    QCOMPARE(prompter->boxes.at(1).text, QStringLiteral("The file \"%1\" could not be opened for writing.").arg(spk));
    QCOMPARE(QSettings().value(QStringLiteral("csvSpectraPath")).toString(), QStringLiteral("/earlier"));
    QCOMPARE(QSettings().value(QStringLiteral("spkSpectraPath")).toString(), QStringLiteral("/earlier"));

    // A failed export over an earlier file leaves it as it was.
    const QString earlier = m_folder.filePath(QStringLiteral("kept.csv"));
    QFile file(earlier);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("earlier");
    file.close();
    QString error;
    // First a save that succeeds, to show that an existing file is replaced as a whole: "earlier"
    // becomes "new" with nothing left of the longer text.
    QVERIFY(saveBytes(earlier, "new", &error));
    QCOMPARE(spectrumExportRead(earlier), QByteArray("new"));
    // The folder loses its write permission, the file does not. A save that opened kept.csv in
    // place would still succeed and overwrite it; the test expects failure with the old bytes
    // kept.
    QVERIFY(QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool written = saveBytes(earlier, "lost", &error);
    // Restored before any check can leave the function, because the folder is shared with the
    // other tests and has to be removable at the end.
    QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Permission bits do not stop root, so the save may succeed there and the checks below would
    // mean nothing.
    if (::geteuid() == 0)
        QSKIP("root writes into a read-only folder");
    QVERIFY(!written);
    QCOMPARE(spectrumExportRead(earlier), QByteArray("new"));
}

void TestSpectrumExports::cancelledChangesNothing()
{
    RecordingPrompterGuard prompter;
    // An empty file name is how a cancelled file dialog answers.
    prompter->fileAnswer.clear();
    QVERIFY(!exportCsv(nullptr, {{QStringLiteral("A"), spectrumExportOctaves(0.0)}}));
    // Cancelling is no error: the export returns false without a message, unlike the failures
    // above.
    QVERIFY(prompter->boxes.isEmpty());
    QVERIFY(!QSettings().contains(QStringLiteral("csvSpectraPath")));
}

// Supplies main() for this test program; the moc include below belongs to the Q_OBJECT class
// declared in this .cpp file.
HALCYRA_WIDGET_TEST_MAIN(TestSpectrumExports)
#include "tst_spectrumexports.moc"
