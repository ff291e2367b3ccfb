// The designer's "EQ / Gain" page over a real project in a temporary folder:
// input tabs titled after their input types, the two views of one input's EQ
// bands, gains, mutes and delays typed and clicked as a user does, the delay
// steps by preset type, and the copy of EQs and gains to presets with other
// input counts, with its warnings.
#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include "designer/editors/eqeditor.h"
#include "designer/pages/eqconfigurationwidget.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxl/core/metatypes.h"
#include "pxl/rules/presetaddresses.h"
#include "support/configurationpagerig.h"
#include "support/editorsteps.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Pxa::TIAddr;

namespace {

using EqRig = ConfigurationPageRig<EqConfigurationWidget>;

// Addresses a direct child of one input, with inputs counted from 0: eqTestInput(1, "gain") stands
// for /device/input[1]/gain. Items further down, such as a band's frequency, need a TIAddr spelled
// out in full.
TIAddr eqTestInput(int input, const char *tag)
{
    return TIAddr{"device", "input", input, tag};
}

// Looks through all descendants of the widget, not only its direct children, for an object of type
// T with this object name. A null name, QString(), matches on the type alone, which the delay
// tests use to reach the samples box. On a miss the warning puts the name into the test log before
// null is returned.
template <class T>
T *eqChild(QWidget *page, const QString &name)
{
    T *child = page->findChild<T *>(name);
    if (!child)
        qWarning("no child %s", qPrintable(name));
    return child;
}

// The preset's EQ band flags ("is-special") of an input, in band order.
QList<bool> eqTestSpecialFlags(const Pxa::DPreset &preset, int input)
{
    // Position in the list equals the band index, so a test can check both the order of the bands
    // and their flags in one comparison. An input without bands gives an empty list.
    QList<bool> flags;
    const int bands = preset.childCount(TIAddr{"device", "input", input}, QStringLiteral("eq"));
    for (int b = 0; b < bands; ++b)
        flags << preset.value(TIAddr{"device", "input", input, "eq", b, "is-special"}).toBool();
    return flags;
}

} // namespace

// Each test builds its own rig, so presets, pages and selections do not carry over and the tests
// can run singly or in any order. The slots ending in _data supply the rows for the test of the
// same name, which then runs once per row with a fresh rig.
class TestEqPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inputTabsFollowInputTypes();
    void inputTabsHiddenWithoutInputGain();
    void masterAndRoomEqShareTheBands();
    void gainsMutesAndDelays();
    void refreshWritesNothing();
    void delaySteps_data();
    void delaySteps();
    void delayUnitBoxesTakeTypedValues_data();
    void delayUnitBoxesTakeTypedValues();
    void copyEqsAndGains_data();
    void copyEqsAndGains();
};

void TestEqPage::initTestCase()
{
    // Qt Test calls initTestCase once before the first test, so the registration is in place
    // before any rig or signal spy exists.
    Pxl::registerMetaTypes();
}

// Titles are derived from the stored input type: 3 gives "Analog 1", 10 gives "Dante 1" and 7
// gives "AES 1". The first two are set before the page opens and the third while it is open, so
// both the first build and the live update are covered.
void TestEqPage::inputTabsFollowInputTypes()
{
    EqRig rig;
    setDeviceChildCount(*rig.preset(), QStringLiteral("input"), 2);
    QVERIFY(rig.preset()->setValue(eqTestInput(0, "inputtype"), 3));
    QVERIFY(rig.preset()->setValue(eqTestInput(1, "inputtype"), 10));
    EqConfigurationWidget &page = rig.open();
    QCOMPARE(page.pageTitle(), QStringLiteral("EQ / Gain"));
    QCOMPARE(page.copyButton()->text(), QStringLiteral("Copy EQs to ..."));
    QTabWidget *tabs = page.inputTabs();
    QVERIFY(tabs->isVisible());
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Analog 1"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Dante 1"));
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("eqpage_two_inputs"));

    // The spy is created after opening, so signals from building the page are not counted and one
    // switch must give exactly one signal.
    QSignalSpy inputChanged(&page, &EqConfigurationWidget::currentInputChanged);
    page.setCurrentInput(1);
    QCOMPARE(page.currentInput(), 1);
    QCOMPARE(inputChanged.count(), 1);
    QVERIFY(rig.preset()->setValue(eqTestInput(1, "inputtype"), 7));
    // Compared without waiting: a changed input type has to reach the tab title before setValue
    // returns. The tab count further down is polled instead, as it may settle later.
    QCOMPARE(tabs->tabText(1), QStringLiteral("AES 1"));

    // A third input appears as a tab; the current input stays.
    setDeviceChildCount(*rig.preset(), QStringLiteral("input"), 3);
    QTRY_COMPARE(tabs->count(), 3);
    QCOMPARE(page.currentInput(), 1);
    // Drops to one input while input 1 is the current one, so the page has to cope with losing the
    // input it shows.
    setDeviceChildCount(*rig.preset(), QStringLiteral("input"), 1);
    QTRY_COMPARE(tabs->count(), 1);
    // The page of the removed input is looked up by name and must still be found: it is hidden,
    // not deleted.
    QVERIFY(!eqChild<QWidget>(&page, "inputPage1")->isVisible());
}

void TestEqPage::inputTabsHiddenWithoutInputGain()
{
    // Crossover presets (device type 176) have inputs without gain.
    EqRig rig(176);
    // Checks the precondition first. If this preset did have an input gain, the hidden tabs below
    // would show nothing about the rule being tested.
    QVERIFY(!rig.preset()->exists(eqTestInput(0, "gain")));
    EqConfigurationWidget &page = rig.open();
    QVERIFY(!page.inputTabs()->isVisible());
    QVERIFY(eqChild<QWidget>(&page, "outputSection0")->isVisible());
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("eqpage_without_input_gain"));
}

// Both editors work on the one "eq" list of input 0 and split it by "is-special": true puts a band
// into the room table, false into the master table. The row counts of the two tables therefore add
// up to the number of bands.
void TestEqPage::masterAndRoomEqShareTheBands()
{
    EqRig rig;
    EqConfigurationWidget &page = rig.open();
    auto *master = eqChild<EqEditor>(&page, "masterEqEditor0");
    auto *room = eqChild<EqEditor>(&page, "roomEqEditor0");
    QCOMPARE(master->table()->model()->rowCount(), 0);
    QTest::mouseClick(room->addButton(), Qt::LeftButton);
    // Adding through the room editor has to set the flag as well as create the band; otherwise the
    // new band would turn up in the master table.
    QCOMPARE(eqTestSpecialFlags(*rig.preset(), 0), QList<bool>{true});
    QCOMPARE(room->table()->model()->rowCount(), 1);
    QCOMPARE(master->table()->model()->rowCount(), 0);
    QTest::mouseClick(master->addButton(), Qt::LeftButton);
    // The new band goes to the end of the shared list, so the room band keeps index 0 and the
    // master band gets index 1, although each is the first row of its own table.
    QCOMPARE(eqTestSpecialFlags(*rig.preset(), 0), (QList<bool>{true, false}));
    QCOMPARE(room->table()->model()->rowCount(), 1);
    QCOMPARE(master->table()->model()->rowCount(), 1);
    // A band whose flag changes moves to the other table.
    QVERIFY(rig.preset()->setValue(TIAddr{"device", "input", 0, "eq", 0, "is-special"}, false));
    // Band 0 was the only room band, so that table falls from 1 row to 0 and the master table
    // grows from 1 to 2, with no band added or lost.
    QCOMPARE(room->table()->model()->rowCount(), 0);
    QCOMPARE(master->table()->model()->rowCount(), 2);
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("eqpage_master_eq_bands"));
}

// Every edit goes through the widget and is read back from the preset, so the test covers the path
// from key press or mouse click to the stored value.
void TestEqPage::gainsMutesAndDelays()
{
    EqRig rig;
    EqConfigurationWidget &page = rig.open();
    typeAndEnter(eqChild<QDoubleSpinBox>(&page, "inputGainBox0"), QStringLiteral("-3.5"));
    QCOMPARE(rig.preset()->value(eqTestInput(0, "gain")).toDouble(), -3.5);
    auto *mute = eqChild<QPushButton>(&page, "muteButton0");
    QVERIFY(mute->property("muteButton").toBool());
    // The starting state is read rather than assumed, so the click is checked as a toggle whatever
    // the preset's default is.
    const bool wasMuted = rig.preset()->value(Pxl::outputAddr(0).child(QStringLiteral("mute"))).toBool();
    QTest::mouseClick(mute, Qt::LeftButton);
    QCOMPARE(rig.preset()->value(Pxl::outputAddr(0).child(QStringLiteral("mute"))).toBool(), !wasMuted);
    typeAndEnter(eqChild<QDoubleSpinBox>(&page, "outputGainBox1"), QStringLiteral("2"));
    QCOMPARE(rig.preset()->value(Pxl::outputAddr(1).child(QStringLiteral("gain"))).toDouble(), 2.0);
    // With a null name the first QSpinBox in the editor is taken. The unit boxes cannot match,
    // because QDoubleSpinBox is not derived from QSpinBox.
    auto *samples = eqChild<QSpinBox>(eqChild<QWidget>(&page, "outputDelayEditor0"), QString());
    typeAndEnter(samples, QStringLiteral("48"));
    // This box counts in samples, so 48 is stored as typed, with no conversion by sample rate.
    QCOMPARE(rig.preset()->value(Pxl::outputAddr(0).child(QStringLiteral("post-fir-delay"))).toInt(), 48);
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("eqpage_edited"));

    // An output whose input is off has no box.
    QVERIFY(rig.preset()->setValue(Pxl::outputAddr(1).child(QStringLiteral("inputtype")), 16));
    QVERIFY(!eqChild<QWidget>(&page, "outputSection1")->isVisible());
    QVERIFY(eqChild<QWidget>(&page, "outputSection0")->isVisible());
}

// A full refresh (the working preset replaced as a whole) writes nothing into the preset.
void TestEqPage::refreshWritesNothing()
{
    EqRig rig;
    setDeviceChildCount(*rig.preset(), QStringLiteral("input"), 2);
    QVERIFY(rig.preset()->setValue(TIAddr{"device", "samplerate"}, 96000));
    // An odd delay at another sample rate: a box that rounded to even samples while loading would
    // write its value back and be caught below.
    QVERIFY(rig.preset()->setValue(Pxl::outputAddr(0).child(QStringLiteral("post-fir-delay")), 7));
    EqConfigurationWidget &page = rig.open();
    // The watch starts after the setup and the opening of the page, so only changes made from here
    // on are recorded.
    PresetChangeWatch watch(*rig.preset());
    // Emitting the signal by hand makes the page reload although no value has changed. Whatever
    // the watch records must then come from the page itself.
    emit rig.preset()->presetChanged();
    page.setCurrentInput(1);
    // The second refresh runs with input 1 shown, so it also checks that a reload keeps the
    // selected input instead of falling back to the first.
    emit rig.preset()->presetChanged();
    QCOMPARE(page.currentInput(), 1);
    QCOMPARE(watch.take(), QStringList());
}

// Each unit box of the input and output delays takes a typed value with
// Return, as its samples box does, at 48 kHz and 20 degrees C (343.2146 m/s).
void TestEqPage::delayUnitBoxesTakeTypedValues_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("item");
    // The expected count is even, because the delays of this preset move in steps of two. The rows
    // giving 48, 140 and 120 are even already; only the foot row tells the rules apart, as 42.6
    // lies nearer to 43 but is stored as 42.
    QTest::addColumn<int>("samples");

    const QString inputDelay = QStringLiteral("/device/input[0]/delay");
    const QString outputDelay = QStringLiteral("/device/output[0]/post-fir-delay");
    // 1 ms at 48 kHz.
    QTest::newRow("input delay ms") << "inputDelayEditor0" << "delayMsBox" << "1.00" << inputDelay << 48;
    // 1000 mm / 343.2146 m/s * 48000 = 139.9, nearest 140.
    QTest::newRow("input delay mm") << "inputDelayEditor0" << "delayMmBox" << "1000" << inputDelay << 140;
    // 1 ft: 0.3048 / 343.2146 * 48000 = 42.6, nearest 43, even 42.
    QTest::newRow("input delay ft") << "inputDelayEditor0" << "delayFtBox" << "1" << inputDelay << 42;
    // 2.5 ms at 48 kHz.
    QTest::newRow("output delay ms") << "outputDelayEditor0" << "delayMsBox" << "2.50" << outputDelay << 120;
}

void TestEqPage::delayUnitBoxesTakeTypedValues()
{
    QFETCH(QString, editor);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, item);
    QFETCH(int, samples);

    EqRig rig;
    // The expected samples are worked out for 48 kHz, so another default rate is reported here
    // rather than as a wrong delay.
    QCOMPARE(Pxa::sampleRateOf(rig.preset()), 48000.0);
    EqConfigurationWidget &page = rig.open();
    auto *unitBox = eqChild<QDoubleSpinBox>(eqChild<QWidget>(&page, editor), box);
    // The box has to be found, visible and enabled before typing, since a user could not type into
    // it otherwise.
    QVERIFY(unitBox && unitBox->isVisible() && unitBox->isEnabled());
    typeAndEnter(unitBox, typed);
    const TIAddr address = TIAddr::fromString(item);
    QCOMPARE(rig.preset()->value(address).toInt(), samples);
    // The samples box must follow the unit box, so the editor shows the same count that the preset
    // holds.
    QCOMPARE(eqChild<QSpinBox>(eqChild<QWidget>(&page, editor), QStringLiteral("delaySamplesBox"))->value(), samples);
}

// The step depends on the device type alone: type 176 can be set sample by sample, while type 0
// allows only every second sample.
void TestEqPage::delaySteps_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("step");
    QTest::newRow("crossover preset") << 176 << 1;
    QTest::newRow("amplifier preset") << 0 << 2;
}

void TestEqPage::delaySteps()
{
    QFETCH(int, deviceType);
    EqRig rig(deviceType);
    EqConfigurationWidget &page = rig.open();
    for (const QString &name : {QStringLiteral("outputDelayEditor0"), QStringLiteral("inputDelayEditor0")}) {
        auto *samples = eqChild<QSpinBox>(eqChild<QWidget>(&page, name), QString());
        // QTEST compares with the "step" column of the current row by itself, which is why that
        // column is not fetched above.
        QTEST(samples->singleStep(), "step");
    }
}

void TestEqPage::copyEqsAndGains_data()
{
    // "targetInputs" is the input count of the preset copied to; the source always has two. A row
    // with a null title expects the copy to raise no message box.
    QTest::addColumn<int>("targetInputs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("same inputs") << 2 << QString() << QString();
    QTest::newRow("target has more") << 3 << "Some target channels could not be set..."
                                     << "The target preset has more input channels than this one, therefore not all "
                                        "EQs on the target are set.";
    QTest::newRow("target has fewer") << 1 << "Some channels could not be copied..."
                                      << "The target preset has fewer input channels than this one, therefore not "
                                         "all EQs could be copied.";
}

// The working preset has two inputs with one and two bands; the target's
// inputs each hold three bands before the copy.
void TestEqPage::copyEqsAndGains()
{
    QFETCH(int, targetInputs);
    QFETCH(QString, title);
    QFETCH(QString, text);
    EqRig rig;
    Pxa::DPreset *preset = rig.preset();
    setDeviceChildCount(*preset, QStringLiteral("input"), targetInputs);
    for (int j = 0; j < targetInputs; ++j)
        preset->setChildCount(TIAddr{"device", "input", j}, QStringLiteral("eq"), 3);
    // The clone fixes the target's state here. The later edits to the working preset do not reach
    // it, so it also serves as the reference for what the copy must leave alone.
    std::unique_ptr<Pxa::DPreset> target(preset->clone());
    QVERIFY(rig.addPresetRow(QStringLiteral("Target"), target.get()) > 0);

    setDeviceChildCount(*preset, QStringLiteral("input"), 2);
    preset->setChildCount(TIAddr{"device", "input", 0}, QStringLiteral("eq"), 1);
    preset->setChildCount(TIAddr{"device", "input", 1}, QStringLiteral("eq"), 2);
    // A distinctive value in the last band shows that band contents are copied and not only the
    // number of bands.
    QVERIFY(preset->setValue(TIAddr{"device", "input", 1, "eq", 1, "frequency"}, 1234.0));
    const TIAddr mute = Pxl::outputAddr(0).child(QStringLiteral("mute"));
    const TIAddr gain = Pxl::outputAddr(1).child(QStringLiteral("gain"));
    const TIAddr delay = Pxl::outputAddr(0).child(QStringLiteral("post-fir-delay"));
    // Inverting the mute makes it differ from the target's, so a copy that skipped it would fail
    // the comparison at the end.
    QVERIFY(preset->setValue(mute, !preset->value(mute).toBool()));
    QVERIFY(preset->setValue(gain, -6.0));
    QVERIFY(preset->setValue(delay, 96));
    EqConfigurationWidget &page = rig.open();
    // The guard must be in place before the copy so that a warning is recorded and can be examined
    // afterwards.
    RecordingPrompterGuard prompter;
    QVERIFY(rig.copyToRowNamed(QStringLiteral("Target")));

    if (title.isEmpty()) {
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    } else {
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(prompter->boxes.first().title, title);
        QCOMPARE(prompter->boxes.first().text, text);
        QCOMPARE(prompter->boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(prompter->boxes.first().parent.data(), &page);
    }
    std::unique_ptr<Pxa::DPreset> copied = rig.designer.manager->presetCopyAt(1, false);
    // The copy never changes the target's number of inputs; it fills only those that exist on both
    // sides.
    QCOMPARE(copied->childCount(TIAddr{"device"}, QStringLiteral("input")), targetInputs);
    // Inputs are paired by index. With three target inputs the first two take over one and two
    // bands, while the third has no source and keeps its three, giving {1, 2, 3}. With one target
    // input only the first source input fits, giving {1}.
    const QList<int> expectedBands = targetInputs == 1 ? QList<int>{1} : targetInputs == 2 ? QList<int>{1, 2}
                                                                                           : QList<int>{1, 2, 3};
    for (int j = 0; j < targetInputs; ++j)
        QCOMPARE(copied->childCount(TIAddr{"device", "input", j}, QStringLiteral("eq")), expectedBands.at(j));
    if (targetInputs > 1)
        QCOMPARE(copied->value(TIAddr{"device", "input", 1, "eq", 1, "frequency"}).toDouble(), 1234.0);
    // Output mute and gain go with the copy whatever the inputs; the delay does not.
    QCOMPARE(copied->value(mute), preset->value(mute));
    QCOMPARE(copied->value(gain).toDouble(), -6.0);
    // Compared with the clone taken before the delay was set to 96, which is the value the target
    // had before the copy.
    QCOMPARE(copied->value(delay), target->value(delay));
}

HALCYRA_WIDGET_TEST_MAIN(TestEqPage)
#include "tst_eqpage.moc"
