/*
 * Operates the delay, voltage and colour editors with keys and mouse clicks, and checks the text
 * shown, the value held and the valueChanged signals sent. The delay tests convert between time,
 * distance and sample counts with a speed of sound of 343.2146 m/s, so their expected numbers
 * include the rounding of the boxes. Signal spies are created after the set-up calls that may
 * themselves emit, which makes the order of statements matter. Inner boxes without an accessor are
 * found by object name, so those names are part of what the tests rely on. The last test only lays
 * the editors out in a form for a picture.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QtTest>

#include <memory>

#include "common/editors/colourbutton.h"
#include "common/editors/d192unitselectormodel.h"
#include "common/editors/delay192editor.h"
#include "common/editors/delayeditor.h"
#include "common/editors/voltageeditor.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace ValueEditorsTest {

using PxaGui::D192UnitSelectorModel;
using PxaGui::Delay192Editor;

namespace {

// Replaces the text of a box as a user does: select all, type, Enter.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    // Callers expect exactly one valueChanged per entry, so an editor must report the finished
    // number on Enter and not each keystroke. Selecting everything first makes the typed text
    // replace the old one.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Picks the row of the unit selector with the keyboard.
void chooseRow(QComboBox *combo, int row)
{
    // Moves one row per key press until the wanted row is current, so the row must exist in the
    // list. The keys go straight to the combo box, which is why this also works for editors that
    // are not shown.
    combo->setFocus();
    while (combo->currentIndex() < row)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > row)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Both the type and the object name have to match; otherwise findChild() returns null, which the
// callers do not check for.
template <typename T> T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

QColor swatchColour(const QPushButton *button)
{
    // Pixel (11, 11) is the centre of a 23 by 23 image, so a frame around the swatch does not
    // affect the colour read.
    return button->icon().pixmap(23, 23).toImage().pixelColor(11, 11);
}

} // namespace

class TestValueEditors : public QObject
{
    Q_OBJECT

private slots:
    void unitModelLabelsTheUnits();
    void delay192LoadsInEveryUnit_data();
    void delay192LoadsInEveryUnit();
    void delay192TypedNumberBecomesInternalValue_data();
    void delay192TypedNumberBecomesInternalValue();
    void delay192UnitSwitchKeepsTheValueSilently();
    void delay192SumAndUnitList();
    void delayEditorKeepsEvenSamples_data();
    void delayEditorKeepsEvenSamples();
    void delayEditorShowsDistances();
    void delayEditorTakesDistanceEdits_data();
    void delayEditorTakesDistanceEdits();
    void delayEditorAcceptsOneSampleAboveTheMaximum();
    void voltageEditorReadOuts_data();
    void voltageEditorReadOuts();
    void voltageEditorRange();
    void colourButtonPicksThroughThePrompter();
    void colourButtonTakesValuesAndProperties();
    void screenshots();
};

void TestValueEditors::unitModelLabelsTheUnits()
{
    D192UnitSelectorModel model(D192UnitSelectorModel::allUnits());
    // Checks the model against the general rules for item models while the test uses it, and
    // reports violations as test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList shortLabels;
    QStringList longLabels;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r, 0);
        shortLabels.append(index.data(Qt::DisplayRole).toString());
        longLabels.append(index.data(Qt::ToolTipRole).toString());
        // In the full list the row number equals the enum value. The tests below rely on this when
        // they pick a unit by row.
        QCOMPARE(index.data(Qt::UserRole).value<D192UnitSelectorModel::Unit>(), D192UnitSelectorModel::Unit(r));
        QVERIFY(!index.data(Qt::EditRole).isValid());
    }
    QCOMPARE(shortLabels, (QStringList{"ms", "mm", "m", "ft", "smp", "i.u. (1/192 ms)"}));
    QCOMPARE(longLabels, (QStringList{"milliseconds", "millimetres", "metres", "feet", "samples",
                                      "internal unit (1/192 ms)"}));
    // The units are numbered 0 to 5, so 6 is the first number without a label.
    QVERIFY(D192UnitSelectorModel::shortLabel(6).isEmpty());
}

void TestValueEditors::delay192LoadsInEveryUnit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<uint>("loaded");
    QTest::addColumn<QString>("shown");
    // The value read back after loading. The number is rounded to the decimals of the box and
    // converted back, so it can differ from what was loaded: 1 is 0.0052 ms, shown as 0.01, and
    // 0.01 * 192 = 1.92 gives 2.
    QTest::addColumn<uint>("held");

    // c = 331.3 * sqrt(1 + 20 / 273.15) = 343.2146 m/s; s = v / 192000.
    QTest::newRow("ms: 1 shows 0.01 and comes back as 2") << 0 << 1u << "0.01" << 2u;
    QTest::newRow("ms: 192 is 1 ms") << 0 << 192u << "1.00" << 192u;
    // The rounding does no harm here: 2 mm / 1.79 mm is 1.12, which comes back as 1.
    QTest::newRow("mm: 1 is 1.79 mm, shown 2") << 1 << 1u << "2" << 1u;
    QTest::newRow("m: one second") << 2 << 192000u << "343.215" << 192000u;
    QTest::newRow("ft: 10 ms") << 3 << 1920u << "11.26" << 1920u;
    QTest::newRow("smp: 1000 is 250 samples") << 4 << 1000u << "250" << 1000u;
    // At 48 kHz one sample is 192000 / 48000 = 4 internal units. 1001 / 4 = 250.25 becomes 250
    // samples, and 250 * 4 = 1000 is what the editor then holds.
    QTest::newRow("smp: 1001 floors to 250") << 4 << 1001u << "250" << 1000u;
    QTest::newRow("internal unit unchanged") << 5 << 12345u << "12345" << 12345u;
}

void TestValueEditors::delay192LoadsInEveryUnit()
{
    QFETCH(int, row);
    QFETCH(uint, loaded);
    QFETCH(QString, shown);
    QFETCH(uint, held);

    Delay192Editor editor;
    editor.setRange(0, 384000);
    chooseRow(editor.unitSelector(), row);
    QCOMPARE(int(editor.unit()), row);
    // Created after the unit was chosen, so only signals caused by setValue() are recorded.
    QSignalSpy emitted(&editor, &AbstractPresetValueEditor::valueChanged);
    editor.setValue(loaded);
    QCOMPARE(editor.valueBox()->cleanText(), shown);
    QCOMPARE(editor.value(), double(held));
    // If rounding altered the loaded value, the editor has to announce the value it really holds.
    // For an unaltered value the number of signals is left open.
    if (held != loaded) {
        QCOMPARE(emitted.size(), 1);
        QCOMPARE(emitted.first().first().toUInt(), held);
    }
}

void TestValueEditors::delay192TypedNumberBecomesInternalValue_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint>("value");

    // 2.5 * 192 = 480.
    QTest::newRow("ms") << 0 << "2.5" << 480u;
    // 1 m / 343.2146 m/s * 192000 = 559.4, so 559. The row for feet ends at the same value, since
    // 3.28 ft is 0.9997 m or 559.3 units.
    QTest::newRow("mm") << 1 << "1000" << 559u;
    // 1.5 / 343.2146 * 192000 = 839.1, so 839.
    QTest::newRow("m") << 2 << "1.5" << 839u;
    QTest::newRow("ft") << 3 << "3.28" << 559u;
    QTest::newRow("smp at 48 kHz") << 4 << "25" << 100u;
    QTest::newRow("internal unit") << 5 << "7777" << 7777u;
}

void TestValueEditors::delay192TypedNumberBecomesInternalValue()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(uint, value);

    Delay192Editor editor;
    editor.setRange(0, 192000);
    chooseRow(editor.unitSelector(), row);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy emitted(&editor, &AbstractPresetValueEditor::valueChanged);
    typeInto(editor.valueBox(), typed);
    QCOMPARE(emitted.size(), 1);
    QCOMPARE(emitted.first().first().toUInt(), value);
    QCOMPARE(editor.value(), double(value));
}

void TestValueEditors::delay192UnitSwitchKeepsTheValueSilently()
{
    Delay192Editor editor;
    editor.setRange(0, 192000);
    // 1920 units are 10 ms or 3.432 m. Set ahead of the spy, so that only the unit switches could
    // be recorded.
    editor.setValue(1920u);
    QSignalSpy emitted(&editor, &AbstractPresetValueEditor::valueChanged);
    chooseRow(editor.unitSelector(), 1);
    QCOMPARE(editor.valueBox()->cleanText(), QStringLiteral("3432"));
    QCOMPARE(editor.valueBox()->decimals(), 0);
    QCOMPARE(editor.valueBox()->singleStep(), 10.0);
    // The range limit is converted along with the value: 192000 units are one second, 343214.6 mm,
    // rounded to a box without decimals.
    QCOMPARE(editor.valueBox()->maximum(), 343215.0);
    chooseRow(editor.unitSelector(), 2);
    QCOMPARE(editor.valueBox()->decimals(), 3);
    // Choosing another unit changes only the display. A signal here would look like an edit by the
    // user.
    QCOMPARE(emitted.size(), 0);
    QCOMPARE(editor.value(), 1920.0);
}

void TestValueEditors::delay192SumAndUnitList()
{
    Delay192Editor editor;
    editor.setRange(0, 192000);
    editor.setSum(1920u, true);
    // The editor is never shown in this test, so isVisible() would be false in any case.
    // isHidden() tells whether the label itself was hidden.
    QVERIFY(!editor.sumLabel()->isHidden());
    QCOMPARE(editor.sumLabel()->text(), QStringLiteral("\u03a3 10.00 ms"));
    chooseRow(editor.unitSelector(), 1);
    // The sum follows the unit selector just as the value does: 10.00 ms turns into 3432 mm
    // without another setSum() call.
    QCOMPARE(editor.sumLabel()->text(), QStringLiteral("\u03a3 3432 mm"));
    editor.setSum(0u, false);
    QVERIFY(editor.sumLabel()->isHidden());

    editor.setOverflow(true);
    QVERIFY(editor.valueBox()->property("isOverflow").toBool());

    // A shorter unit list falls back to its first unit.
    editor.setUnits({D192UnitSelectorModel::Ms, D192UnitSelectorModel::Samples192});
    QCOMPARE(editor.unitSelector()->count(), 2);
    // Millimetres were selected and are not in the new list, so the selection cannot be kept.
    QCOMPARE(editor.unit(), D192UnitSelectorModel::Ms);
    // With the shorter list, row and enum value no longer coincide: row 1 was millimetres before
    // and is Samples192 now.
    chooseRow(editor.unitSelector(), 1);
    QCOMPARE(editor.unit(), D192UnitSelectorModel::Samples192);
}

void TestValueEditors::delayEditorKeepsEvenSamples_data()
{
    QTest::addColumn<bool>("singleStep");
    QTest::addColumn<double>("loaded");
    QTest::addColumn<int>("shown");

    QTest::newRow("odd loses a sample") << false << 5.0 << 4;
    // Odd counts move toward zero, not downward: -3 becomes -2, as 5 becomes 4.
    QTest::newRow("negative odd toward zero") << false << -3.0 << -2;
    // Rounding comes first: 6.6 becomes 7, which is odd and drops to 6.
    QTest::newRow("nearest, then even") << false << 6.6 << 6;
    QTest::newRow("single steps keep odd counts") << true << 5.0 << 5;
}

void TestValueEditors::delayEditorKeepsEvenSamples()
{
    QFETCH(bool, singleStep);
    QFETCH(double, loaded);
    QFETCH(int, shown);

    DelayEditor editor;
    editor.setRange(-100, 100);
    editor.setSingleSampleStep(singleStep);
    editor.setValue(loaded);
    QCOMPARE(child<QSpinBox>(&editor, "delaySamplesBox")->value(), shown);
    // A step of 2 keeps the arrow buttons on even counts.
    QCOMPARE(child<QSpinBox>(&editor, "delaySamplesBox")->singleStep(), singleStep ? 1 : 2);
}

void TestValueEditors::delayEditorShowsDistances()
{
    DelayEditor editor;
    editor.setRange(0, 48000);
    QSignalSpy emitted(&editor, &AbstractPresetValueEditor::valueChanged);
    // 480 samples at the initial 48 kHz are 10 ms, or 3.432 m, or 11.26 ft. Unlike a unit switch
    // in Delay192Editor, loading a new value does send a signal here.
    editor.setValue(480);
    QCOMPARE(emitted.size(), 1);
    QCOMPARE(emitted.first().first().toInt(), 480);
    QCOMPARE(child<QDoubleSpinBox>(&editor, "delayMsBox")->cleanText(), QStringLiteral("10.00"));
    QCOMPARE(child<QDoubleSpinBox>(&editor, "delayMmBox")->cleanText(), QStringLiteral("3432"));
    QCOMPARE(child<QDoubleSpinBox>(&editor, "delayMBox")->cleanText(), QStringLiteral("3.43"));
    QCOMPARE(child<QDoubleSpinBox>(&editor, "delayFtBox")->cleanText(), QStringLiteral("11.26"));
    // The metre box is kept up to date, as checked above, although it is hidden.
    QVERIFY(child<QDoubleSpinBox>(&editor, "delayMBox")->isHidden());

    // The sample count stays and its duration changes: 480 / 96000 is 5 ms, which is 1.716 m or
    // 5.63 ft.
    editor.setSampleRate(96000);
    QCOMPARE(child<QDoubleSpinBox>(&editor, "delayMsBox")->cleanText(), QStringLiteral("5.00"));
    editor.setCoarseDecimals(true);
    QCOMPARE(child<QDoubleSpinBox>(&editor, "delayMsBox")->cleanText(), QStringLiteral("5.0"));
    QCOMPARE(child<QDoubleSpinBox>(&editor, "delayFtBox")->cleanText(), QStringLiteral("5.6"));
}

// A typed time or distance becomes the nearest sample count the editor can
// hold: the nearest sample with single-sample steps, else the nearest even
// count (c = 343.2146 m/s at 20 degrees, 48 kHz).
void TestValueEditors::delayEditorTakesDistanceEdits_data()
{
    // Object name of the box to type into; the test looks the box up with it.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("singleStep");
    QTest::addColumn<int>("samples");

    // 5 ms * 48 samples per ms = 240, already even.
    QTest::newRow("ms") << "delayMsBox" << "5" << false << 240;
    // 1000 mm / 343.2146 m/s * 48000 = 139.9, nearest 140.
    QTest::newRow("mm") << "delayMmBox" << "1000" << false << 140;
    // 1 ft: 0.3048 / 343.2146 * 48000 = 42.6, nearest even 42.
    QTest::newRow("ft") << "delayFtBox" << "1" << false << 42;
    // 0.44 ms: 21.12 samples, nearest 21, nearest even 22.
    QTest::newRow("ms, single steps") << "delayMsBox" << "0.44" << true << 21;
    // The distance to the even counts decides, measured from the unrounded 21.12. Rounding to 21
    // first and then moving toward zero, as setValue() does with odd counts, would give 20.
    QTest::newRow("ms, even steps") << "delayMsBox" << "0.44" << false << 22;
    // 150 mm: 20.98 samples, nearest 21, nearest even 20.
    QTest::newRow("150 mm, single steps") << "delayMmBox" << "150" << true << 21;
    // 20.98 is 0.98 away from 20 and 1.02 away from 22, so this one goes down where 0.44 ms goes
    // up.
    QTest::newRow("150 mm, even steps") << "delayMmBox" << "150" << false << 20;
    // 0.50 ft: 21.31 samples, nearest 21, nearest even 22.
    QTest::newRow("0.50 ft, single steps") << "delayFtBox" << "0.50" << true << 21;
    QTest::newRow("0.50 ft, even steps") << "delayFtBox" << "0.50" << false << 22;
    // 2.00 ft: 85.26 samples, nearest 85, nearest even 86.
    QTest::newRow("2.00 ft, single steps") << "delayFtBox" << "2.00" << true << 85;
    QTest::newRow("2.00 ft, even steps") << "delayFtBox" << "2.00" << false << 86;
}

void TestValueEditors::delayEditorTakesDistanceEdits()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, singleStep);
    QFETCH(int, samples);

    DelayEditor editor;
    editor.setRange(0, 48000);
    // The unit boxes have to be opened for editing before anything can be typed into them; the
    // check on isReadOnly() below confirms it.
    editor.setUnitBoxesReadOnly(false);
    editor.setSingleSampleStep(singleStep);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy emitted(&editor, &AbstractPresetValueEditor::valueChanged);
    auto *unitBox = editor.findChild<QDoubleSpinBox *>(box);
    QVERIFY(!unitBox->isReadOnly());
    typeInto(unitBox, typed);
    // The entry also changes the sample box, yet the outside must hear of it only once.
    QCOMPARE(emitted.size(), 1);
    QCOMPARE(emitted.first().first().toInt(), samples);
    QCOMPARE(child<QSpinBox>(&editor, "delaySamplesBox")->value(), samples);
}

void TestValueEditors::delayEditorAcceptsOneSampleAboveTheMaximum()
{
    DelayEditor editor;
    editor.setRange(0, 4800);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *samples = child<QSpinBox>(&editor, "delaySamplesBox");
    // The sample box reaches one beyond the range set above, while the millisecond box ends at
    // 4800 / 48 = 100 without the extra sample.
    QCOMPARE(samples->maximum(), 4801);
    QCOMPARE(child<QDoubleSpinBox>(&editor, "delayMsBox")->maximum(), 100.0);
    QSignalSpy emitted(&editor, &AbstractPresetValueEditor::valueChanged);
    // 4801 is odd and is still kept, although single-sample steps were not turned on: a count
    // typed into the sample box is not made even.
    typeInto(samples, QStringLiteral("4801"));
    QCOMPARE(emitted.size(), 1);
    QCOMPARE(emitted.first().first().toInt(), 4801);
}

void TestValueEditors::voltageEditorReadOuts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("volts");
    QTest::addColumn<QString>("dbu");
    QTest::addColumn<QString>("dbv");

    // dBV is 20 * log10(V) and dBu refers to 0.7746 V instead of 1 V, which puts it 2.2 dB higher.
    // For 0.78 V that gives -2.16 and 0.06, shown as -2.2 and 0.1.
    QTest::newRow("1 V") << "1" << 1.0 << "2.2" << "0.0";
    QTest::newRow("10 V") << "10" << 10.0 << "22.2" << "20.0";
    QTest::newRow("0.1 V") << "0.1" << 0.1 << "-17.8" << "-20.0";
    QTest::newRow("0.78 V") << "0.78" << 0.78 << "0.1" << "-2.2";
}

void TestValueEditors::voltageEditorReadOuts()
{
    QFETCH(QString, typed);
    QFETCH(double, volts);
    QFETCH(QString, dbu);
    QFETCH(QString, dbv);

    VoltageEditor editor;
    // A new editor stands at 1 V, so typing "1" would change nothing and send no signal. 5 V
    // differs from the value in each row.
    editor.setValue(5.0);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy emitted(&editor, &AbstractPresetValueEditor::valueChanged);
    typeInto(child<QDoubleSpinBox>(&editor, "voltsBox"), typed);
    QCOMPARE(emitted.size(), 1);
    QCOMPARE(emitted.first().first().toDouble(), volts);
    QCOMPARE(editor.value(), volts);
    QCOMPARE(child<QDoubleSpinBox>(&editor, "dbuBox")->cleanText(), dbu);
    QCOMPARE(child<QDoubleSpinBox>(&editor, "dbvBox")->cleanText(), dbv);
}

void TestValueEditors::voltageEditorRange()
{
    VoltageEditor editor;
    // 2.2 dBu corresponds to the 1 V a new editor starts with.
    QCOMPARE(child<QDoubleSpinBox>(&editor, "dbuBox")->cleanText(), QStringLiteral("2.2"));
    editor.setRange(0.5, 100);
    // The limits of the read-outs follow the voltage range: 0.5 V is -6.0 dBV or -3.8 dBu, and 100
    // V is 40.0 dBV or 42.2 dBu.
    QCOMPARE(child<QDoubleSpinBox>(&editor, "dbuBox")->minimum(), -3.8);
    QCOMPARE(child<QDoubleSpinBox>(&editor, "dbuBox")->maximum(), 42.2);
    QCOMPARE(child<QDoubleSpinBox>(&editor, "dbvBox")->maximum(), 40.0);
    // Values outside the range are brought to the nearest limit, not refused.
    editor.setValue(250.0);
    QCOMPARE(editor.value(), 100.0);
    QCOMPARE(child<QDoubleSpinBox>(&editor, "dbvBox")->cleanText(), QStringLiteral("40.0"));

    editor.setReadOnly(true);
    QVERIFY(child<QDoubleSpinBox>(&editor, "voltsBox")->isReadOnly());
    QCOMPARE(child<QDoubleSpinBox>(&editor, "voltsBox")->buttonSymbols(), QAbstractSpinBox::NoButtons);
}

void TestValueEditors::colourButtonPicksThroughThePrompter()
{
    // Takes the place of the colour dialog while it lives: it records the title and the colour
    // offered, and answers with colourAnswer. It has to exist before the first click; as long as
    // no answer is set, the dialog counts as cancelled.
    RecordingPrompterGuard prompter;
    ColourButton button;
    button.setText(QStringLiteral("Channel colour"));
    button.setDialogTitle(QStringLiteral("Pick Channel Colour..."));
    button.setValue(QColor(Qt::red));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy emitted(&button, &AbstractPresetValueEditor::valueChanged);

    // Cancelled: nothing changes.
    QTest::mouseClick(button.button(), Qt::LeftButton);
    QCOMPARE(prompter->colourDialogs, QStringList{QStringLiteral("Pick Channel Colour...")});
    QCOMPARE(prompter->colourOffered, QColor(Qt::red));
    QCOMPARE(emitted.size(), 0);
    QCOMPARE(button.colour(), QColor(Qt::red));

    prompter->colourAnswer = QColor(0, 128, 255);
    QTest::mouseClick(button.button(), Qt::LeftButton);
    QCOMPARE(emitted.size(), 1);
    QCOMPARE(emitted.first().first().value<QColor>(), QColor(0, 128, 255));
    QCOMPARE(swatchColour(button.button()), QColor(0, 128, 255));
    // value() is numeric and does not carry the colour; colour() and the signal argument do.
    QCOMPARE(button.value(), 1.0);
}

void TestValueEditors::colourButtonTakesValuesAndProperties()
{
    ColourButton button;
    button.setValue(QStringLiteral("#00ff00"));
    QCOMPARE(button.colour(), QColor(Qt::green));
    QCOMPARE(swatchColour(button.button()), QColor(Qt::green));
    // A point cannot be turned into a colour. The button then holds an invalid colour and does not
    // keep the green from before.
    button.setValue(QVariant::fromValue(QPoint(1, 2)));
    QVERIFY(!button.colour().isValid());

    // Properties set on the editor are passed on to the inner button, the widget that is actually
    // seen.
    button.setProperty("dirty", true);
    QCOMPARE(button.button()->property("dirty").toBool(), true);
    button.setProperty("isRangeViolated", false);
    QCOMPARE(button.button()->property("isRangeViolated").toBool(), false);
}

void TestValueEditors::screenshots()
{
    // The form owns the layout and, as their parent, the four editors, so they go away with it at
    // the end of the test.
    QWidget form;
    auto *layout = new QFormLayout(&form);
    auto *delay192 = new Delay192Editor(&form);
    delay192->setRange(0, 192000);
    delay192->setValue(1920u);
    delay192->setSum(3840u, true);
    auto *delay = new DelayEditor(&form);
    delay->setRange(0, 48000);
    delay->setValue(480);
    auto *voltage = new VoltageEditor(&form);
    voltage->setValue(2.83);
    auto *colour = new ColourButton(&form);
    colour->setText(QStringLiteral("Colour"));
    colour->setValue(QColor(0, 128, 255));
    layout->addRow(QStringLiteral("Delay (1/192 ms)"), delay192);
    layout->addRow(QStringLiteral("Pre-FIR Delay"), delay);
    layout->addRow(QStringLiteral("Voltage"), voltage);
    layout->addRow(QStringLiteral("Channel colour"), colour);
    // The height is asked for only after the rows are in place, since it depends on them.
    form.resize(560, form.sizeHint().height());
    form.show();
    // The picture is taken once the window is exposed, when the layout has been applied. No values
    // are compared in this test.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SAVE_SCREENSHOT(&form, QStringLiteral("valueeditors"));
}

} // namespace ValueEditorsTest

using ValueEditorsTest::TestValueEditors;

HALCYRA_WIDGET_TEST_MAIN(TestValueEditors)
#include "tst_valueeditors.moc"
