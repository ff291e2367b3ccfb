/*
 * Drives the designer's main window through its actions, tabs, drops and file dialogs and checks
 * what the user would see: titles, enabled entries, message boxes, files on disk and the room the
 * texts have. A test typically builds a DesignerWindowRig, sets the device type or project
 * settings on the rig's manager and database, opens the window and then triggers actions on it.
 * File dialogs and message boxes go to a RecordingPrompter, which answers with fileAnswer and
 * records the boxes, while other dialogs go through a runner set on the window. Setup done before
 * rig.open() tests the window's first state, and changes made afterwards test that it follows.
 * Work that ends later is awaited with the QTRY macros before its result is compared.
 */
#include <QComboBox>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QTabWidget>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <cmath>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include "common/tables/windowstylesheets.h"
#include "common/plots/curveplotcurve.h"
#include "designer/plots/eqplot.h"

#include "designer/mv7/exportmv7groupbox.h"
#include "designer/plots/extracurvepicker.h"
#include "designer/plots/plotgroup.h"
#include "designer/plots/plotgroupcontrol.h"
#include "designer/signalflow/signalflowwindow.h"
#include "designer/window/chosehwversiondialog.h"
#include "designer/window/configurationpages.h"
#include "designer/window/presetoverviewwidget.h"
#include "designer/window/projectmanagementui.h"
#include "designer/window/resourceoverviewwidget.h"
#include "designer/window/zordevglassoverlay.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/projectsettings.h"
#include "pxl/designer/flashtools.h"
#include "pxl/rules/outputlayout.h"
#include "common/utils/uiscaler.h"
#include "support/screenfitrow.h"
#include "support/screenroom.h"
#include "support/designerwindowrig.h"
#include "support/filesystemfaults.h"
#include "support/smallfilesystem.h"
#include "support/editorsteps.h"
#include "support/labelfit.h"
#include "support/projectfiles.h"
#include "support/scenariofiles.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

// Qt Test runs the private slots in the order of their declaration and calls a slot ending in
// _data first, to supply the rows of the test it is named after. The guard is a member, so it
// holds from before the first test until the object is destroyed.
class TestDesignerWindow : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase();
    void init();
    void layoutAndTitles();
    void structurePerDeviceType_data();
    void structurePerDeviceType();
    void dddExportFollowsModelId();
    void virtualOutputActions_data();
    void virtualOutputActions();
    void virtualOutputActionsNeedMainAmplifierPresets();
    void virtualOutputMenuEditsThePreset();
    void titleFollowsTheProjectState();
    void dropsOnlyOneProjectFile_data();
    void dropsOnlyOneProjectFile();
    void hardwareVersionQuestion_data();
    void hardwareVersionQuestion();
    void glassOverlayCoversWhileSaving();
    void failedPresetWriteIsShown();
    void startupMarkerGoesWithTheFirstCurves();
    void viewActionsShowAndHide();
    void signalFlowFollowsPagesBothWays();
    void presetExports_data();
    void presetExports();
    void failedProjectImageIsReported();
    void failedExportsAreShownAndLeaveNothing_data();
    void failedExportsAreShownAndLeaveNothing();
    void failuresNameTheFileAndTheSystemsReason_data();
    void failuresNameTheFileAndTheSystemsReason();
    void defaultSizeShowsEveryTextWhole_data();
    void defaultSizeShowsEveryTextWhole();
    void defaultSizeFitsTheScreen_data();
    void defaultSizeFitsTheScreen();
    void projectColumnKeepsItsFieldsReadable_data();
    void projectColumnKeepsItsFieldsReadable();
    void newProjectCurvesLieInsideTheAmplitudeAxis();
    void noValueTurnsUnderAPassingWheel();
    void demoProjectDrawsItsCurves();
};

void TestDesignerWindow::initTestCase()
{
    // Runs once, before the first test.
    Pxl::registerMetaTypes();
}

void TestDesignerWindow::init()
{
    // Qt Test calls init before every data row too, so a setting stored by one row is not met by
    // the next. failedProjectImageIsReported relies on this when it requires that a key is absent.
    useEmptyTestSettings(QStringLiteral("TestDesignerWindow"));
}

// Checks the state in which the window starts while no project file is open: saving is off, no
// overlay lies over it and the signal flow window is closed.
void TestDesignerWindow::layoutAndTitles()
{
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QCOMPARE(window->styleSheet(), PxaGui::WindowStyleSheets::designerWindow());
    // The pages in tab order with their own titles.
    QTabWidget *tabs = window->pageTabs();
    // The count is compared first because the loop below runs over the five expected titles and
    // would not notice a sixth page.
    QCOMPARE(tabs->count(), 5);
    const QStringList titles{QStringLiteral("Inputs"), QStringLiteral("Speakers"), QStringLiteral("Crossover"),
                             QStringLiteral("EQ / Gain"), QStringLiteral("Limiter")};
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(tabs->tabText(i), titles.at(i));
    QCOMPARE(window->presetStatus()->title(), QStringLiteral("Preset Status"));
    QCOMPARE(window->windowTitle(), QStringLiteral("TestDesignerWindow Designer"));
    QVERIFY(!window->saveAction()->isEnabled());
    QVERIFY(window->glassOverlay()->isHidden());
    QVERIFY(!window->signalFlowWindow()->isVisible());
    // The menus carry their entries in order.
    QStringList entries;
    // A separator is recorded as "-", so its place is compared along with the texts: here it has
    // to be the eighth of nine entries.
    for (QAction *action : window->fileMenu()->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries, QStringList({QStringLiteral("New Project"), QStringLiteral("Open Project..."),
                                   QStringLiteral("Recent Projects"), QStringLiteral("Import Presets from Project..."),
                                   QStringLiteral("Save Project"), QStringLiteral("Save Project as..."),
                                   QStringLiteral("Export DDD for Dispatch..."), QStringLiteral("-"),
                                   QStringLiteral("Restore/Manage Rescue Points...")}));
    SAVE_SCREENSHOT(window, QStringLiteral("designerwindow-start"));
}

// Each row states which parts of the window a device type has. The values are streamed in the
// order of the columns, so a new column needs a value at the same place in each row.
void TestDesignerWindow::structurePerDeviceType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("inputTab");
    QTest::addColumn<bool>("eqTab");
    QTest::addColumn<bool>("mv7Box");
    QTest::addColumn<bool>("routingBox");
    QTest::addColumn<bool>("flash");
    QTest::addColumn<bool>("masterEqBlocks");

    // The four types differ in what they switch off: 134 has neither inputs nor EQ page but the
    // MV7 box, 176 adds just the EQ page, 65 has all but the MV7 box, and 141 is like 65 without
    // the routing box.
    QTest::newRow("134") << 134 << false << false << true << false << false << false;
    QTest::newRow("176") << 176 << false << true << false << false << false << false;
    QTest::newRow("65") << 65 << true << true << false << true << true << true;
    QTest::newRow("141") << 141 << true << true << false << false << true << true;
}

void TestDesignerWindow::structurePerDeviceType()
{
    QFETCH(int, type);
    QFETCH(bool, inputTab);
    QFETCH(bool, eqTab);
    QFETCH(bool, mv7Box);
    QFETCH(bool, routingBox);
    QFETCH(bool, flash);
    QFETCH(bool, masterEqBlocks);

    DesignerWindowRig rig;
    // The type is switched before the window exists, so the comparisons below test what the window
    // decides while it is built. The end of the test switches again to cover the change in an open
    // window.
    rig.manager->switchDeviceType(type);
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QTabWidget *tabs = window->pageTabs();
    QCOMPARE(tabs->isTabEnabled(0), inputTab);
    QCOMPARE(tabs->isTabEnabled(1), true);
    QCOMPARE(tabs->isTabEnabled(2), true);
    QCOMPARE(tabs->isTabEnabled(3), eqTab);
    QCOMPARE(tabs->isTabEnabled(4), true);
    // isVisibleTo looks at the hidden state between the box and the window, so the answer does not
    // depend on whether the window itself is already on the screen.
    QCOMPARE(window->mv7ExportBox()->isVisibleTo(window), mv7Box);
    QCOMPARE(window->outputRoutingBox()->isVisibleTo(window), routingBox);
    // The flash action stays in its menu for every type of the table and is merely disabled where
    // the type has no flash: for 176 it is visible but cannot be triggered.
    QVERIFY(window->flashAction()->isVisible());
    QCOMPARE(window->flashAction()->isEnabled(), flash);
    QCOMPARE(window->exportBinaryAction()->isEnabled(), flash);
    // The signal flow window lists the blocks it has switched off, hence the negation: 141 has the
    // master EQ blocks, so the list must not contain them.
    QCOMPARE(window->signalFlowWindow()->disabledTypes().contains(SignalFlow::ComponentId::MasterRoomEq),
             !masterEqBlocks);
    // The other types are left out here because their export depends on the model id as well,
    // which dddExportFollowsModelId covers for 141.
    if (type == 134)
        QVERIFY(!window->exportDddAction()->isEnabled());
    SAVE_SCREENSHOT(window, QStringLiteral("designerwindow-type%1").arg(type));

    // Switching the type later re-decides the same way.
    rig.manager->switchDeviceType(type == 134 ? 141 : 134);
    // Type 134 was switched to 141, which has inputs, and the others to 134, which has none. For
    // the row 65 the page goes from enabled to disabled, and 65 == 134 is false as well.
    QCOMPARE(window->pageTabs()->isTabEnabled(0), type == 134);
}

// Exporting a DDD needs a model id other than 0xFFFF. The test starts with that value, sets 7 and
// goes back, so it sees the action disabled at opening, then enabled, then disabled again.
void TestDesignerWindow::dddExportFollowsModelId()
{
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(141);
    Pxl::ProjectSettings *settings = rig.database->projectSettings();
    settings->setValue(QStringLiteral("vendor_id"), 4);
    settings->setValue(QStringLiteral("model_id"), 0xFFFF);
    ZorDeveloperWindow *window = rig.open();
    QVERIFY(!window->exportDddAction()->isEnabled());
    // No event loop runs between the change of the setting and the check, so the window has to
    // update its action during setValue itself.
    settings->setValue(QStringLiteral("model_id"), 7);
    QVERIFY(window->exportDddAction()->isEnabled());
    settings->setValue(QStringLiteral("model_id"), 0xFFFF);
    QVERIFY(!window->exportDddAction()->isEnabled());
}

// The outputs of a preset are the leading virtual ones, the physical ones and the trailing virtual
// ones, six at most. The actions named "above" work on the trailing end and those named "below" on
// the leading end, so removeAbove is true where trailing is not zero.
void TestDesignerWindow::virtualOutputActions_data()
{
    QTest::addColumn<int>("physical");
    QTest::addColumn<int>("leading");
    QTest::addColumn<int>("trailing");
    QTest::addColumn<bool>("canAdd");
    QTest::addColumn<bool>("removeAbove");
    QTest::addColumn<bool>("removeBelow");

    QTest::newRow("two, none virtual") << 2 << 0 << 0 << true << false << false;
    QTest::newRow("virtual at the end") << 2 << 0 << 1 << true << true << false;
    QTest::newRow("virtual at the start") << 2 << 1 << 0 << true << false << true;
    QTest::newRow("five with one virtual each side") << 3 << 1 << 1 << true << true << true;
    // 4 + 1 + 1 makes six outputs, so nothing can be added, while the virtual output at each end
    // can still be removed. The row before it has 3 + 1 + 1 = 5 and room for one more.
    QTest::newRow("six outputs") << 4 << 1 << 1 << false << true << true;
    QTest::newRow("six physical") << 6 << 0 << 0 << false << false << false;
}

// Builds the outputs directly in the preset while the window is open, so the actions have to
// follow changes that did not come from the menu.
void TestDesignerWindow::virtualOutputActions()
{
    QFETCH(int, physical);
    QFETCH(int, leading);
    QFETCH(int, trailing);
    QFETCH(bool, canAdd);
    QFETCH(bool, removeAbove);
    QFETCH(bool, removeBelow);

    DesignerWindowRig rig;
    rig.manager->switchDeviceType(65);
    ZorDeveloperWindow *window = rig.open();
    Pxa::DPreset *preset = rig.manager->workingPreset();
    // Makes sure that the working preset is of the type with virtual outputs; with another type
    // the actions would be disabled for a different reason than the one under test.
    QCOMPARE(preset->presetTypeId(), 6500);
    Pxl::setPhysicalOutputCount(*preset, physical);
    for (int i = 0; i < leading; ++i)
        Pxl::prependVirtualOutput(*preset);
    for (int i = 0; i < trailing; ++i)
        Pxl::appendVirtualOutput(*preset);
    // Confirms the setup before the actions are judged: "virtual at the end" has to give 2 + 0 + 1
    // = 3 outputs.
    QCOMPARE(preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output")), physical + leading + trailing);
    // Both add actions share one limit, the total number of outputs, whereas each remove action
    // looks at its own end.
    QCOMPARE(window->addAboveAction()->isEnabled(), canAdd);
    QCOMPARE(window->addBelowAction()->isEnabled(), canAdd);
    QCOMPARE(window->removeAboveAction()->isEnabled(), removeAbove);
    QCOMPARE(window->removeBelowAction()->isEnabled(), removeBelow);

}

void TestDesignerWindow::virtualOutputActionsNeedMainAmplifierPresets()
{
    // The presets of type 134 have no virtual outputs.
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(134);
    // The project is cleared after the type switch so that the working preset is one of type 134's
    // own; the comparison with 2000 below confirms that it is.
    rig.manager->clearProject();
    ZorDeveloperWindow *window = rig.open();
    QCOMPARE(rig.manager->workingPreset()->presetTypeId(), 2000);
    for (QAction *action : {window->addAboveAction(), window->addBelowAction(), window->removeAboveAction(),
                            window->removeBelowAction()})
        QVERIFY(!action->isEnabled());
}

// Goes through the four menu entries and counts after each: 2 outputs, 3 with one added above, 4
// with one added below, then both are removed again and 2 are left. The count of virtual outputs
// at the end concerned shows that the right end was edited.
void TestDesignerWindow::virtualOutputMenuEditsThePreset()
{
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(65);
    ZorDeveloperWindow *window = rig.open();
    Pxa::DPreset *preset = rig.manager->workingPreset();
    Pxl::setPhysicalOutputCount(*preset, 2);
    // Counts anew at each call, so the same expression serves before and after an edit.
    const auto outputs = [preset] { return preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output")); };

    window->addAboveAction()->trigger();
    QCOMPARE(outputs(), 3);
    // "Above" adds at the end of the output list, so the trailing count grows and the leading one
    // does not.
    QCOMPARE(Pxl::trailingVirtualOutputCount(*preset), 1);
    window->addBelowAction()->trigger();
    QCOMPARE(outputs(), 4);
    QCOMPARE(Pxl::leadingVirtualOutputCount(*preset), 1);
    QVERIFY(window->removeAboveAction()->isEnabled());
    window->removeAboveAction()->trigger();
    QCOMPARE(Pxl::trailingVirtualOutputCount(*preset), 0);
    // With the last virtual output at this end gone, the action has to switch itself off; the
    // physical outputs cannot be removed this way.
    QVERIFY(!window->removeAboveAction()->isEnabled());
    window->removeBelowAction()->trigger();
    QCOMPARE(outputs(), 2);
    QVERIFY(!window->removeBelowAction()->isEnabled());
}

// The title consists of the project file's name without its suffix, a star while there are unsaved
// edits, and the program's title. The test follows it from no project through "Stage Left" and
// "Stage Left*" back to "Stage Left".
void TestDesignerWindow::titleFollowsTheProjectState()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    const QString base = QStringLiteral("TestDesignerWindow Designer");
    QCOMPARE(window->windowTitle(), base);

    // Save As names the project.
    const QString path = rig.filePath(QStringLiteral("Stage Left.zorp"));
    prompter->fileAnswer = path;
    // The action asks for a file name, which the prompter answers with the path just set, so no
    // dialog waits for a user.
    window->findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Stage Left - ") + base);
    // Saving needs a file to write to, so the action is available from here on; layoutAndTitles
    // checks that it is not at the start.
    QVERIFY(window->saveAction()->isEnabled());

    // An edit typed into the panel marks it.
    QLineEdit *name = window->presetOverview()->modelNameEdit();
    // The text goes in by key presses and is committed with Return, as a user would do it, so the
    // way from the field to the preset is tested along with the title.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Box"));
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Stage Left* - ") + base);
    SAVE_SCREENSHOT(window, QStringLiteral("designerwindow-dirty"));

    // Saving clears the mark.
    window->saveAction()->trigger();
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Stage Left - ") + base);
    // A box shown at any point of the test is still in the list, so this one check covers the
    // saving, the edit and the second saving.
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

// The first character of a name tells the test what to put at the path: "!" nothing, "/" a folder,
// "@" a link to itself, and none of them a real project file. The mark is not part of the file
// name.
void TestDesignerWindow::dropsOnlyOneProjectFile_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("opened");
    // The system's reason when the path names no file that can be read.
    QTest::addColumn<QString>("cause");

    QTest::newRow("one project") << QStringList{QStringLiteral("a.zorp")} << true << true << QString();
    QTest::newRow("capital suffix") << QStringList{QStringLiteral("b.ZORP")} << true << true << QString();
    QTest::newRow("other suffix") << QStringList{QStringLiteral("c.ddd")} << false << false << QString();
    QTest::newRow("two projects") << QStringList{QStringLiteral("d.zorp"), QStringLiteral("e.zorp")} << false << false
                                  << QString();
    // Accepted but not opened: a drag is judged by the number of its files and their suffix, and
    // whether the file can be read shows at the drop.
    QTest::newRow("missing file") << QStringList{QStringLiteral("!missing.zorp")} << true << false
                                  << QStringLiteral("No such file or directory");
    QTest::newRow("a folder") << QStringList{QStringLiteral("/folder.zorp")} << true << false
                              << QStringLiteral("Is a directory");
    QTest::newRow("a loop of links") << QStringList{QStringLiteral("@loop.zorp")} << true << false
                                     << QStringLiteral("Too many levels of symbolic links");
}

// Sends the window a drag enter event and, where that is accepted, a drop with the same data. The
// rows differ in whether the drag is refused, the project opens or a box explains why it could
// not.
void TestDesignerWindow::dropsOnlyOneProjectFile()
{
    QFETCH(QStringList, names);
    QFETCH(bool, accepted);
    QFETCH(bool, opened);
    QFETCH(QString, cause);

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QList<QUrl> urls;
    QString expectedFile;
    // The name is taken by value because its mark is cut off below.
    for (QString name : names) {
        const bool missing = name.startsWith(QLatin1Char('!'));
        const bool folder = name.startsWith(QLatin1Char('/'));
        const bool loop = name.startsWith(QLatin1Char('@'));
        // The conditional binds looser than ||, so one character is dropped if any of the three
        // marks was found: "@loop.zorp" becomes "loop.zorp", while "a.zorp" stays whole.
        name = name.mid(missing || folder || loop ? 1 : 0);
        const QString path = rig.filePath(name);
        // Each kind gives its own error on reading: a folder "Is a directory", a link to itself
        // "Too many levels of symbolic links". A missing file gets nothing at its path.
        if (folder)
            QVERIFY(QDir().mkpath(path));
        else if (loop)
            QVERIFY(QFile::link(path, path)); // a link to itself
        else if (!missing)
            QVERIFY(ProjectFiles::makeProjectFile(path, 8));
        urls.append(QUrl::fromLocalFile(path));
        // Ends as the last path of the list. That is enough because the rows that go on to the
        // drop have one file each.
        expectedFile = path;
    }
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so its accepted flag can be read on the next
    // line.
    QCoreApplication::sendEvent(window, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // Qt delivers no drop to a widget that refused the drag, so the test ends here as well.
    if (!accepted)
        return;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    if (opened) {
        QCOMPARE(window->projectManagement()->projectFileName(), QFileInfo(expectedFile).absoluteFilePath());
        // The model name comes from the content of the file, so this shows that the project was
        // read and not just its name taken over.
        QCOMPARE(window->presetOverview()->modelNameEdit()->text(), QStringLiteral("Fixture Model"));
    } else {
        // A path that names no readable file is named in a box with its cause.
        QVERIFY(window->projectManagement()->projectFileName().isEmpty());
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Opening Project"));
        QCOMPARE(prompter->boxes.first().text,
                 QStringLiteral("Sorry, but the selected project file \"%1\" could not be read.\n%2")
                     .arg(expectedFile, cause));
    }
}

// The version returned is 0 for v1 to v3, 1 for v4 and -1 for a cancelled question. Where no
// question is asked, the answer column has no effect: "not an amp" carries answer 1 and still
// expects version 0.
void TestDesignerWindow::hardwareVersionQuestion_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("requiresV4");
    QTest::addColumn<int>("answer"); // -1 cancel, 0 v1..v3, 1 v4
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("version");

    QTest::newRow("amp asks, v1..v3") << 141 << false << 0 << true << 0;
    QTest::newRow("amp asks, v4") << 141 << false << 1 << true << 1;
    QTest::newRow("amp asks, cancelled") << 141 << false << -1 << true << -1;
    // A project that requires v4 leaves nothing to choose, so the version is 1 without a question,
    // although the row's answer would cancel it.
    QTest::newRow("amp requiring v4") << 141 << true << -1 << false << 1;
    QTest::newRow("not an amp") << 134 << false << 1 << false << 0;
}

void TestDesignerWindow::hardwareVersionQuestion()
{
    QFETCH(int, type);
    QFETCH(bool, requiresV4);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, version);

    DesignerWindowRig rig;
    rig.manager->switchDeviceType(type);
    rig.database->projectSettings()->setValue(QStringLiteral("required_hw_features"), requiresV4 ? 0x100 : 0);
    ZorDeveloperWindow *window = rig.open();
    bool wasAsked = false;
    QString title;
    bool v1First = false;
    QString shot;
    // The runner stands in for the modal loop: the window passes it the dialog, and what it
    // returns counts as the dialog's result. It writes into the locals above by reference, and
    // they are compared after chooseHardwareVersion has returned.
    window->setDialogRunner([&](QDialog *dialog) -> int {
        auto *question = qobject_cast<ChoseHwVersionDialog *>(dialog);
        wasAsked = question != nullptr;
        if (!question)
            return QDialog::Rejected;
        question->show();
        title = question->windowTitle();
        // Read before the click on v4, as it is the preselected choice that is under test.
        v1First = question->v1Button()->isChecked();
        if (answer == 1)
            question->v4Button()->click();
        shot = screenshotPath(QStringLiteral("chosehwversion-%1").arg(answer == 1 ? "v4" : "v1"));
        question->grab().save(shot);
        // accept and reject set the result that is returned below, so the window sees the same
        // values as after a real dialog.
        if (answer < 0)
            question->reject();
        else
            question->accept();
        return question->result();
    });
    // The call runs the lambda above where a question is due, so wasAsked, title and the other
    // locals have their final values from here on.
    QCOMPARE(window->chooseHardwareVersion(), version);
    QCOMPARE(wasAsked, asked);
    // Without a question the title stays empty and no picture is taken, so these checks apply to
    // the rows that asked.
    if (asked) {
        QCOMPARE(title, QStringLiteral("Choose Hardware Version..."));
        QVERIFY(v1First);
        QVERIFY(QFileInfo::exists(shot));
    }
}

// Emits the manager's signals by hand, so the overlay is tested without computing or downloading
// anything. The first signal of each pair shows the overlay with its own message and the second
// hides it.
void TestDesignerWindow::glassOverlayCoversWhileSaving()
{
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    emit rig.manager->savingPreset(QStringLiteral("Main"));
    QVERIFY(window->glassOverlay()->isVisible());
    // The overlay has to be as large as the window; a smaller one would leave part of it uncovered
    // while a preset is being saved.
    QCOMPARE(window->glassOverlay()->size(), window->size());
    QCOMPARE(window->glassOverlay()->titleLabel()->text(), QStringLiteral("Please Wait..."));
    QCOMPARE(window->glassOverlay()->messageLabel()->text(), QStringLiteral("computing FIR for \"Main\""));
    SAVE_SCREENSHOT(window, QStringLiteral("designerwindow-busy"));
    emit rig.manager->finishedSavingPreset();
    QVERIFY(!window->glassOverlay()->isVisible());
    emit rig.manager->downloadingPreset(QStringLiteral("Remote"));
    // The overlay is the same one as before, so its message has to be replaced: the name is now
    // "Remote" and the text speaks of a download.
    QCOMPARE(window->glassOverlay()->messageLabel()->text(), QStringLiteral("downloading \"Remote\" from device"));
    emit rig.manager->finishedDownloadingPreset(true);
    QVERIFY(!window->glassOverlay()->isVisible());
}

void TestDesignerWindow::startupMarkerGoesWithTheFirstCurves()
{
    DesignerWindowRig rig;
    // An empty name gives the data folder itself, which has to exist before a file can be created
    // in it.
    QVERIFY(QDir().mkpath(rig.dataPath(QString())));
    QFile marker(rig.dataPath(QStringLiteral("STARTUPdev")));
    // An empty file is enough, since the test looks at whether the marker exists and not at its
    // content. It is there before the window opens.
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    ZorDeveloperWindow *window = rig.open();
    QCOMPARE(window->startupMarkerPath(), QFileInfo(marker).filePath());
    window->show();
    // The marker goes once the first curves are computed, which takes a while, hence the 30
    // seconds. That all shown curves are complete is checked after it has gone, so a marker
    // removed too early fails the test.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(marker.fileName()), 30000);
    QVERIFY(window->plotGroup()->allShownCurvesComplete());
}

// Hides the parts of the window one after another and brings the plots back. Without the plots the
// window's width is limited, and the limit shrinks further when the editor goes too.
void TestDesignerWindow::viewActionsShowAndHide()
{
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    window->plotViewAction()->trigger();
    QVERIFY(!window->plotGroup()->isVisible());
    // The limits are given in unscaled pixels, so they pass through px before they are compared
    // with the window's.
    QCOMPARE(window->maximumWidth(), PxaGui::px(640));
    SAVE_SCREENSHOT(window, QStringLiteral("designerwindow-noplots"));
    window->presetEditorViewAction()->trigger();
    QCOMPARE(window->maximumWidth(), PxaGui::px(220));
    window->projectViewAction()->trigger();
    QVERIFY(!window->leftColumn()->isVisible());
    window->plotViewAction()->trigger();
    QVERIFY(window->plotGroup()->isVisible());
    // The plots alone decide here: the editor and the project column are still hidden, but with
    // the plots visible the width is unlimited again.
    QCOMPARE(window->maximumWidth(), QWIDGETSIZE_MAX);

    // The signal-flow window opens and closes with its check.
    window->signalFlowAction()->trigger();
    QVERIFY(window->signalFlowWindow()->isVisible());
    // The window is closed directly and not by its action, so this tests that the check mark
    // follows the window too.
    window->signalFlowWindow()->close();
    QVERIFY(!window->signalFlowAction()->isChecked());
}

// A component id is a pair of numbers, the block and its channel. Changing the page marks a block
// in the signal flow window, and choosing a block selects the page and the channel shown on it.
void TestDesignerWindow::signalFlowFollowsPagesBothWays()
{
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(141);
    ZorDeveloperWindow *window = rig.open();
    window->show();
    SignalFlowWindow *flow = window->signalFlowWindow();
    QTabWidget *tabs = window->pageTabs();

    tabs->setCurrentIndex(0);
    // The blocks do not have the numbers of the pages: page 0 marks block 1, page 4 marks block 5
    // and page 2 marks block 3.
    QCOMPARE(flow->activeComponent(), (SignalFlow::ComponentId{1, 0}));
    tabs->setCurrentIndex(4);
    QCOMPARE(flow->activeComponent(), (SignalFlow::ComponentId{5, 0}));
    tabs->setCurrentIndex(2);
    QCOMPARE(flow->activeComponent(), (SignalFlow::ComponentId{3, 0}));

    // A component chosen in the window selects its page and channel.
    window->selectComponentTab({2, 0});
    QCOMPARE(tabs->currentIndex(), 3);
    QCOMPARE(window->configurationPages().currentInput(3), 0);
    QCOMPARE(window->currentlySelectedInput(), 0);
    // Blocks 6 and 4 both lead to page 1. The second call asks for channel 0 after the first chose
    // channel 1, so the page staying the same does not hide a channel that was not followed.
    window->selectComponentTab({6, 1});
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(window->configurationPages().page(1)->currentOutputIndex(), 1);
    window->selectComponentTab({4, 0});
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(window->configurationPages().page(1)->currentOutputIndex(), 0);
    window->selectComponentTab({5, 1});
    QCOMPARE(tabs->currentIndex(), 4);
    // Inputs are not selected from the diagram.
    window->selectComponentTab({1, 0});
    // The page is still the one chosen by the call before, so a block that is not followed leaves
    // the selection alone rather than resetting it.
    QCOMPARE(tabs->currentIndex(), 4);
}

// Actions are given by object name, and the proposal is what the file dialog is expected to offer.
// The suffix is what the export has to add to a name typed without one.
void TestDesignerWindow::presetExports_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("xml") << "exportPresetXmlAction" << "Export preset as xml" << "zor-preset.xml" << ".xml";
    QTest::newRow("binary") << "exportPresetBinaryAction" << "Export preset as binary" << "zor-testfile.bin"
                            << ".bin";
}

// Exports the working preset twice, first with a name as the answer of the file dialog and then
// with none, and looks at the files in the rig's folder after each.
void TestDesignerWindow::presetExports()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QString, proposal);
    QFETCH(QString, suffix);

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(141);
    rig.manager->clearProject();
    ZorDeveloperWindow *window = rig.open();
    // A name without a dot gets the filter's suffix.
    prompter->fileAnswer = rig.filePath(QStringLiteral("exported"));
    window->findChild<QAction *>(action)->trigger();
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.first().caption, caption);
    QCOMPARE(prompter->fileDialogs.first().directory, proposal);
    // The answer was "exported", so the file has to be "exported.xml" or "exported.bin". Asking
    // for a size above zero also rules out a file that was created but not filled.
    QTRY_VERIFY(QFileInfo(rig.filePath(QStringLiteral("exported") + suffix)).size() > 0);

    // A cancelled dialog writes nothing.
    const QStringList written = QDir(rig.folder.path()).entryList(QDir::Files);
    // An empty answer stands for a cancelled dialog. The folder is listed before it, so the
    // comparison below notices a new file under whatever name.
    prompter->fileAnswer.clear();
    window->findChild<QAction *>(action)->trigger();
    QCOMPARE(QDir(rig.folder.path()).entryList(QDir::Files), written);
}

void TestDesignerWindow::failedProjectImageIsReported()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(141);
    // No image tool where the program looks for it.
    Pxl::FlashTools tools = rig.manager->flashTools();
    // The path lies in the rig's own folder, where no such file is created, so starting the tool
    // fails on each machine in the same way.
    tools.imageTool = rig.filePath(QStringLiteral("missing-tool"));
    rig.manager->setFlashTools(tools);
    ZorDeveloperWindow *window = rig.open();
    // Accepts whatever dialog the export opens with its preset choice, so the test reaches the
    // file dialog without a user.
    window->setDialogRunner([](QDialog *dialog) {
        dialog->accept();
        return dialog->result();
    });
    const QString path = rig.filePath(QStringLiteral("module.flash"));
    prompter->fileAnswer = path;
    window->exportBinaryAction()->trigger();
    QCOMPARE(prompter->fileDialogs.first().caption, QStringLiteral("Export Project to Binary"));
    QTRY_COMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error saving project"));
    // The box has to name both the file the user asked for and the tool that failed, since the
    // cause lies with the tool and not with the file.
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Sorry, but the selected project file \"%1\" could not be written: The image tool %2 "
                            "could not be started.")
                 .arg(path, tools.imageTool));
    // The folder of an export is remembered for the next one, but not after a failure.
    QVERIFY(!QSettings().contains(QStringLiteral("binaryPath")));
}

// The texts are regular expressions in which the test puts its folder for %1. Part of each is
// fixed, and part comes from the system through strerror, so the rows hold in the language the
// system uses.
void TestDesignerWindow::failedExportsAreShownAndLeaveNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("target"); // below the test's folder
    QTest::addColumn<bool>("fullDisk");  // else the folder is a plain file
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // a pattern; %1 is the test's folder
    // The file layer's reason: Qt names a write that the disk cuts short at
    // the flush only as an unknown error.
    const QString tooLarge = QStringLiteral("(%1|Unknown error)")
                                 .arg(QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(EFBIG))));
    // The full disk is simulated with a limit on the size of a file, so the system's reason is
    // that of EFBIG, not that of a full device. The failuresNameTheFileAndTheSystemsReason test
    // uses a file system that is really full.
    QTest::newRow("preset as xml, full disk")
        << "exportPresetXmlAction" << "exported.xml" << true << "Error exporting preset"
        << "^Sorry, but the preset could not be exported: %1/exported\\.xml: " + tooLarge + "$";
    QTest::newRow("preset as binary, full disk")
        << "exportPresetBinaryAction" << "exported.bin" << true << "Error exporting preset"
        << "^Sorry, but the preset could not be exported: %1/exported\\.bin: " + tooLarge + "$";
    // The box names the folder first and then the curve file that failed. The pattern accepts any
    // file name with the suffix .spk, so it does not depend on which curve is written first.
    QTest::newRow("curves, full disk")
        << "exportCurvesAction" << "curves" << true << "Error exporting curves"
        << "^Sorry, but the curves could not be exported to \"%1/curves\": %1/curves/[^/]+\\.spk: Could not write "
           "spk file %1/curves/[^/]+\\.spk: " + tooLarge + "$";
    // The parent of the target is a plain file, so the folder cannot be created and the system
    // answers with the reason of ENOTDIR.
    QTest::newRow("curves, no folder")
        << "exportCurvesAction" << "blocker/curves" << false << "Error exporting curves"
        << "^Sorry, but the curves could not be exported to \"%1/blocker/curves\": Failed to create the folder "
           "\"%1/blocker/curves\": " + QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(ENOTDIR))) + "$";
    // SQLite's own message follows in brackets after the system's reason, so the user sees the
    // cause first.
    QTest::newRow("DDD, no folder")
        << "exportDddAction" << "blocker/amp.ddd" << false << "Error Exporting DDD"
        << "^Something went wrong when trying to write the DDD \"%1/blocker/amp\\.ddd\": "
               + QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(ENOTDIR)))
               + " \\(unable to open database file\\)$";
}

// Exports into a folder that cannot take them (a plain file stands where the
// folder would be: no user, root included, can write there) or onto a full
// disk: a box names the file and the reason, the files that were there stay
// as they were and nothing is left behind.
void TestDesignerWindow::failedExportsAreShownAndLeaveNothing()
{
    QFETCH(QString, action);
    QFETCH(QString, target);
    QFETCH(bool, fullDisk);
    QFETCH(QString, title);
    QFETCH(QString, text);
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(141);
    Pxl::ProjectSettings *settings = rig.database->projectSettings();
    // The DDD export is disabled without a usable model id, so the settings are made before the
    // window opens, for all rows alike.
    settings->setValue(QStringLiteral("vendor_id"), 4);
    settings->setValue(QStringLiteral("model_id"), 7);
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString folder = rig.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    // The plain file is created in the rows for a full disk as well; it is part of the listing
    // taken below and has to be there unchanged at the end.
    QFile blocker(folder + QStringLiteral("/blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // An earlier export of the same name, smaller than the disk's room.
    QFile earlier(folder + QLatin1Char('/') + target);
    // Concerns exported.xml and exported.bin. "curves" has no dot because it is a folder, and the
    // rows without a folder have no place where an earlier file could lie.
    if (fullDisk && target.contains(QLatin1Char('.'))) {
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // Three bytes, well below the limit of 16 that is set later.
        earlier.write("old");
        earlier.close();
    }
    // Taken after the setup is complete, so at the end the same list means that the export neither
    // added nor removed a file.
    const QStringList before = HalcyraTest::filesBelow(folder);
    prompter->fileAnswer = folder + QLatin1Char('/') + target;
    {
        // The limit lasts as long as this block. It has to end before the picture is saved below,
        // which needs more than 16 bytes. In the rows without a full disk the pointer stays null
        // and nothing is limited.
        std::unique_ptr<HalcyraTest::FileSizeLimit> disk;
        if (fullDisk)
            disk = std::make_unique<HalcyraTest::FileSizeLimit>(16);
        QAction *trigger = action == QLatin1String("exportDddAction") ? window->exportDddAction()
                                                                       : window->findChild<QAction *>(action);
        QVERIFY(trigger && trigger->isEnabled());
        trigger->trigger();
        // Waits inside the block on purpose: an export that is still writing has to meet the
        // limit, and the box marks its end. If the wait fails, the macro returns and the pointer's
        // destructor lifts the limit.
        QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 20000);
    }
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, title);
    // arg replaces every %1 of the pattern, three of them in the row of the curves on a full disk.
    // The folder is escaped so that a dot in its path matches just a dot.
    const QRegularExpression expected(text.arg(QRegularExpression::escape(folder)));
    QVERIFY2(expected.match(prompter->boxes.first().text).hasMatch(), qPrintable(prompter->boxes.first().text));
    QCOMPARE(HalcyraTest::filesBelow(folder), before);
    // The curves go into a folder that the export creates itself; it is checked by name because an
    // empty folder need not show in a list of files.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/curves")));
    // The list above compares names, so the content of the earlier export is read separately: it
    // has to be the old text and not a cut or empty file.
    if (earlier.exists()) {
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("old"));
    }
    QVERIFY(!window->findChild<ZorDevGlassOverlay *>()->isVisible());
    // The row's name becomes part of a file name, with each run of other characters than small
    // letters turned into one hyphen: "preset as xml, full disk" gives "preset-as-xml-full-disk".
    SAVE_SCREENSHOT(window, QStringLiteral("designerwindow-failed-export-%1")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-"))));
}

// Writes onto a disk that has no room left or a read-only file system: the
// box of each write names the file (or the folder the curves go into) and
// the system's reason, whatever layer failed first (SQLite, the image tool,
// the file layer).
void TestDesignerWindow::failuresNameTheFileAndTheSystemsReason_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("target"); // below the small file system
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("named"); // the path the box names, below the file system
    // The reason after the file's name starts with the system's reason, the
    // cause, before what a later step met because of it (a table the full
    // disk did not take); the image tool and the curve files quote their
    // own messages, which end with it.
    QTest::addColumn<bool>("causeLeads");

    // Each entry gives two rows, one per state of the file system, so the five writes make ten
    // rows such as "DDD, full disk" and "DDD, read-only".
    const struct
    {
        const char *name;
        const char *action;
        const char *target;
        const char *title;
        const char *named;
        bool causeLeads;
    } writes[] = {
        {"DDD", "exportDddAction", "amp.ddd", "Error Exporting DDD", "amp.ddd", true},
        {"project to binary", "exportBinaryAction", "module.flash", "Error saving project", "module.flash", false},
        {"save as", "saveProjectAsAction", "copy.zorp", "Error saving project", "copy.zorp", true},
        {"curves", "exportCurvesAction", "curves", "Error exporting curves", "curves", false},
        {"preset as xml", "exportPresetXmlAction", "preset.xml", "Error exporting preset", "preset.xml", true},
    };
    // The row's name is put together in a temporary string; newRow copies it, so it may go at the
    // end of the statement.
    for (const auto &write : writes) {
        for (const bool readOnly : {false, true}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(write.name),
                                                                   readOnly ? QStringLiteral("read-only")
                                                                            : QStringLiteral("full disk"))))
                << write.action << write.target << readOnly << write.title << write.named << write.causeLeads;
        }
    }
}

void TestDesignerWindow::failuresNameTheFileAndTheSystemsReason()
{
    QFETCH(QString, action);
    QFETCH(QString, target);
    QFETCH(bool, readOnly);
    QFETCH(QString, title);
    QFETCH(QString, named);
    QFETCH(bool, causeLeads);
    HalcyraTest::SmallFileSystem disk(readOnly ? HalcyraTest::SmallFileSystem::ReadOnly
                                               : HalcyraTest::SmallFileSystem::Writable);
    // Where the small file system cannot be mounted, the rows are skipped with the reason given,
    // as nothing could be tested there.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    // A writable file system is filled before the test, which leaves the file .filler on it; a
    // read-only one needs no filling because it refuses every write anyway.
    QVERIFY(readOnly || disk.fill());

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    rig.manager->switchDeviceType(141);
    Pxl::ProjectSettings *settings = rig.database->projectSettings();
    settings->setValue(QStringLiteral("vendor_id"), 4);
    settings->setValue(QStringLiteral("model_id"), 7);
    Pxl::FlashTools tools = rig.manager->flashTools();
    // The export to a binary has to get as far as writing its file, so unlike in
    // failedProjectImageIsReported the tool is given as an installed program. The loaders come
    // from the source folder named by HALCYRA_SOURCE_DIR.
    tools.imageTool = QStringLiteral("/usr/bin/srec_cat");
    tools.loaderFolder = qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/pxl/designer/loaders");
    rig.manager->setFlashTools(tools);
    ZorDeveloperWindow *window = rig.open();
    window->setDialogRunner([](QDialog *dialog) {
        dialog->accept();
        return dialog->result();
    });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Just the target lies on the small file system. The rig keeps its own folder, so opening the
    // window and its project is not disturbed by the full disk.
    prompter->fileAnswer = disk.filePath(target);
    QAction *trigger = action == QLatin1String("exportDddAction")      ? window->exportDddAction()
                       : action == QLatin1String("exportBinaryAction") ? window->exportBinaryAction()
                                                                       : window->findChild<QAction *>(action);
    QVERIFY(trigger && trigger->isEnabled());
    trigger->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 30000);
    // A copy, so the comparisons below do not depend on the prompter's list staying as it is.
    const RecordingPrompter::Box box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, title);
    // EROFS is the system's error for a read-only file system and ENOSPC the one for no space
    // left. Both go through strerror, as the program's own messages do, so they agree in any
    // language.
    const QString reason = QString::fromLocal8Bit(std::strerror(readOnly ? EROFS : ENOSPC));
    QVERIFY2(box.text.contains(disk.filePath(named)), qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(QStringLiteral("%1 (not \"%2\")").arg(box.text, reason)));
    // Cuts out what follows the file's name and the next colon. A text such as "...
    // \"/disk/amp.ddd\": No space left on device (...)" leaves "No space left on device (...)",
    // which starts with the reason. In the rows without causeLeads the reason may stand further
    // back.
    if (causeLeads) {
        const QString file = disk.filePath(named);
        const QString afterName = box.text.mid(box.text.indexOf(file) + file.size());
        const QString given = afterName.mid(afterName.indexOf(QStringLiteral(": ")) + 2);
        QVERIFY2(given.startsWith(reason),
                 qPrintable(QStringLiteral("%1 (not led by \"%2\")").arg(box.text, reason)));
    }
    // Nothing of the write is left behind.
    QCOMPARE(HalcyraTest::filesBelow(disk.path()),
             readOnly ? QStringList() : QStringList{QStringLiteral(".filler")});
    // The overlay shown during the work has to go after a failure too; left in place it would lie
    // over the window.
    QVERIFY(!window->findChild<ZorDevGlassOverlay *>()->isVisible());
}

// At its default size, at 100 % and at 125 % scale, every page shows its
// labels, boxes, tabs, headers and table cells whole, and each response plot
// is wide enough to read its frequency axis: with EQ bands of two-digit
// gains in the EQ tables, generated crossover FIRs (their editors open), and
// for an MV7 amplifier (134) the MV7 export panel with its channel rows.
void TestDesignerWindow::defaultSizeShowsEveryTextWhole_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("deviceType");
    // Type 0 means that the rig's own type is kept and the project is not cleared.
    QTest::newRow("100%") << 1.0 << 0;
    QTest::newRow("125%") << 1.25 << 0;
    QTest::newRow("100% MV7") << 1.0 << 134;
    QTest::newRow("125% MV7") << 1.25 << 134;
    // A bridging mode of the widest text ("Bridge Tied Load 2(+)+3(-)").
    QTest::newRow("100% bridged") << 1.0 << 132;
    QTest::newRow("125% bridged") << 1.25 << 132;
}

void TestDesignerWindow::defaultSizeShowsEveryTextWhole()
{
    QFETCH(double, scale);
    QFETCH(int, deviceType);
    // Stands before the rig so that the widgets are built at the row's scale. As locals go in
    // reverse order, the scale is also restored after the rig and its window are gone.
    LabelFit::ScaleGuard scaled(scale);
    DesignerWindowRig rig;
    if (deviceType != 0) {
        rig.manager->switchDeviceType(deviceType);
        rig.manager->clearProject();
    }
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Wide enough for the three columns, and within a 1920 x 1080 screen.
    QVERIFY2(window->width() >= PxaGui::px(1380), qPrintable(QString::number(window->width())));
    // The height of 1040 is that of a full HD screen less a task bar of 40 pixels.
    QVERIFY(window->width() <= 1920 && window->height() <= 1040);
    Pxa::DPreset *preset = rig.manager->workingPreset();
    const int outputs = preset->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output"));
    for (int o = 0; o < outputs; ++o) {
        const Pxa::TIAddr fir{"device", "output", o, "crossover-fir"};
        // Not every type of preset has a crossover FIR at each output, so the address is looked up
        // before it is set.
        if (preset->exists(fir.child(QStringLiteral("active"))))
            preset->setValue(fir.child(QStringLiteral("active")), true);
    }
    // One input and one output are enough, since the tables show the bands of one channel at a
    // time.
    for (const Pxa::TIAddr &channel : {Pxa::TIAddr{"device", "input", 0}, Pxa::TIAddr{"device", "output", 0}}) {
        // A type without EQs on the input or the output skips that channel; setting a child count
        // that its description does not allow would test nothing.
        if (!preset->description()->isAddressAllowed(Pxa::TIAddr{channel, "eq", 0}))
            continue;
        // The bands have to exist before their values can be set.
        preset->setChildCount(channel, QStringLiteral("eq"), 2);
        // Long texts are chosen on purpose: a sign with two digits and a decimal, a frequency of
        // five digits and a quality of two digits with a decimal need the widest cells.
        const double gains[2] = {-13.7, 12.5};
        for (int k = 0; k < 2; ++k) {
            preset->setValue(Pxa::TIAddr{channel, "eq", k, "gain"}, gains[k]);
            preset->setValue(Pxa::TIAddr{channel, "eq", k, "frequency"}, 12500.0);
            preset->setValue(Pxa::TIAddr{channel, "eq", k, "quality"}, 12.5);
        }
    }
    QCOMPARE(window->findChild<ExportMv7GroupBox *>(QStringLiteral("mv7ExportBox"))->isVisible(), deviceType == 134);
    if (deviceType == 132) {
        // The user bridges the outputs.
        auto *bridging = window->findChild<QComboBox *>(QStringLiteral("bridgingModeBox"));
        QVERIFY(bridging && bridging->isVisible());
        // findText gives -1 where the entry is missing, so the check below fails with a clear
        // place instead of selecting nothing.
        const int bridged = bridging->findText(QStringLiteral("Bridge Tied Load 2(+)+3(-)"));
        QVERIFY(bridged >= 0);
        bridging->setCurrentIndex(bridged);
    }
    QTabWidget *tabs = window->pageTabs();
    // Turns the row's name into part of a file name: "125% MV7" becomes "125-MV7".
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char('%')).replace(QLatin1Char(' '), QLatin1Char('-'));
    QStringList faults;
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabEnabled(i))
            continue;
        // Clicks the tab itself instead of setting the index, and the comparison below confirms
        // that the click landed on it. A hidden or covered tab would fail here.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        QCOMPARE(tabs->currentIndex(), i);
        // The response plots read their frequency axes.
        QStringList narrow;
        // A plot that the window does not have is passed over; one that is there needs a canvas of
        // 400 scaled pixels, without its axes.
        for (const char *name : {"amplitudePlot", "groupDelayPlot"}) {
            auto *plot = window->findChild<QwtPlot *>(QLatin1String(name));
            if (plot && plot->canvas()->width() < PxaGui::px(400))
                narrow << QStringLiteral("%1 %2 px wide").arg(QLatin1String(name)).arg(plot->canvas()->width());
        }
        // The page has just changed, so its layout has to come to rest before widths and texts are
        // measured.
        LabelFit::settle(window);
        // The faults of all pages are gathered and judged after the loop, so one run reports each
        // page that has cut texts and also leaves a picture of each.
        LabelFit::collect(window, 220, &faults, narrow + LabelFit::cutCells(window) + LabelFit::cutControls(window));
        SAVE_SCREENSHOT(window, QStringLiteral("designerwindow-default-%1-tab%2").arg(tag).arg(i));
    }
    VERIFY_NOTHING_CUT(faults);
}

// Scrolling over the window never changes a value by accident: on every
// page, each spin box and combo box (the pages' editors, the preset overview,
// the plots' controls, the measurement displays) ignores a wheel turn while
// it has no keyboard focus.
void TestDesignerWindow::noValueTurnsUnderAPassingWheel()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTabWidget *tabs = window->pageTabs();
    QStringList turned;
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabEnabled(i))
            continue;
        // Each page is brought to the front first, because the boxes on the other pages are not on
        // view and a passing wheel would not reach them.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        QCOMPARE(tabs->currentIndex(), i);
        // The title of the page is put before the box, as several pages may have boxes of the same
        // name.
        for (const QString &box : boxesTurnedWithoutFocus(window))
            turned << QStringLiteral("%1: %2").arg(tabs->tabText(i), box);
    }
    QVERIFY2(turned.isEmpty(), qPrintable(turned.join(QStringLiteral("\n"))));
}

// The demo project of the README's tour, made from its two SQL scripts and
// opened as a user opens it (File > Open Project...): it opens unmodified,
// without a box, its "Total" lies in the amplitude plot near the preset's
// target level of 100 dB at 1 kHz (the master EQ has no band there), and
// saved under another name and opened again it is the same project, again
// unmodified.
void TestDesignerWindow::demoProjectDrawsItsCurves()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo-line.zorp"));
    // makeDemoProject returns the reason of a failure, so an empty string means that the file was
    // made.
    QCOMPARE(ScenarioFiles::makeDemoProject(path), QString());
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *openAction = window->findChild<QAction *>(QStringLiteral("openProjectAction"));
    QVERIFY(openAction);
    // Opens a file by the menu's action and checks that the project is loaded and unmodified. The
    // macros return from the lambda and not from the test, so each caller has to look at
    // currentTestFailed() afterwards.
    const auto open = [&](const QString &file, const QString &title) {
        prompter->fileAnswer = file;
        // The lambda runs twice, and each time the list of boxes should hold just those of this
        // opening.
        prompter->boxes.clear();
        openAction->trigger();
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
        QCOMPARE(window->projectManagement()->projectFileName(), QFileInfo(file).absoluteFilePath());
        QCOMPARE(rig.manager->workingPresetName(), QStringLiteral("Demo 2-Way"));
        // Computing the crossover FIRs and curves changes nothing of the project.
        QTRY_VERIFY_WITH_TIMEOUT(rig.manager->signalFlow()->allFirsComplete(), 120000);
        // Handles the events still waiting after the last FIR, so that a late change of the
        // project is seen by the checks that follow.
        QCoreApplication::processEvents();
        QVERIFY(!window->projectManagement()->projectDirty());
        QVERIFY(!rig.manager->isWorkingPresetDirty());
        QCOMPARE(window->windowTitle(), title);
    };
    open(path, QStringLiteral("demo-line - %1 Designer").arg(QCoreApplication::applicationName()));
    if (QTest::currentTestFailed())
        return;
    const Pxl::FullCurveId total(Pxl::FullCurveId::Net, 0, 0);
    // Returns the level of the first point at 1000 Hz or above. While the curve is missing, hidden
    // or has no such point, it returns 0, which is 100 dB away from the target and so lets the
    // wait below go on.
    const auto levelNear1k = [window, &total]() {
        // Looked up at each call, because the curve may be created while the test is waiting.
        const QwtPlotCurve *curve = window->plotGroup()->amplitudePlot()->curve(total);
        for (size_t i = 0; curve && curve->isVisible() && i < curve->dataSize(); ++i) {
            if (curve->sample(int(i)).x() >= 1000.0)
                return curve->sample(int(i)).y();
        }
        return 0.0;
    };
    // The tolerance is 1 dB to either side: 99.4 passes and 98.9 does not. The long limit leaves
    // time for the curves to be computed.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(levelNear1k() - 100.0) < 1.0, 120000);
    SAVE_SCREENSHOT(window, QStringLiteral("designerwindow-demo-project"));
    // Its texts are whole: the resources used of the preset status, the
    // tables' cells.
    QStringList faults;
    LabelFit::collect(window, 220, &faults,
                      LabelFit::cutCells(window)
                          + LabelFit::cutControls(window->findChild<QWidget *>(QStringLiteral("presetStatus"))));
    VERIFY_NOTHING_CUT(faults);
    QString reason;
    const QString before = dir.filePath(QStringLiteral("before.xml"));
    // The export taken before saving is the reference: the copy's export has to be equal to it
    // byte for byte.
    QVERIFY2(rig.manager->exportPresetXml(before, &reason), qPrintable(reason));

    const QString copy = dir.filePath(QStringLiteral("demo copy.zorp"));
    prompter->fileAnswer = copy;
    window->findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
    QTRY_COMPARE(window->projectManagement()->projectFileName(), QFileInfo(copy).absoluteFilePath());
    QVERIFY(!window->projectManagement()->projectDirty());
    // A new project in between makes sure that the demo preset is gone from the window, so what is
    // compared later was read from the copy.
    window->findChild<QAction *>(QStringLiteral("newProjectAction"))->trigger();
    QVERIFY(rig.manager->workingPresetName() != QStringLiteral("Demo 2-Way"));
    open(copy, QStringLiteral("demo copy - %1 Designer").arg(QCoreApplication::applicationName()));
    if (QTest::currentTestFailed())
        return;
    // The level is checked again because an equal preset alone would not show that the curves of
    // the reopened project are drawn.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(levelNear1k() - 100.0) < 1.0, 120000);
    const QString after = dir.filePath(QStringLiteral("after.xml"));
    QVERIFY2(rig.manager->exportPresetXml(after, &reason), qPrintable(reason));
    QFile first(before);
    QFile second(after);
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), first.readAll());
}

// The window opens within the room its screen has (the screen less its task
// bar of 40 pixels), at 100 % and 125 %, on a full HD and a small laptop
// screen: nothing of it lies off the screen.
void TestDesignerWindow::defaultSizeFitsTheScreen_data()
{
    HalcyraTest::addScreenFitRows();
}

void TestDesignerWindow::defaultSizeFitsTheScreen()
{
    const HalcyraTest::ScreenFitRow row;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    // The macros within show() end just that function, so a failure has to be looked up here
    // before the test goes on with a window of the wrong size.
    row.show(window, HalcyraTest::ProgramStyle::Own);
    if (QTest::currentTestFailed())
        return;
    // Each plot shown is as high as its axes need, and its left axis title
    // whole beside the axis: on one line where the screen has the height,
    // else broken between its words (the logical screen that
    // QT_SCALE_FACTOR=1.25 leaves has room for two plots of 180 px: "group
    // delay [ms]" takes two lines there, and the plots' canvases are 222 px
    // wide instead of 240).
    const bool qtScaled = row.way() == HalcyraTest::ScaleWay::QtScaleFactor;
    // Collects the plots that are too low or whose axis title is cut, to be reported together with
    // what verifyFits finds.
    QStringList low;
    for (QwtPlot *plot : window->plotGroup()->findChildren<QwtPlot *>()) {
        if (!plot->isVisible())
            continue;
        const QString name = QString::fromLatin1(plot->metaObject()->className());
        // The larger of the two heights counts: a hint of 150 with a minimum of 180 needs 180.
        const int needed = plot->minimumSizeHint().expandedTo(plot->minimumSize()).height();
        if (plot->height() < needed)
            low << QStringLiteral("%1 %2 px high, needs %3 px").arg(name).arg(plot->height()).arg(needed);
        const QwtScaleWidget *axis = plot->axisWidget(QwtPlot::yLeft);
        if (!plot->axisEnabled(QwtPlot::yLeft))
            continue;
        QwtText title = plot->axisTitle(QwtPlot::yLeft);
        // Where the title may be broken, each word has to fit by itself: "group delay [ms]" is
        // measured as "group", "delay" and "[ms]". Elsewhere the whole title is one part.
        const QStringList parts = qtScaled ? title.text().split(QLatin1Char(' ')) : QStringList{title.text()};
        for (const QString &part : parts) {
            title.setText(part);
            // The title of a left axis is turned and runs along the axis, so the width of its text
            // is compared with the height of the axis.
            const double width = title.textSize(axis->font()).width();
            if (axis->height() < width)
                low << QStringLiteral("%1: \"%2\" needs %3 px, has %4 px")
                           .arg(name, part)
                           .arg(width)
                           .arg(axis->height());
        }
    }
    row.verifyFits(window, QStringLiteral("designerwindow_screen"), qtScaled ? 200 : 220, low);
    // Where the plots beside the curve panel would be too narrow to read (a
    // laptop screen at 125 %), the panel is folded away behind "Curves",
    // which shows it and hides it again; a full HD screen has room for both.
    PlotGroup *plots = window->plotGroup();
    QPushButton *curves = plots->curvePanelButton();
    // A narrower screen at 100 % meets neither condition, so the panel may be open or folded
    // there.
    if (row.room().width() >= 1920)
        QVERIFY(!curves->isVisible() && plots->control()->isVisible());
    if (row.room().width() < 1920 && row.scale() > 1.0)
        QVERIFY(curves->isVisible() && !plots->control()->isVisible());
    // The window's columns lie side by side within it, none over another.
    const auto columnsApart = [window] {
        // Describes each column that reaches past the window and each pair that overlaps; an empty
        // text means that all is well. Hidden columns take no room and are left out.
        QStringList faults;
        QList<QWidget *> columns;
        for (const char *name : {"leftColumn", "pageTabs", "plotGroup"}) {
            auto *column = window->findChild<QWidget *>(QLatin1String(name));
            if (column && column->isVisible())
                columns << column;
        }
        for (int i = 0; i < columns.size(); ++i) {
            // The columns may have different parents, so their corners are mapped to the window
            // before the rectangles are compared.
            const QRect a(columns.at(i)->mapTo(window, QPoint(0, 0)), columns.at(i)->size());
            // right() is the last pixel inside the rectangle: in a window of 1000 px a column may
            // end at 999, and 1000 already lies outside.
            if (a.right() >= window->width())
                faults << QStringLiteral("%1 ends at %2 in %3 px").arg(columns.at(i)->objectName()).arg(a.right()).arg(window->width());
            // Starting after i compares each pair once and no column with itself.
            for (int j = i + 1; j < columns.size(); ++j) {
                if (a.intersects(QRect(columns.at(j)->mapTo(window, QPoint(0, 0)), columns.at(j)->size())))
                    faults << columns.at(i)->objectName() + QStringLiteral(" over ") + columns.at(j)->objectName();
            }
        }
        return faults.join(QStringLiteral("; "));
    };
    QVERIFY2(columnsApart().isEmpty(), qPrintable(columnsApart()));
    // Opening the panel takes room from the plots, so the columns are checked again with it open.
    // A second click has to fold it away again.
    if (curves->isVisible()) {
        QTest::mouseClick(curves, Qt::LeftButton);
        QTRY_VERIFY(plots->control()->isVisible() && plots->extraCurvePicker()->isVisible());
        LabelFit::settle(window);
        QVERIFY2(columnsApart().isEmpty(), qPrintable(columnsApart()));
        // The row's room is the screen less its task bar, so 40 is added to name the screen: a
        // room of 728 px gives 768.
        SAVE_SCREENSHOT(window, QStringLiteral("designerwindow_screen_curves_%1x%2_%3")
                                    .arg(row.room().width())
                                    .arg(row.room().height() + 40)
                                    .arg(qRound(row.scale() * 100)));
        QTest::mouseClick(curves, Qt::LeftButton);
        QTRY_VERIFY(!plots->control()->isVisible());
    }
}

// The project column's fields (vendor, model id, model name) keep the room
// their texts need on a full HD screen at 100 % and on a laptop screen at
// 125 %, also for the device types whose column holds the output routing
// beside the project: where the column is lower than its boxes ask for, it
// scrolls rather than squeezing the fields.
void TestDesignerWindow::projectColumnKeepsItsFieldsReadable_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("way");
    // The column holds an int, so the scoped enumeration has to be converted.
    const int dpi = int(HalcyraTest::ScaleWay::LogicalDpi);
    // Two screens for each of five types make ten rows; type 0 keeps the rig's own. addRow takes a
    // printf format, hence the doubled percent sign.
    for (const int type : {0, 65, 132, 135, 154}) {
        QTest::addRow("1920 x 1080, 100%%, type %d", type) << 1.0 << QSize(1920, 1080) << type << dpi;
        QTest::addRow("1366 x 768, 125%%, type %d", type) << 1.25 << QSize(1366, 768) << type << dpi;
    }
}

void TestDesignerWindow::projectColumnKeepsItsFieldsReadable()
{
    // Just the type is fetched here; the columns for scale, screen and way are there for
    // ScreenFitRow.
    QFETCH(int, deviceType);
    const HalcyraTest::ScreenFitRow row;
    DesignerWindowRig rig;
    if (deviceType != 0) {
        rig.manager->switchDeviceType(deviceType);
        rig.manager->clearProject();
    }
    ZorDeveloperWindow *window = rig.open();
    row.show(window, HalcyraTest::ProgramStyle::Own);
    if (QTest::currentTestFailed())
        return;
    auto *name = window->findChild<QLineEdit *>(QStringLiteral("modelNameEdit"));
    QVERIFY(name);
    // Types a name of realistic length, so that the width is judged by a text and not by an empty
    // field. The Tab key commits it and moves the focus on.
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClicks(name, QStringLiteral("Stage Left 12"));
    QTest::keyClick(name, Qt::Key_Tab);
    LabelFit::settle(window);
    const QString tag = QString::fromLatin1(QTest::currentDataTag())
                            .remove(QLatin1Char('%'))
                            .remove(QLatin1Char(','))
                            .replace(QLatin1Char(' '), QLatin1Char('_'));
    SAVE_SCREENSHOT(window, QStringLiteral("designerwindow_project_column_%1").arg(tag));
    QStringList faults;
    for (const char *objectName : {"vendorComboBox", "modelIdSpinBox", "modelNameEdit"}) {
        auto *field = window->findChild<QWidget *>(QLatin1String(objectName));
        QVERIFY(field);
        // A field that the device type hides has no text to read and is no fault.
        if (!field->isVisible())
            continue;
        QString text;
        // The three names belong to a combo box, a spin box and a line edit. The last branch takes
        // for granted that what is left is a line edit, so a name added to the list has to be one
        // of these kinds.
        if (auto *combo = qobject_cast<QComboBox *>(field))
            text = combo->currentText();
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
            text = spin->text();
        else
            text = qobject_cast<QLineEdit *>(field)->text();
        // A field is as high as a line of its font with its frame, and as
        // wide as its text.
        const QFontMetrics metrics(field->font());
        const int height = field->height();
        // Four pixels are allowed for the frame above and below: a font with lines of 15 px needs
        // a field of 19 px.
        if (height < metrics.height() + 4)
            faults << QStringLiteral("%1 %2 px high, its text needs %3 px")
                          .arg(QLatin1String(objectName)).arg(height).arg(metrics.height() + 4);
        // The column can scroll, so a field may be wide enough and still be partly out of sight;
        // the smaller of the two widths is what the user can read.
        const int width = std::min(field->width(), LabelFit::visibleWidth(field));
        // Eight pixels are allowed for the frame and margins: a text of 60 px needs 68.
        if (width < metrics.horizontalAdvance(text) + 8)
            faults << QStringLiteral("%1 %2 px wide, \"%3\" needs %4 px")
                          .arg(QLatin1String(objectName)).arg(width).arg(text).arg(metrics.horizontalAdvance(text) + 8);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// A new project's amplitude axis holds the level of its default preset's
// "Total" (about 120 dB) inside the plot, not on its top frame.
void TestDesignerWindow::newProjectCurvesLieInsideTheAmplitudeAxis()
{
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QwtInterval axis = window->plotGroup()->amplitudePlot()->axisInterval(QwtPlot::yLeft);
    // With the level at about 120 dB, these limits leave 5 dB free above it and 10 dB below.
    QVERIFY2(axis.minValue() <= 110.0 && axis.maxValue() >= 125.0,
             qPrintable(QStringLiteral("%1 .. %2 dB").arg(axis.minValue()).arg(axis.maxValue())));
    // The gain axis stays centred on 0 dB and as tall as the SPL axis.
    const QwtInterval gain = window->plotGroup()->amplitudePlot()->axisInterval(QwtPlot::yRight);
    // Both axes share one canvas, so equal spans make a decibel as tall on the right as on the
    // left. If the left axis ran from 80 to 130, the right one would have to run from -25 to 25.
    QCOMPARE(gain.maxValue() - gain.minValue(), axis.maxValue() - axis.minValue());
    QCOMPARE(gain.maxValue(), -gain.minValue());
}


// The project refuses the write of the working preset: the window says that
// the edits are not stored, and they stay in the working preset.
void TestDesignerWindow::failedPresetWriteIsShown()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString path = rig.filePath(QStringLiteral("Stage Left.zorp"));
    prompter->fileAnswer = path;
    window->findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
    QTRY_VERIFY(window->saveAction()->isEnabled());
    // The preset has to be stored in the project already: the trigger below acts on updates, so a
    // first insert would pass it by.
    QVERIFY(rig.manager->workingPresetAddr().second >= 0);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));

    // Uses the rig's own connection, so the trigger is in the very database the window saves to.
    // It aborts each update of a preset with the text "disk full", which the box has to repeat.
    QSqlQuery query(rig.database->database());
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON presets BEGIN "
                                      "SELECT RAISE(ABORT, 'disk full'); END")));
    const Pxa::TIAddr name{"device", "name"};
    rig.manager->workingPreset()->setValue(name, QStringLiteral("Edited"));
    // The edit has to be noticed as unsaved before the save is triggered, or there might be
    // nothing to write.
    QTRY_VERIFY(rig.manager->isWorkingPresetDirty());
    window->saveAction()->trigger();
    // Collects the titles anew at each call, because boxes may still arrive while the test waits.
    // The box is searched by its title, since it need not be the first or the only one.
    const auto titles = [&prompter] {
        QStringList list;
        for (const RecordingPrompter::Box &box : qAsConst(prompter->boxes))
            list << box.title;
        return list;
    };
    QTRY_VERIFY2(titles().contains(QStringLiteral("Preset Not Saved")), qPrintable(prompter->describeBoxes()));
    const RecordingPrompter::Box box = prompter->boxes.at(titles().indexOf(QStringLiteral("Preset Not Saved")));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.contains(QStringLiteral("disk full")) && box.text.endsWith(QStringLiteral("Your changes are kept.")),
             qPrintable(box.text));
    // After the refusal the preset still counts as edited, so the user can save again, and the new
    // name is still in it.
    QVERIFY(rig.manager->isWorkingPresetDirty());
    QCOMPARE(rig.manager->workingPreset()->value(name).toString(), QStringLiteral("Edited"));
}

// As the class is defined in this .cpp file, the .moc below has to be included after it to bring
// in its meta object.
HALCYRA_WIDGET_TEST_MAIN(TestDesignerWindow)
#include "tst_designerwindow.moc"
