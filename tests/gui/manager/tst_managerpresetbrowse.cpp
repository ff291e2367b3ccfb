/*
 * Drives the manager window as a user would and checks which definition files lead to a preset
 * browser and which to an error box. Each test builds a new window on the shared registry and
 * port, writes a sample file by its kind into a temporary folder, and hands over the path through
 * the menu entry or directly to the window. A recording prompter answers the file question and
 * keeps the boxes, so its answer has to be set before the menu entry is triggered. Settings serve
 * as evidence too: they show which path was remembered, and they are emptied between tests.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

#include "common/utils/uiscaler.h"
#include "controller/wizard/dddbrowser.h"
#include "manager/window/zormanagerwindow.h"
#include "pxl/definitions/dsdddfacade.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/managerwindowrig.h"
#include "support/presetlibfiles.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace {

// Searches the whole object tree below the window, so browsers opened earlier count as long as
// they exist, visible or not.
QList<TarnixCon::DddBrowser *> presetBrowsersOf(QWidget *window)
{
    return window->findChildren<TarnixCon::DddBrowser *>();
}

} // namespace

// The manager's browser of the speaker presets of a definition file: the
// "... from File" entry of the File menu and files handed to the window.
class TestManagerPresetBrowse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void browsableFilesOpenTheBrowser();
    void unusableFilesAreRefused_data();
    void unusableFilesAreRefused();
    void openedDddFileShowsItsPresets();

private:
    QString file(const QString &kind);
    void browse(const QString &path);

    QTemporaryDir m_dir;
    // Declared before the window, which is built with a raw pointer to it: members are destroyed
    // in reverse order, so the registry outlives the window.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<ZorManagerWindow> m_window;
};

void TestManagerPresetBrowse::initTestCase()
{
    // Comes first so that everything set up afterwards already sees the empty settings.
    useEmptyTestSettings(QStringLiteral("test_gui_managerpresetbrowse"));
    QVERIFY(m_dir.isValid());
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
    PxaGui::UiScaler::setScaleFactor(1.0);
}

// Runs after each test function, failed ones included, so the window may still be null. The device
// manager is reached through the window and must be told to quit before the reset.
void TestManagerPresetBrowse::cleanup()
{
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    // Without this, the path remembered by a successful browse would break the later check that a
    // refused file leaves no such entry.
    QSettings().clear();
}

// Returns the path of a newly written sample file, or an empty string when the kind is unknown or
// the plain or changed sample cannot be made.
QString TestManagerPresetBrowse::file(const QString &kind)
{
    const QString folder = m_dir.path();
    if (kind == QLatin1String("amplifier ddd"))
        return HalcyraTest::writeCrossoverDdd(*m_registry, folder, "amp", 176, 4, {"p1", "p2"});
    if (kind == QLatin1String("processor ddd"))
        return HalcyraTest::writeCrossoverDdd(*m_registry, folder, "processor", 177, 4, {"p1"});
    if (kind == QLatin1String("duplicate ddd"))
        return HalcyraTest::writeCrossoverDdd(*m_registry, folder, "twice", 176, 4, {"p1", "p1"});
    if (kind == QLatin1String("definition"))
        return HalcyraTest::writeInstalledDefinition(*m_registry, folder, QStringLiteral("kv.browse"), {"p1", "p2"});
    if (kind == QLatin1String("plain definition")) {
        const QString path = QDir(folder).filePath(QStringLiteral("plain.hysd"));
        return HalcyraTest::writeDemoHysd(path, HalcyraTest::demoDefinitionAs(QStringLiteral("kv.plain"), 1)) ? path
                                                                                                              : QString();
    }
    if (kind == QLatin1String("changed ddd")) {
        // A preset row changed after signing.
        const QString path = HalcyraTest::writeCrossoverDdd(*m_registry, folder, "changed", 176, 4, {"p1"});
        {
            // A named connection leaves the default one alone. The inner block ends the life of
            // the handle and the query before removeDatabase, since Qt requires that nothing still
            // uses a connection being removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("presetbrowse"));
            db.setDatabaseName(path);
            if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("UPDATE presets SET name = 'other'")))
                return QString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("presetbrowse"));
        return path;
    }
    return QString();
}

void TestManagerPresetBrowse::browse(const QString &path)
{
    QMenu *fileMenu = m_window->findChild<QMenu *>(QStringLiteral("fileMenu"));
    QVERIFY(fileMenu);
    QAction *fromFile = m_window->findChild<QAction *>(QStringLiteral("browsePresetsFromFileAction"));
    // Visibility is checked separately because trigger() would also run a hidden action.
    QVERIFY(fromFile && fromFile->isVisible());
    Q_UNUSED(path);
    fromFile->trigger();
}

void TestManagerPresetBrowse::browsableFilesOpenTheBrowser()
{
    m_window = std::make_unique<ZorManagerWindow>(loopbackManagerServices(m_registry.get(), m_silentPort->localPort()));
    RecordingPrompterGuard prompter;
    int shown = 0;
    // The first browser stays open while the second file is browsed, so the expected count goes
    // from 1 to 2 and the last browser found is taken as the new one.
    for (const QString &kind : {QStringLiteral("amplifier ddd"), QStringLiteral("definition")}) {
        const QString path = file(kind);
        QVERIFY(!path.isEmpty());
        prompter->fileAnswer = path;
        browse(path);
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
        QCOMPARE(prompter->fileDialogs.last().caption, QStringLiteral("Browse DDD"));
        QCOMPARE(prompter->fileDialogs.last().filter,
                 QStringLiteral("All (*.ddd *.hysd);;Device Definition Data (*.ddd);;Halcyra speaker definition "
                                "(*.hysd)"));
        ++shown;
        // Polls with the event loop running, as the browser need not be there as soon as the
        // trigger returns.
        QTRY_COMPARE(presetBrowsersOf(m_window.get()).size(), shown);
        TarnixCon::DddBrowser *browser = presetBrowsersOf(m_window.get()).last();
        QVERIFY(browser->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        SAVE_SCREENSHOT(browser, QStringLiteral("managerpresetbrowse_") + QString(kind).replace(' ', '_'));
        // The next question starts at the last file.
        QCOMPARE(QSettings().value(QStringLiteral("dddBrowseFnam")).toString(), path);
    }
    // Cancelling asks nothing more.
    prompter->fileAnswer.clear();
    // The empty answer stands for a cancelled file dialog: no box appears and the count stays at
    // 2.
    browse(QString());
    QVERIFY(prompter->boxes.isEmpty());
    QCOMPARE(presetBrowsersOf(m_window.get()).size(), shown);
}

void TestManagerPresetBrowse::unusableFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");

    // The %1 stays in the text until the test knows the path of the file it wrote.
    const QString none = QStringLiteral("No Speaker Presets Found: The file %1 does not contain speaker presets that "
                                        "are readable by this application version.");
    QTest::newRow("processor ddd") << "processor ddd" << none;
    QTest::newRow("definition without presets") << "plain definition" << none;
    QTest::newRow("duplicate presets") << "duplicate ddd"
                                       << "Preset Library Invalid: The file %1 contains duplicate presets.";
    QTest::newRow("changed after signing") << "changed ddd"
                                           << "DDD Corrupt: The signature of the DDD file could not be verified.";
}

void TestManagerPresetBrowse::unusableFilesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    m_window = std::make_unique<ZorManagerWindow>(loopbackManagerServices(m_registry.get(), m_silentPort->localPort()));
    RecordingPrompterGuard prompter;
    const QString path = file(kind);
    QVERIFY(!path.isEmpty());
    prompter->fileAnswer = path;
    browse(path);
    // Compares the complete record, so an additional box fails as well. Only texts with %1 go
    // through arg(), which would otherwise warn about a missing placeholder; the "changed ddd"
    // text is compared as it is.
    QCOMPARE(prompter->describeBoxes(), box.contains(QLatin1String("%1")) ? box.arg(path) : box);
    QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Critical);
    QVERIFY(presetBrowsersOf(m_window.get()).isEmpty());
    // A refused file must not become the starting point of the next question.
    QVERIFY(QSettings().value(QStringLiteral("dddBrowseFnam")).isNull());
}

void TestManagerPresetBrowse::openedDddFileShowsItsPresets()
{
    m_window = std::make_unique<ZorManagerWindow>(loopbackManagerServices(m_registry.get(), m_silentPort->localPort()));
    RecordingPrompterGuard prompter;
    const QString path = file(QStringLiteral("amplifier ddd"));
    // Bypasses the menu and the file question; the path is remembered under dddUploadFnam here,
    // not under dddBrowseFnam as when browsing.
    m_window->openFile(path);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    QTRY_COMPARE(presetBrowsersOf(m_window.get()).size(), 1);
    QCOMPARE(QSettings().value(QStringLiteral("dddUploadFnam")).toString(), path);
    const QSharedPointer<Pxl::DsdDddFacade> source = m_window->openPresetSource(path);
    QVERIFY(source);
    QCOMPARE(source->kind(), Pxl::DsdDddFacade::DddFile);
    // An empty path gives a null source.
    QVERIFY(!m_window->openPresetSource(QString()));
}

HALCYRA_WIDGET_TEST_MAIN(TestManagerPresetBrowse)
#include "tst_managerpresetbrowse.moc"
