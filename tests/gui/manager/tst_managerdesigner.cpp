/*
 * Drives the system designer from the manager window: opening it by its button, editing and saving
 * a project, handing it project files, and reading an exported DDD file back in the manager. Each
 * test owns its window as a local variable, made by makeWindow on the temporary folder m_data, and
 * openDesigner clicks the way into the designer. Message boxes and file dialogs are recorded by a
 * prompter, where an empty list of boxes stands for a run without complaints. Before a window is
 * destroyed, most tests call onAboutToQuit on its device manager.
 */
#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUrl>
#include <QtTest>

#include <memory>

#include "common/utils/uiscaler.h"
#include "designer/presetlist/zorpresetlistview.h"
#include "designer/window/devicetypeselector.h"
#include "designer/window/presetoverviewwidget.h"
#include "designer/window/projectmanagementui.h"
#include "designer/window/zordeveloperwindow.h"
#include "manager/window/zormanagerwindow.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/screenroom.h"
#include "support/managerwindowrig.h"
#include "support/projectfiles.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace {

const QString managerDesignerAppName = QStringLiteral("HalcyraDesignerTest");

// Runs a statement on a database file of its own connection.
bool managerDesignerExec(const QString &path, const QString &statement)
{
    // Stays false both when the file cannot be opened and when the statement fails; the caller
    // cannot tell the two apart.
    bool ok = false;
    {
        // The inner block ends the life of the query and the database handle before removeDatabase
        // is called. Qt warns about a connection that is still in use when it is removed, and the
        // fixed connection name has to be free again for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("managerdesigner"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(statement);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("managerdesigner"));
    return ok;
}

// Lists the names in row order, so comparing the result checks the order of the presets along with
// their names.
QStringList managerDesignerNames(const Pxl::PresetListSqlModel *presets)
{
    QStringList names;
    for (int row = 0; row < presets->rowCount(); ++row)
        names.append(presets->presetName(row));
    return names;
}

} // namespace

// There is no window member here: a window local to a test is destroyed when the test function
// returns, also after a failed check, and therefore before cleanup removes the data folder.
class TestManagerDesigner : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void systemDesignerButtonOpensTheWindowOnce();
    void designAProjectAndStartAgain();
    void projectFilesOpenInTheDesigner_data();
    void projectFilesOpenInTheDesigner();
    void exportedDddOpensInTheManager_data();
    void exportedDddOpensInTheManager();

private:
    std::unique_ptr<ZorManagerWindow> makeWindow();
    ZorDeveloperWindow *openDesigner(ZorManagerWindow *window);

    // Renewed for each test. Within one test it stays the same, which lets a second window find
    // what the first one stored.
    std::unique_ptr<QTemporaryDir> m_data;
    // Shared by all tests of the class; each window receives a raw pointer to it, so it must
    // outlive them.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
};

void TestManagerDesigner::initTestCase()
{
    useEmptyTestSettings(managerDesignerAppName);
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

void TestManagerDesigner::init()
{
    PxaGui::UiScaler::setScaleFactor(1.0);
    QSettings().clear();
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
}

void TestManagerDesigner::cleanup()
{
    m_data.reset();
    QSettings().clear();
}

// Returns the window already shown, because the tests go on to click its button and type into
// widgets of the designer.
std::unique_ptr<ZorManagerWindow> TestManagerDesigner::makeWindow()
{
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    services.openDesignerProject = true;
    auto window = std::make_unique<ZorManagerWindow>(services);
    window->show();
    return window;
}

// Returns null when the button is missing or disabled, so callers check the result before using
// it. The click is handled synchronously, and the window is then read from developerWindow(),
// which keeps the ownership out of the caller's hands.
ZorDeveloperWindow *TestManagerDesigner::openDesigner(ZorManagerWindow *window)
{
    auto *button = window->findChild<QPushButton *>(QStringLiteral("openDeveloperButton"));
    if (!button || !button->isEnabled())
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    return window->developerWindow();
}

void TestManagerDesigner::systemDesignerButtonOpensTheWindowOnce()
{
    // Declared before the window, so the window is destroyed first and a box that comes up while
    // it closes still meets the recorder.
    RecordingPrompterGuard prompter;
    auto window = makeWindow();
    auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("leftStack"));
    QVERIFY(stack);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("developerBox"));
    auto *button = window->findChild<QPushButton *>(QStringLiteral("openDeveloperButton"));
    QCOMPARE(button->text(), QStringLiteral("System Designer"));
    SAVE_SCREENSHOT(window.get(), QStringLiteral("managerwindow-designer-area"));

    ZorDeveloperWindow *designer = openDesigner(window.get());
    QVERIFY(designer);
    QVERIFY(designer->isVisible());
    // The marker of the designer's start stays until its first curves are complete.
    const QString marker = QDir(m_data->path()).filePath(QStringLiteral("STARTUPdev"));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(marker), 30000);
    QVERIFY(window->isAnyModuleWindowVisible());
    SAVE_SCREENSHOT(designer, QStringLiteral("designerwindow-from-manager"));

    // A second click brings the same window back.
    designer->hide();
    // Comparing the pointers proves that the hidden window was shown again instead of a second one
    // being made.
    QCOMPARE(openDesigner(window.get()), designer);
    QVERIFY(designer->isVisible());
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

void TestManagerDesigner::designAProjectAndStartAgain()
{
    RecordingPrompterGuard prompter;
    // The path is declared outside the block below because both the first run and the restart need
    // it.
    const QString file = QDir(m_data->path()).filePath(QStringLiteral("Arena.zorp"));
    {
        // The block ends the first run: its window is destroyed at the closing brace, before the
        // second window is made on the same folder and settings.
        auto window = makeWindow();
        ZorDeveloperWindow *designer = openDesigner(window.get());
        QVERIFY(designer);
        PresetManager *manager = window->presetManager();
        PresetOverviewWidget *panel = designer->presetOverview();
        Pxl::ProjectSettings *settings = window->designerProject()->projectSettings();

        // Device type, vendor, model id and name, as a user picks and types them.
        DeviceTypeSelector *selector = panel->deviceTypeSelector();
        // A new project already has the device type of its first preset
        // (141): choosing it converts nothing and asks nothing.
        selector->setCurrentIndex(selector->indexOfDeviceType(141));
        QCOMPARE(manager->deviceTypeId(), 141);
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
        QComboBox *vendor = panel->vendorComboBox();
        // Looked up by the item's data, the vendor id, so the test does not depend on the position
        // of the entry in the list.
        vendor->setCurrentIndex(vendor->findData(4));
        QCOMPARE(settings->vendorId(), 4);
        QSpinBox *modelId = panel->modelIdSpinBox();
        QVERIFY(modelId->isEnabled());
        const int modelIdBefore = settings->modelId();
        modelId->setFocus();
        // With the old value selected, the typed digits replace it instead of being added to it.
        modelId->selectAll();
        // The box takes hexadecimal digits: "2a" has to arrive in the settings as 0x2a, which is
        // 42.
        QTest::keyClicks(modelId, QStringLiteral("2a"));
        // Written once, 90 ms after the last key.
        QCOMPARE(settings->modelId(), modelIdBefore);
        QTRY_COMPARE(settings->modelId(), 0x2a);
        // The prefix spells out the choices made above in hexadecimal: vendor 4 is 0x04 and device
        // type 141 is 008d, as 8 * 16 + 13 = 141.
        QCOMPARE(modelId->prefix(), QStringLiteral("0x04:008d:00"));
        QLineEdit *name = panel->modelNameEdit();
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Arena Top"));
        QTest::keyClick(name, Qt::Key_Return);
        // Return commits the name at once, so unlike the model id it is compared without waiting.
        QCOMPARE(settings->modelName(), QStringLiteral("Arena Top"));

        // Presets: a default one and a clone, each named by typing.
        Pxl::PresetListSqlModel *presets = manager->presetList();
        // The project may already hold presets. Their number marks where the new rows start, and
        // mid(before) below cuts the older names off.
        const int before = presets->rowCount();
        ZorPresetListView *list = panel->presetListView();
        // The two actions run in this order: the default preset is added and named "Low", then the
        // preset that is current by then is cloned and the clone named "High".
        for (const QString &action : {QStringLiteral("defaultPresetAction"), QStringLiteral("cloneCurrentPresetAction")}) {
            panel->newMenu()->findChild<QAction *>(action)->trigger();
            QLineEdit *editor = nullptr;
            // The inline editor appears as a child of the list's viewport some time after the
            // action, so it has to be waited for.
            QTRY_VERIFY((editor = list->viewport()->findChild<QLineEdit *>()) != nullptr);
            QTest::keyClicks(editor, action.startsWith(QLatin1String("default")) ? QStringLiteral("Low")
                                                                                   : QStringLiteral("High"));
            QTest::keyClick(editor, Qt::Key_Return);
            // The editor must be gone before the next round; otherwise the search there could find
            // the old one and type into it.
            QTRY_VERIFY(!list->viewport()->findChild<QLineEdit *>());
        }
        QCOMPARE(presets->rowCount(), before + 2);
        QCOMPARE(managerDesignerNames(presets).mid(before), QStringList({QStringLiteral("Low"), QStringLiteral("High")}));
        SAVE_SCREENSHOT(designer, QStringLiteral("designerwindow-two-new-presets"));

        // Ctrl+Shift+Up moves the current preset up.
        list->setFocus();
        // The clone has become the current row, which is why the shortcut below acts on "High"
        // without a selection step.
        QCOMPARE(list->currentIndex().row(), before + 1);
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(managerDesignerNames(presets).mid(before),
                     QStringList({QStringLiteral("High"), QStringLiteral("Low")}));
        // The selection moves along with the preset: it goes from row before + 1 to row before.
        QCOMPARE(list->currentIndex().row(), before);
        // The row's context menu deletes it.
        QMenu *menu = list->createRowMenu(before, list);
        // Deleting is expected as the last entry of the menu. Row before holds "High" since the
        // move, and the text check confirms the target before the action is triggered.
        QAction *remove = menu->actions().last();
        QCOMPARE(remove->text(), QStringLiteral("Delete \"High\""));
        remove->trigger();
        // The menu was made for this call with the list as its parent; it is deleted here so that
        // it does not stay until the list goes.
        delete menu;
        QCOMPARE(managerDesignerNames(presets).mid(before), QStringList{QStringLiteral("Low")});

        // The project is changed: the title carries the mark until Save As.
        prompter->fileAnswer = file;
        designer->findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
        QTRY_VERIFY(designer->windowTitle().startsWith(QStringLiteral("Arena - ")));
        name->setFocus();
        // Typed at the end of the existing name, this makes it "Arena Top!", the value that the
        // restart below has to find again.
        QTest::keyClicks(name, QStringLiteral("!"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(designer->windowTitle().startsWith(QStringLiteral("Arena* - ")));
        designer->saveAction()->trigger();
        QTRY_VERIFY(designer->windowTitle().startsWith(QStringLiteral("Arena - ")));
        // Quitting stores the designer's settings; the start counts as complete
        // once the first curves are, which a loaded machine may take a while to reach.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(designer->startupMarkerPath()), 60000);
        // The second window reads its recent projects and last project from what is stored here,
        // so this comes before the first one is destroyed.
        designer->projectManagement()->saveSettings();
        window->deviceManager()->onAboutToQuit();
    }

    // Starting again: the same project, title and recent list.
    auto window = makeWindow();
    ZorDeveloperWindow *designer = openDesigner(window.get());
    QVERIFY(designer);
    QVERIFY2(designer->windowTitle().startsWith(QStringLiteral("Arena - ")), qPrintable(designer->windowTitle()));
    QCOMPARE(window->designerProject()->projectSettings()->modelName(), QStringLiteral("Arena Top!"));
    QCOMPARE(designer->projectManagement()->recentProjectsMenu()->actions().size(), 1);
    // The list holds the canonical path, with symbolic links resolved. Comparing it with the plain
    // path would fail where the temporary folder is reached through a link.
    QCOMPARE(designer->projectManagement()->recentProjectsMenu()->actions().first()->property("file").toString(),
             QFileInfo(file).canonicalFilePath());
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    window->deviceManager()->onAboutToQuit();
}

// The value picks the route inside the hand() helper of the test: "open" calls openFile, "message"
// sends the text of a later start, and the remaining row takes the drop branch.
void TestManagerDesigner::projectFilesOpenInTheDesigner_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("open file") << "open";
    QTest::newRow("second start") << "message";
    QTest::newRow("drop") << "drop";
}

void TestManagerDesigner::projectFilesOpenInTheDesigner()
{
    QFETCH(QString, how);
    RecordingPrompterGuard prompter;
    auto window = makeWindow();
    // The name tests two things at once: characters outside ASCII, and a suffix whose capital
    // letter must not keep the file from being taken for a project.
    const QString path = QDir(m_data->path()).filePath(QStringLiteral("Bühne Ω.Zorp"));
    QVERIFY(ProjectFiles::makeProjectFile(path, 8));
    const QString missing = QDir(m_data->path()).filePath(QStringLiteral("gone.zorp"));
    // Hands a file over by the route of the current row, so the missing and the existing file go
    // through the same steps.
    const auto hand = [&](const QString &file) {
        if (how == QLatin1String("open")) {
            window->openFile(file);
        } else if (how == QLatin1String("message")) {
            window->handleApplicationMessage(QByteArrayLiteral("open:") + file.toUtf8());
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(file)});
            // The event only refers to the mime data and does not own it, which is fine as it is
            // delivered before both go out of scope. QWidget makes event() protected, so the call
            // goes through QObject, where it is public.
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            // Delivered to the window itself: the application's delivery of a
            // drop expects a drag the platform started.
            static_cast<QObject *>(window.get())->event(&drop);
        }
    };
    // A path that names no file is told, with the path.
    hand(missing);
    QTRY_VERIFY2_WITH_TIMEOUT(!prompter->boxes.isEmpty(), "no box for a missing file", 10000);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Opening Project"));
    QVERIFY2(prompter->boxes.first().text.contains(missing), qPrintable(prompter->describeBoxes()));
    // Cleared so that the check for an empty list after the second file speaks for that file
    // alone.
    prompter->boxes.clear();
    hand(path);
    // No button was clicked here: handing over the project has to bring up the designer by itself,
    // before hand() returns.
    ZorDeveloperWindow *designer = window->developerWindow();
    QVERIFY(designer);
    QVERIFY(designer->isVisible());
    QCOMPARE(designer->projectManagement()->projectFileName(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(window->designerProject()->projectSettings()->modelName(), QStringLiteral("Fixture Model"));
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    window->deviceManager()->onAboutToQuit();
}

// An empty title marks the row that must open without a box. The change is either an SQL statement
// run on the exported file, or the word "generic", which alters the model id before the export.
void TestManagerDesigner::exportedDddOpensInTheManager_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("as exported") << QString() << QString() << QString();
    // Appends an x to each preset name after the export, so the contents no longer match the
    // signature that the file carries.
    QTest::newRow("a changed byte") << QStringLiteral("UPDATE presets SET name = name || 'x'")
                                    << QStringLiteral("DDD Corrupt")
                                    << QStringLiteral("The signature of the DDD file could not be verified.");
    // Exported through the project management, past the disabled menu entry.
    QTest::newRow("generic model id") << QStringLiteral("generic")
                                      << QStringLiteral("DDD Corrupt")
                                      << QStringLiteral("The DDD file is not assigned to a valid model id.");
    // This edit is also made after the export, yet the expected box is about the version and not
    // the signature, so the version has to be judged first. The text is only the start of a
    // sentence, as the test looks for it with contains().
    QTest::newRow("newer version") << QStringLiteral("UPDATE project_settings SET file_version = 9")
                                   << QStringLiteral("DDD Not Readable") << QStringLiteral("DDD version of");
}

void TestManagerDesigner::exportedDddOpensInTheManager()
{
    QFETCH(QString, change);
    QFETCH(QString, title);
    QFETCH(QString, text);

    RecordingPrompterGuard prompter;
    auto window = makeWindow();
    ZorDeveloperWindow *designer = openDesigner(window.get());
    QVERIFY(designer);
    window->presetManager()->switchDeviceType(141);
    Pxl::ProjectSettings *settings = window->designerProject()->projectSettings();
    settings->setValue(QStringLiteral("vendor_id"), 4);
    // With the id 0xFFFF the export entry must be disabled, and with 0x2a enabled; the next check
    // covers both.
    settings->setValue(QStringLiteral("model_id"), change == QLatin1String("generic") ? 0xFFFF : 0x2a);
    QCOMPARE(designer->exportDddAction()->isEnabled(), change != QLatin1String("generic"));
    // A name that would be markup in the rich-text box.
    const QString path = QDir(m_data->path()).filePath(QStringLiteral("<b>amp.ddd"));
    prompter->fileAnswer = path;
    // Triggering a disabled action does nothing, so the generic row calls the export directly to
    // get its file.
    if (change == QLatin1String("generic"))
        designer->projectManagement()->exportDdd();
    else
        designer->exportDddAction()->trigger();
    QTRY_VERIFY(QFileInfo::exists(path));
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    // Changed only once the file exists and the export has raised no box, so a refusal below can
    // be put down to the change.
    if (change.startsWith(QLatin1String("UPDATE")))
        QVERIFY(managerDesignerExec(path, change));

    // A refused file gives a null pointer and a box; an accepted one is owned by the caller.
    std::unique_ptr<Pxl::DbManager> ddd = window->openDddFile(path);
    if (title.isEmpty()) {
        QVERIFY(ddd);
        QCOMPARE(ddd->fileState(), 0);
        QVERIFY(ddd->isSignatureValid());
        QCOMPARE(ddd->projectSettings()->modelId(), 0x2a);
        QVERIFY(prompter->boxes.isEmpty());
        return;
    }
    QVERIFY(!ddd);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, title);
    // The shown text is compared, not the raw one, because the file name begins with "<b>" and has
    // to be readable as typed instead of turning the rest bold.
    QVERIFY2(prompter->boxes.first().shownText().contains(text), qPrintable(prompter->boxes.first().shownText()));
    // The box has to name the file together with the version found in it, the 9 written by the
    // statement of this row.
    if (change.contains(QLatin1String("file_version")))
        QVERIFY2(prompter->boxes.first().shownText().contains(QStringLiteral("\"<b>amp.ddd\": 9")),
                 qPrintable(prompter->boxes.first().shownText()));
    window->deviceManager()->onAboutToQuit();
}

// The test class is declared in a source file, so its moc output is included below; without it the
// class's meta-object would be undefined at link time.
HALCYRA_WIDGET_TEST_MAIN(TestManagerDesigner)
#include "tst_managerdesigner.moc"
