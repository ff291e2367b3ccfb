// The designer's "Inputs" page over a real project in a temporary folder,
// with the preset context answering the available input types the test
// chooses: the gain and fallback rows shown by those types, the "From Input"
// entries and their texts, choices refilled without touching the preset, and
// the copy of the input settings to another preset.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "designer/pages/inputconfigurationwidget.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/rules/presetaddresses.h"
#include "support/configurationpagerig.h"
#include "support/developerpresets.h"
#include "support/editorsteps.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Pxa::TIAddr;

namespace {

using InputRig = ConfigurationPageRig<InputConfigurationWidget>;

// Finds a widget by type and object name. On a miss the warning puts the name into the test output
// before null is returned.
template <class T>
T *inputChild(QWidget *page, const QString &name)
{
    T *child = page->findChild<T *>(name);
    if (!child)
        qWarning("no child %s", qPrintable(name));
    return child;
}

// Gives the working preset a context with the available input types and the device type.
TestPresetContext *inputTestContext(InputRig &rig, const QList<int> &available, int deviceType = 0)
{
    // The shared pointer made below owns the context. The raw pointer handed back is for changing
    // its answers later, and is valid only while the preset keeps this context.
    auto *context = new TestPresetContext;
    context->setAvailableInputs(available);
    context->setDeviceTypeId(deviceType);
    rig.preset()->setContext(QSharedPointer<Pxa::PresetContext>(context));
    return context;
}

// The address of the value that stores which input type an output plays; the "From Input" combos
// show and write it.
TIAddr inputTestOutputType(int output)
{
    return Pxl::outputAddr(output).child(QStringLiteral("inputtype"));
}

// Keeps the order of the entries, so a comparison checks their order as well as their texts.
QStringList inputTestItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// The slots prepare context and preset first and open the page afterwards, so the page loads from
// finished values. What a test changes later then checks how the open page follows.
class TestInputPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsByAvailableInputs_data();
    void rowsByAvailableInputs();
    void inputTypeLabels_data();
    void inputTypeLabels();
    void choosingAnInput();
    void availableInputsChange();
    void refreshWritesNothing();
    void copyInputSettings();
};

void TestInputPage::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestInputPage::rowsByAvailableInputs_data()
{
    QTest::addColumn<QList<int>>("available");
    QTest::addColumn<bool>("aes");
    QTest::addColumn<bool>("dante");
    QTest::addColumn<bool>("aesFallback");
    QTest::addColumn<bool>("fallbacks");
    // Type 3 is Analog 1, 7 is AES 1 and 10 is Dante 1. Compared with the next row, type 10 adds
    // the Dante gain and the fallback to AES.
    QTest::newRow("3, 7, 10") << QList<int>{3, 7, 10} << true << true << true << true;
    // Type 7 adds the AES gain and, as there is now something to fall back from, the group with
    // the fallback to analog.
    QTest::newRow("3, 7") << QList<int>{3, 7} << true << false << false << true;
    QTest::newRow("3") << QList<int>{3} << false << false << false << false;
}

void TestInputPage::rowsByAvailableInputs()
{
    QFETCH(QList<int>, available);
    QFETCH(bool, aes);
    QFETCH(bool, dante);
    QFETCH(bool, aesFallback);
    QFETCH(bool, fallbacks);
    InputRig rig;
    inputTestContext(rig, available);
    // Type 3 is available in each row, so the combo has a matching entry whatever else the row
    // offers.
    QVERIFY(rig.preset()->setValue(inputTestOutputType(0), 3));
    InputConfigurationWidget &page = rig.open(700, 900);
    QCOMPARE(page.pageTitle(), QStringLiteral("Inputs"));
    QCOMPARE(page.copyButton()->text(), QStringLiteral("Copy Input Settings..."));
    QVERIFY(inputChild<QDoubleSpinBox>(&page, "analogGainBox")->isVisible());
    QCOMPARE(inputChild<QDoubleSpinBox>(&page, "aesGainBox")->isVisible(), aes);
    // Labels are checked next to their boxes, so that a hidden box does not leave its caption
    // behind.
    QCOMPARE(inputChild<QLabel>(&page, "aesGainLabel")->isVisible(), aes);
    QCOMPARE(inputChild<QDoubleSpinBox>(&page, "danteGainBox")->isVisible(), dante);
    QCOMPARE(inputChild<QLabel>(&page, "danteGainLabel")->isVisible(), dante);
    QCOMPARE(inputChild<QGroupBox>(&page, "fallbacksBox")->isVisible(), fallbacks);
    QCOMPARE(inputChild<QCheckBox>(&page, "fallbackToAesCheck")->isVisible(), aesFallback);
    QCOMPARE(inputChild<QLabel>(&page, "fallbackToAesLabel")->isVisible(), aesFallback);
    // The analog fallback has no condition of its own: it shows whenever its group does.
    QCOMPARE(inputChild<QCheckBox>(&page, "fallbackToAnalogCheck")->isVisible(), fallbacks);
    auto *combo = inputChild<QComboBox>(&page, "fromInputCombo0");
    QCOMPARE(combo->count(), available.size());
    QCOMPARE(combo->currentText(), QStringLiteral("Fixed to Analog 1"));
    // A single entry leaves nothing to choose, so the combo is disabled but still shows its text.
    QCOMPARE(combo->isEnabled(), available.size() > 1);
    settleForScreenshot(&page);
    // Turns the row's name into a file name: "3, 7, 10" loses its spaces and then gets underscores
    // for commas, which gives "3_7_10".
    SAVE_SCREENSHOT(&page, QStringLiteral("inputpage_%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                  .remove(QLatin1Char(' '))
                                                                  .replace(QLatin1Char(','), QLatin1Char('_'))));
}

void TestInputPage::inputTypeLabels_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QStringList>("labels");
    const QList<int> types{0, 3, 12, 13, 15, 19};
    QTest::newRow("device type 145")
        << 145
        << QStringList{"Device Setting 1", "Fixed to Analog 1", "Fixed to Dante 3 (only 48kHz)",
                       "Fixed to Dante 4 (only 48kHz)", "Fixed to Dante 3+4 (only 48kHz)", "Device Setting 3+4"};
    QTest::newRow("device type 155") << 155
                                     << QStringList{"Device Setting 1", "Fixed to Analog 1",
                                                    "Fixed to Dante 3 (only 48kHz)", "Fixed to Dante 4 (only 48kHz)",
                                                    "Fixed to Dante 3+4 (only 48kHz)", "Device Setting 3+4"};
    // Only the three Dante 3 and 4 entries differ from the rows above: this device type has no 48
    // kHz note. The "Device Setting" and analog texts are the same for all three device types.
    QTest::newRow("device type 154") << 154
                                     << QStringList{"Device Setting 1", "Fixed to Analog 1", "Fixed to Dante 3",
                                                    "Fixed to Dante 4", "Fixed to Dante 3+4", "Device Setting 3+4"};
}

void TestInputPage::inputTypeLabels()
{
    QFETCH(int, deviceType);
    QFETCH(QStringList, labels);
    InputRig rig;
    // The entries appear in the order of this list, so labels match by position: 0 is "Device
    // Setting 1", 12 is Dante 3, 13 is Dante 4, 15 is Dante 3+4 and 19 is "Device Setting 3+4".
    inputTestContext(rig, {0, 3, 12, 13, 15, 19}, deviceType);
    InputConfigurationWidget &page = rig.open(700, 900);
    QCOMPARE(inputTestItems(inputChild<QComboBox>(&page, "fromInputCombo0")), labels);
    // 16 is not among the available types: the label depends on the type number and needs no entry
    // in the combo.
    QCOMPARE(page.inputTypeLabel(16), QStringLiteral("Fixed to Off"));
}

void TestInputPage::choosingAnInput()
{
    InputRig rig;
    inputTestContext(rig, {3, 7, 10});
    QVERIFY(rig.preset()->setValue(inputTestOutputType(1), 3));
    InputConfigurationWidget &page = rig.open(700, 900);
    auto *combo = inputChild<QComboBox>(&page, "fromInputCombo1");
    QCOMPARE(combo->currentText(), QStringLiteral("Fixed to Analog 1"));
    // Starts after the page is open, so the values written to prepare the test are not among the
    // recorded changes.
    PresetChangeWatch watch(*rig.preset());
    // Rows follow the available types {3, 7, 10}, so row 2 is type 10.
    chooseComboRow(combo, 2);
    QCOMPARE(rig.preset()->value(inputTestOutputType(1)).toInt(), 10);
    QVERIFY(watch.take().contains(inputTestOutputType(1).toString()));
    auto *special = inputChild<QCheckBox>(&page, "userControllableCheck1");
    QCOMPARE(special->toolTip(), QStringLiteral("If checked, parameters for this output\nmay later be modified by the user"));
    const TIAddr specialAddr = Pxl::outputAddr(1).child(QStringLiteral("is-special"));
    // The starting state is read and not assumed; the space key must turn it into its opposite.
    const bool wasSpecial = rig.preset()->value(specialAddr).toBool();
    special->setFocus();
    QTest::keyClick(special, Qt::Key_Space);
    QCOMPARE(rig.preset()->value(specialAddr).toBool(), !wasSpecial);
    // The gain belongs to the device and not to an output, so its address has no output index.
    typeAndEnter(inputChild<QDoubleSpinBox>(&page, "aesGainBox"), QStringLiteral("-12"));
    QCOMPARE(rig.preset()->value(TIAddr{"device", "aes-gain"}).toDouble(), -12.0);

    // An output whose input is off stays on this page.
    QVERIFY(rig.preset()->setValue(inputTestOutputType(0), 16));
    QVERIFY(inputChild<QWidget>(&page, "outputSection0")->isVisible());
}

// New available types refill every output's choices, each output keeps its
// input, and the preset is not written.
void TestInputPage::availableInputsChange()
{
    InputRig rig;
    TestPresetContext *context = inputTestContext(rig, {3, 7, 10});
    QVERIFY(rig.preset()->setValue(inputTestOutputType(0), 7));
    QVERIFY(rig.preset()->setValue(inputTestOutputType(1), 10));
    InputConfigurationWidget &page = rig.open(700, 900);
    PresetChangeWatch watch(*rig.preset());
    // The same three types in another order, with one new: type 7 stays in row 1, while type 10
    // moves from row 2 to row 0.
    context->setAvailableInputs({10, 7, 3, 12});
    // The test sends the signal itself; it tells the page to read the available types again.
    emit context->valueChanged(Pxl::availableInputsAddr());
    auto *first = inputChild<QComboBox>(&page, "fromInputCombo0");
    auto *second = inputChild<QComboBox>(&page, "fromInputCombo1");
    // The entries keep the order the context gives and are not sorted by number.
    QCOMPARE(inputTestItems(first),
             (QStringList{"Fixed to Dante 1", "Fixed to AES 1", "Fixed to Analog 1", "Fixed to Dante 3"}));
    QCOMPARE(first->currentData().toInt(), 7);
    // The telling case: a combo that kept its row number would now stand on type 3. The page has
    // to look for the type again after filling.
    QCOMPARE(second->currentData().toInt(), 10);
    // Clearing and refilling a combo moves its current row. None of these moves may reach the
    // preset as a choice.
    QCOMPARE(watch.take(), QStringList());
    QVERIFY(inputChild<QDoubleSpinBox>(&page, "danteGainBox")->isVisible());

    // One type left: the combos are disabled with that entry.
    context->setAvailableInputs({3});
    emit context->valueChanged(Pxl::availableInputsAddr());
    QCOMPARE(inputTestItems(first), QStringList{"Fixed to Analog 1"});
    QVERIFY(!first->isEnabled());
    QVERIFY(!inputChild<QGroupBox>(&page, "fallbacksBox")->isVisible());
    QCOMPARE(watch.take(), QStringList());
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("inputpage_single_input"));
}

// A full refresh writes nothing, even where an output's input is not among
// the available ones (its combo then shows no entry).
void TestInputPage::refreshWritesNothing()
{
    InputRig rig;
    inputTestContext(rig, {3, 7});
    // Type 10 is missing from the available {3, 7}, so the stored value has no entry to match.
    QVERIFY(rig.preset()->setValue(inputTestOutputType(0), 10));
    InputConfigurationWidget &page = rig.open(700, 900);
    QCOMPARE(inputChild<QComboBox>(&page, "fromInputCombo0")->currentIndex(), -1);
    PresetChangeWatch watch(*rig.preset());
    // Sent by hand to make the page load everything again, as after a replaced preset.
    emit rig.preset()->presetChanged();
    QCOMPARE(watch.take(), QStringList());
    // Falling back to the first entry would have stored 3 here and changed the project just by
    // showing the page.
    QCOMPARE(rig.preset()->value(inputTestOutputType(0)).toInt(), 10);
}

void TestInputPage::copyInputSettings()
{
    InputRig rig;
    inputTestContext(rig, {3, 7, 10});
    Pxa::DPreset *preset = rig.preset();
    // Cloned before the edits below, so the target row starts with the old values, and this object
    // keeps them for the comparison at the end.
    std::unique_ptr<Pxa::DPreset> target(preset->clone());
    // A row above 0 puts the target behind the working preset; the result is read from row 1
    // below.
    QVERIFY(rig.addPresetRow(QStringLiteral("Target"), target.get()) > 0);
    QVERIFY(preset->setValue(inputTestOutputType(0), 10));
    QVERIFY(preset->setValue(inputTestOutputType(1), 7));
    QVERIFY(preset->setValue(TIAddr{"device", "analog-gain"}, -4.0));
    QVERIFY(preset->setValue(TIAddr{"device", "aes-gain"}, -8.0));
    QVERIFY(preset->setValue(TIAddr{"device", "ultimo-gain"}, -9.0));
    const TIAddr fallback{"device", "fallback-to-analog"};
    const TIAddr special = Pxl::outputAddr(0).child(QStringLiteral("is-special"));
    // Flipped, so that source and target differ for certain. With equal values the last two
    // comparisons could not tell a copied setting from one left alone.
    QVERIFY(preset->setValue(fallback, !preset->value(fallback).toBool()));
    QVERIFY(preset->setValue(special, !preset->value(special).toBool()));
    rig.open(700, 900);
    QVERIFY(rig.copyToRowNamed(QStringLiteral("Target")));
    // Reads the stored row back. The local target object is not the one that was written to.
    std::unique_ptr<Pxa::DPreset> copied = rig.designer.manager->presetCopyAt(1, false);
    QCOMPARE(copied->value(inputTestOutputType(0)).toInt(), 10);
    QCOMPARE(copied->value(inputTestOutputType(1)).toInt(), 7);
    QCOMPARE(copied->value(TIAddr{"device", "analog-gain"}).toDouble(), -4.0);
    QCOMPARE(copied->value(TIAddr{"device", "aes-gain"}).toDouble(), -8.0);
    QCOMPARE(copied->value(TIAddr{"device", "ultimo-gain"}).toDouble(), -9.0);
    // The fallback switch and the "is-special" mark are not part of the copy: the target keeps its
    // own, while input types and gains come from the source.
    QCOMPARE(copied->value(fallback), target->value(fallback));
    QCOMPARE(copied->value(special), target->value(special));
}

HALCYRA_WIDGET_TEST_MAIN(TestInputPage)
#include "tst_inputpage.moc"
