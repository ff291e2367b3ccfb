#pragma once

// What the user edits in the designer survives File > Save Project and File >
// Open Project: for each editable setting, the demo project (a bridged ZOR
// 132 with crossover FIRs, measurements and master EQ bands), or a new DSP
// amplifier project saved from the window, is opened, the setting is changed
// through the window, the project saved and opened again,
// and the whole preset (its XML export, the FIR taps included), the project
// settings and the drawn curves are the same as before the save.
//
// The rows, their steps and the check of one row, shared by the test of the
// edits (tst_designerroundtrip.cpp) and the one of the conversions to other
// device types (tst_designerconversionroundtrip.cpp), which run apart.

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QPointF>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <qwt_plot_curve.h>

#include "common/plots/curveplotcurve.h"
#include "designer/plots/eqplot.h"
#include "designer/plots/plotgroup.h"
#include "designer/window/devicetypeselector.h"
#include "designer/window/presetoverviewwidget.h"
#include "designer/window/projectmanagementui.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/devicetypes.h"
#include "pxl/curves/signalflowsim.h"
#include "pxl/db/projectsettings.h"
#include "pxl/rules/amplifierchecks.h"
#include "pxl/rules/outputlayout.h"
#include "support/designerwindowrig.h"
#include "support/editorsteps.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"

struct RoundTripContext
{
    ZorDeveloperWindow *window = nullptr;
    DesignerWindowRig *rig = nullptr;
    RecordingPrompter *prompter = nullptr;
};

using RoundTripChange = std::function<void(RoundTripContext &)>;

// The project a row starts from.
enum class RoundTripProject
{
    // The demo project: a bridged ZOR 132 with crossover FIRs and
    // measurements.
    Demo,
    // A new project of the second-generation DSP amplifier (device type 176),
    // made and saved through the window: its presets offer the sampling rate
    // and the peak limiters' attack and release.
    DspAmplifier,
};

struct RoundTripRow
{
    const char *name;
    // Save once before the change: the save stores the computed FIR taps
    // (algorithm-id 3), which a later change must not leave stale.
    bool saveFirst;
    RoundTripChange change;
    // The change keeps each output's total at 10 kHz: the crossover FIR
    // reaches the target level through the output's amplifier gain, whatever
    // that gain is (a FIR left from the former gain misses it by the
    // difference).
    bool keepsTotals = false;
    RoundTripProject project = RoundTripProject::Demo;
    // After the save and the reopening, each output that the project had
    // before the change draws its crossover target as its total.
    bool judgedByTargets = false;
};

template <typename T>
inline T *roundTripWidget(QWidget *root, const QString &name)
{
    T *widget = root->findChild<T *>(name);
    if (!widget)
        qWarning().noquote() << "No widget" << name;
    return widget;
}

// Shows the page of the window's configuration tabs whose title is given.
inline void roundTripShowPage(ZorDeveloperWindow *window, const QString &title)
{
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("pageTabs"));
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        if (tabs->tabText(i) == title)
            tabs->setCurrentIndex(i);
    }
}

// The bridged demo converted to Single Ended by the mode combo, answering
// "Convert to New Configuration".
inline void roundTripToSingleEnded(RoundTripContext &c)
{
    QComboBox *mode = c.window->presetOverview()->bridgingModeBox();
    c.prompter->answer = QMessageBox::Yes;
    chooseComboRow(mode, mode->findText(QStringLiteral("Single Ended")));
}

// Clicks the tabs of every tab widget around the widget that hide it, as a
// user does to reach it.
inline void roundTripClickTabsTo(QWidget *widget)
{
    for (QWidget *child = widget; child && child->parentWidget(); child = child->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(child->parentWidget()->parentWidget());
        const int index = tabs ? tabs->indexOf(child) : -1;
        if (index >= 0 && tabs->currentIndex() != index)
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    }
}

// Types a new value into a spin box found by name under root: the given one,
// or, where the box already shows it, the other.
inline void roundTripRetype(QWidget *root, const QString &name, const QString &value, const QString &otherwise)
{
    auto *box = roundTripWidget<QAbstractSpinBox>(root, name);
    QVERIFY2(box && box->isVisible() && box->isEnabled(), qPrintable(name + QStringLiteral(" is not offered")));
    typeAndEnter(box, box->text().startsWith(value) ? otherwise : value);
}

// The limiter editor of the output on the Limiter page, with the type
// "Simple" picked: the projects' outputs start without a limiter.
inline QWidget *roundTripSimpleLimiter(RoundTripContext &c, int output)
{
    roundTripShowPage(c.window, QStringLiteral("Limiter"));
    QWidget *editor = roundTripWidget<QWidget>(c.window, QStringLiteral("limiterEditor%1").arg(output));
    if (!editor)
        return nullptr;
    roundTripClickTabsTo(editor);
    auto *type = roundTripWidget<QComboBox>(editor, QStringLiteral("limiterTypeSelector"));
    if (!type || !type->isEnabled())
        return nullptr;
    pickComboRow(type, type->findText(QStringLiteral("Simple")));
    return editor;
}

// The demo (a bridged ZOR 132), saved, converted to each other device type
// the selector offers that its presets can be converted to ("Convert to new
// device type"): whatever gain the new amplifier gives each output, or none
// (a virtual output, an amplifier without a table of channels), the outputs
// still draw their crossover targets, before and after the save.
inline const QList<RoundTripRow> &roundTripConversionRows()
{
    static QList<QByteArray> names;
    static QList<RoundTripRow> rows;
    if (!rows.isEmpty())
        return rows;
    const int demoPresetType = Pxl::presetTypeIdForDeviceType(132);
    for (const int type : DeviceTypeSelector::offeredTypes()) {
        if (type == 0 || type == 132 || Pxl::presetTypeIdForDeviceType(type) != demoPresetType)
            continue;
        names << QStringLiteral("device type %1 after a save").arg(type).toLatin1();
        rows.append({names.last().constData(), true,
                     [type](RoundTripContext &c) {
                         auto *selector = roundTripWidget<QComboBox>(c.window, QStringLiteral("deviceTypeSelector"));
                         QVERIFY(selector);
                         c.prompter->answer = QMessageBox::Yes;
                         pickComboRow(selector, selector->findData(type));
                         QCOMPARE(c.rig->manager->deviceTypeId(), type);
                         // The demo's two outputs on an amplifier of one
                         // channel in its bridged mode (the table's): the
                         // question said that Out 2 stays as a virtual output.
                         QString question = QStringLiteral(
                             "Should I convert the Presets in the current Project to the new device type?");
                         if (Pxa::AmplifierCharacteristic(type, 1).dacOutputCount() == 1)
                             question += QStringLiteral("\n\nThe new amplifier has 1 channel: Out 2 will stay in the "
                                                        "presets as a virtual output, also if you convert back later.");
                         QVERIFY(!c.prompter->boxes.isEmpty());
                         QCOMPARE(c.prompter->boxes.last().text, question);
                         QCOMPARE(!Pxl::isPhysicalOutputAt(*c.rig->manager->workingPreset(), 1),
                                  question.contains(QStringLiteral("virtual")));
                     },
                     true, RoundTripProject::Demo, true});
    }
    return rows;
}

inline const QList<RoundTripRow> &roundTripEditRows()
{
    static const QList<RoundTripRow> rows{
        {"amplifier mode to single ended", false, roundTripToSingleEnded, true},
        {"amplifier mode to single ended after a save", true, roundTripToSingleEnded, true},
        {"amplifier mode to single ended and back after a save", true,
         [](RoundTripContext &c) {
             const QString question =
                 QStringLiteral("Should I convert the presets in the current project to the new bridging mode?");
             roundTripToSingleEnded(c);
             // More channels than outputs: nothing is left virtual, the
             // question says nothing of it.
             QVERIFY(!c.prompter->boxes.isEmpty());
             QCOMPARE(c.prompter->boxes.last().text, question);
             QTRY_VERIFY_WITH_TIMEOUT(c.rig->manager->signalFlow()->allFirsComplete(), 120000);
             QComboBox *mode = c.window->presetOverview()->bridgingModeBox();
             chooseComboRow(mode, mode->findText(QStringLiteral("Bridge Tied Load 2(+)+3(-)")));
             // Back to two channels: the question says that the third output
             // stays, as a virtual output.
             QCOMPARE(c.prompter->boxes.last().text,
                      question
                          + QStringLiteral("\n\nThe new amplifier has 2 channels: Out 3 will stay in the presets as "
                                           "a virtual output, also if you convert back later."));
             QVERIFY(!Pxl::isPhysicalOutputAt(*c.rig->manager->workingPreset(), 2));
         },
         true, RoundTripProject::Demo, true},
        {"model name", false,
         [](RoundTripContext &c) {
             typeAndEnter(roundTripWidget<QLineEdit>(c.window, QStringLiteral("modelNameEdit")),
                          QStringLiteral("Line Top"));
         }},
        {"required hardware version", false,
         [](RoundTripContext &c) {
             chooseComboRow(roundTripWidget<QComboBox>(c.window, QStringLiteral("hardwareVersionBox")), 1);
         }},
        {"crossover FIR taps", true,
         [](RoundTripContext &c) {
             roundTripShowPage(c.window, QStringLiteral("Crossover"));
             QWidget *editor = roundTripWidget<QWidget>(c.window, QStringLiteral("firEditor1"));
             QVERIFY(editor);
             auto *taps = roundTripWidget<QSpinBox>(editor, QStringLiteral("tapsBox"));
             QVERIFY(taps && taps->isEnabled());
             typeAndEnter(taps, QString::number(taps->value() == taps->minimum() ? taps->value() + taps->singleStep()
                                                                                 : taps->value() - taps->singleStep()));
         }},
        {"master EQ band", false,
         [](RoundTripContext &c) {
             roundTripShowPage(c.window, QStringLiteral("EQ / Gain"));
             QWidget *editor = roundTripWidget<QWidget>(c.window, QStringLiteral("masterEqEditor0"));
             QTest::mouseClick(roundTripWidget<QPushButton>(editor, QStringLiteral("addEqButton")), Qt::LeftButton);
         }},
        {"input delay in feet", false,
         [](RoundTripContext &c) {
             roundTripShowPage(c.window, QStringLiteral("EQ / Gain"));
             QWidget *editor = roundTripWidget<QWidget>(c.window, QStringLiteral("inputDelayEditor0"));
             typeAndEnter(roundTripWidget<QDoubleSpinBox>(editor, QStringLiteral("delayFtBox")), QStringLiteral("2.00"));
             // 2.00 ft is 85.26 samples at 48 kHz: the nearest even count.
             QCOMPARE(c.rig->manager->workingPreset()->value(Pxa::TIAddr{"device", "input", 0, "delay"}).toInt(), 86);
         }},
        {"crossover frequency", true,
         [](RoundTripContext &c) {
             roundTripShowPage(c.window, QStringLiteral("Crossover"));
             QWidget *editor = roundTripWidget<QWidget>(c.window, QStringLiteral("firEditor0"));
             QVERIFY(editor);
             roundTripRetype(editor, QStringLiteral("highCutOffFrequencyDoubleSpinBox"), QStringLiteral("2500"),
                             QStringLiteral("1800"));
         }},
        {"limiter threshold and time constant", false,
         [](RoundTripContext &c) {
             QWidget *editor = roundTripSimpleLimiter(c, 1);
             QVERIFY(editor);
             QWidget *peak = roundTripWidget<QWidget>(editor, QStringLiteral("peakLFGroup"));
             QWidget *rms = roundTripWidget<QWidget>(editor, QStringLiteral("rmsLFGroup"));
             QVERIFY(peak && rms);
             roundTripRetype(peak, QStringLiteral("wattBox"), QStringLiteral("120"), QStringLiteral("150"));
             roundTripRetype(rms, QStringLiteral("timeconstantDoubleSpinBox"), QStringLiteral("3"), QStringLiteral("5"));
         }},
        {"device type conversion", false,
         [](RoundTripContext &c) {
             auto *selector = roundTripWidget<QComboBox>(c.window, QStringLiteral("deviceTypeSelector"));
             QVERIFY(selector);
             c.prompter->answer = QMessageBox::Yes;
             pickComboRow(selector, selector->findData(131));
             QCOMPARE(c.rig->manager->deviceTypeId(), 131);
         },
         true},
        {"sampling rate", false,
         [](RoundTripContext &c) {
             roundTripShowPage(c.window, QStringLiteral("Speakers"));
             auto *rate = roundTripWidget<QComboBox>(c.window, QStringLiteral("samplingRateCombo"));
             QVERIFY(rate && rate->isVisible() && rate->isEnabled());
             chooseComboRow(rate, rate->findText(QStringLiteral("96 kHz")));
             QCOMPARE(c.rig->manager->workingPreset()->value(Pxa::TIAddr{"device", "samplerate"}).toInt(), 96000);
         },
         false, RoundTripProject::DspAmplifier},
        {"peak limiter look-ahead, attack, release and hold time", false,
         [](RoundTripContext &c) {
             QWidget *editor = roundTripSimpleLimiter(c, 0);
             QVERIFY(editor);
             QWidget *peak = roundTripWidget<QWidget>(editor, QStringLiteral("peakLFGroup"));
             QVERIFY(peak);
             // The attack applies without look-ahead only.
             auto *lookahead = roundTripWidget<QCheckBox>(peak, QStringLiteral("lookaheadBox"));
             QVERIFY(lookahead && lookahead->isVisible() && lookahead->isEnabled());
             if (lookahead->isChecked())
                 QTest::mouseClick(lookahead, Qt::LeftButton, {}, QPoint(4, lookahead->height() / 2));
             QVERIFY(!lookahead->isChecked());
             roundTripRetype(peak, QStringLiteral("attackBox"), QStringLiteral("300"), QStringLiteral("400"));
             roundTripRetype(peak, QStringLiteral("releaseBox"), QStringLiteral("20"), QStringLiteral("30"));
             roundTripRetype(peak, QStringLiteral("holdTimeBox"), QStringLiteral("40"), QStringLiteral("60"));
         },
         false, RoundTripProject::DspAmplifier},
        {"output delay", true,
         [](RoundTripContext &c) {
             roundTripShowPage(c.window, QStringLiteral("EQ / Gain"));
             QWidget *editor = roundTripWidget<QWidget>(c.window, QStringLiteral("outputDelayEditor1"));
             typeAndEnter(roundTripWidget<QSpinBox>(editor, QStringLiteral("delaySamplesBox")), QStringLiteral("96"));
         }},
    };
    return rows;
}

// The project's settings that the project column edits, with the amplifier
// mode.
inline QStringList roundTripSettings(Pxl::ProjectSettings *settings)
{
    QStringList values;
    for (const char *column : {"device_type_id", "device_configuration", "vendor_id", "model_id", "model_name",
                               "required_hw_features"})
        values << QStringLiteral("%1=%2").arg(QLatin1String(column), settings->value(QLatin1String(column)).toString());
    return values;
}

// Every curve the amplitude plot shows, as "id: f level" lines.
inline QStringList roundTripDrawnCurves(ZorDeveloperWindow *window)
{
    QStringList lines;
    PlotGroup *group = window->plotGroup();
    QList<Pxl::FullCurveId> shown = group->shownCurves().values();
    std::sort(shown.begin(), shown.end(),
              [](const Pxl::FullCurveId &a, const Pxl::FullCurveId &b) { return a.toString() < b.toString(); });
    for (const Pxl::FullCurveId &id : shown) {
        const QwtPlotCurve *curve = group->amplitudePlot()->curve(id);
        QString line = id.toString() + QLatin1Char(':');
        for (size_t i = 0; curve && i < curve->dataSize(); i += 7)
            line += QStringLiteral(" %1 %2").arg(curve->sample(int(i)).x(), 0, 'g', 6).arg(curve->sample(int(i)).y(), 0, 'f', 2);
        lines << line;
    }
    return lines;
}

// Each output's drawn total at its first point from 10 kHz on (frequency in
// Hz, level in dB), by output.
inline QMap<int, QPointF> roundTripTotalsAt10k(ZorDeveloperWindow *window)
{
    QMap<int, QPointF> levels;
    PlotGroup *group = window->plotGroup();
    for (const Pxl::FullCurveId &id : group->shownCurves()) {
        if (id.type() != Pxl::FullCurveId::Net || id.side() != Pxl::FullCurveId::OutputSide)
            continue;
        const QwtPlotCurve *curve = group->amplitudePlot()->curve(id);
        for (size_t i = 0; curve && i < curve->dataSize(); ++i) {
            if (curve->sample(int(i)).x() >= 10000.0) {
                levels.insert(id.index(), curve->sample(int(i)));
                break;
            }
        }
    }
    return levels;
}

// Where the given outputs' drawn totals miss their crossover targets by more
// than 0.5 dB, as lines. The demo's woofer (Out 1) is a low-pass and its
// tweeter (Out 2) a high-pass, both 4th-order Linkwitz-Riley at 2 kHz on
// 100 dB: with r = f / 2 kHz, |H| = 1 / (1 + r^4) and r^4 / (1 + r^4). They
// are judged around the crossover and into the tweeter's pass band (woofer
// 700 Hz to 4 kHz, tweeter 1 to 10 kHz), where the demo's 512-tap designs
// reach their targets within 0.35 dB (further down the woofer's ripple and
// further up its stop band leave the target); a FIR designed for another
// amplifier gain misses by the gains' difference (6 dB and more).
inline QStringList roundTripTargetMisses(ZorDeveloperWindow *window, const QList<int> &outputs)
{
    QStringList misses;
    PlotGroup *group = window->plotGroup();
    for (const int output : outputs) {
        const QwtPlotCurve *curve = group->amplitudePlot()->curve(
            Pxl::FullCurveId(Pxl::FullCurveId::Net, Pxl::FullCurveId::OutputSide, output));
        if (!curve || curve->dataSize() == 0) {
            misses << QStringLiteral("Out %1 draws no total").arg(output + 1);
            continue;
        }
        const bool highPass = output == 1;
        const double from = highPass ? 1000.0 : 700.0;
        const double to = highPass ? 10000.0 : 4000.0;
        for (size_t i = 0; i < curve->dataSize(); ++i) {
            const QPointF point = curve->sample(int(i));
            if (point.x() < from || point.x() > to)
                continue;
            const double r4 = std::pow(point.x() / 2000.0, 4.0);
            const double target = 100.0 + 20.0 * std::log10((highPass ? r4 : 1.0) / (1.0 + r4));
            if (std::abs(point.y() - target) > 0.5) {
                misses << QStringLiteral("Out %1 at %2 Hz: %3 dB, the target %4 dB")
                              .arg(output + 1)
                              .arg(point.x())
                              .arg(point.y())
                              .arg(target);
                break;
            }
        }
    }
    return misses;
}

// Ticks the "Total" of every output in the curve panel, as a user does to see
// the outputs' totals.
inline void roundTripShowOutputTotals(ZorDeveloperWindow *window)
{
    PlotGroup *group = window->plotGroup();
    for (int o = 0; o < 4; ++o) {
        auto *box = group->findChild<QCheckBox *>(
            QStringLiteral("curveBox_%1_%2_%3").arg(int(Pxl::FullCurveId::Net)).arg(int(Pxl::FullCurveId::OutputSide)).arg(o));
        if (box && box->isEnabled() && !box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
}

// The rig's designer window, shown; null when it is not exposed.
inline ZorDeveloperWindow *roundTripShownWindow(DesignerWindowRig &rig)
{
    ZorDeveloperWindow *window = rig.open();
    window->show();
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// Waits until the crossover FIRs and the shown curves are computed.
inline bool roundTripIdle(DesignerWindowRig &rig, ZorDeveloperWindow *window)
{
    const auto idle = [&] { return rig.manager->signalFlow()->allFirsComplete() && !window->plotGroup()->isBusy(); };
    // The curves' computation starts in a later turn of the event loop than
    // the edit that asks for it: idle twice, with the events between.
    if (!QTest::qWaitFor(idle, 120000))
        return false;
    QCoreApplication::processEvents();
    return QTest::qWaitFor(idle, 120000);
}

// Opens the row's project, makes its change through the window, saves, opens
// the file again and compares what the user has with what was saved.
inline void roundTripEditSaveAndOpen(const RoundTripRow &step)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.zorp"));
    if (step.project == RoundTripProject::Demo)
        QCOMPARE(ScenarioFiles::makeDemoProject(path), QString());
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = roundTripShownWindow(rig);
    QVERIFY(window);
    ProjectManagementUI *pm = window->projectManagement();
    auto *openAction = window->findChild<QAction *>(QStringLiteral("openProjectAction"));
    auto *newAction = window->findChild<QAction *>(QStringLiteral("newProjectAction"));
    auto *saveAction = window->findChild<QAction *>(QStringLiteral("saveAction"));
    QVERIFY(openAction && newAction && saveAction);
    if (step.project == RoundTripProject::DspAmplifier) {
        // A new project of the DSP amplifier ("Start a new Project"), saved as
        // the file the row opens.
        auto *selector = roundTripWidget<QComboBox>(window, QStringLiteral("deviceTypeSelector"));
        auto *saveAsAction = window->findChild<QAction *>(QStringLiteral("saveProjectAsAction"));
        QVERIFY(selector && saveAsAction);
        prompter->answer = QMessageBox::No;
        pickComboRow(selector, selector->findData(176));
        QCOMPARE(rig.manager->deviceTypeId(), 176);
        prompter->fileAnswer = path;
        saveAsAction->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path) && !pm->projectDirty(), 120000);
        prompter->answer = QMessageBox::NoButton;
        prompter->boxes.clear();
    }
    const auto open = [&] {
        prompter->fileAnswer = path;
        openAction->trigger();
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
        QCOMPARE(pm->projectFileName(), QFileInfo(path).absoluteFilePath());
        QVERIFY(roundTripIdle(rig, window));
        roundTripShowOutputTotals(window);
        QVERIFY(roundTripIdle(rig, window));
    };
    const auto save = [&] {
        QVERIFY(saveAction->isEnabled());
        saveAction->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!pm->projectDirty(), 120000);
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    };
    open();
    if (QTest::currentTestFailed())
        return;
    if (step.saveFirst) {
        save();
        if (QTest::currentTestFailed())
            return;
    }

    RoundTripContext context{window, &rig, &prompter.prompter()};
    const QString presetBefore = dir.filePath(QStringLiteral("before.xml"));
    QVERIFY2(rig.manager->exportPresetXml(presetBefore, nullptr), "the preset before the change");
    const QStringList settingsBefore = roundTripSettings(rig.database->projectSettings());
    const QMap<int, QPointF> totalsBefore = roundTripTotalsAt10k(window);
    step.change(context);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(roundTripIdle(rig, window));
    QVERIFY2(pm->projectDirty(), "the change marks the project changed");
    if (step.keepsTotals) {
        const QMap<int, QPointF> totals = roundTripTotalsAt10k(window);
        QVERIFY2(!totalsBefore.isEmpty(), "no output's total is drawn");
        for (auto it = totalsBefore.cbegin(); it != totalsBefore.cend(); ++it) {
            QVERIFY2(totals.contains(it.key()), qPrintable(QStringLiteral("Out %1 has no total").arg(it.key() + 1)));
            QVERIFY2(std::abs(totals.value(it.key()).y() - it.value().y()) < 0.1,
                     qPrintable(QStringLiteral("Out %1 at 10 kHz: %2 dB, before %3 dB")
                                    .arg(it.key() + 1)
                                    .arg(totals.value(it.key()).y())
                                    .arg(it.value().y())));
        }
        // The tweeter's total is its crossover target: 100 dB through a
        // 4th-order Linkwitz-Riley high-pass at 2 kHz, |H| = r^4 / (1 + r^4)
        // with r = f / 2 kHz (-0.014 dB at 10 kHz). A FIR left from another
        // gain misses it by the gains' difference (6 dB and more); 0.1 dB is
        // what the 512-tap design reaches there.
        const QPointF tweeter = totals.value(1);
        const double r4 = std::pow(tweeter.x() / 2000.0, 4.0);
        const double target = 100.0 + 20.0 * std::log10(r4 / (1.0 + r4));
        QVERIFY2(std::abs(tweeter.y() - target) < 0.1,
                 qPrintable(QStringLiteral("Out 2 at %1 Hz: %2 dB, the target %3 dB")
                                .arg(tweeter.x())
                                .arg(tweeter.y())
                                .arg(target)));
    }
    // Outputs the change made show their totals too, as after the reopening.
    roundTripShowOutputTotals(window);
    QVERIFY(roundTripIdle(rig, window));
    // The change reached the preset or the project.
    const QString edited = dir.filePath(QStringLiteral("edited.xml"));
    QVERIFY(rig.manager->exportPresetXml(edited, nullptr));
    QFile original(presetBefore), changed(edited);
    QVERIFY(original.open(QIODevice::ReadOnly) && changed.open(QIODevice::ReadOnly));
    const QStringList settings = roundTripSettings(rig.database->projectSettings());
    const QByteArray preset = changed.readAll();
    const QStringList curves = roundTripDrawnCurves(window);
    // What the user now has is consistent with the project's amplifier.
    QStringList findings;
    for (const Pxa::PresetError &error : Pxl::amplifierErrors(*rig.manager->workingPreset()))
        findings << QStringLiteral("%1 %2").arg(error.code).arg(error.addresses.value(0).toString());
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QStringLiteral("; "))));
    // The change reached the project's settings or its preset: a row whose
    // change went nowhere would prove nothing.
    QVERIFY2(settings != settingsBefore || preset != original.readAll(), "the change changed nothing");
    prompter->boxes.clear();

    save();
    if (QTest::currentTestFailed())
        return;
    newAction->trigger();
    QVERIFY(!rig.manager->workingPresetName().isEmpty());
    open();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!pm->projectDirty());
    QCOMPARE(roundTripSettings(rig.database->projectSettings()), settings);
    const QString after = dir.filePath(QStringLiteral("after.xml"));
    QVERIFY(rig.manager->exportPresetXml(after, nullptr));
    QFile reopened(after);
    QVERIFY(reopened.open(QIODevice::ReadOnly));
    QCOMPARE(reopened.readAll(), preset);
    QCOMPARE(roundTripDrawnCurves(window), curves);
    if (step.judgedByTargets) {
        const QStringList misses = roundTripTargetMisses(window, totalsBefore.keys());
        QVERIFY2(misses.isEmpty(), qPrintable(misses.join(QLatin1Char('\n'))));
    }
    SAVE_SCREENSHOT(window, QStringLiteral("designerroundtrip-%1")
                                .arg(QString::fromLatin1(step.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
}
