// The designer's "Speakers" page over a real project in a temporary folder,
// driven as a user drives it: the microphone distance in its three units and
// its check against the impulse starts of the chosen measurements, the
// sampling-rate row, the metadata with the full component id, the pre-FIR
// delay states, channel EQ edits that mark the output's FIR for
// recomputation, measurements picked, imported and cleaned up, and the copy
// of the speaker settings to another preset.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "common/editors/delayeditor.h"
#include "designer/editors/eqeditor.h"
#include "designer/frame/configurationglassoverlay.h"
#include "designer/measurements/measurementcleanupdialog.h"
#include "designer/measurements/measurementinfodisplay.h"
#include "designer/pages/basicconfigurationwidget.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/rules/presetaddresses.h"
#include "support/configurationpagerig.h"
#include "support/editorsteps.h"
#include "support/measurementimportsteps.h"
#include "support/measurementreaderfiles.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Pxa::TIAddr;

namespace {

// A device type whose presets are speaker crossovers (preset type 4000).
const int basicTestCrossoverDevice = 176;

using BasicRig = ConfigurationPageRig<BasicConfigurationWidget>;

// Output numbers are zero-based, as in the page's object names. basicTestOutput(1, "delay") is the
// "delay" child of the second output.
TIAddr basicTestOutput(int output, const char *tag)
{
    return Pxl::outputAddr(output).child(QString::fromLatin1(tag));
}

// Goes through basicTestOutput, so "algorithm-id" for output 0 lies under that output's
// "crossover-fir" node.
TIAddr basicTestFir(int output, const char *tag)
{
    return basicTestOutput(output, "crossover-fir").child(QString::fromLatin1(tag));
}

template <class T>
T *basicChild(QWidget *page, const QString &name)
{
    // findChild searches the whole widget tree below the page, so a child is found however deeply
    // the layout nests it. The page pointer must not be null.
    T *child = page->findChild<T *>(name);
    if (!child)
        qWarning("no child %s", qPrintable(name));
    // A missing child comes back as null, and most callers use the result at once. The warning
    // above is then the last output to say which name was not found.
    return child;
}

// Stores a measurement whose impulse starts about delayMs in; its id.
int basicAddMeasurement(BasicRig &rig, const QString &name, double delayMs)
{
    // The list belongs to the rig's project database, so a measurement added here can be offered
    // by the page's combos.
    Pxl::MeasurementListModel *list = rig.designer.database->measurementModel();
    const int row = list->addMeasurement(name, delayedMeasurement(48000.0, 8193, delayMs));
    // A negative row means that the list took no measurement, and -1 is returned. Otherwise the id
    // is read from column 0. The id is not the row: the tests store ids in the preset and turn
    // them into combo rows with rowOfId().
    return row < 0 ? -1 : list->data(list->index(row, 0)).toInt();
}

// The three tips are compared as whole strings, line breaks included, so a change of wording in
// the page has to be made here as well.
const QString basicPlainTip = QStringLiteral(
    "The Measurement Mic Distance is needed\nfor latency normalisation in the FIR algorithm.");
const QString basicHighTip = QStringLiteral(
    "Are you sure that this value is correct?\nIt is greater than the calculated Impulse Start.\n"
    "The Measurement Mic Distance distance is needed\nfor latency normalisation in the FIR algorithm.");
// Expected once the distance is more than 2 ms below the impulse start: 2.5 ms below gives this
// tip, 1.5 ms below still gives the plain one.
const QString basicLowTip = QStringLiteral(
    "Are you sure that this value is correct?\nIt is over 2 ms less than the calculated Impulse Start.\n"
    "The Measurement Mic Distance is needed\nfor latency normalisation in the FIR algorithm.");

// The order is milliseconds, metres, feet, and callers rely on it through at(0), at(1) and at(2).
QList<QDoubleSpinBox *> basicDistanceBoxes(QWidget *page)
{
    return {basicChild<QDoubleSpinBox>(page, "micDistanceMs"), basicChild<QDoubleSpinBox>(page, "micDistanceMetres"),
            basicChild<QDoubleSpinBox>(page, "micDistanceFeet")};
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name. Each test builds its own rig, so no preset or project is shared between tests.
// Values set before rig.open() test how the page loads a preset; values set afterwards test how it
// reacts to edits.
class TestBasicPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void layoutAndTitles();
    void distanceUnits_data();
    void distanceUnits();
    void distanceAgainstImpulseStart_data();
    void distanceAgainstImpulseStart();
    void distanceWithoutMeasurements();
    void samplingRateRow_data();
    void samplingRateRow();
    void notExportedChannelEq();
    void metadataAndFullComponentId();
    void preFirDelayStates_data();
    void preFirDelayStates();
    void channelEqMarksFirForRecompute_data();
    void channelEqMarksFirForRecompute();
    void firBlockAndRecompute();
    void pickingMeasurements();
    void refreshWritesNoMeasurement();
    void importThroughNewButton_data();
    void importThroughNewButton();
    void cleanUpRemovesUnusedOnly();
    void copySpeakerSettings();
};

void TestBasicPage::initTestCase()
{
    // initTestCase() runs once before the first test, so the types are registered before any rig
    // exists.
    Pxl::registerMetaTypes();
}

void TestBasicPage::init()
{
    // QtTest calls init() before each test function and again before each data row, so the
    // settings are prepared anew for each rig.
    useEmptyTestSettings(QStringLiteral("test_basicpage"));
}

void TestBasicPage::layoutAndTitles()
{
    BasicRig rig(basicTestCrossoverDevice);
    BasicConfigurationWidget &page = rig.open();
    QCOMPARE(page.pageTitle(), QStringLiteral("Speakers"));
    QCOMPARE(page.copyButton()->text(), QStringLiteral("Copy Speaker Settings to ..."));
    const int outputs = Pxl::outputCount(*rig.preset());
    // The page shows at most six outputs, whatever the device has. The loops over outputs below
    // use the same limit.
    QCOMPARE(page.tabWidget()->count(), std::min(outputs, 6));
    QVERIFY(basicChild<QGroupBox>(&page, "presetMetadataBox")->isVisible());
    for (int i = 0; i < std::min(outputs, 6); ++i) {
        auto *combo = basicChild<QComboBox>(&page, QStringLiteral("measurementCombo%1").arg(i));
        // The property ties a combo to its output. It has to equal the number in the object name,
        // or a choice would belong to another output.
        QCOMPARE(combo->property("OutputNo").toInt(), i);
        QCOMPARE(basicChild<QAbstractButton>(&page, QStringLiteral("newMeasurementButton%1").arg(i))->toolTip(),
                 QStringLiteral("Add new measurement from file..."));
        QCOMPARE(basicChild<QAbstractButton>(&page, QStringLiteral("cleanUpButton%1").arg(i))->toolTip(),
                 QStringLiteral("Remove unused measurements from project"));
        QCOMPARE(basicChild<QGroupBox>(&page, QStringLiteral("channelEqBox%1").arg(i))->title(),
                 QStringLiteral("Channel EQ"));
    }
    auto *category = basicChild<QComboBox>(&page, "channelCategoryCombo0");
    // Eleven entries, rows 0 to 10; checking the first and the last text also pins the order at
    // both ends.
    QCOMPARE(category->count(), 11);
    QCOMPARE(category->itemText(0), QStringLiteral("INFRA - Very Low Frequency Band"));
    QCOMPARE(category->itemText(10), QStringLiteral("MON - Stage Monitor (functional)"));
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("basicpage_crossover"));
    // The channel category is written as its code.
    chooseComboRow(category, 9);
    // Row 9 is stored as 10, so the code differs from the row number here, and a page that wrote
    // the row would fail.
    QCOMPARE(rig.preset()
                 ->value(basicTestOutput(0, "speaker-channel-meta").child(QStringLiteral("speaker-channel-category")))
                 .toInt(),
             10);
}

void TestBasicPage::distanceUnits_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("metres");
    QTest::addColumn<double>("feet");
    QTest::addColumn<double>("ms");
    // 1 m at 343.21 m/s: 2.9136 ms; 1 m / 0.3048: 3.2808 ft. 10 ms: 3.4321 m,
    // shown with two decimals; the other boxes follow the stored metres.
    QTest::newRow("1 m") << "micDistanceMetres" << "1" << 1.0 << 3.28 << 2.91;
    // The typed value is itself rewritten. 10 ms gives 3.4321 m, kept as 3.43 m; from that come
    // 3.43 / 0.3048 = 11.25 ft and 3.43 / 0.34321 = 9.99 ms.
    QTest::newRow("10 ms") << "micDistanceMs" << "10" << 3.43 << 11.25 << 9.99;
    // 10 ft is 3.048 m, kept as 3.05 m. Going back, 3.05 / 0.3048 = 10.01 ft and 3.05 / 0.34321 =
    // 8.89 ms.
    QTest::newRow("10 ft") << "micDistanceFeet" << "10" << 3.05 << 10.01 << 8.89;
}

void TestBasicPage::distanceUnits()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    BasicRig rig(basicTestCrossoverDevice);
    BasicConfigurationWidget &page = rig.open();
    // Typing and pressing Enter commits the value as a user would, and the other two boxes must
    // then follow without further action.
    typeAndEnter(basicChild<QDoubleSpinBox>(&page, box), typed);
    const QList<QDoubleSpinBox *> boxes = basicDistanceBoxes(&page);
    // QTEST compares with the named column of the current data row. The box list starts with
    // milliseconds, so metres are at index 1.
    QTEST(boxes.at(1)->value(), "metres");
    QTEST(boxes.at(2)->value(), "feet");
    QTEST(boxes.at(0)->value(), "ms");
    // The preset holds the rounded metres that the box shows: after typing 10 ms it must be 3.43,
    // and 3.4321 would fail.
    QCOMPARE(rig.preset()->value(TIAddr{"device", "measurement-mic-distance"}).toDouble(), boxes.at(1)->value());
}

void TestBasicPage::distanceAgainstImpulseStart_data()
{
    QTest::addColumn<double>("offsetMs"); // typed distance minus the smallest impulse start
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("tip");
    // Above the impulse start there is no tolerance worth 0.1 ms, while below it a gap of up to 2
    // ms is accepted. The rows lie on both sides of these two limits.
    QTest::newRow("0.1 ms above") << 0.1 << true << basicHighTip;
    QTest::newRow("1.5 ms below") << -1.5 << false << basicPlainTip;
    QTest::newRow("2.5 ms below") << -2.5 << true << basicLowTip;
}

// Two outputs with measurements starting at about 4 and 6 ms: the smaller
// start counts; outputs on the flat measurement (id 0) take no part.
void TestBasicPage::distanceAgainstImpulseStart()
{
    QFETCH(double, offsetMs);
    QFETCH(bool, marked);
    QFETCH(QString, tip);
    BasicRig rig(basicTestCrossoverDevice);
    const int early = basicAddMeasurement(rig, QStringLiteral("early"), 4.0);
    const int late = basicAddMeasurement(rig, QStringLiteral("late"), 6.0);
    // The later measurement goes to the first output on purpose, so a page that took the first
    // output's start would fail. With starts near 4 and 6 ms, the row "0.1 ms above" types about
    // 4.1 ms: too high against 4, but acceptable against 6.
    QVERIFY(rig.preset()->setValue(basicTestOutput(0, "measurement-id"), late));
    QVERIFY(rig.preset()->setValue(basicTestOutput(1, "measurement-id"), early));
    BasicConfigurationWidget &page = rig.open();
    // The start is read from the list instead of being taken as 4.0, because the measurement only
    // starts at about the requested delay.
    const double start = rig.designer.database->measurementModel()->cachedDelayMs(early);
    // Two conditions for the rows to make sense: the early start is really the smaller one, and it
    // is above 3 ms, so that even the row 2.5 ms below types a positive distance.
    QVERIFY2(start > 3.0 && start < rig.designer.database->measurementModel()->cachedDelayMs(late),
             qPrintable(QString::number(start)));

    // Two decimals shift the typed value by up to 0.005 ms, and rounding the stored metres to 0.01
    // m by up to about 0.015 ms more. The offsets keep at least 0.1 ms from the limits, so this
    // cannot change the outcome.
    typeAndEnter(basicChild<QDoubleSpinBox>(&page, "micDistanceMs"), QString::number(start + offsetMs, 'f', 2));
    for (QDoubleSpinBox *box : basicDistanceBoxes(&page)) {
        // Only the millisecond box was edited, but the check concerns the one stored distance, so
        // all three boxes carry the same mark and tip.
        QCOMPARE(box->property("isRangeViolated").toBool(), marked);
        QCOMPARE(box->toolTip(), tip);
    }
    settleForScreenshot(&page);
    // The data tag becomes part of the screenshot name, with its spaces replaced: "0.1 ms above"
    // gives "0.1_ms_above".
    SAVE_SCREENSHOT(&page, QStringLiteral("basicpage_distance_%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                            .replace(QLatin1Char(' '), QLatin1Char('_'))));
}

void TestBasicPage::distanceWithoutMeasurements()
{
    BasicRig rig(basicTestCrossoverDevice);
    const int id = basicAddMeasurement(rig, QStringLiteral("early"), 4.0);
    QVERIFY(rig.preset()->setValue(basicTestOutput(0, "measurement-id"), id));
    BasicConfigurationWidget &page = rig.open();
    typeAndEnter(basicChild<QDoubleSpinBox>(&page, "micDistanceMs"), QStringLiteral("9"));
    // 9 ms is far above the start near 4 ms. This check makes sure that there is a mark to remove
    // before the measurement is taken away.
    QCOMPARE(basicDistanceBoxes(&page).at(0)->toolTip(), basicHighTip);
    // Back to the flat measurement: no output has one, the marks go.
    chooseComboRow(basicChild<QComboBox>(&page, "measurementCombo0"), 0);
    // Row 0 is the flat measurement, and choosing it writes id 0 to the preset.
    QCOMPARE(rig.preset()->value(basicTestOutput(0, "measurement-id")).toInt(), 0);
    for (QDoubleSpinBox *box : basicDistanceBoxes(&page)) {
        // With no impulse start to compare with, the tip is cleared altogether and does not fall
        // back to the plain text.
        QCOMPARE(box->toolTip(), QString());
        QCOMPARE(box->styleSheet(), QString());
        QVERIFY(!box->property("isRangeViolated").toBool());
    }
}

void TestBasicPage::samplingRateRow_data()
{
    QTest::addColumn<int>("deviceType"); // 0: the project's own
    QTest::addColumn<bool>("shown");
    QTest::newRow("crossover preset") << basicTestCrossoverDevice << true;
    QTest::newRow("amplifier preset") << 0 << false;
}

void TestBasicPage::samplingRateRow()
{
    QFETCH(int, deviceType);
    QFETCH(bool, shown);
    BasicRig rig(deviceType);
    // Checks the premise of the row: the sampling rate belongs to presets of type 4000, so the
    // device type must really give such a preset, or must not.
    QCOMPARE(rig.preset()->presetTypeId() == 4000, shown);
    BasicConfigurationWidget &page = rig.open();
    auto *combo = basicChild<QComboBox>(&page, "samplingRateCombo");
    QCOMPARE(combo->isVisible(), shown);
    QCOMPARE(basicChild<QLabel>(&page, "samplingRateChoiceLabel")->isVisible(), shown);
    // The spin box inside the delay editor is looked up with a null name, which findChild takes as
    // "any name"; the type alone selects it.
    auto *samples = basicChild<QSpinBox>(basicChild<QWidget>(&page, "preFirDelayEditor0"), QString());
    QVERIFY(samples);
    // The delay moves in single samples on a crossover preset and in steps of two on the amplifier
    // preset.
    QCOMPARE(samples->singleStep(), shown ? 1 : 2);
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("basicpage_%1").arg(shown ? "samplingrate" : "amplifier"));
    if (!shown)
        return;
    // Reached only for the crossover preset; the amplifier row has returned, since its combo is
    // hidden.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("48 kHz"));
    QCOMPARE(combo->itemText(1), QStringLiteral("96 kHz"));
    chooseComboRow(combo, 1);
    // The combo shows kHz but the preset stores Hz, so the row "96 kHz" must arrive as 96000.
    QCOMPARE(rig.preset()->value(TIAddr{"device", "samplerate"}).toInt(), 96000);
}

void TestBasicPage::notExportedChannelEq()
{
    // Device type 134 edits presets of the MV7 description.
    BasicRig rig(134);
    BasicConfigurationWidget &page = rig.open();
    const int outputs = std::min(Pxl::outputCount(*rig.preset()), 6);
    QVERIFY(outputs > 0);
    // Runs over all six boxes and not just up to the number of outputs, so the page must have a
    // box with this title for each index from 0 to 5, even if the preset has fewer outputs.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(basicChild<QGroupBox>(&page, QStringLiteral("channelEqBox%1").arg(i))->title(),
                 QStringLiteral("Channel EQ (NOT EXPORTED)"));
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("basicpage_mv7"));
}

void TestBasicPage::metadataAndFullComponentId()
{
    BasicRig rig(basicTestCrossoverDevice);
    BasicConfigurationWidget &page = rig.open();
    auto *full = basicChild<QLineEdit>(&page, "fullComponentIdEdit");
    // The full id is put together from the two fields edited below, so its own field takes no
    // input.
    QVERIFY(!full->isEnabled());
    auto *productLine = basicChild<QLineEdit>(&page, "productLineIdEdit");
    typeAndEnter(productLine, QStringLiteral("kvn.line"));
    typeAndEnter(basicChild<QLineEdit>(&page, "componentIdEdit"), QStringLiteral("woof"));
    const TIAddr meta{"device", "speaker-meta"};
    QCOMPARE(rig.preset()->value(meta.child(QStringLiteral("product-line-id"))).toString(), QStringLiteral("kvn.line"));
    // The expected text is built from what the preset stored and not from the typed "woof", so the
    // test does not depend on how the component id is kept.
    QCOMPARE(full->text(), rig.preset()->value(meta.child(QStringLiteral("product-line-id"))).toString() + "."
                               + rig.preset()->value(meta.child(QStringLiteral("speaker-component-id"))).toString());
    QVERIFY(full->text().startsWith(QStringLiteral("kvn.line.")));
    // An edit from elsewhere shows at once.
    QVERIFY(rig.preset()->setValue(meta.child(QStringLiteral("product-line-id")), QStringLiteral("abc")));
    // Nothing is refreshed by hand between the write and this check: the page has to follow the
    // preset's own change notification.
    QVERIFY(full->text().startsWith(QStringLiteral("abc.")));
    auto *lf = basicChild<QSpinBox>(&page, "lfLimitBox");
    typeAndEnter(lf, QStringLiteral("45"));
    // The limit typed into lfLimitBox is kept in entry 0 of "nominal-band".
    QCOMPARE(rig.preset()->value(meta.child(QStringLiteral("nominal-band"), 0)).toInt(), 45);
}

void TestBasicPage::preFirDelayStates_data()
{
    QTest::addColumn<bool>("firActive");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("enabled");
    // The delay can be edited only if the FIR is active and the automatic delay is off. Each of
    // the other two rows breaks one of these conditions.
    QTest::newRow("active FIR, manual") << true << false << true;
    QTest::newRow("active FIR, automatic") << true << true << false;
    QTest::newRow("inactive FIR, manual") << false << false << false;
}

void TestBasicPage::preFirDelayStates()
{
    QFETCH(bool, firActive);
    QFETCH(bool, automatic);
    QFETCH(bool, enabled);
    BasicRig rig(basicTestCrossoverDevice);
    rig.preset()->setValue(basicTestFir(0, "active"), firActive);
    // Stored as the opposite of what the row wants, because the click below toggles it. For
    // automatic = true the preset starts with false, and the click makes it true.
    rig.preset()->setValue(TIAddr{"device", "auto-pre-delay"}, !automatic);
    BasicConfigurationWidget &page = rig.open();
    // The user switches the automatic delay as wanted.
    auto *button = basicChild<QPushButton>(&page, "autoPreDelayButton");
    QTest::mouseClick(button, Qt::LeftButton);
    // Confirms that the click reached the preset, so the editor's state below is the result of a
    // user's switch and not of loading.
    QCOMPARE(rig.preset()->value(TIAddr{"device", "auto-pre-delay"}).toBool(), automatic);
    auto *editor = basicChild<QWidget>(&page, "preFirDelayEditor0");
    // The editor is greyed out when it does not apply, but it stays visible.
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->isEnabled(), enabled);
    QCOMPARE(basicChild<QWidget>(&page, "preFirDelayLabel0")->isEnabled(), enabled);
}

void TestBasicPage::channelEqMarksFirForRecompute_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<bool>("bandActive");
    QTest::addColumn<int>("after");
    // An algorithm id of 0 marks a FIR for recomputation. A generated one (3) drops to 0 when an
    // active band changes; an imported one (254) keeps its id; an inactive band does not affect
    // the filter, so 3 stays.
    QTest::newRow("generated, active band") << 3 << true << 0;
    QTest::newRow("imported, active band") << 254 << true << 254;
    QTest::newRow("generated, inactive band") << 3 << false << 3;
}

// A band is added first (that alone marks a generated FIR); then the band's
// frequency is edited with the FIR's algorithm id set again.
void TestBasicPage::channelEqMarksFirForRecompute()
{
    QFETCH(int, algorithm);
    QFETCH(bool, bandActive);
    BasicRig rig(basicTestCrossoverDevice);
    BasicConfigurationWidget &page = rig.open();
    auto *editor = basicChild<EqEditor>(&page, "channelEqEditor0");
    // Set once the page is open and before the band is added, so the check after the click shows
    // what adding alone does.
    rig.preset()->item(basicTestFir(0, "algorithm-id"))->setValue(algorithm);
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    QAbstractItemModel *table = editor->table()->model();
    QCOMPARE(table->rowCount(), 1);
    // Adding a band already turns 3 into 0, while 254 is left as it is.
    QCOMPARE(rig.preset()->value(basicTestFir(0, "algorithm-id")).toInt(), algorithm == 254 ? 254 : 0);
    // Column 0 of the band table is the active flag and column 2 the frequency.
    table->setData(table->index(0, 0), bandActive, Qt::EditRole);
    // Adding the band has set a generated FIR to 0. Without putting the id back, the edit below
    // would start from 0, and the row "generated, active band" would pass even if the edit marked
    // nothing.
    rig.preset()->item(basicTestFir(0, "algorithm-id"))->setValue(algorithm);
    // The result is checked because two of the rows expect an unchanged id: a refused edit would
    // let them pass without testing anything.
    QVERIFY(table->setData(table->index(0, 2), 2500.0, Qt::EditRole));
    QTEST(rig.preset()->value(basicTestFir(0, "algorithm-id")).toInt(), "after");
}

// FIRs of an older algorithm block the page until they are recomputed; an
// algorithm id changed elsewhere lifts the block at once.
void TestBasicPage::firBlockAndRecompute()
{
    BasicRig rig(basicTestCrossoverDevice);
    Pxa::DPreset *preset = rig.preset();
    // The test needs one older and one imported FIR, hence two outputs.
    QVERIFY(Pxl::outputCount(*preset) >= 2);
    preset->setValue(basicTestFir(0, "active"), true);
    preset->setValue(basicTestFir(1, "active"), true);
    // Both ids are in place before the page opens, so the block must come from loading the preset.
    preset->item(basicTestFir(0, "algorithm-id"))->setValue(1);
    preset->item(basicTestFir(1, "algorithm-id"))->setValue(254);
    BasicConfigurationWidget &page = rig.open();
    ConfigurationGlassOverlay *overlay = page.glassOverlay();
    QVERIFY(overlay && overlay->isVisible());
    // An older and an imported FIR: different versions.
    QCOMPARE(overlay->label()->text(), QStringLiteral("The FIR filters for this Preset were computed with a different "
                                                      "version of the algorithm and may change if recomputed by this "
                                                      "version."));
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("basicpage_blocked"));
    // The overlay's button marks the older FIR, 1 to 0, and leaves the imported one at 254.
    // Neither 0 nor 254 blocks the page, so the overlay goes.
    QTest::mouseClick(overlay->button(), Qt::LeftButton);
    QCOMPARE(preset->value(basicTestFir(0, "algorithm-id")).toInt(), 0);
    QCOMPARE(preset->value(basicTestFir(1, "algorithm-id")).toInt(), 254);
    QVERIFY(!overlay->isVisible());

    // The id is written on the item itself and presetChanged is then emitted by hand to make the
    // page look again. Id 2 counts as older and blocks.
    preset->item(basicTestFir(0, "algorithm-id"))->setValue(2);
    emit preset->presetChanged();
    QVERIFY(overlay->isVisible());
    // This write goes through the preset and needs no extra signal: the overlay must be gone as
    // soon as the call returns. Id 3 does not block.
    QVERIFY(preset->setValue(basicTestFir(0, "algorithm-id"), 3));
    QVERIFY(!overlay->isVisible());
}

void TestBasicPage::pickingMeasurements()
{
    BasicRig rig(basicTestCrossoverDevice);
    const int first = basicAddMeasurement(rig, QStringLiteral("woofer"), 3.0);
    const int second = basicAddMeasurement(rig, QStringLiteral("tweeter"), 3.5);
    BasicConfigurationWidget &page = rig.open();
    auto *combo = basicChild<QComboBox>(&page, "measurementCombo1");
    Pxl::MeasurementListModel *list = rig.designer.database->measurementModel();
    // The id is translated to its row first, since the combo is driven by row and the preset
    // stores the id.
    chooseComboRow(combo, list->rowOfId(second));
    QCOMPARE(rig.preset()->value(basicTestOutput(1, "measurement-id")).toInt(), second);
    // Output 0 was not touched and must still be on the flat measurement.
    QCOMPARE(rig.preset()->value(basicTestOutput(0, "measurement-id")).toInt(), 0);
    QCOMPARE(basicChild<MeasurementInfoDisplay>(&page, "measurementInfo1")->measurementId(), second);
    // A new preset in the working preset's place shows its measurements.
    std::unique_ptr<Pxa::DPreset> other(rig.preset()->clone());
    // Only the copy is changed; the working preset still names the second measurement until
    // copyFrom() below.
    QVERIFY(other->setValue(basicTestOutput(1, "measurement-id"), first));
    rig.preset()->copyFrom(*other, true);
    QCOMPARE(combo->currentIndex(), list->rowOfId(first));
    QCOMPARE(basicChild<MeasurementInfoDisplay>(&page, "measurementInfo1")->measurementId(), first);
    // The refresh moves the combo from the second to the first measurement. That move must not be
    // taken for a user's choice and written back over the new id.
    QCOMPARE(rig.preset()->value(basicTestOutput(1, "measurement-id")).toInt(), first);
}

// The preset names a measurement the project lacks: the combo falls back to
// the first row while the page refreshes, and the preset keeps its id.
void TestBasicPage::refreshWritesNoMeasurement()
{
    BasicRig rig(basicTestCrossoverDevice);
    const int id = basicAddMeasurement(rig, QStringLiteral("woofer"), 3.0);
    QVERIFY(rig.preset()->setValue(basicTestOutput(0, "measurement-id"), id));
    // Removed after the preset has stored its id, which leaves the preset with an id that no row
    // of the list has.
    rig.designer.database->measurementModel()->removeMeasurement(id);
    // Created before the page opens, so that writes made while the page loads are recorded too.
    PresetChangeWatch watch(*rig.preset());
    BasicConfigurationWidget &page = rig.open();
    QCOMPARE(basicChild<QComboBox>(&page, "measurementCombo0")->currentIndex(), 0);
    // If the page treated the fallback to row 0 as a choice, the preset would now hold 0.
    QCOMPARE(rig.preset()->value(basicTestOutput(0, "measurement-id")).toInt(), id);
    // So does a full refresh when the whole preset is replaced.
    emit rig.preset()->presetChanged();
    QCOMPARE(rig.preset()->value(basicTestOutput(0, "measurement-id")).toInt(), id);
    // Neither opening the page nor the full refresh may have changed any value in the preset.
    QCOMPARE(watch.take(), QStringList());

    // A replacing preset with channel EQ bands and a generated FIR: its tables
    // fill, and the FIR stays as it was computed.
    std::unique_ptr<Pxa::DPreset> other(rig.preset()->clone());
    other->setChildCount(Pxl::outputAddr(0), QStringLiteral("eq"), 2);
    other->item(basicTestFir(0, "algorithm-id"))->setValue(3);
    rig.preset()->copyFrom(*other, true);
    QCOMPARE(basicChild<EqEditor>(&page, "channelEqEditor0")->table()->model()->rowCount(), 2);
    // Filling the table with two bands must not count as editing them, because an edit would set
    // the id to 0 and ask for a needless recomputation.
    QCOMPARE(rig.preset()->value(basicTestFir(0, "algorithm-id")).toInt(), 3);
    QCOMPARE(rig.preset()->value(basicTestOutput(0, "measurement-id")).toInt(), id);
}

void TestBasicPage::importThroughNewButton_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    // The name of an imported SPK measurement drops the file extension, "woofer.spk" to "woofer";
    // the text curve keeps its full file name.
    QTest::newRow("SPK") << "woofer.spk" << importSpkBytes(1, 8193, 48000.0) << "woofer";
    QTest::newRow("text") << "tweeter.txt" << importTextCurve(1025) << "tweeter.txt";
}

void TestBasicPage::importThroughNewButton()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    BasicRig rig(basicTestCrossoverDevice);
    const int kept = basicAddMeasurement(rig, QStringLiteral("kept"), 3.0);
    // Output 0 gets its own measurement first, so the test can show that importing for output 1
    // leaves it alone.
    QVERIFY(rig.preset()->setValue(basicTestOutput(0, "measurement-id"), kept));
    BasicConfigurationWidget &page = rig.open();
    const QString path = rig.designer.folder.filePath(fileName);
    QVERIFY(HalcyraTest::writeFileBytes(path, bytes));
    RecordingPrompterGuard prompter;
    // The prompter answers the file dialog with this path, so no real dialog has to be operated.
    prompter->fileAnswer = path;
    QString dialogTitle;
    // Arranged before the click, because the import runs within it: the checks right after the
    // click already expect the finished result.
    answerTextCurveDialog(this, QDialogButtonBox::Ok, &dialogTitle, QStringLiteral("basicpage_import"));
    QTest::mouseClick(basicChild<QPushButton>(&page, "newMeasurementButton1"), Qt::LeftButton);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.first().caption, QStringLiteral("Import Measurement"));

    Pxl::MeasurementListModel *list = rig.designer.database->measurementModel();
    // A new measurement is appended, so it is the last row of the list.
    const int row = list->rowCount() - 1;
    QCOMPARE(list->data(list->index(row, 1)).toString(), name);
    const int id = list->data(list->index(row, 0)).toInt();
    QCOMPARE(rig.preset()->value(basicTestOutput(1, "measurement-id")).toInt(), id);
    QCOMPARE(basicChild<QComboBox>(&page, "measurementCombo1")->currentText(), name);
    // The other outputs keep theirs and list the new one.
    QCOMPARE(rig.preset()->value(basicTestOutput(0, "measurement-id")).toInt(), kept);
    QCOMPARE(basicChild<QComboBox>(&page, "measurementCombo0")->currentText(), QStringLiteral("kept"));
    for (int i = 0; i < std::min(Pxl::outputCount(*rig.preset()), 6); ++i) {
        auto *combo = basicChild<QComboBox>(&page, QStringLiteral("measurementCombo%1").arg(i));
        // All combos show the same list in the same order, so the new name must be found at the
        // list's own row in each of them.
        QCOMPARE(combo->findText(name), row);
    }
    // Brings the tab of the importing output to the front for the screenshot.
    page.setCurrentOutputIndex(1);
    settleForScreenshot(&page);
    SAVE_SCREENSHOT(&page, QStringLiteral("basicpage_imported_%1").arg(QString::fromLatin1(QTest::currentDataTag())));
}

void TestBasicPage::cleanUpRemovesUnusedOnly()
{
    BasicRig rig(basicTestCrossoverDevice);
    const int used = basicAddMeasurement(rig, QStringLiteral("used"), 3.0);
    const int unused = basicAddMeasurement(rig, QStringLiteral("unused"), 3.0);
    QVERIFY(rig.preset()->setValue(basicTestOutput(0, "measurement-id"), used));
    BasicConfigurationWidget &page = rig.open();
    QStringList offered;
    bool answered = false;
    // The timer is started before the click because the click does not return while the modal
    // dialog is open; the dialog's event loop then runs this lambda. It captures local variables
    // by reference, which works because they outlive the click.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<MeasurementCleanUpDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Set only after the dialog was found. Otherwise the flag stays false and the test fails
        // below instead of passing without a dialog.
        answered = true;
        auto *view = dialog->findChild<QListView *>(QStringLiteral("measurementListView"));
        for (int row = 0; view && row < view->model()->rowCount(); ++row)
            offered << view->model()->index(row, 0).data().toString();
        SAVE_SCREENSHOT(dialog, QStringLiteral("basicpage_cleanup"));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(basicChild<QPushButton>(&page, "cleanUpButton0"), Qt::LeftButton);
    QVERIFY(answered);
    // The dialog offers neither the used measurement nor the flat one, which the preset's other
    // outputs refer to by id 0.
    QCOMPARE(offered, QStringList{"unused"});
    Pxl::MeasurementListModel *list = rig.designer.database->measurementModel();
    // rowOfId() gives -1 for an id that is no longer in the list.
    QCOMPARE(list->rowOfId(unused), -1);
    // Greater than 0 and not just present, because row 0 is the flat measurement.
    QVERIFY(list->rowOfId(used) > 0);
    QCOMPARE(basicChild<QComboBox>(&page, "measurementCombo0")->currentText(), QStringLiteral("used"));
    QCOMPARE(rig.preset()->value(basicTestOutput(0, "measurement-id")).toInt(), used);
}

void TestBasicPage::copySpeakerSettings()
{
    BasicRig rig(basicTestCrossoverDevice);
    // Cloned before any edit, so it keeps the original values. The settings that must not be
    // copied are compared with it at the end.
    std::unique_ptr<Pxa::DPreset> target(rig.preset()->clone());
    QVERIFY(rig.addPresetRow(QStringLiteral("Target"), target.get()) > 0);
    Pxa::DPreset *preset = rig.preset();
    const int id = basicAddMeasurement(rig, QStringLiteral("woofer"), 3.0);
    QVERIFY(preset->setValue(basicTestOutput(0, "measurement-id"), id));
    QVERIFY(preset->setValue(basicTestOutput(1, "delay"), 24));
    // Written as the inverse of the current value, so the source differs from the target whatever
    // the preset starts with, and the copy has something to change.
    QVERIFY(preset->setValue(TIAddr{"device", "auto-pre-delay"},
                             !preset->value(TIAddr{"device", "auto-pre-delay"}).toBool()));
    QVERIFY(preset->setValue(TIAddr{"device", "measurement-mic-distance"}, 2.5));
    // Not speaker settings of this page's copy: the pre-FIR delay and the preset id.
    QVERIFY(preset->setValue(basicTestOutput(0, "pre-fir-delay"), 10));
    QVERIFY(preset->setValue(TIAddr{"device", "speaker-meta", "preset-id"}, QStringLiteral("p9")));
    BasicConfigurationWidget &page = rig.open();
    // The bands are added through the page's editor, once it is open. The target was cloned
    // earlier and does not have them.
    QTest::mouseClick(basicChild<EqEditor>(&page, "channelEqEditor0")->addButton(), Qt::LeftButton);
    QTest::mouseClick(basicChild<EqEditor>(&page, "channelEqEditor0")->addButton(), Qt::LeftButton);
    QCOMPARE(preset->childCount(Pxl::outputAddr(0), QStringLiteral("eq")), 2);

    QVERIFY(rig.copyToRowNamed(QStringLiteral("Target")));
    // Row 1 is the added "Target" row. The result is a separate preset, so the checks look at what
    // the copy stored and not at the page.
    std::unique_ptr<Pxa::DPreset> copied = rig.designer.manager->presetCopyAt(1, false);
    QCOMPARE(copied->value(basicTestOutput(0, "measurement-id")).toInt(), id);
    QCOMPARE(copied->value(basicTestOutput(1, "delay")), preset->value(basicTestOutput(1, "delay")));
    QCOMPARE(copied->value(TIAddr{"device", "auto-pre-delay"}), preset->value(TIAddr{"device", "auto-pre-delay"}));
    QCOMPARE(copied->value(TIAddr{"device", "measurement-mic-distance"}).toDouble(), 2.5);
    QCOMPARE(copied->childCount(Pxl::outputAddr(0), QStringLiteral("eq")), 2);
    // The 10 set in the source must not arrive here: the target's own delay stays, and so does its
    // preset id below.
    QCOMPARE(copied->value(basicTestOutput(0, "pre-fir-delay")), target->value(basicTestOutput(0, "pre-fir-delay")));
    QCOMPARE(copied->value(TIAddr{"device", "speaker-meta", "preset-id"}),
             target->value(TIAddr{"device", "speaker-meta", "preset-id"}));
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp, and the
// generated code needs to see that definition.
HALCYRA_WIDGET_TEST_MAIN(TestBasicPage)
#include "tst_basicpage.moc"
