/*
 * Shows the scenario tool's dialogs one at a time over a real scenario window and measures whether
 * each fits the screen. The data function supplies the dialog names and screens. The test function
 * fills a scenario, opens the window on it and picks a branch by the dialog's name, which leaves
 * the widget to measure in one shared pointer. The code after the branches then shows, measures
 * and closes it in the same way for all. The order of the local variables matters, because dialogs
 * must be destroyed before the data they display.
 */
#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <QtTest>

#include <memory>

#include "pxl/scenario/beamsteeringalgomom.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/analysis/delayalignmentanalyser.h"
#include "scenario/autoeq/autoeqdialog.h"
#include "scenario/beamsteering/autosplaydialog.h"
#include "scenario/beamsteering/mom2analyser.h"
#include "scenario/editors/presetlimiterviewer.h"
#include "scenario/editors/scenariopropertiesdialog.h"
#include "scenario/editors/speakergroupsyncparamdialog.h"
#include "scenario/sync/bsachanneltestdialog.h"
#include "scenario/window/scenariowindowparts.h"
#include "scenario/window/zorsystemwindow.h"
#include "autoeqrig.h"
#include "speakergrouprig.h"
#include "support/autosplayrig.h"
#include "support/beamsweeprig.h"
#include "support/recordingprompter.h"
#include "support/screenfitrow.h"
#include "support/widgettestmain.h"
#include "systemwindowrig.h"

// The scenario tool's dialogs, opened over its window with the style the
// manager gives it, fit a laptop screen of 1366 x 768 at 125 % with their
// buttons on the screen (and a full HD screen at 100 %), over a scenario with
// two line arrays and an audience area (the speaker group's over a group of
// beam systems, the auto EQ's apply page over three subsystems with their
// speakers, opened from the Subsystem tab). The tool runs some
// of them modally; here each is shown as it is built there.
class TestScenarioScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SystemWindowRig::setUp(QStringLiteral("TestScenarioScreenFit"), true); }

    void dialogsFitTheScreen_data()
    {
        // Each name is also the key of a branch in the test function and part of the name given to
        // the measurement. A name added here needs a branch there, or the row fails because no
        // dialog was made.
        HalcyraTest::addWindowScreenRows({"scenario properties", "auto splay", "preset limiters",
                                          "delay alignment analyser", "auto EQ", "auto EQ apply to DSPs",
                                          "speaker group sync", "BSA channel test", "MOM analyser"});
    }

    void dialogsFitTheScreen()
    {
        QFETCH(QString, window);
        const HalcyraTest::ScreenFitRow row;
        RecordingPrompterGuard prompter;
        // The rigs own the scenario managers and stand before the window in this function, so the
        // window that uses a manager is destroyed first.
        HalcyraTest::AutoSplayRig rig;
        const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
        // The apply page lists the channels of three subsystems' speakers.
        const bool applyPage = window == QLatin1String("auto EQ apply to DSPs");
        std::unique_ptr<AutoEqTest::Rig> autoEqRig;
        Pxl::LoudspeakerSystemObject *system = nullptr;
        // Just one of the two rigs is opened. On the apply page the array stays null, which is
        // harmless because only the auto splay branch uses it.
        if (applyPage) {
            autoEqRig = std::make_unique<AutoEqTest::Rig>();
            QVERIFY(autoEqRig->ok());
        } else {
            // The rows of both arrays and of the audience area are joined into one list, as the
            // rig takes the whole scenario in a single call.
            system = rig.open(HalcyraTest::groupArrayRows(5, -2, 8, 0, types)
                              + HalcyraTest::groupArrayRows(6, 2, 8, 0, types)
                              + HalcyraTest::splayAreaRows(20, QStringLiteral("Floor"), 6, 0, 20, 16));
            QVERIFY(system);
        }
        ScenarioWindowServices services;
        // The manager has to come from the rig that was opened above; the other one holds no
        // scenario for this row.
        services.scenario = applyPage ? autoEqRig->manager() : rig.manager();
        services.managerTitle = QStringLiteral("KL Halcyra");
        ZorSystemWindow scenario(services, ScenarioWindowParts::standard());
        HalcyraTest::ScreenFitRow::show(&scenario, HalcyraTest::ProgramStyle::Application);
        // Both holders are declared outside the branches because the dialogs keep using their
        // contents until the end of the function. Within a branch they would be gone before the
        // dialog is shown.
        std::unique_ptr<Pxl::BeamsteeringAlgoMom> optimizer;
        std::unique_ptr<HalcyraTest::BeamGroupRig> groupRig;
        QWidget *shown = nullptr;
        if (window == "scenario properties") {
            QAction *properties = nullptr;
            for (QAction *action : scenario.findChildren<QAction *>()) {
                if (action->text() == QLatin1String("Scenario Properties"))
                    properties = action;
            }
            QVERIFY(properties);
            properties->trigger();
            // The search is part of the repeated condition, so it also works if the dialog is
            // created some time after the action was triggered.
            QTRY_VERIFY((shown = scenario.findChild<ScenarioPropertiesDialog *>()) && shown->isVisible());
        } else if (window == "auto splay") {
            shown = new AutoSplayDialog(rig.listeners(), system, &scenario);
        } else if (window == "preset limiters") {
            shown = new PresetLimiterViewer(rig.manager(), &scenario);
        } else if (window == "delay alignment analyser") {
            // The window hands out an analyser of its own, so this one must not be deleted at the
            // end.
            shown = scenario.delayAlignmentAnalyser();
        } else if (window == "auto EQ") {
            shown = new AutoEqDialog(rig.manager(), nullptr, &scenario);
        } else if (applyPage) {
            // The Subsystem tab's "Auto EQ..." opens the dialog; "Continue"
            // its second page.
            QTabWidget *tabs = scenario.editorTabs();
            // Stays -1 if no tab has the title, and the check after the loop stops the test before
            // the index is used.
            int subsystems = -1;
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabText(i) == QLatin1String("Subsystem"))
                    subsystems = i;
            }
            QVERIFY(subsystems >= 0);
            // The tab is clicked because the button on its page is visible only while that page is
            // the current one, and the check below requires this.
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                              tabs->tabBar()->tabRect(subsystems).center());
            auto *open = tabs->widget(subsystems)->findChild<QPushButton *>(QStringLiteral("applyAsIirButton"));
            QVERIFY(open && open->isVisible() && open->isEnabled());
            QTest::mouseClick(open, Qt::LeftButton);
            // The dialog is looked up once, right after the click, so it must exist by then. Only
            // its becoming visible is waited for.
            auto *dialog = scenario.findChild<AutoEqDialog *>();
            QTRY_VERIFY(dialog && dialog->isVisible());
            auto *next = dialog->findChild<QPushButton *>(QStringLiteral("continueButton"));
            QVERIFY(next);
            QTest::mouseClick(next, Qt::LeftButton);
            // Makes sure that the second page is the one measured. If "Continue" did nothing, the
            // row would otherwise measure the first page again.
            QCOMPARE(dialog->tabs()->tabText(dialog->tabs()->currentIndex()), QStringLiteral("Apply to DSPs"));
            shown = dialog;
        } else if (window == "speaker group sync") {
            // A group of three beam systems with their gains.
            groupRig = std::make_unique<HalcyraTest::BeamGroupRig>();
            // The group belongs to its own rig and not to the scenario behind the window, so that
            // rig has to live as long as the dialog.
            Pxl::SpeakerGroupObject *group = groupRig->open(false);
            QVERIFY(group);
            shown = new SpeakerGroupSyncParamDialog(group, QStringLiteral("in.gain"), &scenario);
        } else if (window == "BSA channel test") {
            shown = new BsaChannelTestDialog(&scenario);
        } else if (window == "MOM analyser") {
            optimizer = std::make_unique<Pxl::BeamsteeringAlgoMom>();
            const Pxl::Mom::OptimizerInput input = HalcyraTest::smallBeamInput(6);
            // The optimizer gets a clone, as the input keeps its own array. Array, areas and
            // parameters are all set before the analyser is built on the optimizer.
            optimizer->setArray(input.array->clone());
            optimizer->setVirtualAreas(input.areas);
            optimizer->setParams(input.params);
            shown = new Mom2Analyser(optimizer.get(), &scenario);
        }
        // Catches a name without a branch and a dialog that was not found, and prints the name of
        // the row.
        QVERIFY2(shown, qPrintable(window));
        // The dialogs made here go before what they show; the window keeps its own.
        const bool windowsOwn = shown == scenario.delayAlignmentAnalyser() || applyPage
                                || window == QLatin1String("scenario properties");
        // Dialogs created here are deleted when the function ends, even if a check returns early.
        // As the last variable declared, the pointer goes first, before the optimizer, the group's
        // rig and the window. It stays empty for dialogs that the window owns, which would
        // otherwise be deleted twice.
        const std::unique_ptr<QWidget> owned(windowsOwn ? nullptr : shown);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // The name is put in lower case with underscores for spaces: "BSA channel test" becomes
        // "scenario_bsa_channel_test".
        row.verifyOnScreen(shown, QStringLiteral("scenario_") + window.toLower().replace(QLatin1Char(' '), QLatin1Char('_')),
                           HalcyraTest::Texts::LabelsAndTableTitles);
        shown->close();
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestScenarioScreenFit)
#include "tst_scenarioscreenfit.moc"
