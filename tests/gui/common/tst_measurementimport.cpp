// Measurement files of every format imported into a real designer project in
// a temporary folder: the file question and the failure boxes answered
// through the prompter, the text-curve dialog driven by its buttons, the rows,
// names, spectra and voltages stored, and the remembered folder.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "common/dialogs/importmeasurementfiles.h"
#include "common/dialogs/textfilecurveimportdialog.h"
#include "common/plots/measurementimportcurveplot.h"
#include "pxa/dsp/spkwriter.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/measurementlistmodel.h"
#include "support/designerrig.h"
#include "support/measurementimportsteps.h"
#include "support/measurementreaderfiles.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using namespace HalcyraTest;

namespace {

// An impulse response of s samples: 1 at sample 3, -0.5 at sample 4 and 0 elsewhere. s must be at
// least 5, or the writes run past the end; the callers pass 64 and 16.
QVector<float> importImpulse(int s)
{
    QVector<float> x(s, 0.0f);
    x[3] = 1.0f;
    x[4] = -0.5f;
    return x;
}

} // namespace

// Each test works on its own project, empty settings and a fresh prompter, because Qt Test calls
// init() before every test function and every data row. A test puts its file into the rig's folder
// with write(), runs the import through importFile(), then compares the measurement list, the
// boxes the prompter recorded and the "measurementPath" setting with their state before.
class TestMeasurementImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void importsEachFormat_data();
    void importsEachFormat();
    void failuresShowTheirBox_data();
    void failuresShowTheirBox();
    void textCurveThroughItsDialog();
    void textCurveOfNumbersThatAreNoneCannotBeConfirmed();
    void failedStoreShowsTheBox_data();
    void failedStoreShowsTheBox();
    void cancelAndRememberedFolder();
    void nonLatinFolder();

private:
    // Returns what the import returns: the row of the last measurement added, or -1 when nothing
    // was stored.
    int importFile(const QString &path);
    QString write(const QString &name, const QByteArray &bytes);

    // Owns the project and the temporary folder the files go to. It is declared before m_prompter,
    // so the prompter guard is destroyed first.
    std::unique_ptr<DesignerRig> m_rig;
    std::unique_ptr<RecordingPrompterGuard> m_prompter;
    // Never shown; it only gives the dialogs and boxes a parent whose address the tests can
    // compare.
    QWidget m_parent;
};

void TestMeasurementImport::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestMeasurementImport::init()
{
    // Leaves "measurementPath" unset, which the tests of a cancelled import rely on.
    useEmptyTestSettings(QStringLiteral("test_measurementimport"));
    // Ends the previous test's guard before the next is made. Assigning the new guard directly
    // would construct it while the old one still existed.
    m_prompter.reset();
    m_rig = std::make_unique<DesignerRig>();
    m_prompter = std::make_unique<RecordingPrompterGuard>();
}

QString TestMeasurementImport::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_rig->folder.filePath(name);
    // QVERIFY returns without a value when it fails, which a function returning QString cannot do,
    // so it sits in a lambda. A failed write is therefore recorded as a test failure, but the path
    // is still returned and the caller carries on.
    [&] { QVERIFY(writeFileBytes(path, bytes)); }();
    return path;
}

int TestMeasurementImport::importFile(const QString &path)
{
    (*m_prompter)->fileAnswer = path;
    // The file question is answered with the path set just above; an empty path stands for a
    // cancelled dialog.
    return importMeasurementFiles(QStringLiteral("Import Measurement"), m_rig->database->measurementModel(),
                                  &m_parent);
}

// Each format gives its row, its name, its spectrum on its grid and 2.83 V.
void TestMeasurementImport::importsEachFormat_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("points");

    // Two floats for each of the 17 points, 34 in all. The first of each pair rises with the
    // point, so the points differ from one another.
    QVector<float> frqValues;
    for (int i = 0; i < 17; ++i)
        frqValues << 1000.0f * float(i) << -500.0f;
    // The expected rate is 2000 · 16 · 0.01 = 320, where 16 is the number of points less one. It
    // is worked out in float before it is widened to double, because the file's 0.01 is a float
    // too.
    QTest::newRow("MLSSA") << "woofer.frq" << frqFileBytes(-17186, 0.01f, 17, frqValues) << QStringList{"woofer"}
                           << double(float(2000 * 16) * 0.01f) << 17;
    // The same bytes under an upper-case name: the suffix has to be recognised in capitals, while
    // the measurement keeps the case of its name.
    QTest::newRow("MLSSA in capitals") << "TWEETER.FRQ" << frqFileBytes(-17186, 0.01f, 17, frqValues)
                                       << QStringList{"TWEETER"} << double(float(2000 * 16) * 0.01f) << 17;
    // A length of 32 gives 32 / 2 + 1 = 17 points, so both value lists hold 17 entries.
    QTest::newRow("CLIO") << "mid.Mls" << mlsFileBytes(32, 48000, QVector<float>(17, 1.0f), QVector<float>(17, 0.5f))
                          << QStringList{"mid"} << 48000.0 << 17;
    // This file holds samples over time, not a spectrum: 64 of them become 64 / 2 + 1 = 33 points.
    QTest::newRow("CLIO Pocket") << "pocket.crp" << crpFileBytes(64, 96000, 1, 0, 60, importImpulse(64))
                                 << QStringList{"pocket"} << 96000.0 << 33;
    QTest::newRow("SPK one channel") << "one.spk" << importSpkBytes(1, 8193, 48000.0) << QStringList{"one"}
                                     << 48000.0 << 8193;
    // One file gives two measurements here, told apart by the channel number added to the name;
    // with one channel nothing is added.
    QTest::newRow("SPK two channels") << "two.SPK" << importSpkBytes(2, 1025, 44100.0)
                                      << QStringList{"two (Ch. 1)", "two (Ch. 2)"} << 44100.0 << 1025;
}

void TestMeasurementImport::importsEachFormat()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(double, rate);
    QFETCH(int, points);

    Pxl::MeasurementListModel *list = m_rig->database->measurementModel();
    // The rows are counted from here, so the test does not depend on what the rig's project
    // already holds.
    const int before = list->rowCount();
    const QString path = write(fileName, bytes);
    const int row = importFile(path);
    // Checked before the rows, so that an import that failed reports the text of its box and not
    // just a wrong count.
    QVERIFY2((*m_prompter)->boxes.isEmpty(), qPrintable((*m_prompter)->describeBoxes()));
    QCOMPARE(list->rowCount(), before + names.size());
    // With several channels the row returned is that of the last one: for two channels it is
    // before + 1.
    QCOMPARE(row, list->rowCount() - 1);
    for (int i = 0; i < names.size(); ++i) {
        // Column 0 of the list holds the id, by which voltage and spectrum are looked up, and
        // column 1 the name.
        const int id = list->data(list->index(before + i, 0)).toInt();
        QCOMPARE(list->data(list->index(before + i, 1)).toString(), names[i]);
        QCOMPARE(list->voltage(id), 2.83);
        const Pxa::SampledResponse stored = list->measurement(id);
        QCOMPARE(stored.grid.sampleRate, rate);
        // The grid and the values are stored side by side, so both lengths are compared.
        QCOMPARE(int(stored.grid.pointCount), points);
        QCOMPARE(int(stored.values.n_elem), points);
    }
    // The setting keeps the whole path of the file, not just its folder.
    QCOMPARE(QSettings().value(QStringLiteral("measurementPath")).toString(), path);
}

// Every failure: its box on the parent with the path as plain text, -1,
// nothing stored and the remembered file kept.
void TestMeasurementImport::failuresShowTheirBox_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("box");
    QTest::addColumn<qint64>("resizeTo"); // a sparse file of that size, 0: as written

    const QString mlssa = QStringLiteral("The MLSSA file %1 could not be read.");
    const QString clio = QStringLiteral("The CLIO file %1 could not be read.");
    const QString pocket = QStringLiteral("The CLIO Pocket file %1 could not be read.");
    const QString spk = QStringLiteral("The measurements in %1 could not be correctly imported.");
    QTest::newRow("MLSSA wrong tag") << "bad.frq" << frqFileBytes(1, 0.01f, 4, {}) << mlssa << qint64(0);
    // With one point, the rate worked out as for the good file would be 2000 · 0 · 0.01 = 0.
    QTest::newRow("MLSSA one point") << "single.frq" << frqFileBytes(-17186, 0.01f, 1, {1.0f, 1.0f}) << mlssa << qint64(0);
    // 2000 · 3 · 3e38 is about 1.8e42, far above the largest float of about 3.4e38.
    QTest::newRow("MLSSA infinite rate") << "huge.frq" << frqFileBytes(-17186, 3e38f, 4, {}) << mlssa << qint64(0);
    // A length of 16 calls for 9 points, but the file carries no values at all.
    QTest::newRow("CLIO short") << "bad.mls" << mlsFileBytes(16, 48000, {}, {}) << clio << qint64(0);
    QTest::newRow("CLIO Pocket kind 2") << "bad.crp" << crpFileBytes(16, 48000, 2, 0, 16, importImpulse(16)) << pocket << qint64(0);
    // Names that begin with "missing" are not written by the test, so the bytes stay empty.
    QTest::newRow("CLIO Pocket missing") << "missing.crp" << QByteArray() << pocket << qint64(0);
    // The values begin at byte 256, so cutting the file to 300 bytes leaves 44 of them, room for
    // 11 floats where 64 points are announced.
    QTest::newRow("SPK short") << "bad.spk" << importSpkBytes(1, 64, 48000.0).left(300) << spk << qint64(0);
    QTest::newRow("SPK one point") << "single.spk" << importSpkBytes(1, 1, 48000.0) << spk << qint64(0);
    QTest::newRow("SPK no points") << "empty.spk" << importSpkBytes(1, 0, 48000.0) << spk << qint64(0);
    // One byte above the limit. The file starts with valid contents and is then enlarged, so the
    // test data itself stays small.
    QTest::newRow("SPK above 256 MiB") << "huge.spk" << importSpkBytes(1, 8193, 48000.0) << spk
                                       << qint64(256 * 1024 * 1024 + 1);
    QTest::newRow("SPK missing") << "missing.spk" << QByteArray() << spk << qint64(0);
    // No answer to the text-curve dialog is prepared for this row: the failure has to come before
    // the dialog would wait for a button.
    QTest::newRow("text missing") << "missing.txt" << QByteArray()
                                  << QStringLiteral("The file %1 could not be read.") << qint64(0);
    // The tag is wrong as well, so the import fails and the box has to show a path that looks like
    // HTML exactly as it is.
    QTest::newRow("name like markup") << "<b>bold<i>.frq" << frqFileBytes(1, 0.01f, 4, {}) << mlssa << qint64(0);
    // Samples that are no numbers, and a step of 0, in every format.
    QVector<float> frqValues;
    // A single NaN among the 34 values, in the second float of point 5, is enough to refuse the
    // file.
    for (int i = 0; i < 17; ++i)
        frqValues << 1000.0f << (i == 5 ? std::nanf("") : -500.0f);
    QTest::newRow("MLSSA NaN sample") << "nan.frq" << frqFileBytes(-17186, 0.01f, 17, frqValues) << mlssa << qint64(0);
    QVector<float> re(17, 1.0f);
    re[3] = std::numeric_limits<float>::infinity();
    QTest::newRow("CLIO infinite sample") << "inf.mls" << mlsFileBytes(32, 48000, re, QVector<float>(17, 0.5f)) << clio
                                          << qint64(0);
    QByteArray nanSpk = importSpkBytes(1, 8193, 48000.0);
    const float nan = std::nanf("");
    // Overwrites float number 4000 behind the first 256 bytes, well within the 8193 points. The
    // bytes are copied because a position in a byte array need not be aligned for a float.
    std::memcpy(nanSpk.data() + 256 + 4 * 4000, &nan, sizeof nan);
    QTest::newRow("SPK NaN sample") << "nan.spk" << nanSpk << spk << qint64(0);
    QByteArray secondChannel = importSpkBytes(2, 1025, 44100.0);
    // Skips the 256 bytes in front, the 8 · 1025 bytes of the first channel and half of the second
    // channel's, then seven more floats: byte 12584. The first channel stays valid, so this row
    // shows that it is not stored alone when the second is refused.
    std::memcpy(secondChannel.data() + 256 + 8 * 1025 + 4 * 1025 + 4 * 7, &nan, sizeof nan);
    QTest::newRow("SPK NaN in the second channel") << "nan2.spk" << secondChannel << spk << qint64(0);
    // The smallest double as the rate: a step of 0.
    QTest::newRow("SPK angular step 0") << "step0.spk" << importSpkBytes(1, 8193, 4.9406564584124654e-324) << spk
                                        << qint64(0);
}

void TestMeasurementImport::failuresShowTheirBox()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, box);
    QFETCH(qint64, resizeTo);

    // A value set beforehand tells a setting that was kept from one that was overwritten or
    // removed.
    QSettings().setValue(QStringLiteral("measurementPath"), QStringLiteral("/earlier/file.spk"));
    Pxl::MeasurementListModel *list = m_rig->database->measurementModel();
    const int before = list->rowCount();
    const QString path = fileName.startsWith(QLatin1String("missing")) ? m_rig->folder.filePath(fileName)
                                                                       : write(fileName, bytes);
    // Has to follow write(), which would otherwise set the size again.
    if (resizeTo > 0)
        QVERIFY(QFile::resize(path, resizeTo));
    // Has to be set before the import. Qt Test also fails the test when an expected message never
    // comes, so every row must log a warning that begins in one of these two ways.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^(Importing|Failed to read spk)")));
    QCOMPARE(importFile(path), -1);
    // Exactly one box, checked before first() is read, since that needs a list that is not empty.
    QCOMPARE((*m_prompter)->boxes.size(), 1);
    const RecordingPrompter::Box &shown = (*m_prompter)->boxes.first();
    QCOMPARE(shown.parent.data(), &m_parent);
    QCOMPARE(shown.icon, QMessageBox::Critical);
    QCOMPARE(shown.title, QStringLiteral("Import Error"));
    QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(shown.shownText(), box.arg(path));
    QCOMPARE(list->rowCount(), before);
    QCOMPARE(QSettings().value(QStringLiteral("measurementPath")).toString(), QStringLiteral("/earlier/file.spk"));
}

// A name ending in ".frq.txt" is a text curve keeping its whole name; a
// cancelled text dialog stores nothing and shows no box.
void TestMeasurementImport::textCurveThroughItsDialog()
{
    Pxl::MeasurementListModel *list = m_rig->database->measurementModel();
    const int before = list->rowCount();
    const QString path = write(QStringLiteral("x.frq.txt"), importTextCurve(1025));

    QString title;
    // Prepared before the import, because importFile() does not return until the dialog has been
    // closed.
    answerTextCurveDialog(this, QDialogButtonBox::Cancel, &title);
    QCOMPARE(importFile(path), -1);
    QCOMPARE(title, QStringLiteral("Importing Curve from Text File ..."));
    QVERIFY((*m_prompter)->boxes.isEmpty());
    QCOMPARE(list->rowCount(), before);
    QVERIFY(!QSettings().contains(QStringLiteral("measurementPath")));

    // Without this the second comparison could pass on the title left from the cancelled dialog.
    title.clear();
    answerTextCurveDialog(this, QDialogButtonBox::Ok, &title);
    const int row = importFile(path);
    QCOMPARE(title, QStringLiteral("Importing Curve from Text File ..."));
    QVERIFY2((*m_prompter)->boxes.isEmpty(), qPrintable((*m_prompter)->describeBoxes()));
    QCOMPARE(row, before);
    // The other formats drop their suffix from the name; a text curve keeps it.
    QCOMPARE(list->data(list->index(row, 1)).toString(), QStringLiteral("x.frq.txt"));
    const int id = list->data(list->index(row, 0)).toInt();
    QCOMPARE(list->voltage(id), 2.83);
    QCOMPARE(int(list->measurement(id).grid.pointCount), 1025);
    QCOMPARE(QSettings().value(QStringLiteral("measurementPath")).toString(), path);
}

// "nan" and "inf" read as numbers, yet the dialog does not offer them for
// import: OK stays off and nothing is stored.
void TestMeasurementImport::textCurveOfNumbersThatAreNoneCannotBeConfirmed()
{
    Pxl::MeasurementListModel *list = m_rig->database->measurementModel();
    const int before = list->rowCount();
    // The line break at the start of the pattern ties it to the beginning of a line, so a longer
    // frequency ending in the same digits is not touched. If the pattern were not found the curve
    // would stay valid and the import would succeed, failing the test below.
    const QString path =
        write(QStringLiteral("nan.txt"), importTextCurve(1025).replace("\n46.875,1.0,", "\n46.875,nan,"));
    QString title;
    answerTextCurveDialog(this, QDialogButtonBox::Ok, &title, QStringLiteral("measurementimport_nan"));
    QCOMPARE(importFile(path), -1);
    // The helper reports this in place of the dialog's title when the button it was to press is
    // off.
    QCOMPARE(title, QStringLiteral("button disabled"));
    QVERIFY((*m_prompter)->boxes.isEmpty());
    QCOMPARE(list->rowCount(), before);
}

// A measurement the project refuses to store is reported as a failure, not
// taken for a cancel.
void TestMeasurementImport::failedStoreShowsTheBox_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("box");
    QVector<float> frqValues;
    for (int i = 0; i < 17; ++i)
        frqValues << 1000.0f * float(i) << -500.0f;
    QTest::newRow("text") << "curve.txt" << importTextCurve(1025) << QStringLiteral("The file %1 could not be read.");
    QTest::newRow("MLSSA") << "woofer.frq" << frqFileBytes(-17186, 0.01f, 17, frqValues)
                           << QStringLiteral("The MLSSA file %1 could not be read.");
}

void TestMeasurementImport::failedStoreShowsTheBox()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, box);
    Pxl::MeasurementListModel *list = m_rig->database->measurementModel();
    const int before = list->rowCount();
    // A temporary trigger exists only for the connection that created it, so it is made on the
    // project's own connection. It turns every insert into the table into an error and is gone
    // with the connection, before the next row's project is used.
    QSqlQuery refuse(m_rig->database->database());
    QVERIFY2(refuse.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_measurements BEFORE INSERT ON measurements "
                                        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;")),
             qPrintable(refuse.lastError().text()));
    const QString path = write(fileName, bytes);
    QString title;
    // Only the text curve asks through a dialog; for the MLSSA row there would be no dialog to
    // answer.
    if (fileName.endsWith(QLatin1String(".txt")))
        answerTextCurveDialog(this, QDialogButtonBox::Ok, &title, QStringLiteral("measurementimport_refused"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Importing .*could not be stored$")));
    // The trigger's own words must appear in the warning, which proves that the insert was refused
    // and that the file did not fail for some other reason.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to store measurement.*refused by the test")));
    QCOMPARE(importFile(path), -1);
    QCOMPARE((*m_prompter)->boxes.size(), 1);
    QCOMPARE((*m_prompter)->boxes.first().shownText(), box.arg(path));
    QCOMPARE(list->rowCount(), before);
}

// The dialog starts in the documents folder, then at the last file imported;
// cancelling returns -1, shows nothing and keeps the setting.
void TestMeasurementImport::cancelAndRememberedFolder()
{
    QCOMPARE(importFile(QString()), -1);
    QCOMPARE((*m_prompter)->fileDialogs.size(), 1);
    const RecordingPrompter::FileDialog first = (*m_prompter)->fileDialogs.first();
    QVERIFY(!first.save);
    QCOMPARE(first.parent.data(), &m_parent);
    QCOMPARE(first.caption, QStringLiteral("Import Measurement"));
    QCOMPARE(first.directory, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QCOMPARE(first.filter, QStringLiteral("SPK files (*.spk);;MLSSA frequency domain files (*.frq);;CLIO mls files "
                                          "(*.mls);;CLIO Pocket crp files (*.crp);;Text files (*.txt *.csv);;All "
                                          "files (*)"));
    QVERIFY((*m_prompter)->boxes.isEmpty());
    QVERIFY(!QSettings().contains(QStringLiteral("measurementPath")));

    const QString good = write(QStringLiteral("good.spk"), importSpkBytes(1, 65, 48000.0));
    // A successful import is what moves the starting point; the cancelled one before it left the
    // setting unset.
    QVERIFY(importFile(good) >= 0);
    QCOMPARE(importFile(QString()), -1);
    QCOMPARE((*m_prompter)->fileDialogs.last().directory, good);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Importing MLSSA file failed:")));
    QCOMPARE(importFile(write(QStringLiteral("bad.frq"), QByteArray("nonsense"))), -1);
    // The failed import asked for its file before it failed, so one more dialog is needed to see
    // where the next one starts.
    QCOMPARE(importFile(QString()), -1);
    QCOMPARE((*m_prompter)->fileDialogs.last().directory, good);
}

// Files in folders with non-Latin names import in every format.
void TestMeasurementImport::nonLatinFolder()
{
    const QString folder = QStringLiteral("Messungen äöü 測定 ñ");
    QVERIFY(QDir(m_rig->folder.path()).mkpath(folder));
    Pxl::MeasurementListModel *list = m_rig->database->measurementModel();
    // Small valid files: 9 points of two floats make 18 values, and a length of 16 gives 16 / 2 +
    // 1 = 9 points.
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("Hochtöner.frq"), frqFileBytes(-17186, 0.01f, 9, QVector<float>(18, 1.0f))},
        {QStringLiteral("Mittelton ü.mls"), mlsFileBytes(16, 48000, QVector<float>(9, 1.0f), QVector<float>(9, 0.0f))},
        {QStringLiteral("Tasche é.crp"), crpFileBytes(16, 48000, 0, 0, 16, importImpulse(16))},
        {QStringLiteral("Bass ß.spk"), importSpkBytes(1, 17, 48000.0)},
    };
    for (const auto &file : files) {
        const int row = importFile(write(folder + QLatin1Char('/') + file.first, file.second));
        QVERIFY2(row >= 0, qPrintable(file.first + QLatin1Char(' ') + (*m_prompter)->describeBoxes()));
        // completeBaseName() cuts only the last suffix, so "Bass ß.spk" is expected as "Bass ß".
        QCOMPARE(list->data(list->index(row, 1)).toString(), QFileInfo(file.first).completeBaseName());
    }
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it.
HALCYRA_WIDGET_TEST_MAIN(TestMeasurementImport)
#include "tst_measurementimport.moc"
