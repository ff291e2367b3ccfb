/*
 * Drives a whole designer window through saving, opening, restoring and replacing projects, and
 * compares file names, titles, change marks, recent list and message boxes with what the user
 * should see. A RecordingPrompterGuard stands in for dialogs: a test sets its answer or file
 * answer first, triggers the action, then reads the recorded boxes and file dialogs. The windows
 * restore themselves from QSettings, which is the state shared between two rigs of one test, so
 * values stored there must be in place before a rig's open(). Project files come from
 * ProjectFiles::makeProjectFile, whose second argument sets the file version.
 */
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include "designer/window/presetoverviewwidget.h"
#include "designer/window/projectmanagementui.h"
#include "pxl/core/metatypes.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "support/screenroom.h"
#include "support/designerwindowrig.h"
#include "support/projectfiles.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/smallfilesystem.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace {

// Sets columns of the project settings of a fixture file.
bool projectManagementSetSettings(const QString &path, const QString &assignments)
{
    // Stays false when the file cannot be opened, so callers see a failed open and a failed UPDATE
    // alike.
    bool ok = false;
    {
        // The connection has a name of its own, so it doesn't take the place of the default
        // connection. The inner block exists for lifetime: db and query must both be destroyed
        // before removeDatabase(), or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pmsettings"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            // The assignments are pasted in as SQL text, for instance "vendor_id = 4, model_id =
            // 7". There is no WHERE clause, so the values go into every row of the table.
            ok = query.exec(QStringLiteral("UPDATE project_settings SET %1").arg(assignments));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pmsettings"));
    return ok;
}

// Reads the paths from the "file" property of the menu actions, in menu order, so the first
// element is the topmost entry. The visible text can't serve for this, as it shows name and folder
// separately.
QStringList projectManagementRecentFiles(const ProjectManagementUI *pm)
{
    QStringList files;
    for (const QAction *action : pm->recentProjectsMenu()->actions())
        files.append(action->property("file").toString());
    return files;
}

} // namespace

// QtTest runs the private slots in the order of their declaration. A slot ending in _data supplies
// the rows for the slot of the same name without that ending.
class TestProjectManagement : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase();
    void init();
    void projectName_data();
    void projectName();
    void saveAsSaveAndStartAgain();
    void saveQuestionOfAnUntitledProject();
    void cancelledSaveAsStopsNew();
    void failedSaveKeepsTheProject();
    void saveOnAFullDiskCanBeRepeated();
    void openRefusals_data();
    void openRefusals();
    void demoFileAsksFirst();
    void openDialogStartsInTheDemoFolderFirst();
    void restoredRescuePointForgetsItsFile();
    void recentListKeepsTenDistinctFiles();
    void deletedDirtyProjectComesBackUntitledAndChanged();
    void deviceTypeQuestion_data();
    void deviceTypeQuestion();
    void fileOpenNamesWhyAPathCannotBeRead_data();
    void fileOpenNamesWhyAPathCannotBeRead();
    void leftoversOfKilledSavesGo();
    void quietEditsSurviveAKill();
};

void TestProjectManagement::initTestCase()
{
    // Done once, before the first window exists, so that the types are known by the time a rig
    // loads a database.
    Pxl::registerMetaTypes();
}

void TestProjectManagement::init()
{
    // QtTest calls init() before each test function and again before each data row. Without the
    // reset, a project path stored by one test would be reopened by the next window, and its
    // recent files would spoil the counts.
    useEmptyTestSettings(QStringLiteral("TestProjectManagement"));
}

// Only the exact lower-case suffix ".zorp" is cut from the displayed name. Anything else is part
// of the name, so "Hall.db" and "Hall.ZORP" are shown in full.
void TestProjectManagement::projectName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");

    QTest::newRow("project suffix") << QStringLiteral("Hall.zorp") << QStringLiteral("Hall");
    QTest::newRow("no suffix") << QStringLiteral("Hall") << QStringLiteral("Hall");
    QTest::newRow("other suffix") << QStringLiteral("Hall.db") << QStringLiteral("Hall.db");
    QTest::newRow("capital suffix is kept") << QStringLiteral("Hall.ZORP") << QStringLiteral("Hall.ZORP");
}

void TestProjectManagement::projectName()
{
    QFETCH(QString, file);
    QFETCH(QString, name);

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    // A window that starts with empty settings has an untitled project, whose name is empty. This
    // also proves that the name compared below comes from the opened file.
    QVERIFY(pm->projectName().isEmpty());
    const QString path = rig.filePath(file);
    QVERIFY(ProjectFiles::makeProjectFile(path, 8));
    pm->openProjectFile(path);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    QCOMPARE(pm->projectName(), name);
}

void TestProjectManagement::saveAsSaveAndStartAgain()
{
    RecordingPrompterGuard prompter;
    // The temporary folder is static inside the lambda, so it lasts until the process ends. The
    // file has to outlive the first rig, because the second one reopens it; a folder belonging to
    // the rig could not promise that.
    const QString path = [] {
        static QTemporaryDir files;
        return files.filePath(QStringLiteral("Main Hall.zorp"));
    }();
    {
        DesignerWindowRig rig;
        ZorDeveloperWindow *window = rig.open();
        window->show();
        ProjectManagementUI *pm = window->projectManagement();
        // The file answer must be set before the trigger, since Save As asks for the target while
        // the action runs.
        prompter->fileAnswer = path;
        window->findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
        // Polled rather than checked once: the test doesn't assume that the save has finished when
        // trigger() returns.
        QTRY_VERIFY(QFileInfo::exists(path));
        QTRY_COMPARE(pm->projectFileName(), QFileInfo(path).absoluteFilePath());
        QVERIFY(!pm->projectDirty());
        // The recent list holds canonical paths, while the project's own name was compared as an
        // absolute path. The two differ as soon as the temporary folder is reached through a
        // symbolic link, so each check uses its own form.
        QCOMPARE(projectManagementRecentFiles(pm), QStringList{QFileInfo(path).canonicalFilePath()});
        QCOMPARE(pm->recentProjectsMenu()->actions().first()->text(),
                 QStringLiteral("Main Hall.zorp [%1]").arg(QFileInfo(path).canonicalPath()));
        // Quitting stores the state.
        pm->saveSettings();
    }
    // By now the first rig is gone, so these values show what a later start will find, not what a
    // living window holds in memory.
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("projectFnam")).toString(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(settings.value(QStringLiteral("isProjectDirty")).toBool(), false);
    // beginReadArray() returns the number of stored entries and opens a group, which endArray()
    // must close before the object reads other keys.
    QCOMPARE(settings.beginReadArray(QStringLiteral("recentProjects")), 1);
    settings.endArray();

    // A new start comes back with the same project, title and recent list.
    DesignerWindowRig again;
    ZorDeveloperWindow *window = again.open();
    ProjectManagementUI *pm = window->projectManagement();
    // After a restart the name is compared in canonical form, whereas the window that did the
    // saving reported the absolute path.
    QCOMPARE(pm->projectFileName(), QFileInfo(path).canonicalFilePath());
    QCOMPARE(pm->projectName(), QStringLiteral("Main Hall"));
    // A changed project would read "Main Hall* - ", so this prefix also shows that the project
    // came back without a change mark.
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("Main Hall - ")));
    QCOMPARE(projectManagementRecentFiles(pm), QStringList{QFileInfo(path).canonicalFilePath()});
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

void TestProjectManagement::saveQuestionOfAnUntitledProject()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    // Sets the change mark without any edit, which is enough to make New ask its question.
    pm->smudgeProject();
    // Save on an untitled project goes through Save As, and New waits for it.
    prompter->answer = QMessageBox::Save;
    const QString path = rig.filePath(QStringLiteral("Saved First.zorp"));
    prompter->fileAnswer = path;
    // True means that New went ahead. For that the question, the file dialog and the save must all
    // have succeeded, one after the other, within this call.
    QVERIFY(pm->newProject());
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Save current project?"));
    QCOMPARE(prompter->boxes.first().text, QStringLiteral("What would you like to do with the current application state?"));
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.first().caption, QStringLiteral("Save Project"));
    QVERIFY(QFileInfo::exists(path));
    // New then starts an untitled, clean project; the saved one is in the recent list.
    QVERIFY(pm->projectFileName().isEmpty());
    QVERIFY(!pm->projectDirty());
    QCOMPARE(projectManagementRecentFiles(pm), QStringList{QFileInfo(path).canonicalFilePath()});
}

// Checks the three ways out of the save question that write no file. Giving up the file dialog and
// Cancel both leave the project untouched; only Discard lets New go on.
void TestProjectManagement::cancelledSaveAsStopsNew()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    // An edit of a settings column is used here, not smudgeProject(), because its value can be
    // read back later to prove that the project wasn't replaced.
    rig.database->projectSettings()->setValue(QStringLiteral("model_name"), QStringLiteral("Kept"));
    QVERIFY(pm->projectDirty());
    prompter->answer = QMessageBox::Save;
    // An empty file answer stands for a file dialog that the user closed without choosing a name.
    prompter->fileAnswer.clear();
    QVERIFY(!pm->newProject());
    // Exactly one file dialog: New did reach Save As and stopped there, rather than giving up
    // earlier.
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QVERIFY(pm->projectDirty());
    QCOMPARE(rig.database->projectSettings()->modelName(), QStringLiteral("Kept"));

    // Cancel in the question itself stops as well; Discard goes on.
    prompter->answer = QMessageBox::Cancel;
    QVERIFY(!pm->newProject());
    QCOMPARE(rig.database->projectSettings()->modelName(), QStringLiteral("Kept"));
    prompter->answer = QMessageBox::Discard;
    QVERIFY(pm->newProject());
    QVERIFY(!pm->projectDirty());
}

// A save that fails during New must stop New, tell the user and lose nothing. The test then
// removes the cause and saves again with the same window, to show that the project is still
// usable.
void TestProjectManagement::failedSaveKeepsTheProject()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    const QString path = rig.filePath(QStringLiteral("Target.zorp"));
    QVERIFY(ProjectFiles::makeProjectFile(path, 8));
    pm->openProjectFile(path);
    QCOMPARE(pm->projectFileName(), QFileInfo(path).absoluteFilePath());
    // Remembered so that the check after the failed save can tell the old project from a fresh
    // one.
    const int presets = rig.manager->presetCount();
    rig.database->projectSettings()->setValue(QStringLiteral("model_name"), QStringLiteral("Edited"));
    QVERIFY(pm->projectDirty());
    // The target becomes a folder: the save cannot replace it.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));

    prompter->answer = QMessageBox::Save;
    // The project already has a file name, so the answer Save leads straight to writing it.
    QVERIFY(!pm->newProject());
    bool told = false;
    // The save question is recorded in the same list as the error, so the loop accepts the error
    // box at any position.
    for (const RecordingPrompter::Box &box : prompter->boxes)
        told = told || (box.title == QStringLiteral("Error saving project")
                        && box.text.startsWith(QStringLiteral("Sorry, but the project \"%1\" could not be saved: ")
                                                   .arg(QFileInfo(path).absoluteFilePath()))
                        && box.text.size() > QFileInfo(path).absoluteFilePath().size() + 45);
    QVERIFY2(told, qPrintable(prompter->describeBoxes()));
    QCOMPARE(rig.manager->presetCount(), presets);
    QCOMPARE(rig.database->projectSettings()->modelName(), QStringLiteral("Edited"));
    // The project keeps its file and its mark: once the cause is gone, Save
    // writes it there.
    QVERIFY(pm->projectDirty());
    QCOMPARE(pm->projectFileName(), QFileInfo(path).absoluteFilePath());
    QVERIFY(window->saveAction()->isEnabled());
    // Frees the path again. The folder itself must go, not just its contents, before a file can
    // take the name.
    QVERIFY(QDir(path).removeRecursively());
    // The boxes of the failed attempt are still recorded and would make the check for a silent
    // save fail.
    prompter->boxes.clear();
    window->saveAction()->trigger();
    QTRY_VERIFY(!pm->projectDirty());
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    // isFile() and not exists(), because the folder that blocked the path would have satisfied
    // exists() too.
    QVERIFY(QFileInfo(path).isFile());
}

// A plain Save (Ctrl+S) onto a disk without room: the file keeps what it held,
// the box names it and says that the disk is full, and the window keeps the
// project's file name, its unsaved mark and its Save action, so that the
// user can make room and save again.
void TestProjectManagement::saveOnAFullDiskCanBeRepeated()
{
    HalcyraTest::SmallFileSystem disk(HalcyraTest::SmallFileSystem::Writable, 1024);
    // Where the small file system cannot be mounted the test is skipped with the reason, not
    // failed.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    window->show();
    ProjectManagementUI *pm = window->projectManagement();
    const QString path = disk.filePath(QStringLiteral("Hall.zorp"));
    prompter->fileAnswer = path;
    // The first save goes to the disk while it still has room. It gives the project its file name,
    // so that the later Save needs no dialog.
    window->findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
    QTRY_COMPARE(pm->projectFileName(), QFileInfo(path).absoluteFilePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes of the good save, kept to compare with the file after the failed save and after
    // the repeated one.
    const QByteArray saved = file.readAll();
    file.close();
    const QString base = QStringLiteral("TestProjectManagement Designer");
    QLineEdit *name = window->presetOverview()->modelNameEdit();
    // The edit is typed as a user would do it, so the window must already be shown. Waiting for
    // "Hall*" in the title makes sure the project counts as changed before the disk is filled.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Box"));
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Hall* - ") + base);
    QVERIFY(disk.fill());

    window->saveAction()->trigger();
    QTRY_COMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error saving project"));
    const QString text = prompter->boxes.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("Sorry, but the project \"%1\" could not be saved: ")
                                 .arg(QFileInfo(path).absoluteFilePath())),
             qPrintable(text));
    // The reason is taken from strerror() instead of being written out, since its wording depends
    // on the C library and the locale. fromLocal8Bit() matches the encoding that strerror()
    // returns.
    QVERIFY2(text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(text));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A byte comparison: a file that was shortened or partly overwritten by the failed save would
    // differ here.
    QCOMPARE(file.readAll(), saved);
    file.close();
    QCOMPARE(window->windowTitle(), QStringLiteral("Hall* - ") + base);
    QVERIFY(window->saveAction()->isEnabled());

    // Room made, Ctrl+S again writes the file.
    QVERIFY(disk.empty());
    prompter->boxes.clear();
    window->saveAction()->trigger();
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Hall - ") + base);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A title without the asterisk isn't proof enough. The contents must differ from the first
    // save, which shows that the typed model name really reached the file.
    QVERIFY(file.readAll() != saved);
}

// The settings column holds SQL assignments for the fixture, and title and shownText matter only
// for rows that don't open. Version 9 is refused by its number alone. Among the version 8 rows,
// vendor 1 is refused with model 1 but opens with model 65535, vendor 255 is refused with model 2,
// and vendor 4 opens with model 7.
void TestProjectManagement::openRefusals_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<bool>("opens");

    QTest::newRow("newer version") << 9 << QString() << QStringLiteral("Error Opening Project")
                                   << QStringLiteral("stems from a newer version") << false;
    QTest::newRow("vendor 1 with a model") << 8 << QStringLiteral("vendor_id = 1, model_id = 1")
                                           << QStringLiteral("Model Not Supported")
                                           << QStringLiteral("you may choose to import presets instead") << false;
    QTest::newRow("no vendor with a model") << 8 << QStringLiteral("vendor_id = 255, model_id = 2")
                                            << QStringLiteral("Model Not Supported") << QString() << false;
    QTest::newRow("vendor 1, generic model") << 8 << QStringLiteral("vendor_id = 1, model_id = 65535") << QString()
                                             << QString() << true;
    QTest::newRow("other vendor") << 8 << QStringLiteral("vendor_id = 4, model_id = 7") << QString() << QString()
                                  << true;
}

void TestProjectManagement::openRefusals()
{
    QFETCH(int, version);
    QFETCH(QString, settings);
    QFETCH(QString, title);
    QFETCH(QString, shownText);
    QFETCH(bool, opens);

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    // A file name that would be markup in a rich-text box.
    const QString path = rig.filePath(QStringLiteral("<b>hall&co.zorp"));
    QVERIFY(ProjectFiles::makeProjectFile(path, version));
    // Rows without assignments keep the vendor and model that the fixture was made with.
    if (!settings.isEmpty())
        QVERIFY(projectManagementSetSettings(path, settings));
    // loadProjectFile() returns 0 for an opened project and 2 for a refused one. The value 1, for
    // a user who declined, appears in demoFileAsksFirst().
    QCOMPARE(pm->loadProjectFile(path), opens ? 0 : 2);
    if (opens) {
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
        return;
    }
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box box = prompter->boxes.first();
    QCOMPARE(box.title, title);
    QVERIFY2(box.shownText().contains(shownText), qPrintable(box.shownText()));
    // The message is rich text with the file name in it twice. Comparing the text as shown proves
    // that "<b>" and "&" reach the user as characters; an unescaped name would lose its tag and
    // turn bold.
    if (version == 9) {
        QCOMPARE(box.format, Qt::RichText);
        QCOMPARE(box.shownText(),
                 QStringLiteral("The selected project file \"%1\" stems from a newer version of this software and "
                                "cannot be opened by this version.\nFile version of \"%1\": 9\nFile version "
                                "supported by this software: 8")
                     .arg(path));
    }
    QVERIFY(pm->projectFileName().isEmpty());
}

// A fixture made with version -1 counts as a demo file. Loading it asks before anything is
// replaced: Cancel gives 1 and leaves the project untitled, Ok gives 0 and the project takes the
// file's name.
void TestProjectManagement::demoFileAsksFirst()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    const QString path = rig.filePath(QStringLiteral("demo.zorp"));
    QVERIFY(ProjectFiles::makeProjectFile(path, -1));
    prompter->answer = QMessageBox::Cancel;
    QCOMPARE(pm->loadProjectFile(path), 1);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Importing Demo File"));
    QVERIFY(pm->projectFileName().isEmpty());
    prompter->answer = QMessageBox::Ok;
    QCOMPARE(pm->loadProjectFile(path), 0);
    QCOMPARE(pm->projectFileName(), QFileInfo(path).absoluteFilePath());
}

// While no project has been opened, "Open Project..." starts in the demo
// projects beside the program; once one has been, beside that project.
void TestProjectManagement::openDialogStartsInTheDemoFolderFirst()
{
    RecordingPrompterGuard prompter;
    const QString demo = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("demo-projects"));
    // A failing QVERIFY returns from the test at once, so the clean-up sits in a destructor. It
    // removes the demo folder only if this test created it, because the folder lies beside the
    // program and may hold real demo projects.
    struct DemoFolder
    {
        QString path;
        bool existed;
        ~DemoFolder()
        {
            if (!existed)
                QDir(path).removeRecursively();
        }
    } folder{demo, QFileInfo(demo).isDir()};
    // Must come after folder was initialised. If the folder were created first, existed would be
    // true and the destructor would leave it behind.
    QVERIFY(QDir().mkpath(demo));
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    auto *open = window->findChild<QAction *>(QStringLiteral("openProjectAction"));
    QVERIFY(open);
    open->trigger();
    QCOMPARE(prompter->fileDialogs.size(), 1);
    // Both sides are made canonical, so a symbolic link in the program's path doesn't matter.
    QCOMPARE(QFileInfo(prompter->fileDialogs.at(0).directory).canonicalFilePath(), QFileInfo(demo).canonicalFilePath());

    const QString project = rig.filePath(QStringLiteral("Hall.zorp"));
    QVERIFY(ProjectFiles::makeProjectFile(project, 8));
    window->projectManagement()->openProjectFile(project);
    QCOMPARE(window->projectManagement()->projectFileName(), QFileInfo(project).absoluteFilePath());
    open->trigger();
    QCOMPARE(prompter->fileDialogs.size(), 2);
    // Once a project is open, the dialog receives the path of the project file itself and not just
    // its folder.
    QCOMPARE(QFileInfo(prompter->fileDialogs.at(1).directory).canonicalFilePath(),
             QFileInfo(project).canonicalFilePath());
}

// A rescue point is opened for its contents only. If the project kept the point's path, a later
// Save would write into the rescue folder.
void TestProjectManagement::restoredRescuePointForgetsItsFile()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    const QString point = rig.dataPath(QStringLiteral("rescue/sd-2026-12-01T10_00_00"));
    QVERIFY(QDir().mkpath(QFileInfo(point).absolutePath()));
    QVERIFY(ProjectFiles::makeProjectFile(point, 8));
    // Makes sure the fixture lies in the folder that this window takes rescue points from.
    QCOMPARE(window->rescueFolder(), QFileInfo(point).absolutePath());
    // The second argument marks the file as a rescue point; the other tests open ordinary projects
    // without it.
    pm->openProjectFile(point, true);
    // The contents are there; the file they came from is not the project's.
    QCOMPARE(rig.database->projectSettings()->modelName(), QStringLiteral("Fixture Model"));
    QVERIFY(pm->projectFileName().isEmpty());
    QVERIFY(pm->recentProjectsMenu()->actions().isEmpty());
    // An untitled project shows only the application's name, with no file name in front.
    QCOMPARE(window->windowTitle(), QStringLiteral("TestProjectManagement Designer"));
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

void TestProjectManagement::recentListKeepsTenDistinctFiles()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    QStringList files;
    // Eleven files, p0 to p10, are one more than the list holds. They are kept as canonical paths,
    // the form in which the menu stores them.
    for (int i = 0; i < 11; ++i) {
        const QString path = rig.filePath(QStringLiteral("p%1.zorp").arg(i));
        QVERIFY(ProjectFiles::makeProjectFile(path, 8));
        files.append(QFileInfo(path).canonicalFilePath());
    }
    // Opened in the order p0 to p9, so the list reads p9 first and p0 last.
    for (int i = 0; i < 10; ++i)
        pm->openProjectFile(files[i]);
    QCOMPARE(projectManagementRecentFiles(pm).size(), 10);
    QCOMPARE(projectManagementRecentFiles(pm).first(), files[9]);
    // Opening one again moves it to the top without a second entry.
    pm->openProjectFile(files[3]);
    QCOMPARE(projectManagementRecentFiles(pm).size(), 10);
    QCOMPARE(projectManagementRecentFiles(pm).first(), files[3]);
    // The eleventh distinct file pushes the oldest out.
    pm->openProjectFile(files[10]);
    const QStringList recent = projectManagementRecentFiles(pm);
    QCOMPARE(recent.size(), 10);
    QCOMPARE(recent.first(), files[10]);
    QVERIFY(!recent.contains(files[0]));
    QVERIFY(recent.contains(files[1]));

    // A recent entry that cannot be opened any more leaves the menu.
    QVERIFY(QFile::remove(files[5]));
    QAction *gone = nullptr;
    for (QAction *action : pm->recentProjectsMenu()->actions())
        gone = action->property("file").toString() == files[5] ? action : gone;
    QVERIFY(gone);
    // Triggered only after the search loop, because this action removes itself from the menu that
    // the loop walks through. The one box recorded is the message about the missing file.
    gone->trigger();
    QVERIFY(!projectManagementRecentFiles(pm).contains(files[5]));
    QVERIFY2(prompter->boxes.size() == 1, qPrintable(prompter->describeBoxes()));
}

void TestProjectManagement::deletedDirtyProjectComesBackUntitledAndChanged()
{
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    // This file is never created. Only its path goes into the settings, as if it had been deleted
    // between two runs.
    const QString path = rig.filePath(QStringLiteral("gone.zorp"));
    {
        // The values must be stored before open(), which reads them while the window starts.
        QSettings settings;
        settings.setValue(QStringLiteral("projectFnam"), path);
        settings.setValue(QStringLiteral("isProjectDirty"), true);
    }
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    QVERIFY(pm->projectFileName().isEmpty());
    // The mark survives the loss of the file: the changes exist only in the working project now,
    // and a clean mark would let New drop them without a question.
    QVERIFY(pm->projectDirty());

    // A stored clean project whose file is gone comes back untitled and clean.
    {
        QSettings settings;
        settings.setValue(QStringLiteral("isProjectDirty"), false);
    }
    // A second rig is needed because the stored state is read at the start; the first window
    // wouldn't notice the new value.
    DesignerWindowRig clean;
    ZorDeveloperWindow *second = clean.open();
    QVERIFY(second->projectManagement()->projectFileName().isEmpty());
    QVERIFY(!second->projectManagement()->projectDirty());
}

// The fixture has device type 141. Type 142 shares its preset type, so converting is offered; 176
// doesn't, which leaves a new project or cancelling. "taken" says whether the device type changes
// and "cleared" whether the project loses its file name, so a conversion is taken but not cleared.
void TestProjectManagement::deviceTypeQuestion_data()
{
    QTest::addColumn<int>("newType");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("convertOffered");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("same preset type, convert") << 142 << int(QMessageBox::Yes) << true << true << false;
    QTest::newRow("same preset type, new project") << 142 << int(QMessageBox::No) << true << true << true;
    QTest::newRow("other preset type, new project") << 176 << int(QMessageBox::No) << false << true << true;
    QTest::newRow("other preset type, cancel") << 176 << int(QMessageBox::Cancel) << false << false << false;
}

void TestProjectManagement::deviceTypeQuestion()
{
    QFETCH(int, newType);
    QFETCH(int, answer);
    QFETCH(bool, convertOffered);
    QFETCH(bool, taken);
    QFETCH(bool, cleared);

    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    ProjectManagementUI *pm = window->projectManagement();
    const QString path = rig.filePath(QStringLiteral("typed.zorp"));
    QVERIFY(ProjectFiles::makeProjectFile(path, 8));
    pm->openProjectFile(path);
    // The starting point that the rows rely on: type 141 with two presets.
    QCOMPARE(rig.manager->deviceTypeId(), 141);
    QCOMPARE(rig.manager->presetCount(), 2);
    prompter->answer = QMessageBox::StandardButton(answer);
    QCOMPARE(pm->changeDeviceType(newType), taken);
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box box = prompter->boxes.first();
    QCOMPARE(box.title, QStringLiteral("Changing Device Type"));
    // Yes stands for converting and is present only if the preset types match. No is relabelled
    // "Start a new Project", so its usual meaning doesn't apply.
    QCOMPARE(box.buttons.testFlag(QMessageBox::Yes), convertOffered);
    QCOMPARE(box.buttonTexts.value(QMessageBox::No), QStringLiteral("Start a new Project"));
    QCOMPARE(rig.manager->deviceTypeId(), taken ? newType : 141);
    QCOMPARE(pm->projectFileName().isEmpty(), cleared);
    // A new project starts with one preset, so the fixture's two are gone.
    if (cleared)
        QCOMPARE(rig.manager->presetCount(), 1);
}


// The causes are the C library's English texts for ENOENT, EISDIR and ELOOP. They are written out
// here, so the rows depend on system messages being in English.
void TestProjectManagement::fileOpenNamesWhyAPathCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << "missing" << "No such file or directory";
    QTest::newRow("a folder") << "folder" << "Is a directory";
    QTest::newRow("a loop of links") << "loop" << "Too many levels of symbolic links";
}

// File > Open of a project path that names no readable file: the program's
// box names the path and the system's reason.
void TestProjectManagement::fileOpenNamesWhyAPathCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    RecordingPrompterGuard prompter;
    DesignerWindowRig rig;
    ZorDeveloperWindow *window = rig.open();
    const QString path = rig.filePath(QStringLiteral("x.zorp"));
    // The row "missing" creates nothing. For "loop" a symbolic link is made that points to itself,
    // which works because a link's target needn't exist; opening it then follows the link until
    // the system gives up.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("loop"))
        QVERIFY(QFile::link(path, path));
    prompter->fileAnswer = path;
    QAction *open = window->findChild<QAction *>(QStringLiteral("openProjectAction"));
    QVERIFY(open);
    open->trigger();
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Opening Project"));
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Sorry, but the selected project file \"%1\" could not be read.\n%2").arg(path, cause));
    QVERIFY(window->projectManagement()->projectFileName().isEmpty());
}

// The copy that a killed save left beside a project ("~new", with a number
// and its journal) goes when the project is opened, and when the designer
// starts with it as its project; other files beside it stay.
void TestProjectManagement::leftoversOfKilledSavesGo()
{
    RecordingPrompterGuard prompter;
    const QStringList leftovers{QStringLiteral("~new"), QStringLiteral("~new1"), QStringLiteral("~new-journal")};
    // Puts the same 11 bytes, "half a save", into a file for each suffix. A short write counts as
    // a failure, so a missing leftover later can't be blamed on the setup.
    const auto writeBeside = [](const QString &project, const QStringList &suffixes) {
        for (const QString &suffix : suffixes) {
            QFile file(project + suffix);
            if (!file.open(QIODevice::WriteOnly) || file.write("half a save") != 11)
                return false;
        }
        return true;
    };
    // Returns the suffixes still on disk in the order given, so the result can be compared with a
    // list directly.
    const auto remaining = [](const QString &project, const QStringList &suffixes) {
        QStringList found;
        for (const QString &suffix : suffixes) {
            if (QFileInfo::exists(project + suffix))
                found << suffix;
        }
        return found;
    };
    {
        DesignerWindowRig rig;
        ZorDeveloperWindow *window = rig.open();
        const QString path = rig.filePath(QStringLiteral("Hall.zorp"));
        QVERIFY(ProjectFiles::makeProjectFile(path, 8));
        // "~newer" starts like a leftover but continues with neither a number nor "-journal".
        // Matching by the prefix "~new" alone would delete it.
        QVERIFY(writeBeside(path, leftovers + QStringList{QStringLiteral("~newer"), QStringLiteral(".bak")}));
        prompter->fileAnswer = path;
        window->findChild<QAction *>(QStringLiteral("openProjectAction"))->trigger();
        QCOMPARE(window->projectManagement()->projectFileName(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(remaining(path, leftovers), QStringList());
        QCOMPARE(remaining(path, {QStringLiteral("~newer"), QStringLiteral(".bak")}),
                 (QStringList{QStringLiteral("~newer"), QStringLiteral(".bak")}));
    }
    {
        // A later start of the designer with that project as its own.
        DesignerWindowRig rig;
        const QString path = rig.filePath(QStringLiteral("Stage.zorp"));
        QVERIFY(ProjectFiles::makeProjectFile(path, 8));
        QVERIFY(writeBeside(path, leftovers));
        // Stored before open(), so this window finds the project by itself and no Open action is
        // involved.
        QSettings().setValue(QStringLiteral("projectFnam"), path);
        QSettings().setValue(QStringLiteral("isProjectDirty"), false);
        ZorDeveloperWindow *window = rig.open();
        QCOMPARE(window->projectManagement()->projectFileName(), QFileInfo(path).canonicalFilePath());
        QCOMPARE(remaining(path, leftovers), QStringList());
    }
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
}

// Edits followed by a quiet time are kept in the working project, which is
// what a killed run leaves on disk: the next start shows them, with the
// project still named and changed, while the saved file keeps what was saved.
void TestProjectManagement::quietEditsSurviveAKill()
{
    RecordingPrompterGuard prompter;
    // Belongs to the test and not to a rig, since the saved project and the copied working project
    // must outlive the first window.
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("Kept.zorp"));
    const QString leftBehind = files.filePath(QStringLiteral("working-project-at-the-kill"));
    const Pxa::TIAddr gain{"device", "input", 0, "gain"};
    const Pxa::TIAddr inverted{"device", "input", 0, "phase-inversion"};
    {
        DesignerWindowRig rig;
        ZorDeveloperWindow *window = rig.open();
        window->show();
        ProjectManagementUI *pm = window->projectManagement();
        prompter->fileAnswer = path;
        window->findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
        QTRY_COMPARE(pm->projectFileName(), QFileInfo(path).absoluteFilePath());
        QVERIFY(!pm->projectDirty());

        Pxa::DPreset *preset = rig.manager->workingPreset();
        // Twenty quick edits, from -0.5 down to -10.0. Only the last value may be seen later, so
        // -10.0 shows that the whole series was kept.
        for (int i = 1; i <= 20; ++i)
            preset->setValue(gain, -0.5 * i);
        preset->setValue(inverted, true);
        QVERIFY(pm->projectDirty());
        QVERIFY(rig.manager->isKeepingEditsPending());
        // Waits for the quiet time to pass and the edits to be stored. The limit of 30 seconds is
        // only an upper bound; the wait ends as soon as nothing is pending.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.manager->isKeepingEditsPending(), 30000);
        // This is the preset in the stored list, not the working preset that was edited above. It
        // shows -10.0 only because the edits were written through.
        const Pxa::DPreset *stored = rig.manager->presetList()->presetAt(0);
        QCOMPARE(stored->value(gain).toDouble(), -10.0);
        QCOMPARE(stored->value(inverted).toBool(), true);
        // Keeping the edits is no save: the file and the mark stay.
        QVERIFY(pm->projectDirty());
        QVERIFY(rig.manager->isWorkingPresetDirty());
        // Opened read-only beside the running window, so looking at the saved file cannot change
        // it. Its gain is still 0.0, the value from the time of Save As.
        std::unique_ptr<Pxl::DbManager> saved = Pxl::DbManager::openReadOnly(rig.registry.get(), path);
        QVERIFY(saved && saved->presetModel());
        QCOMPARE(saved->presetModel()->presetCopyAt(0, false)->value(gain).toDouble(), 0.0);
        saved.reset();
        // The kill: no quit, no close; the working project as it lies on disk.
        QVERIFY(QFile::copy(rig.dataPath(QStringLiteral("project")), leftBehind));
    }

    // Starts from the copied working project instead of a fresh one. The test never called
    // saveSettings() itself, yet the name and the change mark must come back too.
    DesignerWindowRig again(leftBehind);
    ZorDeveloperWindow *window = again.open();
    ProjectManagementUI *pm = window->projectManagement();
    QCOMPARE(again.manager->workingPreset()->value(gain).toDouble(), -10.0);
    QCOMPARE(again.manager->workingPreset()->value(inverted).toBool(), true);
    QCOMPARE(pm->projectFileName(), QFileInfo(path).canonicalFilePath());
    QVERIFY(pm->projectDirty());
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    window->show();
    SAVE_SCREENSHOT(window, QStringLiteral("projectmanagement-edits-after-a-kill"));
}

// Supplies main() for this test. The class is declared in a .cpp file, so the moc output has to be
// included at the end for its Q_OBJECT code to be built.
HALCYRA_WIDGET_TEST_MAIN(TestProjectManagement)
#include "tst_projectmanagement.moc"
