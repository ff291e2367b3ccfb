/*
 * Drives the designer window's panels and its project open, save and import paths through real
 * widgets, and compares what is shown, stored and written to disk. The table-driven tests take
 * their rows from the _data slot of the same name. The repair tests share helpers in the unnamed
 * namespace that build a project whose stored preset contradicts its bridging mode; a first rig
 * prepares the file and a second one opens it. The prompter guard has to exist before a window
 * opens, because opening can already raise a box that the test then checks.
 */
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlQuery>
#include <QProgressBar>
#include <QSpinBox>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <memory>

#include "common/tables/windowstylesheets.h"
#include "designer/presetlist/presetimportdialog.h"
#include "designer/window/devicetypeselector.h"
#include "designer/window/presetoverviewwidget.h"
#include "designer/window/projectmanagementui.h"
#include "designer/window/resourceoverviewwidget.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/rules/presetequality.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/itemgroup.h"
#include "support/screenroom.h"
#include "support/designerwindowrig.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Pxa::TIAddr;

// Qt Test runs the private slots in the order of their declaration: initTestCase once, init before
// every row of every test. A slot whose name ends in _data is not a test but fills the table of
// its namesake.
class TestDesignerPanels : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase();
    void init();
    void resourceBars_data();
    void resourceBars();
    void violations_data();
    void violations();
    void statusRowsPerPresetType_data();
    void statusRowsPerPresetType();
    void vendorDecidesOverTheModelId_data();
    void vendorDecidesOverTheModelId();
    void typesWithoutModelHideTheModelBlock_data();
    void typesWithoutModelHideTheModelBlock();
    void modelIdIsWrittenAfterTheLastKey();
    void bridgingModesPerDeviceType_data();
    void bridgingModesPerDeviceType();
    void writtenPresetsPassTheirChecks();
    void modeContradictingPresetOpensRepaired();
    void startRepairIsWhatTheWindowShowsAndSaves();
    void importChangesTheProject();
    void refusedRepairIsReportedNotClaimed_data();
    void refusedRepairIsReportedNotClaimed();
};

// Runs once before the first test, so the types are registered by the time the first rig is built.
void TestDesignerPanels::initTestCase()
{
    Pxl::registerMetaTypes();
}

// Runs again before each data row, not just once per test, so a row does not start from settings
// that the row before it wrote.
void TestDesignerPanels::init()
{
    useEmptyTestSettings(QStringLiteral("TestDesignerPanels"));
}

// The share rows sit on both sides of the two limits: 89 of 100 is still blue, 90 is already
// yellow, 100 is still yellow and 101 is red.
void TestDesignerPanels::resourceBars_data()
{
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QColor>("chunk");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    // The chunk colours of the shipped sheets: blue, yellow and red.
    const QString blue = PxaGui::WindowStyleSheets::progressBlue();
    const QString yellow = PxaGui::WindowStyleSheets::progressYellow();
    const QString red = PxaGui::WindowStyleSheets::progressRed();
    // The alpha is a share of 255, rounded as a colour channel: 0.65 * 255 = 165.75 gives 166,
    // 0.85 gives 217 and 0.95 gives 242.
    const QColor blueChunk(69, 130, 230, qRound(0.65 * 255));
    const QColor yellowChunk(243, 243, 35, qRound(0.85 * 255));
    const QColor redChunk(243, 35, 35, qRound(0.95 * 255));
    QTest::newRow("share 0.89") << 89 << 100 << blue << blueChunk << 89 << "89 / 100";
    QTest::newRow("share 0.9") << 90 << 100 << yellow << yellowChunk << 90 << "90 / 100";
    QTest::newRow("share 1.0") << 100 << 100 << yellow << yellowChunk << 100 << "100 / 100";
    // Over capacity the bar's value stops at its maximum while the text keeps the real number:
    // value 100, text "101 / 100".
    QTest::newRow("share 1.01") << 101 << 100 << red << redChunk << 100 << "101 / 100";
    QTest::newRow("40 biquads of 32") << 40 << 32 << red << redChunk << 32 << "40 / 32";
    // INT_MAX stands for no limit: the text drops the capacity. The bar is then practically empty,
    // so the pixel check in the test does not run for this row.
    QTest::newRow("unlimited") << 7 << INT_MAX << blue << blueChunk << 7 << "7";
    // With a capacity of 0 any use is too much, so the bar is red; its maximum of 0 is why the
    // test looks at the maximum before it divides by it.
    QTest::newRow("no capacity") << 3 << 0 << red << redChunk << 0 << "3 / 0";
}

void TestDesignerPanels::resourceBars()
{
    QFETCH(int, used);
    QFETCH(int, capacity);
    QFETCH(QString, style);
    QFETCH(QColor, chunk);
    QFETCH(int, value);
    QFETCH(QString, text);

    QProgressBar bar;
    // The function is static and works on a bare progress bar, so neither a window nor a project
    // is needed here.
    ResourceOverviewWidget::showResource(&bar, used, capacity);
    QCOMPARE(bar.styleSheet(), style);
    // The maximum is the capacity in every row, also for the unlimited one (INT_MAX) and for 0.
    QCOMPARE(bar.maximum(), capacity);
    QCOMPARE(bar.value(), value);
    QCOMPARE(bar.format(), text);
    bar.resize(200, 24);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    // Where the bar is filled, the chunk's colour lies over the empty bar
    // (the same bar at zero): a filled bar shows the colour of its sheet.
    if (bar.maximum() > 0 && double(bar.value()) / bar.maximum() > 0.5) {
        // At 200 by 24 this is pixel (25, 12). The fill reaches past the middle in each row that
        // gets here, so a point at one eighth of the width lies well inside it.
        const QPoint inChunk(bar.width() / 8, bar.height() / 2);
        const QColor shown = bar.grab().toImage().pixelColor(inChunk);
        QProgressBar empty;
        empty.setStyleSheet(style);
        empty.setRange(0, bar.maximum());
        empty.setValue(0);
        // An empty format draws no text, so the sampled pixel is background only.
        empty.setFormat(QString());
        // The same size keeps the sampled point at the same place of the groove in both bars.
        empty.resize(bar.size());
        const QColor under = empty.grab().toImage().pixelColor(inChunk);
        const double a = chunk.alphaF();
        // Ordinary source-over blending for one channel. Blue's red channel of 69 at alpha 166/255
        // over a white 255 gives 0.651 * 69 + 0.349 * 255, rounded to 134.
        const auto blend = [a](int over, int below) { return qRound(a * over + (1 - a) * below); };
        const QColor expected(blend(chunk.red(), under.red()), blend(chunk.green(), under.green()),
                              blend(chunk.blue(), under.blue()));
        // One step for the rounding of the alpha.
        QVERIFY2(qAbs(shown.red() - expected.red()) <= 1 && qAbs(shown.green() - expected.green()) <= 1
                     && qAbs(shown.blue() - expected.blue()) <= 1,
                 qPrintable(QStringLiteral("shown %1, expected %2").arg(shown.name(), expected.name())));
    }
    // Spaces in the row's tag become dashes in the file name: "share 0.89" is saved as
    // "resourcebar-share-0.89".
    SAVE_SCREENSHOT(&bar, QStringLiteral("resourcebar-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
}

// A kind of -1 means that the report stays empty, and an empty message means that the text for a
// project without violations is expected.
void TestDesignerPanels::violations_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("duplicates");
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing") << -1 << QString() << false << QString();
    // The address counts outputs from 0 and the message from 1, so output[2] is reported as "Out
    // 3".
    QTest::newRow("latency") << 1 << "/device/output[2]/fir-latency" << false << "Inconsistent latency value on Out 3";
    QTest::newRow("component id") << 1 << "/device/speaker-component-id" << false << "Illegal Component ID";
    // The same kind 3 has two wordings: the target delay gets a sentence with its own label, and
    // the gain in the next row falls back to the plain address.
    QTest::newRow("target delay") << 3 << "/device/output[0]/crossover-fir/target-delay" << false
                                  << "\"Target Latency\" (Out 1) is out of range.";
    // In the fallback text the address is written out in full: a part without an index gets [0],
    // so "/device/output[1]/gain" becomes "/device[0]/output[1]/gain[0]".
    QTest::newRow("other range") << 3 << "/device/output[1]/gain" << false
                                 << "/device[0]/output[1]/gain[0] out of recommended range.";
    // A kind without a wording of its own is still shown, with its number and address, instead of
    // being dropped.
    QTest::newRow("other kind") << 4 << "/device/output[1]/gain" << false
                                << "Preset Error Code 4: /device[0]/output[1]/gain[0]";
    // The duplicate flag is separate from the report: it yields its row even when the report holds
    // no finding.
    QTest::newRow("duplicate ids") << -1 << QString() << true << "Duplicate IDs";
}

void TestDesignerPanels::violations()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(bool, duplicates);
    QFETCH(QString, message);

    QList<Pxa::ItemGroup> report;
    // For the rows with kind -1 the address is not used and the report stays empty.
    if (kind >= 0) {
        Pxa::ItemGroup group;
        group.kind = kind;
        group.addresses.append(TIAddr::fromString(address));
        report.append(group);
    }
    const QString html = ResourceOverviewWidget::violationsHtml(report, duplicates);
    // Without a finding and without duplicates the result is a heading, not an empty table, so
    // this case has its own comparison.
    if (message.isEmpty()) {
        QCOMPARE(html, QStringLiteral("<h3 align=center>No range violations</h3>"));
        return;
    }
    // The whole string is compared, so a second row or a changed order of icon and text fails too.
    QCOMPARE(html, QStringLiteral("<table><tr><td><img src=\"://resources/warning_16x14.png\"/></td><td>%1</td></tr>"
                                  "</table>")
                       .arg(message));
}

// The three flags say whether the bar for biquads, delay or inputs is visible for the type; a type
// can lose one of them (141 only the inputs) or all three (134).
void TestDesignerPanels::statusRowsPerPresetType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("biquads");
    QTest::addColumn<bool>("delay");
    QTest::addColumn<bool>("inputs");

    QTest::newRow("141, no inputs row") << 141 << true << true << false;
    QTest::newRow("65") << 65 << true << true << true;
    QTest::newRow("134") << 134 << false << false << false;
    QTest::newRow("176") << 176 << true << false << false;
}

void TestDesignerPanels::statusRowsPerPresetType()
{
    QFETCH(int, type);
    QFETCH(bool, biquads);
    QFETCH(bool, delay);
    QFETCH(bool, inputs);

    DesignerWindowRig rig;
    // The type is switched before the project is cleared, so the new project's preset is made for
    // that type.
    rig.manager->switchDeviceType(type);
    rig.manager->clearProject();
    ResourceOverviewWidget status(rig.manager.get());
    status.setTitle(QStringLiteral("Preset Status"));
    // isVisible() is true only for a widget whose parents are shown as well, so the panel has to
    // be shown before the bars are asked.
    status.show();
    QCOMPARE(status.biquadsBar()->isVisible(), biquads);
    QCOMPARE(status.delayBar()->isVisible(), delay);
    QCOMPARE(status.inputsBar()->isVisible(), inputs);
    // The FIR taps bar has no column because it stays visible for each of the types in the table.
    QVERIFY(status.firTapsBar()->isVisible());
    QVERIFY(!status.messageLabel()->text().isEmpty());
    SAVE_SCREENSHOT(&status, QStringLiteral("presetstatus-%1").arg(type));
}

// Vendor 255 is the "not set" entry and 0xFFFF the model id that is reported when the vendor does
// not allow one of its own.
void TestDesignerPanels::vendorDecidesOverTheModelId_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("modelId");

    QTest::newRow("not set") << 255 << false << 0xFFFF;
    QTest::newRow("vendor 1") << 1 << false << 0xFFFF;
    QTest::newRow("vendor 4") << 4 << true << 0xFFFF;
}

void TestDesignerPanels::vendorDecidesOverTheModelId()
{
    QFETCH(int, vendor);
    QFETCH(bool, enabled);
    QFETCH(int, modelId);

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(141);
    ZorDeveloperWindow *window = rig.open();
    PresetOverviewWidget *panel = window->presetOverview();
    Pxl::ProjectSettings *settings = rig.database->projectSettings();
    // Vendor 4 and model 7 are written first, so that choosing another vendor has a real model id
    // to override.
    settings->setValue(QStringLiteral("vendor_id"), 4);
    settings->setValue(QStringLiteral("model_id"), 7);
    QComboBox *vendors = panel->vendorComboBox();
    // The entry is looked up by the vendor number in its data, not by its position, so the order
    // of the entries does not matter.
    vendors->setCurrentIndex(vendors->findData(vendor));
    QCOMPARE(settings->vendorId(), vendor);
    QSpinBox *model = panel->modelIdSpinBox();
    QCOMPARE(model->isEnabled(), enabled);
    // With vendor 4 the model id 7 comes through, and the column is not consulted. With the other
    // vendors modelId() answers 0xFFFF although 7 was written before.
    QCOMPARE(settings->modelId(), vendor == 4 ? 7 : modelId);
    if (!enabled) {
        QCOMPARE(model->styleSheet(), PxaGui::WindowStyleSheets::accentText());
        QCOMPARE(model->toolTip(), QStringLiteral("Generic Model ID for device type,\nchange for DDD export."));
        // The prefix is the vendor in two hex digits and the device type in four: 141 is 0x8d, so
        // vendor 1 gives "0x01:008d:" and vendor 255 gives "0xff:008d:".
        QCOMPARE(model->prefix(), QStringLiteral("0x%1:008d:").arg(vendor, 2, 16, QLatin1Char('0')));
    }
    // The vendor box itself carries a style only while no vendor is set; both sides are true for 1
    // and 4 and false for 255.
    QCOMPARE(vendors->styleSheet().isEmpty(), vendor != 255);
    SAVE_SCREENSHOT(panel, QStringLiteral("presetoverview-vendor-%1").arg(vendor));
}

// Type 176 is the mixed case: it keeps the model block but calls the name a packet name, and the
// test expects no model id field for it.
void TestDesignerPanels::typesWithoutModelHideTheModelBlock_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("model");
    QTest::addColumn<QString>("nameLabel");
    QTest::newRow("64") << 64 << false << "Model Name";
    QTest::newRow("134") << 134 << false << "Model Name";
    QTest::newRow("176 packet") << 176 << true << "Packet Name";
    QTest::newRow("141") << 141 << true << "Model Name";
}

void TestDesignerPanels::typesWithoutModelHideTheModelBlock()
{
    QFETCH(int, type);
    QFETCH(bool, model);
    QFETCH(QString, nameLabel);

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    Pxl::ProjectSettings *settings = rig.database->projectSettings();
    // The vendor is set before the type is switched, so the check for 255 below shows that the
    // switch resets it for types without a model block.
    settings->setValue(QStringLiteral("vendor_id"), 4);
    rig.manager->switchDeviceType(type);
    PresetOverviewWidget *panel = window->presetOverview();
    QCOMPARE(panel->modelUi()->isVisible(), model);
    if (!model)
        QCOMPARE(settings->vendorId(), 255);
    QCOMPARE(panel->modelLabel()->text(), nameLabel);
    // isVisibleTo() asks whether the field would show if its block did. That way it can be checked
    // for 64 and 134 too, where the block itself is hidden.
    QCOMPARE(panel->modelIdSpinBox()->isVisibleTo(panel->modelUi()), type != 176);
    QCOMPARE(panel->hardwareVersionBox()->isVisible(), Pxl::isZorAmpType(type));
    SAVE_SCREENSHOT(panel, QStringLiteral("presetoverview-type-%1").arg(type));
}

void TestDesignerPanels::modelIdIsWrittenAfterTheLastKey()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(141);
    Pxl::ProjectSettings *settings = rig.database->projectSettings();
    settings->setValue(QStringLiteral("vendor_id"), 4);
    // Written before the window is opened, so the field starts from 5 and the spy below does not
    // count this write.
    settings->setValue(QStringLiteral("model_id"), 5);
    ZorDeveloperWindow *window = rig.open();
    window->show();
    PresetOverviewWidget *panel = window->presetOverview();
    QSpinBox *model = panel->modelIdSpinBox();
    // Created after the set-up writes, so what it counts comes from the typing alone.
    QSignalSpy written(settings, &Pxl::ProjectSettings::somethingChanged);
    model->setFocus();
    // Selecting everything makes the typed keys replace the old number; in a spin box the
    // selection leaves out the prefix.
    model->selectAll();
    // The field reads hex digits: "1f" is 0x1f, that is 31.
    QTest::keyClicks(model, QStringLiteral("1f"));
    // Typing only starts the timer. Until it fires, the settings still hold 5, which the next
    // check confirms.
    QVERIFY(panel->modelIdTimer()->isActive());
    QCOMPARE(settings->modelId(), 5);
    // The try variant keeps the event loop running until the timer has fired; a plain comparison
    // would fail here.
    QTRY_COMPARE(settings->modelId(), 0x1f);
    // Two keys make one write. Had the "1" been stored on its own, the count would be 2.
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().first().toString(), QStringLiteral("model_id"));

    // A settings change that arrives meanwhile drops the pending write.
    model->selectAll();
    QTest::keyClicks(model, QStringLiteral("2"));
    QVERIFY(panel->modelIdTimer()->isActive());
    // This stands for a change from elsewhere. The panel reacts within the call, since the timer
    // is expected to be stopped straight after it.
    settings->setValue(QStringLiteral("model_id"), 9);
    QVERIFY(!panel->modelIdTimer()->isActive());
    QCOMPARE(model->value(), 9);
    // Waits for twice the delay: a pending write that had survived would by then have replaced the
    // 9 with the typed 2.
    QTest::qWait(2 * PresetOverviewWidget::ModelIdDelayMs);
    QCOMPARE(settings->modelId(), 9);
}

// The mode is the number stored in the project, selected the row of the combo box, and the two can
// differ. For 137 a routing entry comes first, so mode 0 sits at index 1. An empty list means that
// the box is hidden.
void TestDesignerPanels::bridgingModesPerDeviceType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("selected");

    QTest::newRow("137 routing first") << 137 << 0
                                       << QStringList{QStringLiteral("%1 Routing").arg(Pxl::stringTableText(137)),
                                                      QStringLiteral("Single Ended"),
                                                      QStringLiteral("Bridge Tied Load 2(+)+3(-)")}
                                       << 1;
    QTest::newRow("145 four modes") << 145 << 3
                                    << QStringList{QStringLiteral("All Outputs SE"),
                                                   QStringLiteral("1(+)+2(-) BTL, 3+4 SE"),
                                                   QStringLiteral("1+2 SE, 3(+)+4(-) BTL"),
                                                   QStringLiteral("1(+)+2(-) BTL, 3(+)+4(-) BTL")}
                                    << 3;
    QTest::newRow("141 hidden") << 141 << 0 << QStringList() << -1;
}

void TestDesignerPanels::bridgingModesPerDeviceType()
{
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(QStringList, entries);
    QFETCH(int, selected);

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(type);
    // Stored before the window is opened, so the combo box has to pick up the mode from the
    // project at the start.
    rig.database->projectSettings()->setDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), mode}});
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QComboBox *box = window->presetOverview()->bridgingModeBox();
    QCOMPARE(box->isVisible(), !entries.isEmpty());
    // A hidden box has no mode to change, so the row for 141 ends here and its selected value of
    // -1 is not used.
    if (entries.isEmpty())
        return;
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown.append(box->itemText(i));
    QCOMPARE(shown, entries);
    QCOMPARE(box->currentIndex(), selected);

    // Cancelling the question puts the project's mode back.
    prompter->answer = QMessageBox::Cancel;
    // Picks an entry other than the current one. In the rows that get here selected is 1 or 3, so
    // this chooses index 0.
    box->setCurrentIndex(selected == 0 ? 1 : 0);
    // Exactly one box: putting the old entry back into the combo must not raise the question a
    // second time.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Changing Device Configuration"));
    QCOMPARE(box->currentIndex(), selected);

    // So does starting a new project and then keeping the changed one at the
    // save question: the project, its mode and its changes stay.
    rig.manager->workingPreset()->setValue(TIAddr{"device", "input", 0, "gain"}, -3.0);
    ProjectManagementUI *pm = window->projectManagement();
    // The gain set above made the project dirty, which is what brings up the save question after
    // the first answer.
    QVERIFY(pm->projectDirty());
    prompter->boxes.clear();
    // The answers belong to the two boxes in this order: No at the configuration question, then
    // Cancel at the save question.
    prompter->answers = {QMessageBox::No, QMessageBox::Cancel};
    box->setCurrentIndex(selected == 0 ? 1 : 0);
    QCOMPARE(prompter->boxes.size(), 2);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Changing Device Configuration"));
    QCOMPARE(prompter->boxes.at(1).title, QStringLiteral("Save current project?"));
    QCOMPARE(box->currentIndex(), selected);
    // The combo box alone could be right while the project had already changed, so the stored mode
    // is compared as well.
    QCOMPARE(rig.database->projectSettings()->deviceConfiguration().value(QStringLiteral("bridging_mode")).toInt(),
             mode);
    QVERIFY(pm->projectDirty());
    // The edited gain is still there, which shows that the working preset was neither cleared nor
    // replaced on the way.
    QCOMPARE(rig.manager->workingPreset()->value(TIAddr{"device", "input", 0, "gain"}).toDouble(), -3.0);
}

namespace {

// Turns a preset's findings into one text of "kind address" pairs, so a comparison with an empty
// string both demands a preset without findings and prints them when it fails. Only the first
// address of a finding is named; value(0) gives a default address when it has none, where at(0)
// would assert.
QString panelsFindings(const Pxa::DPreset &preset)
{
    QStringList lines;
    for (const Pxa::ItemGroup &finding : preset.itemGroups())
        lines << QStringLiteral("%1 %2").arg(finding.kind).arg(finding.addresses.value(0).toString());
    return lines.join(QStringLiteral("; "));
}

// Makes the rig's working project hold a stored preset that contradicts the
// project's amplifier mode: the bridged preset of two outputs of a ZOR 132 in
// a project that says Single Ended, as a file whose conversion was lost holds it.
void makeModeContradiction(DesignerWindowRig &rig)
{
    // The order matters: type, then mode, then a new project, so the new preset is made for the
    // bridged mode 1 and has two outputs.
    rig.manager->switchDeviceType(132);
    rig.manager->applyDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), 1}});
    rig.manager->clearProject();
    // At this point preset and mode still agree. That pins the findings seen later on the last
    // step alone.
    QCOMPARE(panelsFindings(*rig.manager->presetCopyAt(0, false)), QString());
    QCOMPARE(rig.manager->workingPreset()->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output")), 2);
    // Written straight into the settings and not through applyDeviceConfiguration(), so the mode
    // changes to 0 while the preset keeps its two bridged outputs.
    rig.database->projectSettings()->setDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), 0}});
}

// A project file holding that contradiction.
void makeModeContradictingFile(const QString &path)
{
    DesignerWindowRig rig;
    makeModeContradiction(rig);
    // A failed QCOMPARE in a helper returns from that helper only, so each caller has to ask for
    // the failure itself before it goes on.
    if (QTest::currentTestFailed())
        return;
    bool saved = false;
    // Success is reported through a callback, which may come later from the event loop; the wait
    // below runs that loop while the rig and the flag still exist.
    rig.manager->saveProjectAs(path, [&] { saved = true; }, [] {});
    QTRY_VERIFY(saved);
}

// The outputs' gains and the hardware outputs' channels of a preset.
QString panelsOutputs(const Pxa::DPreset &preset)
{
    // The text lists the gains first and then a pair for each hardware output: its channel,
    // counted from 0, and T or F for inverted or not. Channel 1, not inverted, is "(0,F)".
    QStringList outputs;
    // The counts come from the preset, not from the device type, so a missing or an additional
    // output changes the text and fails the comparison.
    const int n = preset.childCount(Pxa::TIAddr{"device"}, QStringLiteral("output"));
    for (int o = 0; o < n; ++o)
        outputs << QStringLiteral("%1 dB").arg(preset.value(Pxa::TIAddr{"device", "output", o, "extgain"}).toDouble());
    const int h = preset.childCount(Pxa::TIAddr{"device"}, QStringLiteral("hardwareoutput"));
    for (int k = 0; k < h; ++k)
        outputs << QStringLiteral("(%1,%2)")
                       .arg(preset.value(Pxa::TIAddr{"device", "hardwareoutput", k, "output-map"}).toInt())
                       .arg(preset.value(Pxa::TIAddr{"device", "hardwareoutput", k, "phase-inversion"}).toBool()
                                ? QLatin1Char('T')
                                : QLatin1Char('F'));
    return outputs.join(QLatin1Char(' '));
}

// Single ended, the ZOR 132 drives three outputs from its channels 1 to 3
// (none inverted) at 32, 26 and 26 dB.
const char *const singleEndedOutputs = "32 dB 26 dB 26 dB (0,F) (1,F) (2,F)";

// The lines of a repair's details that name the second output's gain and the
// third output, which the repair to Single Ended changes and adds.
const QStringList &singleEndedRepairLines()
{
    // These are whole lines, with their two leading spaces, because the tests look them up in the
    // details after splitting at line ends. The indexes count from 0: output[1] is the second
    // output and output[2] the third.
    static const QStringList lines{QStringLiteral("  /device[0]/output[1]/extgain[0]: 32 -> 26"),
                                   QStringLiteral("  /device[0]/output[2]: added")};
    return lines;
}

} // namespace

// Every preset the program writes itself passes the checks it applies when a
// project is opened (so that opening its own project repairs nothing): the
// "<Unnamed Preset>" of a new project, on start and after New in each offered
// device type and amplifier mode, and a default preset added to it.
void TestDesignerPanels::writtenPresetsPassTheirChecks()
{
    // Faults are collected and reported together at the end, so one run names every failing type
    // and mode instead of stopping at the first.
    QStringList faults;
    {
        DesignerWindowRig rig;
        // Nothing is switched or cleared in this rig: it checks the project as a first start
        // creates it.
        const QString found = panelsFindings(*rig.manager->presetCopyAt(0, false));
        if (!found.isEmpty())
            faults << QStringLiteral("first start: ") + found;
    }
    for (const int type : DeviceTypeSelector::offeredTypes()) {
        if (type == 0)
            continue;
        // Mode 0 is tried for every type, also for one whose combo box has no entries, and entries
        // that share a mode are tried once.
        QList<int> modes{0};
        for (const auto &mode : PresetOverviewWidget::bridgingModes(type))
            if (!modes.contains(mode.second))
                modes << mode.second;
        for (const int mode : modes) {
            // A new rig for each pair of type and mode, so no project or mode carries over from
            // the pair before.
            DesignerWindowRig rig;
            rig.manager->switchDeviceType(type);
            rig.manager->applyDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), mode}});
            rig.manager->clearProject();
            const QString where = QStringLiteral("type %1 mode %2").arg(type).arg(mode);
            // Two presets are checked for each pair: here the one stored with the new project, and
            // further down the default one that a reset puts into the working preset.
            QString found = panelsFindings(*rig.manager->presetCopyAt(0, false));
            if (!found.isEmpty())
                faults << where + QStringLiteral(", new project: ") + found;
            rig.manager->resetWorkingPreset();
            found = panelsFindings(*rig.manager->workingPreset());
            if (!found.isEmpty())
                faults << where + QStringLiteral(", default preset: ") + found;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// A stored preset that contradicts the project's amplifier mode (a bridged
// preset of two outputs in a project that says Single Ended, as a file whose
// conversion was lost holds it) is flagged by the amplifier checks, and a
// project that holds it opens repaired: the preset has the mode's three
// outputs with their channels' gains, the user is told that presets were
// auto-repaired, and the project counts as changed until it is saved;
// converting it with the mode combo keeps it clean.
void TestDesignerPanels::modeContradictingPresetOpensRepaired()
{
    const QString path = [] {
        // The directory is static because the path outlives the lambda: a local one would delete
        // itself, and the file with it, before the second rig opens it.
        static QTemporaryDir files;
        return files.filePath(QStringLiteral("contradicting.zorp"));
    }();
    {
        DesignerWindowRig rig;
        // The project's mode changes without its preset, as a lost conversion
        // left the file.
        makeModeContradiction(rig);
        if (QTest::currentTestFailed())
            return;
        bool saved = false;
        rig.manager->saveProjectAs(path, [&] { saved = true; }, [] {});
        QTRY_VERIFY(saved);
        // Read back (before any repair), the stored preset is flagged.
        QVERIFY(rig.manager->loadProject(path));
        // This rig has no window open, and the preset is read as the file holds it; that proves
        // the file really carries the contradiction before the repair is tested.
        const QString flagged = panelsFindings(*rig.manager->presetCopyAt(0, false));
        QVERIFY2(flagged.contains(QStringLiteral("/device[0]/output[0]")), qPrintable(flagged));
        QVERIFY2(flagged.contains(QStringLiteral("hardwareoutput")), qPrintable(flagged));
        // The preset list marks a flagged preset with an icon in column 1. Later the same cell has
        // to be empty.
        QVERIFY(!rig.manager->presetList()->index(0, 1).data(Qt::DecorationRole).isNull());
    }
    // A second rig opens the file with nothing in memory from the one that wrote it, so what it
    // repairs can only come from the file.
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    ProjectManagementUI *pm = window->projectManagement();
    auto *openAction = window->findChild<QAction *>(QStringLiteral("openProjectAction"));
    // The file question is answered with this path. It stays set, so triggering the action again
    // further down opens the same file.
    prompter->fileAnswer = path;
    openAction->trigger();

    // Opened, the preset is repaired to the project's mode, the user is told
    // so (the preset, the cause, and in the details the values changed) and
    // the project counts as changed against its file.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Presets are Auto-Repaired"));
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Some of the Presets in this Project were repaired when it was opened:\n"
                            "\"<Unnamed Preset>\": did not fit the project's amplifier (its device type or "
                            "bridging mode) and were adapted to it.\n"
                            "Please verify that all of the settings are as desired! The details list every value "
                            "that was changed."));
    // The details are compared line by line: the first names the preset and the cause, and the
    // changed values follow.
    const QStringList details = prompter->boxes.first().details.split(QLatin1Char('\n'));
    QCOMPARE(details.value(0), QStringLiteral("\"<Unnamed Preset>\": did not fit the project's amplifier (its "
                                              "device type or bridging mode) and were adapted to it"));
    for (const QString &line : singleEndedRepairLines())
        QVERIFY2(details.contains(line), qPrintable(prompter->boxes.first().details));
    // The repair lives in the working project only; the file still holds the old preset, so the
    // two differ until the user saves.
    QVERIFY(pm->projectDirty());
    QCOMPARE(window->presetOverview()->bridgingModeBox()->currentText(), QStringLiteral("Single Ended"));
    const auto outputsOf = panelsOutputs;
    const QString expected = QString::fromLatin1(singleEndedOutputs);
    // The working preset is compared here and the stored copy further down, since a repair of only
    // one of them would leave window and project apart.
    QCOMPARE(outputsOf(*rig.manager->workingPreset()), expected);
    QCOMPARE(panelsFindings(*rig.manager->workingPreset()), QString());
    QCOMPARE(panelsFindings(*rig.manager->presetCopyAt(0, false)), QString());
    QVERIFY(rig.manager->presetList()->index(0, 1).data(Qt::DecorationRole).isNull());
    // Finds the status by its wording among all labels of the window and returns an empty text
    // when none matches. It searches anew on each call, so a retried check sees the current text.
    const auto statusText = [window] {
        QString status;
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("range violations"))
                || label->text().contains(QStringLiteral("Preset Error Code")))
                status = label->text();
        return status;
    };
    // Retried, because the status may be refreshed only after the event loop has run.
    QTRY_VERIFY2(statusText().contains(QStringLiteral("No range violations")), qPrintable(statusText()));
    SAVE_SCREENSHOT(window, QStringLiteral("designerpanels-repaired-on-open"));

    // Saved, the repaired project opens as it is.
    prompter->boxes.clear();
    window->findChild<QAction *>(QStringLiteral("saveAction"))->trigger();
    // Saving clears the mark, so the open that follows raises no save question that would count as
    // a box.
    QTRY_VERIFY(!pm->projectDirty());
    openAction->trigger();
    // No box at all shows that the saved file needs no second repair.
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    QVERIFY(!pm->projectDirty());
    QCOMPARE(outputsOf(*rig.manager->workingPreset()), expected);

    // Converted by the mode combo (to the bridged mode and back), it fits.
    QComboBox *mode = window->presetOverview()->bridgingModeBox();
    // From here on Yes is the answer to each configuration question, so both conversions below go
    // through.
    prompter->answer = QMessageBox::Yes;
    // To the bridged mode and back: three outputs become two and then three again, and the result
    // must have no findings.
    mode->setCurrentIndex(mode->findText(QStringLiteral("Bridge Tied Load 2(+)+3(-)")));
    mode->setCurrentIndex(mode->findText(QStringLiteral("Single Ended")));
    // Taken after both conversions, so it is the preset they left behind.
    const Pxa::DPreset *preset = rig.manager->workingPreset();
    QCOMPARE(preset->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output")), 3);
    QCOMPARE(panelsFindings(*preset), QString());
    QCOMPARE(panelsFindings(*rig.manager->presetCopyAt(0, false)), QString());
    QTRY_VERIFY(statusText().contains(QStringLiteral("No range violations")));
}

// A stored preset repaired at the window's start is what the window shows,
// what the working project holds and what Save writes after a further edit;
// the box names the preset, the cause and the values, and the project counts
// as changed.
void TestDesignerPanels::startRepairIsWhatTheWindowShowsAndSaves()
{
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("repaired.zorp"));
    // This file plays the working project found at the next start, while the path above it is the
    // target of the later Save As.
    const QString working = files.filePath(QStringLiteral("working-project"));
    {
        // The working project that the last run left.
        DesignerWindowRig last;
        makeModeContradiction(last);
        if (QTest::currentTestFailed())
            return;
        // Copied inside the block, while the rig that owns the data directory still exists.
        QVERIFY(QFile::copy(last.dataPath(QStringLiteral("project")), working));
    }
    RecordingPrompterGuard prompter;
    // This rig begins with the copied project, as the program does after an earlier run. The
    // prompter is already in place, because the repair box appears while the window opens.
    DesignerWindowRig rig(working);
    ZorDeveloperWindow *window = rig.open();
    window->show();
    ProjectManagementUI *pm = window->projectManagement();

    QCOMPARE(prompter->boxes.size(), 1);
    // A copy and not a reference: a later box would grow the list and could move its elements.
    const RecordingPrompter::Box box = prompter->boxes.first();
    QCOMPARE(box.title, QStringLiteral("Presets Were Adapted"));
    QVERIFY2(box.text.startsWith(QStringLiteral(
                 "Some of the Presets in the current working Project were repaired:\n\"<Unnamed Preset>\": did not "
                 "fit the project's amplifier (its device type or bridging mode) and were adapted to it.\n")),
             qPrintable(box.text));
    for (const QString &line : singleEndedRepairLines())
        QVERIFY2(box.details.split(QLatin1Char('\n')).contains(line), qPrintable(box.details));

    // Shown, stored and checked: the repaired preset.
    const QString expected = QString::fromLatin1(singleEndedOutputs);
    // The working preset and the stored one are compared with the same text, so the window cannot
    // show a repair that the project does not hold.
    QCOMPARE(panelsOutputs(*rig.manager->workingPreset()), expected);
    QCOMPARE(panelsOutputs(*rig.manager->presetCopyAt(0, false)), expected);
    QCOMPARE(panelsFindings(*rig.manager->workingPreset()), QString());
    QVERIFY(pm->projectDirty());
    SAVE_SCREENSHOT(window, QStringLiteral("designerpanels-repaired-at-start"));

    // One edit, then Save As: the file holds the repaired preset with the edit.
    rig.manager->workingPreset()->setValue(TIAddr{"device", "input", 0, "gain"}, -4.0);
    // Answers the file question of Save As, which is triggered next.
    prompter->fileAnswer = path;
    window->findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
    QTRY_VERIFY(!pm->projectDirty());
    // The file is read through a database of its own, opened read-only, so the checks see what is
    // on disk and not what the manager has in memory.
    std::unique_ptr<Pxl::DbManager> saved = Pxl::DbManager::openReadOnly(rig.registry.get(), path);
    QVERIFY(saved && saved->presetModel());
    const std::unique_ptr<Pxa::DPreset> written = saved->presetModel()->presetCopyAt(0, false);
    QCOMPARE(panelsOutputs(*written), expected);
    QCOMPARE(written->value(TIAddr{"device", "input", 0, "gain"}).toDouble(), -4.0);
    // The texts above cover only outputs and one gain; this compares the presets as a whole.
    QVERIFY(Pxl::presetsEqual(written.get(), rig.manager->workingPreset()));
    QCOMPARE(panelsFindings(*written), QString());
}

// Presets imported into a saved project change it: it is marked, New asks
// before it clears it, and the saved project holds the imported preset as
// the import repaired it (to the project's amplifier mode, as the box says).
void TestDesignerPanels::importChangesTheProject()
{
    QTemporaryDir files;
    // The source holds the contradicting bridged preset. The target is an ordinary new project of
    // the same device type, so only the import can bring in something to repair.
    const QString source = files.filePath(QStringLiteral("bridged.zorp"));
    const QString target = files.filePath(QStringLiteral("single.zorp"));
    makeModeContradictingFile(source);
    if (QTest::currentTestFailed())
        return;
    {
        DesignerWindowRig rig;
        rig.manager->switchDeviceType(132);
        rig.manager->clearProject();
        bool saved = false;
        rig.manager->saveProjectAs(target, [&] { saved = true; }, [] {});
        QTRY_VERIFY(saved);
    }

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    ProjectManagementUI *pm = window->projectManagement();
    prompter->fileAnswer = target;
    window->findChild<QAction *>(QStringLiteral("openProjectAction"))->trigger();
    QCOMPARE(pm->projectFileName(), QFileInfo(target).absoluteFilePath());
    QVERIFY(!pm->projectDirty());
    QCOMPARE(rig.manager->presetCount(), 1);
    // Opening the target raises no box and leaves it unmarked, so the box and the mark found later
    // are due to the import.
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));

    // Takes the place of running the dialog. It emits currentChanged itself, so the dialog
    // examines the file as if it had been clicked, and accepts only when the dialog calls it
    // importable; otherwise the preset count below does not reach 2.
    pm->setImportDialogRunner([source](PresetImportDialog *dialog) {
        dialog->fileDialog()->selectFile(source);
        emit dialog->fileDialog()->currentChanged(source);
        return dialog->isImportable() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    window->findChild<QAction *>(QStringLiteral("importPresetsAction"))->trigger();
    QCOMPARE(rig.manager->presetCount(), 2);
    QVERIFY(pm->projectDirty());
    // The title starts with the base name of single.zorp, and the star marks the unsaved change.
    QVERIFY2(window->windowTitle().startsWith(QStringLiteral("single* - ")), qPrintable(window->windowTitle()));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Imported Presets Were Repaired"));
    QVERIFY2(prompter->boxes.first().text.startsWith(
                 QStringLiteral("Presets were repaired after the import from \"%1\":\n").arg(source)),
             qPrintable(prompter->boxes.first().text));
    for (const QString &line : singleEndedRepairLines())
        QVERIFY2(prompter->boxes.first().details.split(QLatin1Char('\n')).contains(line),
                 qPrintable(prompter->boxes.first().details));
    const QString expected = QString::fromLatin1(singleEndedOutputs);
    // The imported preset follows the existing one, so it is at index 1.
    QCOMPARE(panelsOutputs(*rig.manager->presetCopyAt(1, false)), expected);
    SAVE_SCREENSHOT(window, QStringLiteral("designerpanels-imported-and-repaired"));

    // New asks; Save writes the project with both presets.
    prompter->boxes.clear();
    // Save at the question writes both presets into the target first; then New goes on to clear
    // the project.
    prompter->answers = {QMessageBox::Save};
    window->findChild<QAction *>(QStringLiteral("newProjectAction"))->trigger();
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Save current project?"));
    // After New there is one preset again and no file name, so the count of 2 further down has to
    // come from the file.
    QCOMPARE(rig.manager->presetCount(), 1);
    QVERIFY(pm->projectFileName().isEmpty());

    // The file answer is still the target from the beginning of the test.
    window->findChild<QAction *>(QStringLiteral("openProjectAction"))->trigger();
    QCOMPARE(pm->projectFileName(), QFileInfo(target).absoluteFilePath());
    QCOMPARE(rig.manager->presetCount(), 2);
    QCOMPARE(panelsOutputs(*rig.manager->presetCopyAt(1, false)), expected);
    QCOMPARE(panelsFindings(*rig.manager->presetCopyAt(1, false)), QString());
    // The one box is the save question from New: opening the saved project added none, so the
    // imported preset needed no further repair.
    QVERIFY2(prompter->boxes.size() == 1, qPrintable(prompter->describeBoxes()));
}


// Where the database refuses the repaired preset (here a trigger that
// aborts every preset update), no path that repairs stored presets claims a
// repair: the box names the preset and the database's reason, the preset
// stays flagged as it is stored, and a repair that was not made does not
// mark an opened project as changed.
void TestDesignerPanels::refusedRepairIsReportedNotClaimed_data()
{
    // The value of each row picks the branch in the test and also ends the screenshot's name.
    QTest::addColumn<QString>("path");
    QTest::newRow("at the start") << QStringLiteral("start");
    QTest::newRow("on open") << QStringLiteral("open");
    QTest::newRow("after an import") << QStringLiteral("import");
}

void TestDesignerPanels::refusedRepairIsReportedNotClaimed()
{
    QFETCH(QString, path);
    // The trigger fires on UPDATE only, so presets can still be inserted by an import.
    // RAISE(ABORT) undoes the statement and hands its text to the caller as the error, which is
    // how "refused by test" reaches the box.
    const auto refuseUpdates = [](Pxl::DbManager *database) {
        QSqlQuery query(database->database());
        return query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON presets BEGIN "
                                         "SELECT RAISE(ABORT, 'refused by test'); END"));
    };
    QTemporaryDir files;
    const QString contradicting = files.filePath(QStringLiteral("contradicting.zorp"));
    const QString working = files.filePath(QStringLiteral("working-project"));
    if (path == QLatin1String("start")) {
        DesignerWindowRig last;
        makeModeContradiction(last);
        if (QTest::currentTestFailed())
            return;
        // A trigger is part of the SQLite schema and so lies in the database file. It has to be
        // created before the copy is made, because the repair runs when the next rig opens its
        // window.
        QVERIFY(refuseUpdates(last.database.get()));
        QVERIFY(QFile::copy(last.dataPath(QStringLiteral("project")), working));
    } else {
        // Here the file stays without the trigger, which goes into the database of the opening rig
        // instead.
        makeModeContradictingFile(contradicting);
        if (QTest::currentTestFailed())
            return;
    }

    RecordingPrompterGuard prompter;
    // Only the start case hands the rig an existing working project.
    DesignerWindowRig rig(path == QLatin1String("start") ? working : QString());
    // Set before the window is opened and thus before the action that needs the repair.
    if (path != QLatin1String("start"))
        QVERIFY(refuseUpdates(rig.database.get()));
    ZorDeveloperWindow *window = rig.open();
    window->show();
    ProjectManagementUI *pm = window->projectManagement();
    // The index of the preset that needs the repair: 0 at the start and on open, 1 after an
    // import, where the project's own preset comes first.
    int row = 0;
    if (path == QLatin1String("open")) {
        prompter->fileAnswer = contradicting;
        window->findChild<QAction *>(QStringLiteral("openProjectAction"))->trigger();
        QCOMPARE(pm->projectFileName(), QFileInfo(contradicting).absoluteFilePath());
    } else if (path == QLatin1String("import")) {
        pm->setImportDialogRunner([contradicting](PresetImportDialog *dialog) {
            dialog->fileDialog()->selectFile(contradicting);
            emit dialog->fileDialog()->currentChanged(contradicting);
            return dialog->isImportable() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        window->findChild<QAction *>(QStringLiteral("importPresetsAction"))->trigger();
        QCOMPARE(rig.manager->presetCount(), 2);
        row = 1;
    }

    // One box, so the refusal is not accompanied by another that reports a repair.
    QVERIFY2(prompter->boxes.size() == 1, qPrintable(prompter->describeBoxes()));
    const RecordingPrompter::Box box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Presets Could Not Be Repaired"));
    // This text says "repair" but not "repaired", so the check further down can search the whole
    // text for a claim that a repair was made.
    const QString lead = QStringLiteral("These Presets need a repair that could not be stored; they stay as they "
                                        "were:\n\"<Unnamed Preset>\": ");
    QVERIFY2(box.text.startsWith(lead), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("refused by test")), qPrintable(box.text));
    QVERIFY2(!box.text.contains(QStringLiteral("repaired")), qPrintable(box.text));
    // Stored and listed as it was: still flagged.
    QVERIFY(!panelsFindings(*rig.manager->presetCopyAt(row, false)).isEmpty());
    // The list must agree with the stored preset: its icon in column 1 stays as long as the preset
    // is flagged.
    QVERIFY(!rig.manager->presetList()->index(row, 1).data(Qt::DecorationRole).isNull());
    // Checked for the open case only; an import changes the project in any event by the preset it
    // adds.
    if (path == QLatin1String("open"))
        QVERIFY(!pm->projectDirty());
    SAVE_SCREENSHOT(window, QStringLiteral("designerpanels-repair-refused-") + path);
}

// The class is declared in a source file, so its moc output is included after it, where the class
// is complete.
HALCYRA_WIDGET_TEST_MAIN(TestDesignerPanels)
#include "tst_designerpanels.moc"
