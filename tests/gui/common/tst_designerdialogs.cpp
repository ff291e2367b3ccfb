/*
 * Drives the designer's import, device and duplicate dialogs and two smaller widgets the way a
 * user would, and compares what they show with what reaches the importers and the project
 * database. The import tests write a small text file to a temporary directory, build an importer
 * on it and hand that importer to the dialog. They then change the dialog's settings by keyboard
 * and read the status line, the preview and the OK button, which are found by object name. The
 * device editor works on a freshly created project, so its tests can compare stored values before
 * and after OK or Cancel. The last test opens four dialogs under a styled parent and checks that
 * they fit the screen.
 */
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

#include <qwt_plot_barchart.h>
#include <qwt_scale_div.h>

#include "common/dialogs/demodeviceeditordialog.h"
#include "common/dialogs/handlexoverduplicatesdialog.h"
#include "common/dialogs/textfilecurveimportdialog.h"
#include "common/dialogs/textfilefirimportdialog.h"
#include "common/indicators/plusminuswidget.h"
#include "common/plots/curveplotcurve.h"
#include "common/plots/measurementimportcurveplot.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/tables/windowstylesheets.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/demodevicesingletontable.h"
#include "pxl/db/projectsettings.h"
#include "pxl/measurement/textfilecurveimporter.h"
#include "pxl/measurement/textfilefirimporter.h"
#include "pxl/registry/dcruniversal.h"
#include "support/screenfitrow.h"
#include "support/xoverpresetfixture.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// Returns the full path of the written file, or an empty string if it could not be opened or
// written. The QFile is destroyed on return, which flushes and closes it, so an importer built on
// the path afterwards finds the complete content.
QString writeDialogTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too, so a truncated file is never passed on as a valid
    // one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Builds rows of frequency, level and 0, evenly spaced from 0 to lastFrequency. With 1025 rows up
// to 24000 the step is 24000 / 1024 = 23.4375, so the second row reads 23.4375,94.06,0. The count
// must be at least 2, because the step divides by count - 1. Every row ends with a newline, so
// splitting the result at newlines gives one extra, empty element.
QByteArray dialogCurveLines(int count, double lastFrequency)
{
    QByteArray out;
    for (int k = 0; k < count; ++k) {
        const double level = 94.0 + 6.0 * std::sin(k * 0.01);
        // Ten significant digits keep a frequency such as 23976.5625 exact. The default of six
        // would round it to 23976.6 and make the spacing uneven, which the importer rejects.
        out += QByteArray::number(lastFrequency * k / (count - 1), 'g', 10) + ',' + QByteArray::number(level) + ",0\n";
    }
    return out;
}

// The exact style sheet text expected on a status label that reports a problem. The tests compare
// it as a string, so a change in spacing or colour notation in the dialogs shows up here.
QString alertStyle()
{
    return QStringLiteral("color: ") + GlobalStyleParams::instance()->alertFontColor().name();
}

// Chooses a combo box entry with the keyboard, as a user would.
void chooseEntry(QComboBox *box, int index)
{
    // The key events go straight to the box, and each press moves by one entry. Going from 0 to 2
    // therefore passes through 1, and the dialog reacts to that entry as well.
    box->setFocus();
    // The index must be an existing entry: at the end of the list another key press changes
    // nothing and the loop would not end.
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

// Toggles a check box with the space bar, as a user tabbing through the form.
void toggleCheck(QCheckBox *box)
{
    // The space bar flips the state instead of setting it, so the result depends on the state
    // before, and a second call restores it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

} // namespace

// Every test builds its own widgets, files and projects, so the slots do not depend on each
// other's order. A slot ending in _data supplies the rows for the slot of the same name.
class TestDesignerDialogs : public QObject
{
    Q_OBJECT

private slots:
    void plusMinusReportsEnabledClicks();
    void importPlotShowsSensitivity();
    void curveDialogFollowsTheImporter();
    void curveDialogFooterAndOptions();
    void curveDialogNamesTheRowOfAnUnevenStep();
    void firDialogStates_data();
    void firDialogStates();
    void firDialogSeparatorChange();
    void demoDeviceEditor_data();
    void demoDeviceEditor();
    void dialogsFitTheScreen_data();
    void dialogsFitTheScreen();
};

// The spies are never cleared, so the expected counts add up over the three rounds of clicks.
void TestDesignerDialogs::plusMinusReportsEnabledClicks()
{
    PlusMinusWidget widget;
    widget.show();
    auto *plus = widget.findChild<QPushButton *>(QStringLiteral("plusButton"));
    auto *minus = widget.findChild<QPushButton *>(QStringLiteral("minusButton"));
    QVERIFY(plus && minus);
    QVERIFY(plus->isFlat() && minus->isFlat());
    QVERIFY(!plus->icon().isNull());
    QVERIFY(!minus->icon().isNull());
    QSignalSpy plusSpy(&widget, &PlusMinusWidget::plusClicked);
    QSignalSpy minusSpy(&widget, &PlusMinusWidget::minusClicked);
    QTest::mouseClick(plus, Qt::LeftButton);
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(plusSpy.count(), 1);
    QCOMPARE(minusSpy.count(), 1);
    // A disabled button swallows the click: the minus count stays at 1 while plus goes on to 2.
    // The second half swaps the roles and shows that a button can be enabled again.
    widget.setMinusEnabled(false);
    QTest::mouseClick(minus, Qt::LeftButton);
    QTest::mouseClick(plus, Qt::LeftButton);
    QCOMPARE(minusSpy.count(), 1);
    QCOMPARE(plusSpy.count(), 2);
    widget.setPlusEnabled(false);
    widget.setMinusEnabled(true);
    QTest::mouseClick(plus, Qt::LeftButton);
    QTest::mouseClick(minus, Qt::LeftButton);
    QCOMPARE(plusSpy.count(), 2);
    QCOMPARE(minusSpy.count(), 2);
    SAVE_SCREENSHOT(&widget, QStringLiteral("plusminuswidget_plus_disabled"));
}

// Checks the empty plot's titles, ranges and pen first, then that setCurve() pairs its two lists
// by position.
void TestDesignerDialogs::importPlotShowsSensitivity()
{
    MeasurementImportCurvePlot plot;
    plot.resize(600, 200);
    // Qwt works out the scale divisions during a replot, so the axis bounds below can be read only
    // after it, even though the plot has not been shown yet.
    plot.replot();
    QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("frequency [Hz]"));
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("sensitivity [dB]"));
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).lowerBound(), 70.0);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).upperBound(), 130.0);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound(), 20.0);
    QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).upperBound(), 20000.0);
    QCOMPARE(plot.curve()->pen().color(), QColor::fromHsv(217, 90, 200));
    QCOMPARE(plot.curve()->pen().widthF(), 2.0);
    plot.setCurve({20.0, 1000.0, 20000.0}, {80.0, 100.0, 90.0});
    QCOMPARE(int(plot.curve()->dataSize()), 3);
    QCOMPARE(plot.curve()->sample(1), QPointF(1000.0, 100.0));
    plot.show();
    SAVE_SCREENSHOT(&plot, QStringLiteral("measurementimportcurveplot"));
}

// Walks one valid file from ready to rejected by changing a single setting, and checks that
// status, numbers, preview and OK button change together.
void TestDesignerDialogs::curveDialogFollowsTheImporter()
{
    QTemporaryDir dir;
    const QString path = writeDialogTestFile(dir, QStringLiteral("curve.txt"), dialogCurveLines(1025, 24000));
    Pxl::TextFileCurveImporter importer(path);
    TextFileCurveImportDialog dialog(&importer);
    dialog.show();
    auto *status = dialog.findChild<QLabel *>(QStringLiteral("statusLabel"));
    auto *rate = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("sampleRateBox"));
    auto *lines = dialog.findChild<QSpinBox *>(QStringLiteral("lineCountBox"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    auto *columns = dialog.findChild<QComboBox *>(QStringLiteral("columnsBox"));
    auto *plot = dialog.findChild<MeasurementImportCurvePlot *>(QStringLiteral("previewPlot"));
    QVERIFY(status && rate && lines && buttons && columns && plot);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Importing Curve from Text File ..."));
    QCOMPARE(status->text(), QStringLiteral("Ready for import"));
    QVERIFY(status->styleSheet().isEmpty());
    // The sample rate is derived from the file: its highest frequency, 24000 Hz, is half the rate.
    QCOMPARE(rate->text(), QStringLiteral("48.0 kHz"));
    // 1025 is 2^10 + 1, a count the importer accepts.
    QCOMPARE(lines->value(), 1025);
    QVERIFY(buttons->button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(int(plot->curve()->dataSize()), 1025);
    // Levels in dB: about 94 dB re 20 uPa in the preview.
    chooseEntry(columns, 2);
    QCOMPARE(importer.columnMode(), 2);
    // The first row has k = 0, where the sine is 0, so its level is exactly 94 in the file and
    // must arrive unshifted in the preview.
    QVERIFY(std::abs(plot->curve()->sample(0).y() - 94.0) < 0.01);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("textfilecurveimportdialog_ready"));

    // Past the first data line the header grows and the count goes wrong.
    auto *header = dialog.findChild<QSpinBox *>(QStringLiteral("headerLinesBox"));
    // One step up moves the first data row into the header. That leaves 1024 rows, which is not of
    // the form 2^N + 1.
    header->setFocus();
    QTest::keyClick(header, Qt::Key_Up);
    QCOMPARE(dialog.findChild<QPlainTextEdit *>(QStringLiteral("headerText"))->toPlainText(),
             QString::fromLatin1(dialogCurveLines(1025, 24000).split('\n').first()));
    QCOMPARE(status->text(), QStringLiteral("Number of samples needs to be 2^N+1"));
    QCOMPARE(status->styleSheet(), alertStyle());
    // On a rejected file the derived values fall back to 0 and the preview is emptied, so no
    // numbers from the earlier valid state remain on display.
    QCOMPARE(rate->value(), 0.0);
    QCOMPARE(lines->value(), 0);
    QVERIFY(!buttons->button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(int(plot->curve()->dataSize()), 0);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("textfilecurveimportdialog_wrong_count"));
}

// Solves a file's problems one setting at a time: separator, decimal mark, then footer. The status
// line reports the problem that is left after each step, so the order of the steps decides which
// texts are expected.
void TestDesignerDialogs::curveDialogFooterAndOptions()
{
    QTemporaryDir dir;
    // Nine rows, 2^3 + 1, spaced by 3 Hz, with leading blanks, semicolons and decimal commas,
    // followed by one line of words.
    QByteArray text;
    for (int k = 0; k < 9; ++k)
        text += "  " + QByteArray::number(3 * k) + ";1,5;0\n";
    text += "saved by the analyser\n";
    const QString path = writeDialogTestFile(dir, QStringLiteral("semicolons.txt"), text);
    Pxl::TextFileCurveImporter importer(path);
    TextFileCurveImportDialog dialog(&importer);
    dialog.show();
    auto *status = dialog.findChild<QLabel *>(QStringLiteral("statusLabel"));
    auto *footer = dialog.findChild<QPlainTextEdit *>(QStringLiteral("footerText"));
    auto *ok = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
    // The starting separator is the comma, which cuts a row such as 0;1,5;0 in the wrong place, so
    // the columns are not found.
    QCOMPARE(status->text(), QStringLiteral("Required columns are not identified"));
    QVERIFY(!footer->isVisible());
    chooseEntry(dialog.findChild<QComboBox *>(QStringLiteral("separatorBox")), 1);
    // The semicolon now yields the columns, but 1,5 is not yet a number.
    QCOMPARE(status->text(), QStringLiteral("Some values couldn't be identified as numbers"));
    chooseEntry(dialog.findChild<QComboBox *>(QStringLiteral("decimalMarkBox")), 1);
    // The text stays the same for another reason: the decimal commas are read now, and the closing
    // line of words is what still fails.
    QCOMPARE(status->text(), QStringLiteral("Some values couldn't be identified as numbers"));
    QVERIFY(!ok->isEnabled());
    auto *ignore = dialog.findChild<QCheckBox *>(QStringLiteral("ignoreFooterBox"));
    toggleCheck(ignore);
    QVERIFY(footer->isVisible());
    QCOMPARE(footer->toPlainText(), QStringLiteral("saved by the analyser\n"));
    QCOMPARE(status->text(), QStringLiteral("Ready for import"));
    QVERIFY(ok->isEnabled());
    // The decimal comma has been understood: 1,5 arrives as 1.5 and not as 1 or 15.
    QCOMPARE(importer.result().values[0].real(), 1.5f);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("textfilecurveimportdialog_footer"));
    // Counting the last line as data again brings the error back, so the option works in both
    // directions.
    toggleCheck(ignore);
    QVERIFY(!footer->isVisible());
    QVERIFY(!ok->isEnabled());
}

// A file whose row 50 repeats the frequency of row 49: the status line names
// the row, and nothing can be imported.
void TestDesignerDialogs::curveDialogNamesTheRowOfAnUnevenStep()
{
    QTemporaryDir dir;
    // The list counts from 0 and the message from 1: rows[48] is row 49 and rows[49] is row 50.
    // The empty element after the last newline stays in the list, so join() restores the file's
    // final newline.
    QList<QByteArray> rows = dialogCurveLines(1025, 24000).split('\n');
    // Row 50 now repeats 1125 Hz instead of giving 1148.4375 Hz. The number of rows is still 1025,
    // so the count check passes and the spacing error is the one reported.
    rows[49] = rows[48];
    const QString path = writeDialogTestFile(dir, QStringLiteral("repeated.txt"), rows.join('\n'));
    Pxl::TextFileCurveImporter importer(path);
    TextFileCurveImportDialog dialog(&importer);
    dialog.show();
    // The label has its final width only once the window is laid out and shown, and the width is
    // compared below.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *status = dialog.findChild<QLabel *>(QStringLiteral("statusLabel"));
    QCOMPARE(status->text(), QStringLiteral("Non-linearly spaced frequency vector: unsupported (row 50)"));
    QCOMPARE(status->styleSheet(), alertStyle());
    QVERIFY(!dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->isEnabled());
    // The long message must fit into its label without being cut off; a failure prints the width
    // the label really had.
    QVERIFY2(status->width() >= status->sizeHint().width(), qPrintable(QString::number(status->width())));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("textfilecurveimportdialog_uneven_step"));
}

// A bars value of -1 stands for a hidden chart, and ready covers both the OK button and the plain
// status style.
void TestDesignerDialogs::firDialogStates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("bars");
    QTest::addColumn<bool>("ready");
    QByteArray taps255, taps256;
    for (int k = 0; k < 256; ++k) {
        const QByteArray tap = QByteArray::number(std::sin(k * 0.1) * (k == 3 ? 1.8 : 0.5)) + '\n';
        taps256 += tap;
        // The shorter list leaves out only the last tap, so the two lists agree in their first 255
        // entries.
        if (k < 255)
            taps255 += tap;
    }
    // 255 is odd, so a 0.0 is appended and the chart shows 256 bars, one more than the file has
    // lines.
    QTest::newRow("255 taps") << taps255 << false
                              << QStringLiteral("Ready for import (added 0.0 to reach even number of taps)") << 256 << true;
    QTest::newRow("256 taps with one above 1") << taps256 << false << QStringLiteral("Ready for import") << 256 << true;
    QTest::newRow("a word") << QByteArray("0.1\nzero\n0.2\n") << false
                            << QStringLiteral("File contains data that couldn't be identified as numbers") << -1 << false;
    // The text column is ignored in this row. The expected status ends in three dots, unlike the
    // accepted state's text, and comes with the alert style and a disabled OK button.
    QTest::newRow("missing file") << QByteArray() << true << QStringLiteral("Ready for import...") << -1 << false;
}

void TestDesignerDialogs::firDialogStates()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, missing);
    QFETCH(QString, status);
    QFETCH(int, bars);
    QFETCH(bool, ready);
    QTemporaryDir dir;
    // For the missing file only a path is formed and nothing is created, so the importer gets a
    // name that does not exist.
    const QString path = missing ? dir.filePath(QStringLiteral("none.txt"))
                                 : writeDialogTestFile(dir, QStringLiteral("taps.txt"), text);
    Pxl::TextFileFirImporter importer(path, Pxa::SpectrumGrid::forSampleRate(48000.0));
    TextFileFirImportDialog dialog(&importer);
    dialog.show();
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("statusLabel"));
    QCOMPARE(label->text(), status);
    QCOMPARE(label->styleSheet(), ready ? QString() : alertStyle());
    QCOMPARE(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->isEnabled(),
             ready);
    // The number of bars is checked only where a chart is shown; otherwise it is enough that the
    // chart is hidden.
    if (bars < 0) {
        QVERIFY(!dialog.barChart()->isVisible());
    } else {
        QVERIFY(dialog.barChart()->isVisible());
        QCOMPARE(int(dialog.barChart()->dataSize()), bars);
        QCOMPARE(dialog.findChild<QwtPlot *>(QStringLiteral("tapPlot"))->axisScaleDiv(QwtPlot::yLeft).upperBound(), 1.0);
    }
    // The row name becomes part of the picture's name with its blanks replaced, so "a word" gives
    // textfilefirimportdialog_a_word.
    SAVE_SCREENSHOT(&dialog, QStringLiteral("textfilefirimportdialog_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
}

// The whole file is one line, which is not a number until the comma is chosen as separator. It
// then splits into four taps, an even number, so the status mentions no added 0.0.
void TestDesignerDialogs::firDialogSeparatorChange()
{
    QTemporaryDir dir;
    const QString path = writeDialogTestFile(dir, QStringLiteral("taps.txt"), "0.1,0.2,0.3,0.4");
    Pxl::TextFileFirImporter importer(path, Pxa::SpectrumGrid::forSampleRate(48000.0));
    TextFileFirImportDialog dialog(&importer);
    dialog.show();
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("statusLabel"));
    QCOMPARE(label->text(), QStringLiteral("File contains data that couldn't be identified as numbers"));
    chooseEntry(dialog.findChild<QComboBox *>(QStringLiteral("separatorBox")), 1);
    QCOMPARE(label->text(), QStringLiteral("Ready for import"));
    QCOMPARE(int(dialog.barChart()->dataSize()), 4);
    // The importer's own model follows the dialog's choice: the one line has become four rows.
    QCOMPARE(importer.linesModel()->rowCount(), 4);
}

// The two device types differ in what may be edited: for 176 the standalone box and the demo
// device box are disabled.
void TestDesignerDialogs::demoDeviceEditor_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("accept");
    QTest::newRow("type 4000, OK") << 4000 << true;
    QTest::newRow("type 176, OK") << 176 << true;
    QTest::newRow("type 4000, Cancel") << 4000 << false;
}

// Fills the database, edits through the dialog, then reads the database again, once for each way
// of closing.
void TestDesignerDialogs::demoDeviceEditor()
{
    QFETCH(int, deviceType);
    QFETCH(bool, accept);
    QTemporaryDir dir;
    // The project is given a pointer to the registry. Declared first, the registry is destroyed
    // last and outlives the project.
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    const std::unique_ptr<Pxl::DbManager> project =
        Pxl::DbManager::createWorkingProject(&registry, nullptr, dir.filePath(QStringLiteral("project")));
    QVERIFY(project);
    Pxl::ProjectSettings *settings = project->projectSettings();
    Pxl::DemoDeviceSingletonTable *demo = project->demoDevices();
    // The type has to be stored before the dialog is built, since the enabled state of its boxes
    // is expected to follow from it.
    QVERIFY(settings->setValue(QStringLiteral("device_type_id"), deviceType));
    QVERIFY(demo->setDevice(QStringLiteral("Demo"), false, true, false));
    // Read after the setup writes, so the comparisons at the end measure only what the dialog did.
    const int revisionBefore = settings->revision();

    DemoDeviceEditorDialog dialog(demo, settings);
    // open() returns at once, unlike exec(), so the test can go on to operate the dialog.
    dialog.open();
    QVERIFY(dialog.isVisible());
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    auto *revision = dialog.findChild<QSpinBox *>(QStringLiteral("revisionBox"));
    auto *standalone = dialog.findChild<QCheckBox *>(QStringLiteral("isStandaloneBox"));
    auto *demoBox = dialog.findChild<QWidget *>(QStringLiteral("demoDevBox"));
    auto *dante = dialog.findChild<QCheckBox *>(QStringLiteral("danteCheckBox"));
    QVERIFY(name && revision && standalone && demoBox && dante);
    QCOMPARE(name->text(), QStringLiteral("Demo"));
    QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("aESCheckBox"))->isChecked());
    QCOMPARE(standalone->isEnabled(), deviceType != 176);
    QCOMPARE(demoBox->isEnabled(), deviceType != 176);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("demodeviceeditordialog_type_%1").arg(deviceType));

    // The revision is raised for both device types; only the fields of the demo box depend on the
    // type.
    revision->setFocus();
    QTest::keyClick(revision, Qt::Key_Up);
    if (deviceType != 176) {
        name->setFocus();
        name->selectAll();
        // Of 40 typed characters the field keeps 31, and the same 31 are expected in the database
        // after OK.
        QTest::keyClicks(name, QString(40, QLatin1Char('x')));
        QCOMPARE(name->text().size(), 31);
        toggleCheck(dante);
    }
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Cancel must drop all three edits: revision, name and Dante flag.
    if (!accept) {
        QCOMPARE(settings->revision(), revisionBefore);
        QCOMPARE(demo->value(QStringLiteral("name")).toString(), QStringLiteral("Demo"));
        QCOMPARE(demo->value(QStringLiteral("has_dante")).toBool(), false);
        return;
    }
    // The revision is saved for type 176 as well, although name and Dante flag keep their old
    // values there.
    QCOMPARE(settings->revision(), revisionBefore + 1);
    QCOMPARE(demo->value(QStringLiteral("name")).toString(),
             deviceType == 176 ? QStringLiteral("Demo") : QString(31, QLatin1Char('x')));
    QCOMPARE(demo->value(QStringLiteral("has_dante")).toBool(), deviceType != 176);
}

// Each dialog, as the designer opens it with its own style sheet, fits a
// laptop screen of 1366 x 768 at 125 % with its buttons on the screen (and a
// full HD screen at 100 %); so does the question of an upload that finds
// twelve of the project's speaker presets on the device already.
void TestDesignerDialogs::dialogsFitTheScreen_data()
{
    // Each name must match a branch in dialogsFitTheScreen(). A name without one would leave the
    // dialog pointer null when it is opened.
    HalcyraTest::addWindowScreenRows({"curve import", "FIR import", "demo device", "preset duplicates"});
}

void TestDesignerDialogs::dialogsFitTheScreen()
{
    QFETCH(QString, window);
    const HalcyraTest::ScreenFitRow row;
    QTemporaryDir dir;
    // The parent is never shown. It is there to pass its style sheet on to the dialogs, which
    // changes their sizes.
    QWidget designer;
    designer.setStyleSheet(PxaGui::WindowStyleSheets::designerWindow());
    // Twelve presets with the distinct names k0 to k11; both the list and the duplicate pairs are
    // made from them.
    QVector<Pxa::XoverPresetInfoList::Info> infos;
    for (int i = 0; i < 12; ++i)
        infos << xoverInfo(QStringLiteral("vela"), QStringLiteral("k%1").arg(i), QStringLiteral("wide"), storeRow(i));
    const Pxa::XoverPresetInfoList list = xoverList(infos);
    Pxl::TextFileCurveImporter curves(writeDialogTestFile(dir, QStringLiteral("curve.txt"), dialogCurveLines(1025, 24000)));
    Pxl::TextFileFirImporter taps(writeDialogTestFile(dir, QStringLiteral("taps.txt"), "1.0\n0.5\n0.25\n"),
                                  Pxa::SpectrumGrid::forSampleRate(48000.0));
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    const std::unique_ptr<Pxl::DbManager> project =
        Pxl::DbManager::createWorkingProject(&registry, nullptr, dir.filePath(QStringLiteral("project")));
    QVERIFY(project);
    // Declared last and so destroyed first, while the importers, the project and the parent still
    // exist. If the parent went first, it would delete its child dialog and the pointer would
    // delete it again.
    std::unique_ptr<QDialog> dialog;
    if (window == "curve import")
        dialog = std::make_unique<TextFileCurveImportDialog>(&curves, &designer);
    else if (window == "FIR import")
        dialog = std::make_unique<TextFileFirImportDialog>(&taps, &designer);
    else if (window == "demo device")
        dialog = std::make_unique<DemoDeviceEditorDialog>(project->demoDevices(), project->projectSettings(), &designer);
    else if (window == "preset duplicates") {
        QVector<Pxl::XoverDuplicatePair> duplicates;
        // Both halves of a pair point to the same position in the one list, so each preset counts
        // as its own duplicate.
        for (const auto &info : infos)
            duplicates.append({list.positionOf(info.key()), list.positionOf(info.key())});
        dialog = std::make_unique<Pxl::HandleXoverDuplicatesDialog>(list, duplicates, QStringLiteral("Stage Left"),
                                                                    &designer);
    }
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The picture's name comes from the row: "FIR import" becomes fir_import_dialog.
    row.verifyOnScreen(dialog.get(), window.toLower().replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral("_dialog"),
                       HalcyraTest::Texts::LabelsAndTableTitles);
}

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// below; without it the program would not link.
HALCYRA_WIDGET_TEST_MAIN(TestDesignerDialogs)
#include "tst_designerdialogs.moc"
