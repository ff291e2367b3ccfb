/*
 * Runs the manager window on a temporary data folder and checks that speaker definition files end
 * up in its library, whether picked from the File menu, named in a message or passed to openFile.
 * For each test, init makes a fresh folder and clears the settings, makeWindow builds the window
 * into m_window, and cleanup takes both down again. File dialogs and message boxes go to a
 * recording prompter, so a test sets fileAnswer before it triggers an action and reads the
 * recorded boxes afterwards. The outcome of an install is polled for with timeouts, since it is
 * not expected as soon as the call returns.
 */
#include <QtTest>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>

#include "common/utils/uiscaler.h"
#include "manager/definitions/dddmanagerwindow.h"
#include "manager/definitions/dsdmanagerwindow.h"
#include "manager/window/zormanagerwindow.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/hysdfiles.h"
#include "support/managerwindowrig.h"
#include "support/presetlibfiles.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace {

const QString ManagerDefinitionsAppName = QStringLiteral("TestManagerDefinitions");

} // namespace

// The definition managers as the manager window offers them: its File menu
// and the files handed to it by a later start.
class TestManagerDefinitions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileMenuOpensTheManagers();
    void definitionFileFromALaterStartIsInstalled();

private:
    std::unique_ptr<ZorManagerWindow> makeWindow();

    // The windows get a raw pointer to the registry through their services. Members are destroyed
    // in reverse order, so the registry, declared first, outlives m_window.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    // Its local port number goes into the services of each window, so the socket has to live as
    // long as the tests run.
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<ZorManagerWindow> m_window;
};

void TestManagerDefinitions::initTestCase()
{
    useEmptyTestSettings(ManagerDefinitionsAppName);
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestManagerDefinitions::init()
{
    PxaGui::UiScaler::setScaleFactor(1.0);
    QSettings().clear();
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
}

// A failed check returns from the test function early, so the window may not have been made yet
// when this runs.
void TestManagerDefinitions::cleanup()
{
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    // The window goes before the folder that it was given as its data folder. The settings are
    // cleared last, so that nothing written while the window closes reaches the next test.
    m_window.reset();
    m_data.reset();
    QSettings().clear();
}

std::unique_ptr<ZorManagerWindow> TestManagerDefinitions::makeWindow()
{
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    services.openScenarioState = true;
    return std::make_unique<ZorManagerWindow>(services);
}

void TestManagerDefinitions::fileMenuOpensTheManagers()
{
    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    QVERIFY(m_window->scenarioState());
    QVERIFY(m_window->dsdManagerWindow() && m_window->dddManagerWindow());
    // Being a child of the window, the definition manager is deleted together with it.
    QCOMPARE(m_window->dsdManagerWindow()->parent(), m_window.get());

    auto *install = m_window->findChild<QAction *>("installSpeakerDefinitionAction");
    auto *manage = m_window->findChild<QAction *>("manageSpeakerDefinitionsAction");
    auto *installDdd = m_window->findChild<QAction *>("installDspDefinitionAction");
    auto *manageDdd = m_window->findChild<QAction *>("manageDspDefinitionsAction");
    QVERIFY(install && manage && installDdd && manageDdd);
    QCOMPARE(install->text(), QString("Install Speaker Definition..."));
    QCOMPARE(manage->text(), QString("Manage Speaker Definitions..."));
    QVERIFY(install->isVisible() && manage->isVisible());
    // The DSP definitions are managed from the scenario tool.
    QVERIFY(!installDdd->isVisible() && !manageDdd->isVisible());
    QMenu *fileMenu = m_window->findChild<QMenu *>("fileMenu");
    QVERIFY(fileMenu);
    // Separators are noted as "--", so the comparison covers the grouping and the order of the
    // entries as well as their texts.
    QStringList visible;
    for (const QAction *action : fileMenu->actions()) {
        if (action->isVisible())
            visible << (action->isSeparator() ? QString("--") : action->text());
    }
    QCOMPARE(visible, (QStringList{"Install Speaker Definition...", "Manage Speaker Definitions...", "--",
                                   "Browse Speaker Presets..."}));

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    manage->trigger();
    QTRY_VERIFY(m_window->dsdManagerWindow()->isVisible());
    settleForScreenshot(m_window->dsdManagerWindow());
    SAVE_SCREENSHOT(m_window->dsdManagerWindow(), "managerwindow_speaker_definitions");

    // The install entry asks for a file with the window as parent.
    const QString path = m_data->filePath("fresh.hysd");
    // The id given here, kv.fresh, is also the name that the installed definition gets under
    // speaker_library, which is what the test waits for below.
    QVERIFY(HalcyraTest::writeDemoHysd(path, HalcyraTest::demoDefinitionAs("kv.fresh", 1)));
    prompter->fileAnswer = path;
    install->trigger();
    // The file dialog is asked for within trigger(), so its record is checked without waiting. The
    // installed file and the message box come later and are each waited for.
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_data->filePath("speaker_library/kv.fresh")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 10000);
    QCOMPARE(prompter->boxes.first().title, QString("Speaker Definition Installed"));
}

void TestManagerDefinitions::definitionFileFromALaterStartIsInstalled()
{
    RecordingPrompterGuard prompter;
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The umlaut and the Greek letter show that the path survives the trip through the UTF-8 bytes
    // of the message.
    const QString path = m_data->filePath("Bühne Ω.hysd");
    QVERIFY(HalcyraTest::writeDemoHysd(path, HalcyraTest::demoDefinitionAs("kv.later", 2)));
    m_window->handleApplicationMessage(QByteArrayLiteral("open:") + path.toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_data->filePath("speaker_library/kv.later")), 10000);
    // A definition handed over is installed and the install told.
    QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 10000);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Information);
    QCOMPARE(prompter->boxes.first().title, QString("Speaker Definition Installed"));
    QCOMPARE(prompter->boxes.first().text, QString("The speaker definition Demo line (kv.later) has been installed."));
    // Emptied so that the single box expected below can only come from the junk file.
    prompter->boxes.clear();
    // A file that cannot be checked is refused with the manager as parent.
    const QString junk = m_data->filePath("junk.hysd");
    QFile file(junk);
    // write() returns the number of bytes taken, so 4 means that the whole word was accepted.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("junk") == 4);
    file.close();
    m_window->openFile(junk);
    QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 10000);
    QCOMPARE(prompter->boxes.first().title, QString("Error Installing Speaker Definition"));
    QCOMPARE(prompter->boxes.first().parent.data(), m_window.get());
}

HALCYRA_WIDGET_TEST_MAIN(TestManagerDefinitions)
#include "tst_managerdefinitions.moc"
