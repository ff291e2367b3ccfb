/*
 * Drives the manager window along the routes that lead to the scenario tool's window, namely a
 * button, the View menu and a project file, and checks that these routes are barred when the
 * window was made without a working scenario. initTestCase builds the registry and the UDP port
 * once, while init gives a test clean settings and its own folder. Making the window is left to
 * the test, which calls makeWindow first because the flag differs; cleanup then takes the window
 * down before its folder.
 */
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUrl>
#include <QtTest>

#include <memory>

#include "manager/window/startupstate.h"
#include "manager/window/zormanagerwindow.h"
#include "pxl/acoustics/excitationspectra.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/soundfield/simulation.h"
#include "scenario/window/systemprojectmanagementui.h"
#include "scenario/window/zorsystemwindow.h"
#include "support/screenroom.h"
#include "support/managerwindowrig.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

// The manager's "System" module: the scenario tool's window, made once over
// the working scenario, and the scenario projects that reach the manager.
class TestManagerSystemModule : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void moduleWindowIsMadeOnce();
    void projectFilesOpenInTheScenarioTool_data();
    void projectFilesOpenInTheScenarioTool();
    void withoutWorkingScenarioTheModuleIsUnavailable();

private:
    void makeWindow(bool scenario);
    // Matches the exact text, mnemonic ampersand included, and gives null when the menu bar has no
    // such entry.
    QMenu *viewMenu() const
    {
        for (QAction *action : m_window->menuBar()->actions()) {
            if (action->text() == QStringLiteral("&View"))
                return action->menu();
        }
        return nullptr;
    }
    // Read from the live working scenario, so it shows what opening a project really put there and
    // not what the file holds.
    QString scenarioName() const
    {
        return m_window->scenarioState()->scenario()->value(QStringLiteral("name")).toString();
    }

    // Members are destroyed in reverse order: the window, whose services got the registry as a
    // plain pointer, goes first even if cleanup did not run.
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<ZorManagerWindow> m_window;
};

void TestManagerSystemModule::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestManagerSystemModule"));
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
    // As the program does at start.
    Pxl::ScenarioModelRegistry::useScenarioObjects();
    Pxl::Simulation::registerMaker();
}

void TestManagerSystemModule::init()
{
    QSettings().clear();
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
}

void TestManagerSystemModule::cleanup()
{
    // A test can fail before it has made its window, hence the check. The application runs on
    // between tests, so the device manager has to be told of the end by hand.
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    // The window goes before the folder, because its services name that folder as their data
    // folder.
    m_window.reset();
    m_data.reset();
    QSettings().clear();
}

void TestManagerSystemModule::makeWindow(bool scenario)
{
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    // With false the window comes up without a working scenario, the case of the last test.
    services.openScenarioState = scenario;
    services.excitationSpectra =
        std::make_shared<const Pxl::ExcitationSpectra>(Pxl::ExcitationSpectra::resourceFolder());
    m_window = std::make_unique<ZorManagerWindow>(services);
}

void TestManagerSystemModule::moduleWindowIsMadeOnce()
{
    makeWindow(true);
    // The system window has no parent, so Qt does not hand this style sheet down to it. Finding
    // the same text there shows that the manager passed it on itself.
    m_window->setStyleSheet(QStringLiteral("QMainWindow { background: #202020; }"));
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("zorSystemButton"));
    QVERIFY(button && button->isEnabled());
    QVERIFY(!m_window->systemWindow());
    QTest::mouseClick(button, Qt::LeftButton);
    // This pointer is kept across both closings below. Were the window deleted on close, the later
    // checks would read a dead object, and a new one would fail the comparison of the pointers.
    ZorSystemWindow *system = m_window->systemWindow();
    QVERIFY(system);
    QVERIFY(system->isVisible());
    QVERIFY(!system->parent());
    QCOMPARE(system->styleSheet(), m_window->styleSheet());
    QCOMPARE(system->windowTitle(), QStringLiteral("ORV"));
    // Opening the tool alone must not write the startup scenario into the data folder.
    QVERIFY(!QFileInfo::exists(m_data->filePath(QStringLiteral("STARTUPsce"))));
    QVERIFY(m_window->isAnyModuleWindowVisible());
    QVERIFY(QTest::qWaitForWindowExposed(system));
    settleForScreenshot(system);
    SAVE_SCREENSHOT(system, QStringLiteral("managerwindow_system_module"));
    // Closing only hides it; the next start shows the same window.
    system->close();
    QVERIFY(!system->isVisible());
    QVERIFY(!m_window->isAnyModuleWindowVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_window->systemWindow(), system);
    QVERIFY(system->isVisible());

    // The View menu's first entry opens it too.
    system->close();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QMenu *view = viewMenu();
    QVERIFY(view);
    // value(0) gives null for an empty menu, where at(0) would stop the program.
    QAction *open = view->actions().value(0);
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Open ORV"));
    QVERIFY(open->isVisible() && open->isEnabled());
    view->popup(m_window->mapToGlobal(QPoint(40, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(view));
    SAVE_SCREENSHOT(view, QStringLiteral("managerwindow_view_menu"));
    // The click goes to the middle of the entry's own rectangle in the popup, so the menu handles
    // it as it would a user's click, which triggering the action would bypass.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->actionGeometry(open).center());
    QTRY_VERIFY(system->isVisible());
    QCOMPARE(m_window->systemWindow(), system);
}

void TestManagerSystemModule::projectFilesOpenInTheScenarioTool_data()
{
    // Selects the branch in the test; anything other than open and message is taken as a drop.
    QTest::addColumn<QString>("way");
    QTest::newRow("open file") << "open";
    QTest::newRow("later instance") << "message";
    QTest::newRow("dropped on the manager") << "drop";
}

void TestManagerSystemModule::projectFilesOpenInTheScenarioTool()
{
    QFETCH(QString, way);
    makeWindow(true);
    RecordingPrompterGuard prompter;
    // A project as the working scenario writes it.
    const QString project = m_data->filePath(QStringLiteral("Stage.HYP"));
    Pxl::ScenarioDbManager *scenario = m_window->scenarioState();
    scenario->scenario()->setValue(QStringLiteral("name"), QStringLiteral("Saved Stage"));
    QVERIFY(scenario->saveTo(project));
    // The name set above is dropped from the working scenario, so that it can come back only by
    // reading the file.
    scenario->clearProject();
    if (way == QLatin1String("open")) {
        m_window->openFile(project);
    } else if (way == QLatin1String("message")) {
        // The message is the word open, a colon and the path in UTF-8.
        m_window->handleApplicationMessage(QByteArrayLiteral("open:") + project.toUtf8());
    } else {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(project)});
        // A drop follows an accepted drag enter, so both events are sent in that order. They hold
        // only a pointer to the mime data, which must outlive them.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &drop);
    }
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    ZorSystemWindow *system = m_window->systemWindow();
    QVERIFY(system);
    QVERIFY(system->isVisible());
    // The scenario's name comes from inside the file and the window title from the file's name.
    // The two differ here, so that a mix-up would show.
    QCOMPARE(scenarioName(), QStringLiteral("Saved Stage"));
    QCOMPARE(system->windowTitle(), QStringLiteral("Stage - ORV"));
    // The list holds canonical paths, which differ from the plain one where the temporary folder
    // lies behind a symbolic link.
    QCOMPARE(system->projectManagement()->recentProjects(), QStringList{QFileInfo(project).canonicalFilePath()});
}

void TestManagerSystemModule::withoutWorkingScenarioTheModuleIsUnavailable()
{
    makeWindow(false);
    // In place before the direct call to openSystemWindow, so the single box counted at the end
    // also proves that this call showed none.
    RecordingPrompterGuard prompter;
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("zorSystemButton"));
    QVERIFY(button && !button->isEnabled());
    // The View menu names the scenario tool, but like the button it cannot open it.
    QAction *open = viewMenu()->actions().value(0);
    QCOMPARE(open->text(), QStringLiteral("Open ORV"));
    QVERIFY(open->isVisible());
    QVERIFY(!open->isEnabled());
    m_window->openSystemWindow();
    QVERIFY(!m_window->systemWindow());
    // No such file was written: the refusal depends on the missing scenario and the file's suffix.
    // The other test uses HYP in capitals, so both spellings are covered.
    m_window->openFile(m_data->filePath(QStringLiteral("stage.hyp")));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Scenario project Not Available"));
    QVERIFY(!m_window->systemWindow());
}

// The class stands in a source file, so the code generated for its Q_OBJECT macro is included
// right after this.
HALCYRA_WIDGET_TEST_MAIN(TestManagerSystemModule)
#include "tst_managersystemmodule.moc"
