// The designer's crossover page over a real project, driven as a user would:
// what each crossover type shows, the crossover types of the MV7 family, the
// measurement warning, the latency and SPL labels by preset type, the input
// tabs with their crossover controls and target plots, the FIR latencies that
// the simulation reports, the copy to another preset, and a preset with as
// many inputs and outputs as the page prepares.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "common/plots/curveplotcurve.h"
#include "designer/editors/crossovercontrol.h"
#include "designer/editors/crossoverfireditor.h"
#include "designer/frame/configurationglassoverlay.h"
#include "designer/pages/crossoverconfigurationwidget.h"
#include "designer/pages/targetfrplot.h"
#include "designer/pages/xovertypelistmodel.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tables/globaltables.h"
#include "pxa/tree/tiba.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"
#include "support/designerpagerig.h"
#include "support/editorsteps.h"
#include "support/presetinspection.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Pxa::TIAddr;

namespace {

// The stored number doubles as the row in the page's combo box: 0 Off, 1 FIR without compensation,
// 2 FIR with compensation, 3 IIR, 4 Custom.
const TIAddr xoverTestType{"device", "xover-type"};

// Output indices count from 0, and tag names a value directly below the output, such as
// "measurement-id" or "gain".
TIAddr xoverTestOutput(int output, const char *tag)
{
    return TIAddr{"device", "output", output, tag};
}

// Goes one level deeper than xoverTestOutput, into the output's crossover-fir node. It has no room
// for a trailing index, so the tests spell out addresses such as "frequency", 1 in full.
TIAddr xoverTestFir(int output, const char *tag)
{
    return TIAddr{"device", "output", output, "crossover-fir", tag};
}

// Finds a descendant by object name and type, at whatever depth. Asking for plain QWidget accepts
// a widget of another class with that name, while a narrower T gives null if the class does not
// match. Callers use the result straight away, so the warning is what names the widget in the log.
template <typename T>
T *xoverTestChild(QWidget *parent, const QString &name)
{
    auto *widget = parent->findChild<T *>(name);
    if (!widget)
        qWarning("no widget %s", qPrintable(name));
    return widget;
}

// Sets up and shows the page in a window large enough for its header.
void xoverTestShow(CrossoverConfigurationWidget &page)
{
    // The page is set up before it is shown; the tests look up its child widgets only after this
    // helper has run.
    page.setupPage();
    page.resize(900, 1100);
    page.show();
    // QVERIFY returns from this helper only. A failure is recorded, but the calling test carries
    // on with its next statement.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

// The working preset with n physical outputs, every input type "Analog 1"
// and no FIR computed by an old algorithm.
void xoverTestOutputs(DesignerPageRig &rig, int n)
{
    // The count comes first so that the reapplied rules act on the new set of outputs. Processing
    // events then delivers what was queued, before a test changes further values or builds its
    // page.
    Pxl::setPhysicalOutputCount(*rig.preset(), n);
    Pxl::reapplyOutputRules(*rig.preset());
    QCoreApplication::processEvents();
}

// Chooses the crossover type in the page's combo box with the keyboard.
void xoverTestChooseType(CrossoverConfigurationWidget &page, int type)
{
    // The type is passed as a row number. This works because unavailable types keep their row in
    // the list, so row and type stay equal for the MV7 family too.
    auto *box = xoverTestChild<QComboBox>(&page, QStringLiteral("xoverTypeBox"));
    chooseComboRow(box, type);
}

// Lower-cases the data tag, then turns each run of other characters into one hyphen: stem
// "crossoverpage-type" with tag "FIR no compensation" gives
// "crossoverpage-type-fir-no-compensation". The stem is not lower-cased, so capitals in it would
// become hyphens. The name relies on a current data row, so tests without a _data slot pass a
// literal name instead.
QString xoverTestShotName(const QString &stem)
{
    QString name = stem + QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag()).toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return name;
}

} // namespace

// Each test builds its own rig and page, so no preset state passes from one test to the next. Qt
// Test runs the private slots in declaration order and feeds the rows of an "_data" slot to the
// test of the same name.
class TestCrossoverPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void typeChoosesWhatShows_data();
    void typeChoosesWhatShows();
    void mv7FamilyOffersFirAndCustomOnly_data();
    void mv7FamilyOffersFirAndCustomOnly();
    void locksEnableTheirTargets();
    void measurementWarning();
    void targetLabelsFollowPresetType_data();
    void targetLabelsFollowPresetType();
    void inputTabsGroupControlsAndTargets();
    void firLatencyFollowsTheSimulation();
    void copyReplacesCrossoverOnly();
    void refreshWritesNothing();
    void oldFirsBlockUntilRecomputed();
    void mostInputsAndOutputsFillEveryList();
};

void TestCrossoverPage::initTestCase()
{
    // Qt Test calls this once ahead of the other slots, so the types are registered before the
    // first rig or page exists.
    Pxl::registerMetaTypes();
}

void TestCrossoverPage::typeChoosesWhatShows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("spl");      // target SPL label and box
    QTest::addColumn<bool>("latency");  // target latency label and box, input tabs
    QTest::addColumn<bool>("controls"); // the first crossover control
    QTest::addColumn<bool>("iir");      // the IIR group boxes
    QTest::addColumn<bool>("locks");    // the two lock buttons
    // In these rows the latency and controls columns go together for types 1, 2 and 4. Type 1
    // differs from type 2 only in the target SPL, and type 4 is the one row that shows the lock
    // buttons.
    QTest::newRow("Off") << 0 << false << false << false << false << false;
    QTest::newRow("FIR no compensation") << 1 << false << true << true << false << false;
    QTest::newRow("FIR with compensation") << 2 << true << true << true << false << false;
    QTest::newRow("IIR") << 3 << false << false << false << true << false;
    QTest::newRow("Custom") << 4 << true << true << true << true << true;
}

// Chooses the type through the combo box, confirms that it reached the preset, then compares the
// visibility of each named widget with the data row.
void TestCrossoverPage::typeChoosesWhatShows()
{
    QFETCH(int, type);
    QFETCH(bool, spl);
    QFETCH(bool, latency);
    QFETCH(bool, controls);
    QFETCH(bool, iir);
    QFETCH(bool, locks);
    DesignerPageRig rig;
    xoverTestOutputs(rig, 2);
    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    // Start from another type, so that the choice is an edit.
    rig.preset()->setValue(xoverTestType, type == 1 ? 2 : 1);
    // The preset holds 2 when type 1 is tested and 1 otherwise, so the comparison below can only
    // pass if the combo box wrote the new value.
    xoverTestChooseType(page, type);
    QCOMPARE(rig.preset()->value(xoverTestType).toInt(), type);

    // isHidden() looks at the widget's own state and not at its parents, so a widget on a tab that
    // is not in front still counts as shown. A widget that cannot be found counts as not shown.
    const auto shown = [&](const QString &name) {
        QWidget *widget = xoverTestChild<QWidget>(&page, name);
        return widget && !widget->isHidden();
    };
    QCOMPARE(shown(QStringLiteral("targetSplLabel")), spl);
    QCOMPARE(shown(QStringLiteral("targetSplBox")), spl);
    QCOMPARE(shown(QStringLiteral("targetLatencyLabel")), latency);
    QCOMPARE(shown(QStringLiteral("targetLatencyBox")), latency);
    QCOMPARE(shown(QStringLiteral("inputTabs")), latency);
    QCOMPARE(shown(QStringLiteral("crossoverControl0")), controls);
    QCOMPARE(shown(QStringLiteral("iirGroup0")), iir);
    QCOMPARE(shown(QStringLiteral("iirGroup1")), iir);
    QCOMPARE(shown(QStringLiteral("splLockButton")), locks);
    QCOMPARE(shown(QStringLiteral("latencyLockButton")), locks);
    // Only one crossover between two outputs.
    QVERIFY(!shown(QStringLiteral("crossoverControl1")));
    // Checks what the lambda leaves out: isVisibleTo() also takes the parents up to the page into
    // account, so the control must sit on the first input's page and that page must be in view.
    if (controls) {
        QCOMPARE(page.crossoverControl(0)->parentWidget(), page.inputPage(0));
        QVERIFY(page.crossoverControl(0)->isVisibleTo(&page));
    }
    SAVE_SCREENSHOT(&page, xoverTestShotName(QStringLiteral("crossoverpage-type")));
}

void TestCrossoverPage::mv7FamilyOffersFirAndCustomOnly_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("presetType");
    QTest::addColumn<QList<int>>("offered"); // the types the keyboard reaches, in order
    QTest::addColumn<QString>("iirTitle");
    // For the MV7 row, Off (0) and IIR (3) are missing from the offered types, and the IIR title
    // says that these filters are not exported.
    QTest::newRow("mv7") << 134 << 2000 << QList<int>{1, 2, 4} << QStringLiteral("IIR Filter (NOT EXPORTED)");
    QTest::newRow("zor") << 0 << 0 << QList<int>{0, 1, 2, 3, 4} << QStringLiteral("IIR Filter");
}

// Walks the combo box with the keyboard and records the preset's type after each key, so the
// result shows which rows can be chosen, not merely which are listed.
void TestCrossoverPage::mv7FamilyOffersFirAndCustomOnly()
{
    QFETCH(int, deviceType);
    QFETCH(int, presetType);
    QFETCH(QList<int>, offered);
    QFETCH(QString, iirTitle);
    DesignerPageRig rig(deviceType, presetType);
    xoverTestOutputs(rig, 2);
    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    auto *box = xoverTestChild<QComboBox>(&page, QStringLiteral("xoverTypeBox"));
    // Both data rows expect five entries. Types that the family does not offer stay in the list
    // and are skipped by the keyboard, which keeps row numbers equal to type numbers.
    QCOMPARE(box->count(), 5);
    QCOMPARE(box->itemText(2), QStringLiteral("FIR (with speaker compensation)"));

    // Home, then Down through every entry the keyboard reaches.
    box->setFocus();
    // Home moves to the first row that can be chosen, and the list of reached types starts with
    // what the preset holds afterwards.
    QTest::keyClick(box, Qt::Key_Home);
    QList<int> reached{rig.preset()->value(xoverTestType).toInt()};
    // Five rows need at most four steps, so six presses run past the end; presses that change
    // nothing are dropped by the comparison with the last entry. For MV7, Home gives 1, Down gives
    // 2, the next Down skips 3 and gives 4, and the rest stay at 4: {1, 2, 4}.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(box, Qt::Key_Down);
        const int now = rig.preset()->value(xoverTestType).toInt();
        if (now != reached.last())
            reached.append(now);
    }
    QCOMPARE(reached, offered);
    QCOMPARE(page.findChild<QGroupBox *>(QStringLiteral("iirGroup0"))->title(), iirTitle);
    QCOMPARE(page.findChild<QGroupBox *>(QStringLiteral("iirGroup1"))->title(), iirTitle);
    SAVE_SCREENSHOT(&page, xoverTestShotName(QStringLiteral("crossoverpage-family")));
}

// Both flags are set before the page exists, so the first checks show that the page reads them on
// its own. A checked button means a set flag and an enabled target box.
void TestCrossoverPage::locksEnableTheirTargets()
{
    DesignerPageRig rig;
    xoverTestOutputs(rig, 2);
    Pxa::DPreset *preset = rig.preset();
    preset->setValue(xoverTestType, 4);
    preset->setValue(TIAddr{"device", "spl-locked"}, true);
    preset->setValue(TIAddr{"device", "delay-locked"}, true);
    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    struct Lock
    {
        // The first two fields are object names of widgets on the page; flag is the tag of the
        // value directly below the device.
        const char *button;
        const char *box;
        const char *flag;
    };
    for (const Lock &lock : {Lock{"splLockButton", "targetSplBox", "spl-locked"},
                             Lock{"latencyLockButton", "targetLatencyBox", "delay-locked"}}) {
        auto *button = xoverTestChild<QToolButton>(&page, QString::fromLatin1(lock.button));
        QWidget *box = xoverTestChild<QWidget>(&page, QString::fromLatin1(lock.box));
        QVERIFY(button->isChecked());
        QVERIFY(!button->icon().pixmap(24, QIcon::Normal, QIcon::On).isNull());
        QVERIFY(!button->icon().pixmap(24, QIcon::Normal, QIcon::Off).isNull());
        QVERIFY(box->isEnabled());
        // Unlocking writes false to the preset and disables the box but leaves it visible, so the
        // common target can still be seen.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(preset->value(TIAddr{"device", lock.flag}).toBool(), false);
        QVERIFY(!box->isEnabled());
        QVERIFY(box->isVisible());
        // The second click restores the lock. The typing after the loop depends on it, since a
        // disabled box takes no input.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(preset->value(TIAddr{"device", lock.flag}).toBool(), true);
        QVERIFY(box->isEnabled());
    }
    // A typed target SPL goes into the first output's FIR.
    typeAndEnter(xoverTestChild<QWidget>(&page, QStringLiteral("targetSplBox")), QStringLiteral("96.5"));
    QCOMPARE(preset->value(xoverTestFir(0, "target-spl")).toDouble(), 96.5);
    xoverTestChild<QToolButton>(&page, QStringLiteral("splLockButton"))->click();
    SAVE_SCREENSHOT(&page, QStringLiteral("crossoverpage-spl-unlocked"));
}

// Steps through type and measurement changes on one open page, so each check also shows that the
// warning follows the preset without a refresh() call from the test.
void TestCrossoverPage::measurementWarning()
{
    DesignerPageRig rig;
    xoverTestOutputs(rig, 2);
    Pxa::DPreset *preset = rig.preset();
    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    auto *warning = xoverTestChild<QLabel>(&page, QStringLiteral("measurementWarning"));
    QCOMPARE(warning->toolTip(), QStringLiteral("For speaker compensation to work,\nplease choose a measurement for "
                                                "each output."));
    QVERIFY(!warning->pixmap(Qt::ReturnByValue).isNull());
    // A measurement-id of 0 means that no measurement is chosen. Both outputs start that way, so
    // the type alone decides whether the warning shows at first.
    preset->setValue(xoverTestOutput(0, "measurement-id"), 0);
    preset->setValue(xoverTestOutput(1, "measurement-id"), 0);
    preset->setValue(xoverTestType, 1);
    // Type 1 does not compensate the speaker, so the missing measurements do not matter yet.
    QVERIFY(warning->isHidden());
    xoverTestChooseType(page, 2);
    QCOMPARE(preset->value(xoverTestType).toInt(), 2);
    QVERIFY(!warning->isHidden());
    SAVE_SCREENSHOT(&page, QStringLiteral("crossoverpage-measurement-warning"));

    // A measurement for each output (as chosen on the Basic page) takes the warning away.
    preset->setValue(xoverTestOutput(0, "measurement-id"), 1);
    QCOMPARE(preset->value(xoverTestOutput(0, "measurement-id")).toInt(), 1);
    // Output 0 has a measurement now but output 1 still holds 0; one output without a measurement
    // is enough to keep the warning.
    QVERIFY(!warning->isHidden());
    preset->setValue(xoverTestOutput(1, "measurement-id"), 1);
    QCOMPARE(preset->value(xoverTestOutput(1, "measurement-id")).toInt(), 1);
    QVERIFY(warning->isHidden());
    // Going back to 0 has to bring the warning back, and it leaves a gap in place for the type
    // change that follows.
    preset->setValue(xoverTestOutput(1, "measurement-id"), 0);
    QVERIFY(!warning->isHidden());
    // Output 1 still has no measurement here, so it is the change to Custom that hides the
    // warning.
    xoverTestChooseType(page, 4);
    QVERIFY(warning->isHidden());
}

void TestCrossoverPage::targetLabelsFollowPresetType_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("presetType");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("labelTip");
    QTest::addColumn<QString>("boxTip");
    QTest::addColumn<QString>("spl");
    // This row quotes a system latency figure in the label and both tooltips, while the 4000 row
    // speaks of system latency without a number. The digital level in the SPL label differs as
    // well, -22.9 against -23.0 dBFS.
    QTest::newRow("6500") << 141 << 6500 << QStringLiteral("Target Latency (w/o 2.54 ms system)")
                          << QStringLiteral("Target Latency excluding 2.54 ms system latency from Analog In")
                          << QStringLiteral("+ 2.54 ms system latency from Analog In")
                          << QStringLiteral("Target SPL @ 0 dBu analog/-22.9 dBFS digital");
    QTest::newRow("4000") << 176 << 4000 << QStringLiteral("Target Latency")
                          << QStringLiteral("Target Latency (not including system latency)")
                          << QStringLiteral("+ system latency")
                          << QStringLiteral("Target SPL @ 0 dBu analog/-23.0 dBFS digital");
}

// QTEST looks up the expected text by column name in the current data row, which is why only the
// device and preset types are fetched here.
void TestCrossoverPage::targetLabelsFollowPresetType()
{
    QFETCH(int, deviceType);
    QFETCH(int, presetType);
    DesignerPageRig rig(deviceType, presetType);
    // Makes sure that the rig really built the requested preset type before label texts are blamed
    // on it.
    QCOMPARE(rig.preset()->presetTypeId(), presetType);
    xoverTestOutputs(rig, 2);
    rig.preset()->setValue(xoverTestType, 4);
    // Read before the page is built, so the comparisons at the end can reveal a page that changes
    // the stored delay merely by showing it.
    const QVariant delay = rig.preset()->value(xoverTestFir(0, "target-delay"));
    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    auto *label = xoverTestChild<QLabel>(&page, QStringLiteral("targetLatencyLabel"));
    QTEST(label->text(), "label");
    QTEST(label->toolTip(), "labelTip");
    QTEST(xoverTestChild<QWidget>(&page, QStringLiteral("targetLatencyBox"))->toolTip(), "boxTip");
    QTEST(xoverTestChild<QLabel>(&page, QStringLiteral("targetSplLabel"))->text(), "spl");
    // The box edits the stored value; the system latency is only told.
    auto *box = xoverTestChild<QDoubleSpinBox>(&page, QStringLiteral("targetLatencyBox"));
    // The system latency must not be added to the number: with a stored delay of 5.0 the box has
    // to show 5.0, not 7.54.
    QCOMPARE(box->value(), delay.toDouble());
    QCOMPARE(rig.preset()->value(xoverTestFir(0, "target-delay")), delay);
    SAVE_SCREENSHOT(&page, xoverTestShotName(QStringLiteral("crossoverpage-labels")));
}

// Covers how outputs are assigned to input tabs, then edits the preset under the open page and
// expects tabs, plots and titles to follow.
void TestCrossoverPage::inputTabsGroupControlsAndTargets()
{
    DesignerPageRig rig;
    Pxa::DPreset *preset = rig.preset();
    xoverTestOutputs(rig, 4);
    // Two inputs; outputs 0 and 1 follow the first, 2 and 3 the second.
    preset->setChildCount(TIAddr::deviceRoot(), QStringLiteral("input"), 2);
    // Outputs are tied to an input by equal inputtype values, not by the input's index. Input 0
    // has type 0 and input 1 has type 1, so outputs 0 and 1 (type 0) go to the first and outputs 2
    // and 3 (type 1) to the second.
    preset->setValue(TIAddr{"device", "input", 0, "inputtype"}, 0);
    preset->setValue(TIAddr{"device", "input", 1, "inputtype"}, 1);
    for (int output = 0; output < 4; ++output) {
        preset->setValue(xoverTestOutput(output, "inputtype"), output < 2 ? 0 : 1);
        preset->setValue(xoverTestFir(output, "active"), true);
    }
    // Reads the value back, because the tab and plot checks below mean nothing unless the preset
    // kept the assignment.
    QCOMPARE(preset->value(xoverTestOutput(3, "inputtype")).toInt(), 1);
    preset->setValue(xoverTestType, 1);
    CrossoverConfigurationWidget page(rig.manager.get());
    // Connected before the page is shown, so it may also record changes made during setup. The
    // later check therefore asks for at least one signal and not for exactly one.
    QSignalSpy inputChanges(&page, &CrossoverConfigurationWidget::currentInputChanged);
    xoverTestShow(page);

    QTabWidget *tabs = page.inputTabWidget();
    QCOMPARE(tabs->count(), 2);
    // The tab text is looked up by the input's inputtype value, which happens to equal the tab
    // index until the second input is changed to type 3 further down.
    QCOMPARE(tabs->tabText(0), Pxa::userInputNames().value(0));
    QCOMPARE(tabs->tabText(1), Pxa::userInputNames().value(1));
    QVERIFY(!tabs->tabText(0).isEmpty());
    QVERIFY(tabs->tabText(0) != tabs->tabText(1));
    // The crossover of outputs 0/1 under the first input, that of 2/3 under the second.
    QCOMPARE(page.crossoverControl(0)->lowerOutput(), 0);
    QCOMPARE(page.crossoverControl(0)->parentWidget(), page.inputPage(0));
    // Four outputs have the neighbouring pairs 0/1, 1/2 and 2/3. The control for 2/3 is at index 1
    // if the pair 1/2, which spans both inputs, is left out, and at index 2 if it keeps its place;
    // either layout is accepted.
    const int secondPair = page.crossoverControl(1)->lowerOutput() == 2 ? 1 : 2;
    QCOMPARE(page.crossoverControl(secondPair)->lowerOutput(), 2);
    QCOMPARE(page.crossoverControl(secondPair)->parentWidget(), page.inputPage(1));
    QCOMPARE(page.crossoverControl(0)->title(), QStringLiteral("Crossover %1↔%2")
                                                    .arg(Pxl::shortOutputChannelLabel(*preset, 0),
                                                         Pxl::shortOutputChannelLabel(*preset, 1)));
    // Each input's plot shows the outputs it feeds.
    for (int output = 0; output < TargetFrPlot::ChannelCount; ++output) {
        // Both plots own a curve for each channel and differ only in which ones are visible.
        // Channels beyond the four outputs must stay hidden in both.
        QCOMPARE(page.targetPlot(0)->curve(output)->isVisible(), output < 2);
        QCOMPARE(page.targetPlot(1)->curve(output)->isVisible(), output == 2 || output == 3);
    }
    // The fixed size of 500 points also makes index 300, used at the end of this test, a valid
    // sample.
    QCOMPARE(page.targetPlot(0)->curve(1)->dataSize(), size_t(500));
    SAVE_SCREENSHOT(&page, QStringLiteral("crossoverpage-two-inputs"));

    // A user switches to the second input.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(page.currentInput(), 1);
    QVERIFY(inputChanges.count() >= 1);
    SAVE_SCREENSHOT(&page, QStringLiteral("crossoverpage-second-input"));

    // A FIR switched off leaves the plot; another input type retitles the tab.
    preset->setValue(xoverTestFir(3, "active"), false);
    // Only curve 3 may go; curve 2 belongs to the same input and must stay.
    QVERIFY(!page.targetPlot(1)->curve(3)->isVisible());
    QVERIFY(page.targetPlot(1)->curve(2)->isVisible());
    preset->setValue(TIAddr{"device", "input", 1, "inputtype"}, 3);
    QCOMPARE(preset->value(TIAddr{"device", "input", 1, "inputtype"}).toInt(), 3);
    // The title follows the new type 3, and the tab count checked next shows that the existing tab
    // was renamed and no tab was added.
    QCOMPARE(tabs->tabText(1), Pxa::userInputNames().value(3));
    QCOMPARE(tabs->count(), 2);

    // A target parameter redraws the curves.
    const QVector<double> before = [&] {
        // Copies the y values out, because the curve object is the same one that receives the new
        // points after the edit.
        QVector<double> ys;
        for (size_t i = 0; i < page.targetPlot(0)->curve(0)->dataSize(); ++i)
            ys.append(page.targetPlot(0)->curve(0)->sample(int(i)).y());
        return ys;
    }();
    // Halving the frequency guarantees a real change whatever non-zero value the preset starts
    // with.
    const double f = preset->value(TIAddr{"device", "output", 0, "crossover-fir", "frequency", 1}).toDouble();
    preset->setValue(TIAddr{"device", "output", 0, "crossover-fir", "frequency", 1}, f / 2.0);
    // One sample is enough to show a redraw, but it has to lie where the halved frequency moves
    // the curve; in a part left flat by both settings the values could be equal.
    QVERIFY(page.targetPlot(0)->curve(0)->sample(300).y() != before.at(300));
}

// Plays the simulation by hand: a latency is put into its table, a curve is reported complete or
// invalid, and the editors' latency boxes are read.
void TestCrossoverPage::firLatencyFollowsTheSimulation()
{
    DesignerPageRig rig;
    xoverTestOutputs(rig, 2);
    rig.preset()->setValue(xoverTestType, 1);
    rig.preset()->setValue(xoverTestFir(1, "active"), true);
    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    QVERIFY(rig.simulation);
    // Searched below one editor and not below the page, since the editors of both outputs contain
    // a box named "latencyBox".
    auto *latency = xoverTestChild<QSpinBox>(page.firEditor(1), QStringLiteral("latencyBox"));
    auto *latencyOther = xoverTestChild<QSpinBox>(page.firEditor(0), QStringLiteral("latencyBox"));
    const int otherBefore = latencyOther->value();

    // A curve is identified by kind, side and channel together; the later steps vary one of these
    // at a time.
    const Pxl::FullCurveId fir(Pxl::FullCurveId::Fir, Pxl::FullCurveId::OutputSide, 1);
    // The latency has to be in the table before the curve is reported complete, because that
    // report is what makes the editor take over the value.
    rig.simulation->latencies.insert(fir, 123);
    rig.simulation->completeCurve(fir);
    QCOMPARE(latency->value(), 123);
    QCOMPARE(latencyOther->value(), otherBefore);
    // Brings output 1 to the front, so the screenshot shows the editor that received the latency.
    page.setCurrentOutputIndex(1);
    SAVE_SCREENSHOT(&page, QStringLiteral("crossoverpage-fir-latency"));

    // Curves of other kinds and sides leave the editors alone.
    for (const Pxl::FullCurveId &other : {Pxl::FullCurveId(Pxl::FullCurveId::Iir, Pxl::FullCurveId::OutputSide, 1),
                                          Pxl::FullCurveId(Pxl::FullCurveId::Fir, Pxl::FullCurveId::InputSide, 1)}) {
        // Both identifiers share channel 1 with the FIR above and differ in kind or side only. A
        // page that matched by channel alone would show 7 after completion, or lose 123 on
        // invalidation.
        rig.simulation->latencies.insert(other, 7);
        rig.simulation->completeCurve(other);
        rig.simulation->invalidateCurve(other);
        QCOMPARE(latency->value(), 123);
    }
    rig.simulation->invalidateCurve(fir);
    // An invalidated curve has no known latency, shown as -1. QSpinBox displays its special text
    // only at the minimum, so the next check also requires -1 to be the lower limit of the box.
    QCOMPARE(latency->value(), -1);
    QCOMPARE(latency->text(), latency->specialValueText());
    // An output beyond the page's six is ignored.
    const Pxl::FullCurveId far(Pxl::FullCurveId::Fir, Pxl::FullCurveId::OutputSide, 9);
    // The box still holds -1 from the step before, so a 5 that ended up in output 1's editor would
    // be noticed.
    rig.simulation->latencies.insert(far, 5);
    rig.simulation->completeCurve(far);
    QCOMPARE(latency->value(), -1);
}

// Copies the working preset's crossover into a stored preset through the page's menu, then checks
// both directions: what must match the source, and that nothing else in the target moved.
void TestCrossoverPage::copyReplacesCrossoverOnly()
{
    DesignerPageRig rig;
    xoverTestOutputs(rig, 2);
    Pxa::DPreset *working = rig.preset();
    Pxl::PresetListSqlModel *list = rig.manager->presetList();

    // The target: the working preset as it is, then changed in every copied
    // value, with one IIR filter more, and in values the copy must keep.
    std::unique_ptr<Pxa::DPreset> other(working->clone());
    // AnyIndex matches every index at its place, so one pattern covers all outputs or all entries
    // of a list. The patterns serve twice: to pick the working values to compare, and to decide
    // which differences in the target are allowed. The IIR filters are not among them and are
    // checked separately.
    const Pxa::TIBA copied{
        TIAddr{"device", "xover-type"},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "active"},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "low-pass-only"},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "characteristic", Pxa::AnyIndex},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "order", Pxa::AnyIndex},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "frequency", Pxa::AnyIndex},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "target-delay"},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "taps"},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "smoothing-oct-fraction"},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "equalize-measurement"},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "target-spl"},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "ir-windowing"},
        TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "use-optimizer"},
        TIAddr{"device", "output", Pxa::AnyIndex, "phase-inversion"},
        TIAddr{"device", "delay-locked"},
        TIAddr{"device", "spl-locked"},
        TIAddr{"device", "xover-lock", Pxa::AnyIndex, "frequency-locked"},
        TIAddr{"device", "xover-lock", Pxa::AnyIndex, "order-locked"},
        TIAddr{"device", "xover-lock", Pxa::AnyIndex, "characteristic-locked"},
    };
    // Pins the number of patterns, so adding or removing one has to be a deliberate change here as
    // well.
    QCOMPARE(copied.size(), 19);
    // Working values the copy brings along.
    working->setValue(xoverTestType, 2);
    // The clone was taken before these edits, so it does not contain them. They can reach the
    // target only through the copy.
    working->setValue(xoverTestFir(0, "taps"), 1024);
    working->setValue(xoverTestFir(1, "target-spl"), 97.5);
    working->setValue(xoverTestOutput(1, "phase-inversion"), true);
    working->setValue(TIAddr{"device", "output", 0, "crossover-fir", "frequency", 1}, 1234.0);
    // The second filter must exist before its frequency can be set at index 1.
    working->setChildCount(TIAddr{"device", "output", 0}, QStringLiteral("filter"), 2);
    working->setValue(TIAddr{"device", "output", 0, "filter", 1, "frequency"}, 321.0);
    // Values of the target that are no crossover settings.
    other->setValue(xoverTestType, 1);
    // Type, taps and phase inversion are set to differ from the working preset (1 against 2, 512
    // against 1024, false against true), so a copy that did nothing would fail. Name and gain are
    // the values that must survive.
    other->setValue(xoverTestFir(0, "taps"), 512);
    other->setValue(xoverTestOutput(1, "phase-inversion"), false);
    // With three filters on this output, the count comparison further down shows whether the copy
    // also adjusts the number of filters and not just their values.
    other->setChildCount(TIAddr{"device", "output", 1}, QStringLiteral("filter"), 3);
    other->setValue(TIAddr{"device", "name"}, QStringLiteral("Other preset"));
    other->setValue(xoverTestOutput(0, "gain"), -3.0);
    list->appendEmptyRow();
    QVERIFY(list->addPreset(QStringLiteral("Other"), *other));
    // Taken after adding, when the new preset is the last row.
    const int row = list->rowCount() - 1;
    // The baseline is read from the stored preset and not from the local object, so changes made
    // by storing it would not be mistaken for changes made by the copy.
    const QMap<QString, QVariant> before = presetSnapshot(*rig.manager->presetCopyAt(row, false));

    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    QCOMPARE(page.copyButton()->text(), QStringLiteral("Copy Crossover to ..."));
    QMenu *menu = page.copyMenu();
    // Emits the signal without opening the menu. The page can fill its entries as it would for a
    // user, and no popup grabs the input.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QAction *action = nullptr;
    for (QAction *candidate : menu->actions())
        if (candidate->text() == QStringLiteral("Other"))
            action = candidate;
    // Stops here if no entry has that name, before the pointer is used to trigger the copy.
    QVERIFY(action && action->isEnabled());
    // Has to be announced before the action runs. Qt Test also fails the test if the expected
    // message never appears.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Copy requested for Preset")));
    action->trigger();

    // Fetched again after the action, because the snapshot above describes the preset before the
    // copy.
    std::unique_ptr<Pxa::DPreset> target = rig.manager->presetCopyAt(row, false);
    // Every copied value and the IIR filters now match the working preset.
    for (const Pxa::TreeItem *item : working->itemsMatching(copied)) {
        const TIAddr address = TIAddr::fromTreeItem(item);
        QCOMPARE(target->value(address), working->value(address));
    }
    // Compares the filter count first, then each value below each filter, using the working
    // filter's own address to find its counterpart in the target.
    for (int output = 0; output < 2; ++output) {
        QCOMPARE(target->childCount(TIAddr{"device", "output", output}, QStringLiteral("filter")),
                 working->childCount(TIAddr{"device", "output", output}, QStringLiteral("filter")));
        for (const Pxa::TreeItem *item :
             working->itemsMatching(Pxa::TIBA{TIAddr{"device", "output", output, "filter", Pxa::AnyIndex}}))
            for (const Pxa::TreeItem *child : item->children())
                QCOMPARE(target->value(TIAddr::fromTreeItem(child)), child->value());
    }
    // Fixed numbers show the direction of the copy. Comparing the two presets alone would also
    // pass if the working one had been overwritten with the target's values.
    QCOMPARE(target->value(TIAddr{"device", "output", 0, "filter", 1, "frequency"}).toDouble(), 321.0);
    QCOMPARE(target->value(xoverTestFir(0, "taps")).toInt(), 1024);
    QCOMPARE(target->value(xoverTestOutput(1, "phase-inversion")).toBool(), true);
    // Nothing else changed.
    QCOMPARE(target->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Other preset"));
    QCOMPARE(target->value(xoverTestOutput(0, "gain")).toDouble(), -3.0);
    // Each changed address must match one of the copied patterns or lie inside a filter. A changed
    // name, for example, does neither, and the failure message then gives its address.
    for (const QString &address : snapshotDifferences(before, presetSnapshot(*target))) {
        const bool crossover = std::any_of(copied.cbegin(), copied.cend(), [&](const TIAddr &pattern) {
            return Pxa::TIBA{pattern}.matches(TIAddr::fromString(address));
        });
        QVERIFY2(crossover || address.contains(QStringLiteral("/filter[")), qPrintable(address));
    }
}

// Setting a spin box or combo box from code emits its change signal, which could write straight
// back into the preset. The test makes refresh() reload the controls and expects no preset change
// at all.
void TestCrossoverPage::refreshWritesNothing()
{
    DesignerPageRig rig;
    xoverTestOutputs(rig, 3);
    rig.preset()->setValue(xoverTestType, 4);
    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    // Starts watching only after the page is shown, so changes made while building it are not
    // recorded.
    PresetChangeWatch watch(*rig.preset());
    // The whole preset replaced by another: every control is read again.
    std::unique_ptr<Pxa::DPreset> other(rig.preset()->clone());
    other->setValue(xoverTestType, 2);
    other->setValue(xoverTestFir(0, "target-spl"), 90.0);
    rig.preset()->copyFrom(*other, true);
    QCOMPARE(rig.preset()->value(xoverTestType).toInt(), 2);
    // Throws away the changes recorded while the preset was replaced, so that the second take()
    // holds only what refresh() caused.
    watch.take();
    page.refresh();
    QCOMPARE(watch.take(), QStringList());
    auto *spl = xoverTestChild<QDoubleSpinBox>(&page, QStringLiteral("targetSplBox"));
    // An empty change list would also result from a refresh that did nothing, so the controls must
    // show the new preset's 90.0 and type 2 as well.
    QCOMPARE(spl->value(), 90.0);
    QCOMPARE(xoverTestChild<QComboBox>(&page, QStringLiteral("xoverTypeBox"))->currentIndex(), 2);
}

// Follows the overlay that covers the page while an active FIR carries an outdated algorithm-id: 1
// blocks the page, while 0 after the button and 3 later do not.
void TestCrossoverPage::oldFirsBlockUntilRecomputed()
{
    DesignerPageRig rig;
    xoverTestOutputs(rig, 2);
    Pxa::DPreset *preset = rig.preset();
    preset->setValue(xoverTestType, 1);
    preset->setValue(xoverTestFir(0, "active"), true);
    // Writes to the tree item directly and not through the preset's setValue(), and does so before
    // the page is built, so the page meets the old FIR when it is set up.
    preset->item(xoverTestFir(0, "algorithm-id"))->setValue(1);
    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    auto *overlay = page.findChild<ConfigurationGlassOverlay *>();
    // The overlay is tested for null first, since its button is looked up through this pointer
    // afterwards.
    QVERIFY(overlay && overlay->isVisible());
    SAVE_SCREENSHOT(&page, QStringLiteral("crossoverpage-blocked"));
    QTest::mouseClick(overlay->findChild<QPushButton *>(QStringLiteral("recomputeFirButton")), Qt::LeftButton);
    // The button resets the stored id to 0, and the overlay must disappear without a refresh from
    // the test.
    QCOMPARE(preset->value(xoverTestFir(0, "algorithm-id")).toInt(), 0);
    QVERIFY(!overlay->isVisible());
    // A FIR computed anew by this version leaves the page open.
    preset->setValue(xoverTestFir(0, "algorithm-id"), 3);
    QVERIFY(!overlay->isVisible());
}

// Goes to the upper limits, where an index one too high in a prepared list would show up.
void TestCrossoverPage::mostInputsAndOutputsFillEveryList()
{
    DesignerPageRig rig;
    Pxa::DPreset *preset = rig.preset();
    // Type 1 is one of the types that show the input tabs and crossover controls, so those lists
    // are really used.
    preset->setValue(xoverTestType, 1);
    // Straight in the tree: as many inputs and outputs as the preset allows,
    // every prepared list in use.
    setDeviceChildCount(*preset, QStringLiteral("input"), 8);
    setDeviceChildCount(*preset, QStringLiteral("output"), 6);
    // Confirms that the tree accepted both counts; otherwise the page would be tested with fewer
    // inputs or outputs than intended.
    QCOMPARE(preset->childCount(TIAddr::deviceRoot(), QStringLiteral("input")), 8);
    QCOMPARE(Pxl::outputCount(*preset), 6);
    CrossoverConfigurationWidget page(rig.manager.get());
    xoverTestShow(page);
    QCOMPARE(page.inputTabWidget()->count(), CrossoverConfigurationWidget::InputPageCount);
    QCOMPARE(page.tabWidget()->count(), AbstractConfigurationWidget::SectionCount);
    // Input 7 and output 5 are the last valid indices for eight inputs and six outputs, so these
    // edits reach the final entry of each list.
    preset->setValue(TIAddr{"device", "input", 7, "inputtype"}, 1);
    preset->setValue(xoverTestFir(5, "active"), true);
    page.refresh();
    // Refreshing must reuse the existing tabs; adding them again would raise the count.
    QCOMPARE(page.inputTabWidget()->count(), CrossoverConfigurationWidget::InputPageCount);
    SAVE_SCREENSHOT(&page, QStringLiteral("crossoverpage-eight-inputs-six-outputs"));
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// here, after the class definition.
HALCYRA_WIDGET_TEST_MAIN(TestCrossoverPage)
#include "tst_crossoverpage.moc"
