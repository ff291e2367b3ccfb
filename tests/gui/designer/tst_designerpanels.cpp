#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

#include "common/tables/windowstylesheets.h"
#include "designer/window/devicetypeselector.h"
#include "designer/window/presetoverviewwidget.h"
#include "designer/window/projectmanagementui.h"
#include "designer/window/resourceoverviewwidget.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/itemgroup.h"
#include "support/screenroom.h"
#include "support/designerwindowrig.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Pxa::TIAddr;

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
};

void TestDesignerPanels::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestDesignerPanels::init()
{
    useEmptyTestSettings(QStringLiteral("TestDesignerPanels"));
}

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
    const QColor blueChunk(69, 130, 230, qRound(0.65 * 255));
    const QColor yellowChunk(243, 243, 35, qRound(0.85 * 255));
    const QColor redChunk(243, 35, 35, qRound(0.95 * 255));
    QTest::newRow("share 0.89") << 89 << 100 << blue << blueChunk << 89 << "89 / 100";
    QTest::newRow("share 0.9") << 90 << 100 << yellow << yellowChunk << 90 << "90 / 100";
    QTest::newRow("share 1.0") << 100 << 100 << yellow << yellowChunk << 100 << "100 / 100";
    QTest::newRow("share 1.01") << 101 << 100 << red << redChunk << 100 << "101 / 100";
    QTest::newRow("40 biquads of 32") << 40 << 32 << red << redChunk << 32 << "40 / 32";
    QTest::newRow("unlimited") << 7 << INT_MAX << blue << blueChunk << 7 << "7";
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
    ResourceOverviewWidget::showResource(&bar, used, capacity);
    QCOMPARE(bar.styleSheet(), style);
    QCOMPARE(bar.maximum(), capacity);
    QCOMPARE(bar.value(), value);
    QCOMPARE(bar.format(), text);
    bar.resize(200, 24);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    // Where the bar is filled, the chunk's colour lies over the empty bar
    // (the same bar at zero): a filled bar shows the colour of its sheet.
    if (bar.maximum() > 0 && double(bar.value()) / bar.maximum() > 0.5) {
        const QPoint inChunk(bar.width() / 8, bar.height() / 2);
        const QColor shown = bar.grab().toImage().pixelColor(inChunk);
        QProgressBar empty;
        empty.setStyleSheet(style);
        empty.setRange(0, bar.maximum());
        empty.setValue(0);
        empty.setFormat(QString());
        empty.resize(bar.size());
        const QColor under = empty.grab().toImage().pixelColor(inChunk);
        const double a = chunk.alphaF();
        const auto blend = [a](int over, int below) { return qRound(a * over + (1 - a) * below); };
        const QColor expected(blend(chunk.red(), under.red()), blend(chunk.green(), under.green()),
                              blend(chunk.blue(), under.blue()));
        // One step for the rounding of the alpha.
        QVERIFY2(qAbs(shown.red() - expected.red()) <= 1 && qAbs(shown.green() - expected.green()) <= 1
                     && qAbs(shown.blue() - expected.blue()) <= 1,
                 qPrintable(QStringLiteral("shown %1, expected %2").arg(shown.name(), expected.name())));
    }
    SAVE_SCREENSHOT(&bar, QStringLiteral("resourcebar-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
}

void TestDesignerPanels::violations_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("duplicates");
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing") << -1 << QString() << false << QString();
    QTest::newRow("latency") << 1 << "/device/output[2]/fir-latency" << false << "Inconsistent latency value on Out 3";
    QTest::newRow("component id") << 1 << "/device/speaker-component-id" << false << "Illegal Component ID";
    QTest::newRow("target delay") << 3 << "/device/output[0]/crossover-fir/target-delay" << false
                                  << "\"Target Latency\" (Out 1) is out of range.";
    QTest::newRow("other range") << 3 << "/device/output[1]/gain" << false
                                 << "/device[0]/output[1]/gain[0] out of recommended range.";
    QTest::newRow("other kind") << 4 << "/device/output[1]/gain" << false
                                << "Preset Error Code 4: /device[0]/output[1]/gain[0]";
    QTest::newRow("duplicate ids") << -1 << QString() << true << "Duplicate IDs";
}

void TestDesignerPanels::violations()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(bool, duplicates);
    QFETCH(QString, message);

    QList<Pxa::ItemGroup> report;
    if (kind >= 0) {
        Pxa::ItemGroup group;
        group.kind = kind;
        group.addresses.append(TIAddr::fromString(address));
        report.append(group);
    }
    const QString html = ResourceOverviewWidget::violationsHtml(report, duplicates);
    if (message.isEmpty()) {
        QCOMPARE(html, QStringLiteral("<h3 align=center>No range violations</h3>"));
        return;
    }
    QCOMPARE(html, QStringLiteral("<table><tr><td><img src=\"://resources/warning_16x14.png\"/></td><td>%1</td></tr>"
                                  "</table>")
                       .arg(message));
}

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
    rig.manager->switchDeviceType(type);
    rig.manager->clearProject();
    ResourceOverviewWidget status(rig.manager.get());
    status.setTitle(QStringLiteral("Preset Status"));
    status.show();
    QCOMPARE(status.biquadsBar()->isVisible(), biquads);
    QCOMPARE(status.delayBar()->isVisible(), delay);
    QCOMPARE(status.inputsBar()->isVisible(), inputs);
    QVERIFY(status.firTapsBar()->isVisible());
    QVERIFY(!status.messageLabel()->text().isEmpty());
    SAVE_SCREENSHOT(&status, QStringLiteral("presetstatus-%1").arg(type));
}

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
    settings->setValue(QStringLiteral("vendor_id"), 4);
    settings->setValue(QStringLiteral("model_id"), 7);
    QComboBox *vendors = panel->vendorComboBox();
    vendors->setCurrentIndex(vendors->findData(vendor));
    QCOMPARE(settings->vendorId(), vendor);
    QSpinBox *model = panel->modelIdSpinBox();
    QCOMPARE(model->isEnabled(), enabled);
    QCOMPARE(settings->modelId(), vendor == 4 ? 7 : modelId);
    if (!enabled) {
        QCOMPARE(model->styleSheet(), PxaGui::WindowStyleSheets::accentText());
        QCOMPARE(model->toolTip(), QStringLiteral("Generic Model ID for device type,\nchange for DDD export."));
        QCOMPARE(model->prefix(), QStringLiteral("0x%1:008d:").arg(vendor, 2, 16, QLatin1Char('0')));
    }
    QCOMPARE(vendors->styleSheet().isEmpty(), vendor != 255);
    SAVE_SCREENSHOT(panel, QStringLiteral("presetoverview-vendor-%1").arg(vendor));
}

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
    settings->setValue(QStringLiteral("vendor_id"), 4);
    rig.manager->switchDeviceType(type);
    PresetOverviewWidget *panel = window->presetOverview();
    QCOMPARE(panel->modelUi()->isVisible(), model);
    if (!model)
        QCOMPARE(settings->vendorId(), 255);
    QCOMPARE(panel->modelLabel()->text(), nameLabel);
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
    settings->setValue(QStringLiteral("model_id"), 5);
    ZorDeveloperWindow *window = rig.open();
    window->show();
    PresetOverviewWidget *panel = window->presetOverview();
    QSpinBox *model = panel->modelIdSpinBox();
    QSignalSpy written(settings, &Pxl::ProjectSettings::somethingChanged);
    model->setFocus();
    model->selectAll();
    QTest::keyClicks(model, QStringLiteral("1f"));
    QVERIFY(panel->modelIdTimer()->isActive());
    QCOMPARE(settings->modelId(), 5);
    QTRY_COMPARE(settings->modelId(), 0x1f);
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().first().toString(), QStringLiteral("model_id"));

    // A settings change that arrives meanwhile drops the pending write.
    model->selectAll();
    QTest::keyClicks(model, QStringLiteral("2"));
    QVERIFY(panel->modelIdTimer()->isActive());
    settings->setValue(QStringLiteral("model_id"), 9);
    QVERIFY(!panel->modelIdTimer()->isActive());
    QCOMPARE(model->value(), 9);
    QTest::qWait(2 * PresetOverviewWidget::ModelIdDelayMs);
    QCOMPARE(settings->modelId(), 9);
}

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
    rig.database->projectSettings()->setDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), mode}});
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QComboBox *box = window->presetOverview()->bridgingModeBox();
    QCOMPARE(box->isVisible(), !entries.isEmpty());
    if (entries.isEmpty())
        return;
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown.append(box->itemText(i));
    QCOMPARE(shown, entries);
    QCOMPARE(box->currentIndex(), selected);

    // Cancelling the question puts the project's mode back.
    prompter->answer = QMessageBox::Cancel;
    box->setCurrentIndex(selected == 0 ? 1 : 0);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Changing Device Configuration"));
    QCOMPARE(box->currentIndex(), selected);
}

namespace {

QString panelsFindings(const Pxa::DPreset &preset)
{
    QStringList lines;
    for (const Pxa::ItemGroup &finding : preset.itemGroups())
        lines << QStringLiteral("%1 %2").arg(finding.kind).arg(finding.addresses.value(0).toString());
    return lines.join(QStringLiteral("; "));
}

} // namespace

// Every preset the program writes itself passes the checks it applies when a
// project is opened (so that opening its own project repairs nothing): the
// "<Unnamed Preset>" of a new project, on start and after New in each offered
// device type and amplifier mode, and a default preset added to it.
void TestDesignerPanels::writtenPresetsPassTheirChecks()
{
    QStringList faults;
    {
        DesignerWindowRig rig;
        const QString found = panelsFindings(*rig.manager->presetCopyAt(0, false));
        if (!found.isEmpty())
            faults << QStringLiteral("first start: ") + found;
    }
    for (const int type : DeviceTypeSelector::offeredTypes()) {
        if (type == 0)
            continue;
        QList<int> modes{0};
        for (const auto &mode : PresetOverviewWidget::bridgingModes(type))
            if (!modes.contains(mode.second))
                modes << mode.second;
        for (const int mode : modes) {
            DesignerWindowRig rig;
            rig.manager->switchDeviceType(type);
            rig.manager->applyDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), mode}});
            rig.manager->clearProject();
            const QString where = QStringLiteral("type %1 mode %2").arg(type).arg(mode);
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
        static QTemporaryDir files;
        return files.filePath(QStringLiteral("contradicting.zorp"));
    }();
    {
        DesignerWindowRig rig;
        rig.manager->switchDeviceType(132);
        rig.manager->applyDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), 1}});
        rig.manager->clearProject();
        QCOMPARE(panelsFindings(*rig.manager->presetCopyAt(0, false)), QString());
        QCOMPARE(rig.manager->workingPreset()->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output")), 2);
        // The project's mode changes without its preset, as a lost conversion
        // left the file.
        rig.database->projectSettings()->setDeviceConfiguration(QJsonObject{{QStringLiteral("bridging_mode"), 0}});
        bool saved = false;
        rig.manager->saveProjectAs(path, [&] { saved = true; }, [] {});
        QTRY_VERIFY(saved);
        // Read back (before any repair), the stored preset is flagged.
        QVERIFY(rig.manager->loadProject(path));
        const QString flagged = panelsFindings(*rig.manager->presetCopyAt(0, false));
        QVERIFY2(flagged.contains(QStringLiteral("/device[0]/output[0]")), qPrintable(flagged));
        QVERIFY2(flagged.contains(QStringLiteral("hardwareoutput")), qPrintable(flagged));
        QVERIFY(!rig.manager->presetList()->index(0, 1).data(Qt::DecorationRole).isNull());
    }
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    ProjectManagementUI *pm = window->projectManagement();
    auto *openAction = window->findChild<QAction *>(QStringLiteral("openProjectAction"));
    prompter->fileAnswer = path;
    openAction->trigger();

    // Opened, the preset is repaired to the project's mode, the user is told
    // so and the project counts as changed against its file.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Presets are Auto-Repaired"));
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Some of the Presets in this Project were adapted to the current format. They were "
                            "probably generated by an older software version. Please verify that all of the "
                            "settings are as desired!"));
    QVERIFY(pm->projectDirty());
    QCOMPARE(window->presetOverview()->bridgingModeBox()->currentText(), QStringLiteral("Single Ended"));
    // Single ended, the ZOR 132 drives three outputs from its channels 1 to 3
    // (none inverted) at 32, 26 and 26 dB.
    const auto outputsOf = [](const Pxa::DPreset &preset) {
        QStringList outputs;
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
    };
    const QString expected = QStringLiteral("32 dB 26 dB 26 dB (0,F) (1,F) (2,F)");
    QCOMPARE(outputsOf(*rig.manager->workingPreset()), expected);
    QCOMPARE(panelsFindings(*rig.manager->workingPreset()), QString());
    QCOMPARE(panelsFindings(*rig.manager->presetCopyAt(0, false)), QString());
    QVERIFY(rig.manager->presetList()->index(0, 1).data(Qt::DecorationRole).isNull());
    const auto statusText = [window] {
        QString status;
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("range violations"))
                || label->text().contains(QStringLiteral("Preset Error Code")))
                status = label->text();
        return status;
    };
    QTRY_VERIFY2(statusText().contains(QStringLiteral("No range violations")), qPrintable(statusText()));
    SAVE_SCREENSHOT(window, QStringLiteral("designerpanels-repaired-on-open"));

    // Saved, the repaired project opens as it is.
    prompter->boxes.clear();
    window->findChild<QAction *>(QStringLiteral("saveAction"))->trigger();
    QTRY_VERIFY(!pm->projectDirty());
    openAction->trigger();
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    QVERIFY(!pm->projectDirty());
    QCOMPARE(outputsOf(*rig.manager->workingPreset()), expected);

    // Converted by the mode combo (to the bridged mode and back), it fits.
    QComboBox *mode = window->presetOverview()->bridgingModeBox();
    prompter->answer = QMessageBox::Yes;
    mode->setCurrentIndex(mode->findText(QStringLiteral("Bridge Tied Load 2(+)+3(-)")));
    mode->setCurrentIndex(mode->findText(QStringLiteral("Single Ended")));
    const Pxa::DPreset *preset = rig.manager->workingPreset();
    QCOMPARE(preset->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output")), 3);
    QCOMPARE(panelsFindings(*preset), QString());
    QCOMPARE(panelsFindings(*rig.manager->presetCopyAt(0, false)), QString());
    QTRY_VERIFY(statusText().contains(QStringLiteral("No range violations")));
}

HALCYRA_WIDGET_TEST_MAIN(TestDesignerPanels)
#include "tst_designerpanels.moc"
