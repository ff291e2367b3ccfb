/*
 * Checks the menus of the manager window entry by entry and then triggers the actions behind them:
 * the device logger, the about box, the log viewer, the manual, the style refresh, the firmware
 * dialogs and the custom controllers. A test prepares settings, style or firmware folder first,
 * builds m_window with makeWindow and reaches entries by their visible texts through menuOf and
 * entryOf. What would leave the program is caught: pages by a URL recorder, message boxes and file
 * dialogs by a prompter, firmware dialogs by a replaced runner. Because URL handlers, settings and
 * style are shared by the whole process, cleanup resets them after each test.
 */
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUdpSocket>
#include <QUrl>
#include <QtTest>
#include <memory>
#include <vector>

#include "common/style/applicationstyle.h"
#include "common/utils/uiscaler.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/logging/deviceloggingwindow.h"
#include "manager/logging/logfileview.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/updates/softwareupdatenotificationdialog.h"
#include "manager/updates/systemupdatechecker.h"
#include "manager/window/managercusconactions.h"
#include "manager/window/zormanagerwindow.h"
#include "cuscon/creator/cusconcreatorwindow.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxl/cuscon/cusconfile.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/cusconstore.h"
#include "support/managerwindowrig.h"
#include "support/menuentries.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace ManagerMenusTest {

namespace {

// Also part of the expected texts: the About entry and its box show this name, so changing it here
// means changing them too.
const QString AppName = QStringLiteral("HalcyraMenuTest");

// Records the pages that the program hands to the desktop.
class MenusUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by its name, which the tests pass to QDesktopServices as a string. It has to remain a
    // slot with this name and a single URL argument, and a rename would not be caught by the
    // compiler.
    void openUrl(const QUrl &url) { urls.append(url); }
};

// The entries of a menu that a user sees, "-" for a separator.
QStringList visibleEntries(const QMenu *menu)
{
    // Hidden actions are left out, and separators are kept as "-", so a comparison also covers
    // order and grouping.
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (action->isVisible())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// The Devices menu below its firmware entries: the custom controllers and the logger.
QStringList customControllerEntries()
{
    // Starts with a separator because the tests append this list to the firmware entries, whose
    // number differs between them.
    return {QStringLiteral("-"), QStringLiteral("Force Rescan for Custom Controllers"),
            QStringLiteral("Create Custom Controller..."), QStringLiteral("-"), QStringLiteral("Open Device Logger")};
}

using HalcyraTest::entryOf;
using HalcyraTest::menuOf;

} // namespace

// The manager window's menus and the help and view actions behind them, and
// the update check, log viewer and device logger that the window owns.
class TestManagerMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menusFollowTheFlagsAndTheUpdateAddress_data();
    void menusFollowTheFlagsAndTheUpdateAddress();
    void showOfflineDevicesUncheckedHidesOfflineRowsAtOnce();
    void openDeviceLoggerShowsTheLogger();
    void aboutShowsTheVersionsAndTheRunningQt();
    void viewApplicationLogReloadsEachTime();
    void changelogAndManualOpenTheirPages();
    void manualBesideTheProgramHoldsTheReadmesUserSections();
    void refreshStyleReadsTheLiveStyleAgain();
    void firmwareEntriesOpenTheBatchDialogs();
    void customControllerEntriesAndTheCreateButton();
    void forceRescanFindsANewController();
    void loadFromFileOpensTheCreator_data();
    void loadFromFileOpensTheCreator();
    void newControllerStartsOverInTheCreator();

private:
    // The default arguments give the window of a plain user. Settings and style that affect the
    // menus have to be in place before the call.
    std::unique_ptr<ZorManagerWindow> makeWindow(bool developer = false, const QString &firmwareFolder = QString());
    // Needs m_window, since the device is added through the device manager of that window.
    Pxa::MockDevice *addDevice(quint16 type, const QString &name);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<ZorManagerWindow> m_window;
    // Filled by the helpers that add demo devices. In cleanup the window is released before them,
    // so it does not outlive devices that it still knows.
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
    std::unique_ptr<QUdpSocket> m_silentPort;
};

void TestManagerMenus::initTestCase()
{
    useEmptyTestSettings(AppName);
    // A fixed version makes the text of the about box predictable; it is expected there as
    // "Version: 1.1.3".
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.3"));
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestManagerMenus::init()
{
    PxaGui::UiScaler::setScaleFactor(1.0);
    QSettings().clear();
}

// The order matters: the device manager is told about the end, then the window goes, then the
// devices it worked with, and last the state shared by the process, so that nothing is written to
// the settings after they were cleared.
void TestManagerMenus::cleanup()
{
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    m_devices.clear();
    QSettings().clear();
    // The handlers are registered for the whole process, while the recorders they point to are
    // local to single tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // An empty path takes back the live style folder that a test may have set, whose temporary
    // directory no longer exists by now.
    initApplicationStyle(QString());
}

std::unique_ptr<ZorManagerWindow> TestManagerMenus::makeWindow(bool developer, const QString &firmwareFolder)
{
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.developer = developer;
    // Without a folder of its own the window keeps the one chosen by loopbackManagerServices.
    if (!firmwareFolder.isEmpty())
        services.firmwareFolder = firmwareFolder;
    return std::make_unique<ZorManagerWindow>(services);
}

Pxa::MockDevice *TestManagerMenus::addDevice(quint16 type, const QString &name)
{
    return addDemoDevice(m_registry.get(), m_window->deviceManager(), m_devices, type, name);
}

// Each row combines three switches with the menus they should lead to. Comparing the rows shows
// that each switch touches one menu: developer the support submenu, the update address the Help
// menu, live styling the View menu.
void TestManagerMenus::menusFollowTheFlagsAndTheUpdateAddress_data()
{
    QTest::addColumn<bool>("developer");
    QTest::addColumn<bool>("updateAddress");
    QTest::addColumn<bool>("liveStyling");
    QTest::addColumn<QStringList>("view");
    QTest::addColumn<QStringList>("help");
    QTest::addColumn<QStringList>("support");

    const QString about = QStringLiteral("About Kelvorn HalcyraMenuTest...");
    // The scenario tool comes first, apart from the device table's entry.
    const QStringList offline{QStringLiteral("Open ORV"), QStringLiteral("-"), QStringLiteral("Show Offline Devices")};
    // The same entries as in the offline list, followed by a separator and the refresh entry.
    const QStringList viewLive{QStringLiteral("Open ORV"), QStringLiteral("-"), QStringLiteral("Show Offline Devices"),
                               QStringLiteral("-"), QStringLiteral("Refresh Application Style (INCOMPLETE)")};
    // The window's own controller module shows its virtual device manager.
    const QString virtualDevices = QStringLiteral("Show Virtual Device Manager");
    const QStringList help{QStringLiteral("Demo Devices"), virtualDevices, QStringLiteral("-"), about,
                           QStringLiteral("Open Manual"), QStringLiteral("-"), QStringLiteral("Technical Support")};
    // Differs from the list above by the changelog entry alone, which sits between the about and
    // the manual entry.
    const QStringList helpWithChangelog{QStringLiteral("Demo Devices"), virtualDevices, QStringLiteral("-"), about,
                                        QStringLiteral("View Changelog"), QStringLiteral("Open Manual"),
                                        QStringLiteral("-"), QStringLiteral("Technical Support")};
    const QStringList exportOnly{QStringLiteral("Export application logs...")};
    const QStringList bothLogs{QStringLiteral("View application log"), QStringLiteral("Export application logs...")};

    QTest::newRow("plain") << false << false << false << offline << help << exportOnly;
    QTest::newRow("developer") << true << false << false << offline << help << bothLogs;
    QTest::newRow("update address") << false << true << false << offline << helpWithChangelog << exportOnly;
    // Both switches together, to see that neither of them hides what the other one adds.
    QTest::newRow("developer, update address") << true << true << false << offline << helpWithChangelog << bothLogs;
    QTest::newRow("live styling") << false << false << true << viewLive << help << exportOnly;
}

void TestManagerMenus::menusFollowTheFlagsAndTheUpdateAddress()
{
    QFETCH(bool, developer);
    QFETCH(bool, updateAddress);
    QFETCH(bool, liveStyling);
    QFETCH(QStringList, view);
    QFETCH(QStringList, help);
    QFETCH(QStringList, support);

    // An update server on loopback that only counts the connections it gets.
    QTcpServer server;
    // Port 0 lets the system pick a free port; the address stored below is built from the port it
    // chose.
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // Stored before the window is made, because the menus are compared right after its
    // construction and the window itself starts the request to the server.
    if (updateAddress)
        QSettings().setValue(QLatin1String(SystemUpdateChecker::kAddressKey),
                             QStringLiteral("http://127.0.0.1:%1/updates/").arg(server.serverPort()));
    // Declared outside the condition so that the folder still exists while the window uses it; in
    // the rows without live styling it stays unused.
    QTemporaryDir styling;
    if (liveStyling) {
        initApplicationStyle(styling.path());
        PxaGui::UiScaler::setScaleFactor(1.0);
    }

    m_window = makeWindow(developer);
    QMenuBar *bar = m_window->menuBar();
    QStringList titles;
    for (const QAction *action : bar->actions()) {
        if (action->isVisible())
            titles << action->text();
    }
    // The ampersands mark the keyboard mnemonics and belong to the action texts, so the comparison
    // covers them too.
    QCOMPARE(titles, (QStringList{"&File", "&Devices", "&View", "&Help"}));
    // The window's run makes the installed library: presets are browsed from files and from it.
    QMenu *fileMenu = menuOf(m_window.get(), QStringLiteral("&File"));
    QCOMPARE(visibleEntries(fileMenu), QStringList{QStringLiteral("Browse Speaker Presets...")});
    QCOMPARE(visibleEntries(entryOf(fileMenu, QStringLiteral("Browse Speaker Presets..."))->menu()),
             (QStringList{QStringLiteral("... from File"), QStringLiteral("... from Local Library")}));
    // No firmware ships with the test: only the custom upload is offered.
    QCOMPARE(visibleEntries(menuOf(m_window.get(), QStringLiteral("&Devices"))),
             QStringList{QStringLiteral("Upload Custom Firmware on Multiple Devices...")} + customControllerEntries());
    QMenu *viewMenu = menuOf(m_window.get(), QStringLiteral("&View"));
    QCOMPARE(viewMenu->parent(), m_window.get());
    QCOMPARE(visibleEntries(viewMenu), view);
    // The entry is a toggle that starts out checked, which means that offline devices are listed
    // by default.
    QVERIFY(entryOf(viewMenu, QStringLiteral("Show Offline Devices"))->isCheckable());
    QVERIFY(entryOf(viewMenu, QStringLiteral("Show Offline Devices"))->isChecked());
    QMenu *helpMenu = menuOf(m_window.get(), QStringLiteral("&Help"));
    QCOMPARE(visibleEntries(helpMenu), help);
    QCOMPARE(visibleEntries(entryOf(helpMenu, QStringLiteral("Technical Support"))->menu()), support);

    // The window owns its services and asks the update server only when it has an address.
    QCOMPARE(m_window->updateChecker()->parent(), m_window.get());
    QCOMPARE(m_window->logFileView()->parent(), m_window.get());
    QCOMPARE(m_window->updateNotificationDialog()->parent(), m_window.get());
    QCOMPARE(m_window->deviceLoggingWindow()->parent(), m_window.get());
    // A pending connection is proof enough of the request. The server never answers, so no update
    // result comes into this test.
    if (updateAddress)
        QTRY_VERIFY(server.hasPendingConnections());

    // One picture is enough, and this row is the one whose Help menu has both the changelog entry
    // and the fuller support submenu.
    if (developer && updateAddress) {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // popup() returns at once, whereas exec() would block the test until the menu is closed.
        helpMenu->popup(m_window->mapToGlobal(QPoint(m_window->width() / 2, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(helpMenu));
        SAVE_SCREENSHOT(helpMenu, QStringLiteral("managerwindow_help_menu"));
        helpMenu->close();
    }
}

void TestManagerMenus::showOfflineDevicesUncheckedHidesOfflineRowsAtOnce()
{
    m_window = makeWindow();
    addDevice(176, QStringLiteral("A"));
    Pxa::MockDevice *b = addDevice(128, QStringLiteral("B"));
    addDevice(273, QStringLiteral("C"));
    // Only the middle device goes offline, so hiding it must join the rows before and after it.
    b->setOnline(false);
    const QAbstractItemModel *table = m_window->deviceSortFilterModel();
    // Confirms that the offline device is counted while the entry is checked; without this the 2
    // below would prove little.
    QCOMPARE(table->rowCount(), 3);

    QAction *showOffline = entryOf(menuOf(m_window.get(), QStringLiteral("&View")), QStringLiteral("Show Offline Devices"));
    showOffline->trigger();
    QVERIFY(!showOffline->isChecked());
    // Compared without waiting, as the filter has to act within the trigger. Of A, B and C, the
    // rows A and C remain.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->index(0, 0).data().toString(), QStringLiteral("A"));
    QCOMPARE(table->index(1, 0).data().toString(), QStringLiteral("C"));
    showOffline->trigger();
    QCOMPARE(table->rowCount(), 3);
}

void TestManagerMenus::openDeviceLoggerShowsTheLogger()
{
    m_window = makeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    DeviceLoggingWindow *logger = m_window->deviceLoggingWindow();
    // The logger window exists from the start but is hidden, so triggering the entry only has to
    // show it.
    QVERIFY(!logger->isVisible());
    entryOf(menuOf(m_window.get(), QStringLiteral("&Devices")), QStringLiteral("Open Device Logger"))->trigger();
    QVERIFY(logger->isVisible());
    QCOMPARE(logger->windowTitle(), QStringLiteral("Device Logger"));
    // Showing the window must not start a recording by itself.
    QVERIFY(!logger->isLogging());
    QVERIFY(QTest::qWaitForWindowExposed(logger));
    SAVE_SCREENSHOT(logger, QStringLiteral("managerwindow_device_logger"));
}

void TestManagerMenus::aboutShowsTheVersionsAndTheRunningQt()
{
    m_window = makeWindow();
    RecordingPrompterGuard guard;
    entryOf(menuOf(m_window.get(), QStringLiteral("&Help")), QStringLiteral("About Kelvorn HalcyraMenuTest..."))
        ->trigger();
    // The box is recorded inside trigger(), so exactly one is expected right away.
    QCOMPARE(guard->boxes.size(), 1);
    const RecordingPrompter::Box box = guard->boxes.first();
    QCOMPARE(box.parent.data(), m_window.get());
    QCOMPARE(box.title, QStringLiteral("About Kelvorn HalcyraMenuTest"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(box.text.startsWith(QStringLiteral("<h1>Kelvorn HalcyraMenuTest</h1>\n<p>Version: 1.1.3</p>\n"
                                                "<p>DDD Version: 8</p>\n<p>Kelvorn HalcyraMenuTest is made possible "
                                                "by the following pieces of software:</p>")),
             qPrintable(box.text));
    // qVersion() gives the version of the Qt library that is running, which can differ from the
    // one the program was compiled against.
    QVERIFY(box.text.contains(QStringLiteral("<li>Qt %1, licensed under").arg(QString::fromLatin1(qVersion()))));
    // The name of the library doubles as the failure message, so a missing entry is named in the
    // test output.
    for (const char *library : {"Qwt", "Boost", "Armadillo", "SQLite"})
        QVERIFY2(box.text.contains(QStringLiteral("<li>") + QLatin1String(library)), library);
    // A placeholder such as %1 that was never filled in would leave its percent sign in the text.
    QVERIFY(!box.text.contains(QLatin1Char('%')));

    // The box as the desktop shows it.
    QMessageBox shown(box.icon, box.title, box.text, box.buttons, m_window.get());
    // Shown without exec(), so the test goes on and can take the picture.
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    SAVE_SCREENSHOT(&shown, QStringLiteral("managerwindow_about"));
}

void TestManagerMenus::viewApplicationLogReloadsEachTime()
{
    // Made with the developer flag, since the entry for viewing the log is not visible without it.
    m_window = makeWindow(true);
    QMenu *support = entryOf(menuOf(m_window.get(), QStringLiteral("&Help")), QStringLiteral("Technical Support"))->menu();
    QAction *viewLog = entryOf(support, QStringLiteral("View application log"));
    LogFileView *view = m_window->logFileView();
    QVERIFY(!view->isVisible());
    viewLog->trigger();
    QVERIFY(view->isVisible());
    auto *text = view->findChild<QPlainTextEdit *>();
    QVERIFY(text);
    // The text has to be there directly after the trigger, which means that the log is loaded
    // synchronously.
    const QString loaded = text->toPlainText();
    QVERIFY(!loaded.isEmpty());
    // Open already: the entry loads the log again.
    text->setPlainText(QStringLiteral("stale"));
    // The view is open at this point, so this tests the reload and not the opening. The marker
    // text from above must have been replaced.
    viewLog->trigger();
    QVERIFY(view->isVisible());
    QVERIFY(text->toPlainText() != QStringLiteral("stale"));
    QVERIFY(QTest::qWaitForWindowExposed(view));
    SAVE_SCREENSHOT(view, QStringLiteral("managerwindow_application_log"));
}

void TestManagerMenus::changelogAndManualOpenTheirPages()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // Needed before the window is made: without an update address the Help menu has no changelog
    // entry to trigger.
    QSettings().setValue(QLatin1String(SystemUpdateChecker::kAddressKey),
                         QStringLiteral("http://127.0.0.1:%1/updates/").arg(server.serverPort()));
    m_window = makeWindow();
    MenusUrlRecorder browser;
    // One recorder serves both schemes: the changelog comes as an http address and the manual as a
    // local file. Neither reaches a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "openUrl");
    QMenu *help = menuOf(m_window.get(), QStringLiteral("&Help"));
    entryOf(help, QStringLiteral("View Changelog"))->trigger();
    entryOf(help, QStringLiteral("Open Manual"))->trigger();
    // The list keeps the order of the calls, so the changelog has to be first and the manual
    // second, with nothing opened besides them.
    QCOMPARE(browser.urls,
             (QList<QUrl>{m_window->updateNotificationDialog()->changelogUrl(),
                          QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/doc/index.htm"))}));
    QVERIFY(browser.urls.first().toString().startsWith(
        QStringLiteral("http://127.0.0.1:%1/updates/").arg(server.serverPort())));
}

// The manual that "Open Manual" opens ships beside the program: one HTML page
// made from the README's sections for its users, none of the developers' ones.
void TestManagerMenus::manualBesideTheProgramHoldsTheReadmesUserSections()
{
    // Where the entry looks, relative to the program's folder.
    m_window = makeWindow();
    MenusUrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "openUrl");
    entryOf(menuOf(m_window.get(), QStringLiteral("&Help")), QStringLiteral("Open Manual"))->trigger();
    QCOMPARE(browser.urls.size(), 1);
    // The entry points to a place beside the running test, not beside the program. Taking the path
    // relative to the test's folder gives doc/index.htm, which is then looked up below
    // HALCYRA_PROGRAM_DIR.
    const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(browser.urls.at(0).toLocalFile());
    // An empty name would make QDir stand for the current directory, and the check would look for
    // the manual in an arbitrary place.
    QVERIFY(!qEnvironmentVariableIsEmpty("HALCYRA_PROGRAM_DIR"));
    const QString manual = QDir(qEnvironmentVariable("HALCYRA_PROGRAM_DIR")).filePath(relative);
    QVERIFY2(QFileInfo(manual).isFile(), qPrintable(manual));

    // The README's headings, read here on their own.
    QFile readmeFile(qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/README.md"));
    QVERIFY(readmeFile.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(readmeFile.readAll());
    QStringList headings;
    // With the multiline option ^ matches at each line start. The blank after the two signs keeps
    // deeper headings out: in "### Name" a third sign stands where the blank is required.
    auto it = QRegularExpression(QStringLiteral("^## (.+)$"), QRegularExpression::MultilineOption).globalMatch(readme);
    while (it.hasNext())
        headings << it.next().captured(1);
    // The sections meant for users, in the order in which the manual has to present them. A
    // section added to or renamed in the manual must be changed here as well.
    const QStringList user{QStringLiteral("A first tour in demo mode"), QStringLiteral("Command-line options"),
                           QStringLiteral("Where the program keeps its files (Linux)"),
                           QStringLiteral("What it does not do")};
    // Checked against the README first, so a heading renamed there is reported by its name and not
    // as a difference in the manual.
    for (const QString &heading : user)
        QVERIFY2(headings.contains(heading), qPrintable(heading));

    QFile manualFile(manual);
    QVERIFY(manualFile.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(manualFile.readAll());
    QStringList sections;
    // The lazy group ends at the nearest closing tag, so each heading is captured separately even
    // if several stand on one line.
    it = QRegularExpression(QStringLiteral("<h2[^>]*>(.*?)</h2>")).globalMatch(html);
    while (it.hasNext())
        sections << it.next().captured(1);
    // Equality of the lists demands the same sections in the same order, with no extra one among
    // them.
    QCOMPARE(sections, user);

    // A stock HTML parser reads it without a complaint.
    QProcess lint;
    lint.start(QStringLiteral("/usr/bin/xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), manual});
    // Also false when the program cannot be started, so the test needs xmllint at exactly this
    // path.
    QVERIFY(lint.waitForFinished(30000));
    QCOMPARE(lint.exitCode(), 0);
    // The exit code by itself would miss complaints that are merely printed, so the error output
    // has to be empty too.
    QCOMPARE(lint.readAllStandardError(), QByteArray());

    // As a browser shows it: every option of the README's table and no
    // section of the developers.
    QTextBrowser page;
    // Lets the page find files that it names relative to its own folder.
    page.setSearchPaths({QFileInfo(manual).absolutePath()});
    page.setSource(QUrl::fromLocalFile(manual));
    const QString text = page.toPlainText();
    // Matches table rows that begin with an option in backquotes and captures its two hyphens with
    // the letters or underscores after them.
    it = QRegularExpression(QStringLiteral("^\\| `(--[a-z_A-Z]+)"), QRegularExpression::MultilineOption).globalMatch(readme);
    int options = 0;
    while (it.hasNext()) {
        const QString option = it.next().captured(1);
        QVERIFY2(text.contains(option), qPrintable(option));
        ++options;
    }
    // If the table changed its form and no row matched, the loop above would pass without checking
    // anything; the count prevents that.
    QVERIFY(options > 0);
    // The search runs over the whole text and not just the headings, so a developer heading must
    // not turn up in the prose of the user sections either.
    for (const QString &heading : headings) {
        if (!user.contains(heading))
            QVERIFY2(!text.contains(heading), qPrintable(heading));
    }
    // A user of an installed program reads what to do there: the program's
    // own command, and where the definition source of the tour is found.
    QVERIFY(text.contains(QLatin1String("halcyra --d3mo")));
    QVERIFY(text.contains(QLatin1String("comes with the source tree, not with an installed program")));
    page.resize(900, 1400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    SAVE_SCREENSHOT(&page, QStringLiteral("manual_page"));
}

void TestManagerMenus::refreshStyleReadsTheLiveStyleAgain()
{
    QTemporaryDir styling;
    initApplicationStyle(styling.path());
    PxaGui::UiScaler::setScaleFactor(1.0);
    m_window = makeWindow();
    // The colour must be absent first, otherwise finding it after the refresh would prove nothing.
    QVERIFY(!m_window->styleSheet().contains(QStringLiteral("#123456")));
    {
        // The file is closed at the end of this block, which puts its contents on the disk before
        // the refresh reads them.
        QFile sheet(QDir(styling.path()).filePath(QStringLiteral("style.qss")));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        // The rule selects the window by class and object name. The colour serves as a marker that
        // is easy to find in the style sheet.
        QVERIFY(sheet.write("QMainWindow#ZorManagerWindow { background: #123456; }\n") > 0);
    }
    entryOf(menuOf(m_window.get(), QStringLiteral("&View")), QStringLiteral("Refresh Application Style (INCOMPLETE)"))
        ->trigger();
    // Checked directly after the trigger, so the refresh has to read the file and apply it in the
    // same call.
    QVERIFY(m_window->styleSheet().contains(QStringLiteral("#123456")));
}

// With shipped firmware both batch entries show; each opens its dialog
// through the window's firmware update helper, the upload after a file.
void TestManagerMenus::firmwareEntriesOpenTheBatchDialogs()
{
    QTemporaryDir firmware;
    QFile file(QDir(firmware.path()).filePath(QStringLiteral("fw-01-200-v1.3.0.0.sfwu")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(")QOJ)FWU firmware") > 0);
    // Closed before the window is made, so that the complete file is in the folder when the window
    // looks for firmware.
    file.close();
    RecordingPrompterGuard prompter;
    m_window = makeWindow(false, firmware.path());
    QMenu *devices = menuOf(m_window.get(), QStringLiteral("&Devices"));
    QCOMPARE(visibleEntries(devices),
             (QStringList{QStringLiteral("Update Firmware on Multiple Devices..."),
                          QStringLiteral("Upload Custom Firmware on Multiple Devices...")}
              + customControllerEntries()));
    QStringList run;
    QWidget *parent = nullptr;
    QVERIFY(m_window->firmwareUpdateHelper());
    // The runner takes the place of executing the dialog, which would wait for a user. It notes
    // the class and the parent and answers Rejected, as if the user had cancelled, so no update is
    // carried out.
    m_window->firmwareUpdateHelper()->setDialogRunner([&](QDialog *dialog) {
        run << QString::fromLatin1(dialog->metaObject()->className());
        parent = dialog->parentWidget();
        return int(QDialog::Rejected);
    });
    entryOf(devices, QStringLiteral("Update Firmware on Multiple Devices..."))->trigger();
    // The first entry goes straight to its dialog. The class is compared by its name, which spares
    // the test the headers of the dialogs.
    QCOMPARE(run, QStringList{"BatchFwUpdateDialog"});
    QCOMPARE(parent, m_window.get());
    // Set only now, because the upload entry asks for a file first and hands over to its dialog
    // after that.
    prompter->fileAnswer = file.fileName();
    entryOf(devices, QStringLiteral("Upload Custom Firmware on Multiple Devices..."))->trigger();
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.at(0).caption, QStringLiteral("Choose Firmware..."));
    // The list has grown by one entry, so the second action opened its own dialog exactly once.
    QCOMPARE(run, (QStringList{"BatchFwUpdateDialog", "BatchFwUploadDialog"}));
}

// Below the firmware entries: the rescan and the submenu that starts a
// custom controller, which is also the drop-down menu of the custom-controller
// table's create button; the button is shown and enabled with the submenu.
void TestManagerMenus::customControllerEntriesAndTheCreateButton()
{
    m_window = makeWindow();
    QMenu *devices = menuOf(m_window.get(), QStringLiteral("&Devices"));
    QAction *rescan = entryOf(devices, QStringLiteral("Force Rescan for Custom Controllers"));
    QVERIFY(rescan);
    QVERIFY(!rescan->icon().isNull());
    QMenu *create = entryOf(devices, QStringLiteral("Create Custom Controller..."))->menu();
    QVERIFY(create);
    QCOMPARE(visibleEntries(create), (QStringList{QStringLiteral("New Controller"), QStringLiteral("Load from File")}));
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("cusConCreateButton"));
    QVERIFY(button);
    // Button and submenu share one and the same menu object, so an entry added to it appears in
    // both places.
    QCOMPARE(button->menu(), create);

    // The window is never shown in this test, so isVisible() would be false in any case.
    // isHidden() tells whether the button itself was hidden.
    QVERIFY(!button->isHidden());
    QVERIFY(button->isEnabled());
    // From here on only the submenu's action is changed, and the button has to follow: first
    // disabled, then hidden, then both taken back.
    create->menuAction()->setEnabled(false);
    QVERIFY(!button->isEnabled());
    create->menuAction()->setVisible(false);
    QVERIFY(button->isHidden());
    create->menuAction()->setVisible(true);
    create->menuAction()->setEnabled(true);
    QVERIFY(!button->isHidden());
    QVERIFY(button->isEnabled());
}

// A controller stored on a device after its list was read is found on the
// rescan that the entry asks for.
void TestManagerMenus::forceRescanFindsANewController()
{
    m_window = makeWindow();
    Pxl::Cus::Manager *manager = m_window->cusConManager();
    // Set up before the device is added, so that the list fetched on its discovery is counted as
    // well.
    QSignalSpy lists(manager, &Pxl::Cus::Manager::receivedListFromDevice);
    m_devices = demoAmplifiers(m_registry.get(), m_window->deviceManager(), 1);
    Pxa::MockDevice *amp = m_devices.front().get();
    QTRY_VERIFY(amp->isOnline());
    // The list the device was asked for when it was found is in.
    QTRY_COMPARE(lists.count(), 1);
    auto definition = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Late"), QColor(Qt::red));
    Pxa::CusConCtlDefinition level;
    level.name = "Level";
    level.type = Pxa::Gain;
    // Ties the control to the demo amplifier by its unique id, on channel 0 of the input.
    level.connections.append({amp->uniqueId(), Pxa::TIAddr{"device", "input", 0}});
    definition->addControl(level);
    // Written to the device without going through the manager, which therefore cannot know about
    // it yet. The two checks below hold that state fixed: no syncer, and still a single list.
    QVERIFY(storeCusConDefinition(amp, definition));
    QVERIFY(!manager->syncerByName(definition->id()));
    QCOMPARE(lists.count(), 1);

    entryOf(menuOf(m_window.get(), QStringLiteral("&Devices")), QStringLiteral("Force Rescan for Custom Controllers"))
        ->trigger();
    // The steps after the trigger are waited for in the order in which they happen: the second
    // list arrives, the manager has a syncer for the new id, and the overview gets its row.
    QTRY_COMPARE(lists.count(), 2);
    QTRY_VERIFY(manager->syncerByName(definition->id()));
    QTRY_COMPARE(m_window->cusConOverviewModel()->rowCount(), 1);
}

// Empty content makes the test write a valid controller file; other text is written as it stands.
// The last two columns tell whether the user picks the file and whether the creator should open.
void TestManagerMenus::loadFromFileOpensTheCreator_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("opened");
    QTest::newRow("controller file") << QString() << true << true;
    QTest::newRow("unreadable file") << QStringLiteral("{ not a controller") << true << false;
    QTest::newRow("cancelled") << QString() << false << false;
}

// "Load from File" asks for a "hycd" file in the last folder; a readable file
// opens its design (no clone) in the creator and remembers the folder, an
// unreadable one is reported and changes nothing.
void TestManagerMenus::loadFromFileOpensTheCreator()
{
    QFETCH(QString, content);
    QFETCH(bool, chosen);
    QFETCH(bool, opened);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("stage.hycd"));
    if (content.isEmpty()) {
        Pxa::CusConDefinition definition(QStringLiteral("Stage"), QColor(Qt::blue));
        Pxa::CusConCtlDefinition level;
        level.name = "Level";
        level.type = Pxa::Gain;
        definition.addControl(level);
        // The valid file comes from the program's own writer, so the test does not carry a copy of
        // the format.
        Pxl::Cus::saveCusConFile(definition, nullptr, path);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content.toUtf8()) > 0);
    }
    // A folder that none of the rows produces, which serves twice: the dialog has to start in it,
    // and it shows afterwards whether the setting was overwritten.
    QSettings().setValue(QStringLiteral("cusConPath"), QStringLiteral("/before"));
    RecordingPrompterGuard prompter;
    // An empty answer plays the part of a cancelled dialog.
    prompter->fileAnswer = chosen ? path : QString();
    m_window = makeWindow();
    CusConCreatorWindow *creator = m_window->customControllerActions()->creator();
    QMenu *create =
        entryOf(menuOf(m_window.get(), QStringLiteral("&Devices")), QStringLiteral("Create Custom Controller..."))->menu();
    // Has to be announced before the action runs. QtTest also fails the test if the announced
    // warning does not come, so this checks that it is logged.
    if (!content.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not readable")));

    entryOf(create, QStringLiteral("Load from File"))->trigger();
    // The dialog is asked for in all three rows, also in the cancelled one, before anything else
    // is decided.
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.at(0).caption, QStringLiteral("Create new Custom Controller from File..."));
    QCOMPARE(prompter->fileDialogs.at(0).directory, QStringLiteral("/before"));
    QCOMPARE(prompter->fileDialogs.at(0).filter, QStringLiteral("Custom Controller (*.hycd)"));
    QCOMPARE(creator->isVisible(), opened);
    // The folder is remembered only after a successful load; for a cancelled choice and an
    // unreadable file the old value stays.
    QCOMPARE(QSettings().value(QStringLiteral("cusConPath")).toString(),
             opened ? folder.path() : QStringLiteral("/before"));
    if (opened) {
        QVERIFY(prompter->boxes.isEmpty());
        QCOMPARE(creator->findChild<QLineEdit *>(QStringLiteral("controllerNameEdit"))->text(), QStringLiteral("Stage"));
        QCOMPARE(creator->definitionModel()->rowCount(), 1);
        // A design loaded from a file belongs to no controller on a device, and as nothing was
        // edited yet it must not count as changed.
        QVERIFY(!creator->trackedSyncer());
        QVERIFY(!creator->isDirty());
        creator->hide();
    } else if (chosen) {
        // Only the file that was chosen but could not be read leads to a box. A cancelled dialog,
        // handled below, stays silent.
        QCOMPARE(prompter->boxes.size(), 1);
        QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Critical);
        QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Unreadable Custom Controller"));
        QCOMPARE(prompter->boxes.at(0).text,
                 QStringLiteral("The file \"%1\" could not be read as a Custom Controller definition.").arg(path));
    } else {
        QVERIFY(prompter->boxes.isEmpty());
    }
}

// "New Controller" replaces what the creator shows with an empty design.
void TestManagerMenus::newControllerStartsOverInTheCreator()
{
    m_window = makeWindow();
    CusConCreatorWindow *creator = m_window->customControllerActions()->creator();
    Pxa::CusConDefinition old(QStringLiteral("Old"), QColor(Qt::blue));
    Pxa::CusConCtlDefinition level;
    level.name = "Level";
    level.type = Pxa::Gain;
    old.addControl(level);
    creator->loadDefinition(old, false);
    // Makes sure that there is something to replace, so that the count of 0 after the action means
    // that the design was emptied.
    QCOMPARE(creator->definitionModel()->rowCount(), 1);
    QMenu *create =
        entryOf(menuOf(m_window.get(), QStringLiteral("&Devices")), QStringLiteral("Create Custom Controller..."))->menu();

    entryOf(create, QStringLiteral("New Controller"))->trigger();
    QTRY_VERIFY(creator->isVisible());
    QCOMPARE(creator->definitionModel()->rowCount(), 0);
    // Only the beginning of the generated name is compared; what follows it is left open.
    QVERIFY(creator->findChild<QLineEdit *>(QStringLiteral("controllerNameEdit"))->text().startsWith(
        QStringLiteral("CusCon ")));
    QVERIFY(QTest::qWaitForWindowExposed(creator));
    SAVE_SCREENSHOT(creator, QStringLiteral("managerwindow_new_custom_controller"));
    creator->hide();
}

} // namespace ManagerMenusTest

using ManagerMenusTest::TestManagerMenus;

// The using-declaration above lets the macro take the plain class name although the class lives in
// a namespace. The moc output is included for the two classes with Q_OBJECT that are declared in
// this source file.
HALCYRA_WIDGET_TEST_MAIN(TestManagerMenus)
#include "tst_managermenus.moc"
