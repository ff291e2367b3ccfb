/*
 * Checks how the project manager keeps track of the current project file, its unsaved changes and
 * the list of recent files. Each test that works on a scenario builds a Rig over the shared
 * registry and then a SystemProjectManagementUI over the rig's scenario. The rig's prompter
 * answers the boxes and file dialogs in place of a user and records them for the checks. Outcomes
 * are read from the manager's getters, from the settings group "system" and from the written
 * files. Settings that a test wants restored have to be stored before the manager is constructed.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include "pxl/db/storedpresetxml.h"
#include "scenario/window/systemprojectmanagementui.h"
#include "support/installeddsplibrary.h"
#include "support/widgettestmain.h"
#include "systemwindowrig.h"

using Pxl::FileState;
using SystemWindowRig::Rig;

namespace {

QStringList spmRecentFiles(const SystemProjectManagementUI &pm)
{
    return pm.recentProjects();
}

// Reads the list through a QSettings object of its own, so it tells what a later run would find
// and not what the manager holds in memory. The order is that of the stored array; without an
// array beginReadArray() gives 0 and the result is empty.
QStringList spmStoredRecent()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("system"));
    QStringList files;
    const int n = settings.beginReadArray(QStringLiteral("recentProjects"));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        files << settings.value(QStringLiteral("file")).toString();
    }
    settings.endArray();
    return files;
}

// Gives the value under "system/" as text: a stored bool reads "true" or "false", and a missing
// key gives an empty string. A missing key and a stored empty string therefore look the same to
// the callers.
QString spmStored(const char *key)
{
    return QSettings().value(QStringLiteral("system/") + QLatin1String(key)).toString();
}

} // namespace

class TestSystemProjectManagement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void settingsAreRestored_data();
    void settingsAreRestored();
    void flowsMoveThroughTheStateTable();
    void saveAsProposalStaysInItsFolder();
    void saveQuestion_data();
    void saveQuestion();
    void eachCheckCodeHasItsAnswer_data();
    void eachCheckCodeHasItsAnswer();
    void openChecksTheFile_data();
    void openChecksTheFile();
    void recentList();
    void temporaryOpen_data();
    void temporaryOpen();
    void fieldBeingEditedIsSaved();
    void loadDialogStartsWhereSomethingIs_data();
    void loadDialogStartsWhereSomethingIs();

private:
    // Made once in initTestCase() and lent as a raw pointer to the Rig of each test. The rigs are
    // local to the tests, so they end before the registry does.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestSystemProjectManagement::initTestCase()
{
    m_registry = SystemWindowRig::setUp(QStringLiteral("TestSystemProjectManagement"), false);
}

// Crosses three kinds of stored project file with both stored dirty flags. The expected flag
// equals the stored one in five of the six rows; in "file gone, clean" the stored false has to
// become true.
void TestSystemProjectManagement::settingsAreRestored_data()
{
    QTest::addColumn<QString>("stored");  // "file", "gone" or "none"
    QTest::addColumn<bool>("storedDirty");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("dirty");
    QTest::newRow("project, clean") << "file" << false << true << false;
    QTest::newRow("project, dirty") << "file" << true << true << true;
    QTest::newRow("no project, clean") << "none" << false << false << false;
    // Unsaved changes of a state without a file survive a restart.
    QTest::newRow("no project, dirty") << "none" << true << false << true;
    // What the file held lives on only in the working scenario.
    QTest::newRow("file gone, clean") << "gone" << false << false << true;
    QTest::newRow("file gone, dirty") << "gone" << true << false << true;
}

void TestSystemProjectManagement::settingsAreRestored()
{
    QFETCH(QString, stored);
    QFETCH(bool, storedDirty);
    QFETCH(bool, hasFile);
    QFETCH(bool, dirty);
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    // Both files are really written first, so that "gone" is the path of a project that once
    // existed. 17 is the file version that the program reads, as the refusal text for version 18
    // says.
    const QString file = rig.fixture(QStringLiteral("stage.hyp"), 17);
    const QString recent = rig.fixture(QStringLiteral("other.hyp"), 17);
    if (stored == QLatin1String("gone"))
        QVERIFY(QFile::remove(file));
    // All of this has to be stored before the manager is constructed below, since the checks
    // follow its construction with no other call in between.
    QSettings settings;
    settings.setValue(QStringLiteral("system/projectFnam"), stored == QLatin1String("none") ? QString() : file);
    settings.setValue(QStringLiteral("system/isProjectDirty"), storedDirty);
    settings.setValue(QStringLiteral("system/recentlyUsedPath"), file);
    settings.beginGroup(QStringLiteral("system"));
    settings.beginWriteArray(QStringLiteral("recentProjects"), 2);
    settings.setArrayIndex(0);
    // This file is never created, so the first of the two stored entries has to drop out and the
    // second has to move up.
    settings.setValue(QStringLiteral("file"), rig.path(QStringLiteral("missing.hyp")));
    settings.setArrayIndex(1);
    settings.setValue(QStringLiteral("file"), recent);
    settings.endArray();
    settings.endGroup();
    settings.sync();

    QWidget window;
    SystemProjectManagementUI pm(rig.scenario.get(), &window);
    QCOMPARE(pm.projectFileName().isEmpty(), !hasFile);
    // canonicalFilePath() gives an empty string for a file that does not exist, so the comparison
    // makes sense only in the rows where the file is still there.
    if (hasFile) {
        QCOMPARE(pm.projectFileName(), QFileInfo(file).canonicalFilePath());
        QCOMPARE(pm.projectName(), QStringLiteral("stage"));
    } else {
        QCOMPARE(pm.projectName(), QString());
    }
    QCOMPARE(pm.isProjectDirty(), dirty);
    // The remembered path is the project file itself, not its folder, and it is kept as stored
    // even in the rows where that file is gone.
    QCOMPARE(pm.rememberedPath().absolutePath(), file);
    // Files that went away leave the list quietly.
    QCOMPARE(spmRecentFiles(pm), QStringList{QFileInfo(recent).canonicalFilePath()});
    QCOMPARE(pm.recentProjectsMenu()->actions().first()->text(),
             QStringLiteral("other.hyp [%1]").arg(QFileInfo(rig.dir.path()).canonicalFilePath()));
    // Restoring asks and reports nothing, whatever went missing since the last run.
    QCOMPARE(rig.prompter->boxes.size(), 0);
}

// The rows of the state table in the order a user meets them, with what each
// flow writes into the settings.
void TestSystemProjectManagement::flowsMoveThroughTheStateTable()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    QWidget window;
    SystemProjectManagementUI pm(rig.scenario.get(), &window);
    QSignalSpy changed(&pm, &SystemProjectManagementUI::projectStateChanged);
    // With nothing remembered the documents folder takes its place. This needs settings in which
    // no earlier test has left a "recentlyUsedPath".
    QCOMPARE(pm.rememberedPath().absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QVERIFY(!pm.isProjectDirty());

    rig.rename(QStringLiteral("Hall"));
    QVERIFY(pm.isProjectDirty());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(spmStored("isProjectDirty"), QStringLiteral("true"));
    rig.rename(QStringLiteral("Hall 2"));
    // The state was already unsaved, so a second edit changes nothing in it and the signal stays
    // at one emission. Listeners hear of a change of state, not of each edit.
    QCOMPARE(changed.count(), 1);

    // Save As proposes the scenario's name in the folder above the remembered path.
    const QString target = rig.path(QStringLiteral("stage.hyp"));
    // The answer has no suffix while the expected file is "stage.hyp": saveProjectAs() has to add
    // the suffix itself.
    rig.prompter->fileAnswer = rig.path(QStringLiteral("stage"));
    QVERIFY(pm.saveProjectAs());
    QCOMPARE(rig.prompter->fileDialogs.size(), 1);
    QCOMPARE(rig.prompter->fileDialogs.first().caption, QStringLiteral("Save Project"));
    QCOMPARE(rig.prompter->fileDialogs.first().filter, QStringLiteral("Halcyra project (*.hyp)"));
    // The last part of the remembered path is taken for a file name and dropped. With
    // /home/u/Documents remembered, for example, the proposal is "/home/u/Hall 2.hyp" and not a
    // file inside Documents.
    QCOMPARE(rig.prompter->fileDialogs.first().directory,
             QDir(QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath())
                 .absoluteFilePath(QStringLiteral("Hall 2.hyp")));
    QCOMPARE(pm.projectFileName(), target);
    QCOMPARE(pm.projectName(), QStringLiteral("stage"));
    QVERIFY(!pm.isProjectDirty());
    QCOMPARE(Rig::storedName(target), QStringLiteral("Hall 2"));
    QCOMPARE(spmStored("projectFnam"), target);
    QCOMPARE(spmStored("isProjectDirty"), QStringLiteral("false"));
    QCOMPARE(spmStoredRecent(), QStringList{QFileInfo(target).canonicalFilePath()});

    rig.rename(QStringLiteral("Hall 3"));
    QVERIFY(pm.isProjectDirty());
    QVERIFY(pm.saveProject());
    QVERIFY(!pm.isProjectDirty());
    QCOMPARE(Rig::storedName(target), QStringLiteral("Hall 3"));

    // A failed save: the file is no longer the state's, the changes stay unsaved.
    rig.rename(QStringLiteral("Hall 4"));
    const QString blocked = rig.path(QStringLiteral("blocked"));
    // mkpath() makes a folder that is itself named "stage.hyp". A file cannot be written over it,
    // which makes the save fail without relying on access rights.
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/stage.hyp")));
    rig.prompter->fileAnswer = blocked + QStringLiteral("/stage.hyp");
    QVERIFY(!pm.saveProjectAs());
    QCOMPARE(rig.prompter->boxes.last().title, QStringLiteral("Error saving project"));
    // The box says why: a folder stands where the file would go.
    const QString isADirectory = QString::fromLocal8Bit(std::strerror(EISDIR));
    // The reason comes from strerror(EISDIR), so the expected text follows the platform's own
    // wording rather than a fixed string.
    QCOMPARE(rig.prompter->boxes.last().text,
             QStringLiteral("Sorry, but the project could not be written to \"%1\": %2")
                 .arg(rig.prompter->fileAnswer, isADirectory));
    // After the failed Save As the manager still names the earlier file, and the name "Hall 4" is
    // still unsaved. The plain Save below therefore goes to target again.
    QCOMPARE(pm.projectFileName(), target);
    QVERIFY(pm.isProjectDirty());
    // A failed Save keeps the project's file: its last save is still there,
    // and the next Save tries it again.
    QVERIFY(QFile::remove(target));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(!pm.saveProject());
    QCOMPARE(rig.prompter->boxes.last().title, QStringLiteral("Error saving project"));
    QCOMPARE(rig.prompter->boxes.last().text,
             QStringLiteral("Sorry, but the project \"%1\" could not be saved: %2").arg(target, isADirectory));
    QCOMPARE(pm.projectFileName(), target);
    QVERIFY(pm.isProjectDirty());
    QCOMPARE(spmStored("projectFnam"), target);
    // Once the folder is out of the way, the same Save succeeds without a new edit: the file gets
    // "Hall 4", the name that was set before both failures.
    QVERIFY(QDir(target).removeRecursively());
    QVERIFY(pm.saveProject());
    QCOMPARE(Rig::storedName(target), QStringLiteral("Hall 4"));
    QVERIFY(!pm.isProjectDirty());
    // Leaves an unsaved change behind, so that newProject() has something to ask about.
    rig.rename(QStringLiteral("Hall 5"));

    // New discards after the question.
    rig.prompter->answer = QMessageBox::Discard;
    QVERIFY(pm.newProject());
    QCOMPARE(rig.prompter->boxes.last().title, QStringLiteral("Save current project?"));
    QCOMPARE(rig.prompter->boxes.last().text,
             QStringLiteral("What would you like to do with the current project \"stage\"?"));
    QCOMPARE(pm.projectFileName(), QString());
    QVERIFY(!pm.isProjectDirty());
    // The name of a fresh scenario. Later tests use it as the sign that the working scenario was
    // replaced or was never renamed.
    QCOMPARE(rig.name(), QStringLiteral("My System Setup"));
    QCOMPARE(spmStored("isProjectDirty"), QStringLiteral("false"));
}

// A scenario name with path separators proposes a file in the folder, not in
// folders named after parts of the name.
void TestSystemProjectManagement::saveAsProposalStaysInItsFolder()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    QWidget window;
    SystemProjectManagementUI pm(rig.scenario.get(), &window);
    rig.rename(QStringLiteral("<b>Main</b> & Side\\Hall"));
    // An empty answer is a cancelled file dialog, so saveProjectAs() returns false; what counts
    // here is the proposal that the dialog was opened with.
    rig.prompter->fileAnswer = QString();
    QVERIFY(!pm.saveProjectAs());
    QCOMPARE(rig.prompter->fileDialogs.size(), 1);
    const QString folder =
        QDir(QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath()).path();
    // Each slash and backslash of the name becomes an underscore and the rest stays: "</b>" turns
    // into "<_b>" and "Side\Hall" into "Side_Hall", while the angle brackets and the ampersand are
    // kept.
    QCOMPARE(rig.prompter->fileDialogs.first().directory,
             folder + QStringLiteral("/<b>Main<_b> & Side_Hall.hyp"));
}

// What "blocked" means depends on withFile: with a project, a folder takes the place of its file;
// without one, the Save As answer lies below a plain file. In both cases the save has to fail and
// newProject() must not go on.
void TestSystemProjectManagement::saveQuestion_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAsAnswer"); // "" cancels, "ok", "readonly"
    QTest::addColumn<bool>("goesOn");
    // The column is declared as int, and the test data stream needs exactly the column's type, so
    // the button is converted once here and by a cast in the other rows.
    const int save = QMessageBox::Save;
    QTest::newRow("discard") << false << int(QMessageBox::Discard) << "" << true;
    QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << "" << false;
    QTest::newRow("save to the project") << true << save << "" << true;
    QTest::newRow("save as") << false << save << "ok" << true;
    // The changes are replaced only once they were written.
    QTest::newRow("save as cancelled") << false << save << "" << false;
    // A folder that cannot hold the file (a plain file in the way: no user,
    // root included, can write into it).
    QTest::newRow("save as into a folder that cannot be written") << false << save << "blocked" << false;
    QTest::newRow("save to a project that cannot be written") << true << save << "blocked" << false;
}

void TestSystemProjectManagement::saveQuestion()
{
    QFETCH(bool, withFile);
    QFETCH(int, answer);
    QFETCH(QString, saveAsAnswer);
    QFETCH(bool, goesOn);
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    QWidget window;
    SystemProjectManagementUI pm(rig.scenario.get(), &window);
    const QString blocked = rig.path(QStringLiteral("blocked"));
    QFile plain(blocked);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString project = rig.path(QStringLiteral("hall.hyp"));
    // Saving first gives the state a project file, so the later question names "hall" and its Save
    // answer goes to that file without a dialog. Without this step, Save has to turn into Save As.
    if (withFile) {
        rig.prompter->fileAnswer = project;
        QVERIFY(pm.saveProjectAs());
        // A folder where the file was: it can no longer be replaced.
        if (saveAsAnswer == QLatin1String("blocked"))
            QVERIFY(QFile::remove(project) && QDir().mkpath(project));
    }
    // Makes the state unsaved after the setup; without a change newProject() would have no
    // question to ask.
    rig.rename(QStringLiteral("Edited"));
    rig.prompter->answers = {QMessageBox::StandardButton(answer)};
    rig.prompter->fileAnswer = saveAsAnswer == QLatin1String("ok") ? rig.path(QStringLiteral("saved.hyp"))
        : saveAsAnswer == QLatin1String("blocked")                 ? blocked + QStringLiteral("/saved.hyp")
                                                                   : QString();
    // Drops what the setup recorded, so that first() below is the save question.
    rig.prompter->boxes.clear();
    QCOMPARE(pm.newProject(), goesOn);
    QCOMPARE(rig.prompter->boxes.first().title, QStringLiteral("Save current project?"));
    QCOMPARE(rig.prompter->boxes.first().text,
             withFile ? QStringLiteral("What would you like to do with the current project \"hall\"?")
                      : QStringLiteral("What would you like to do with the current application state?"));
    QCOMPARE(rig.prompter->boxes.first().buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(rig.prompter->boxes.first().parent.data(), &window);
    if (saveAsAnswer == QLatin1String("blocked"))
        QCOMPARE(rig.prompter->boxes.last().title, QStringLiteral("Error saving project"));
    // Going on and staying are told apart by the scenario itself: either it is the fresh one
    // without unsaved changes, or the edited one is untouched and still unsaved. A failed or
    // cancelled save must end in the second case.
    QCOMPARE(rig.name(), goesOn ? QStringLiteral("My System Setup") : QStringLiteral("Edited"));
    QCOMPARE(pm.isProjectDirty(), !goesOn);
    // Where the answer was Save and the flow went on, the edit has to be in the file: in the
    // project's own file, or in the one chosen through Save As.
    if (goesOn && answer == QMessageBox::Save)
        QCOMPARE(Rig::storedName(withFile ? project : rig.path(QStringLiteral("saved.hyp"))),
                 QStringLiteral("Edited"));
}

void TestSystemProjectManagement::eachCheckCodeHasItsAnswer_data()
{
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("kind"); // "", "question" or "refused"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString notUnderstood =
        QStringLiteral("The selected project file \"%1\" is not in a format understood by this application version.");
    QTest::newRow("0") << 0 << "" << "" << "";
    QTest::newRow("1") << 1 << "question" << "Importing Legacy File"
                       << "The file you're opening was created with a prehistoric version version of this software. "
                          "Since then, the application structure has undergone a few changes. Probably, not "
                          "everything will be imported correctly. Do you still want to go on?";
    QTest::newRow("6") << 6 << "question" << "File Contains Broken Presets"
                       << "Some of the presets in the local library are broken or refer to device versions that are "
                          "not compatible with those installed. You may still open the project, but those presets "
                          "won't be accessible.";
    QTest::newRow("7") << 7 << "refused" << "Error Opening Project"
                       << "The selected project file \"%1\" could not be opened.";
    QTest::newRow("8") << 8 << "refused" << "Failed to Open Project"
                       << "The project requires device definitions which are currently not installed.";
    QTest::newRow("9") << 9 << "refused" << "Failed to Open Project"
                       << "The project is based on device definitions that are incompatible to those installed in "
                          "the application.";
    // These six codes share one refusal text. The row is named after its number, since several
    // rows differ in nothing else.
    for (int check : {2, 3, 4, 5, 10, -1})
        QTest::addRow("%d", check) << check << "refused" << "Error Opening Project" << notUnderstood;
}

// The texts of every check code; the files of the codes that a fixture file
// gives are opened below.
void TestSystemProjectManagement::eachCheckCodeHasItsAnswer()
{
    QFETCH(int, check);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // judgeFile() is called on the class and gets nothing but the code, so this test needs neither
    // a rig nor a file.
    const SystemProjectManagementUI::FileJudgement judgement = SystemProjectManagementUI::judgeFile(check);
    QCOMPARE(judgement.question, kind == QLatin1String("question"));
    QCOMPARE(judgement.refused, kind == QLatin1String("refused"));
    QCOMPARE(judgement.title, title);
    // The text is compared with its "%1" still unfilled; the file name is put in later, when a
    // project is opened, which openChecksTheFile() covers.
    QCOMPARE(judgement.text, text);
}

void TestSystemProjectManagement::openChecksTheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opened");
    const QString notUnderstood =
        QStringLiteral("The selected project file \"%1\" is not in a format understood by this application version.");
    const QString legacy = QStringLiteral(
        "The file you're opening was created with a prehistoric version version of this software. Since then, the "
        "application structure has undergone a few changes. Probably, not everything will be imported correctly. Do "
        "you still want to go on?");
    // Each case is listed twice, once for each way of opening. The suffix in the row's name is
    // more than a label: openChecksTheFile() searches it for "(recent)" to choose the way, so the
    // two texts have to stay in step.
    for (const bool recent : {false, true}) {
        const QString via = recent ? QStringLiteral(" (recent)") : QStringLiteral(" (dialog)");
        // The kind "v17" asks for a fixture of file version 17. An answer of 0 means that no
        // second question is expected, and an empty title that no second box comes at all.
        QTest::addRow("0 ok%s", qPrintable(via)) << QStringLiteral("v17") << 0 << QString() << QString() << true;
        QTest::addRow("1 legacy, Ok%s", qPrintable(via))
            << QStringLiteral("v0") << int(QMessageBox::Ok) << "Importing Legacy File" << legacy << true;
        QTest::addRow("1 legacy, Cancel%s", qPrintable(via))
            << QStringLiteral("v0") << int(QMessageBox::Cancel) << "Importing Legacy File" << legacy << false;
        // Each refusal adds the file (where the text does not name it) and which check failed.
        QTest::addRow("7 gone%s", qPrintable(via))
            << QStringLiteral("gone") << 0 << "Error Opening Project"
            << QStringLiteral("The selected project file \"%1\" could not be opened.\nNo such file or directory")
            << false;
        QTest::addRow("10 newer%s", qPrintable(via))
            << QStringLiteral("v18") << 0 << "Error Opening Project"
            << notUnderstood + QStringLiteral("\nIts file version 18 is newer than the version 17 that this program "
                                              "reads.")
            << false;
        // A file that SQLite cannot read is told as damaged, with SQLite's reason.
        const QString damaged = QStringLiteral("The selected project file \"%1\" is damaged and cannot be read.");
        QTest::addRow("2 not a database%s", qPrintable(via))
            << QStringLiteral("garbage") << 0 << "Error Opening Project"
            << damaged + QStringLiteral("\nfile is not a database") << false;
        QTest::addRow("truncated%s", qPrintable(via))
            << QStringLiteral("truncated") << 0 << "Error Opening Project"
            << damaged + QStringLiteral("\ndatabase disk image is malformed") << false;
        // Judged by the scenario's objects: a local preset of a device kind
        // it cannot belong to, a speaker system and an amplifier whose
        // definitions are not installed.
        const QString broken = QStringLiteral(
            "Some of the presets in the local library are broken or refer to device versions that are not "
            "compatible with those installed. You may still open the project, but those presets won't be "
            "accessible.");
        QTest::addRow("6 broken presets, Ok%s", qPrintable(via))
            << QStringLiteral("v17:broken") << int(QMessageBox::Ok) << "File Contains Broken Presets" << broken
            << true;
        QTest::addRow("6 broken presets, Cancel%s", qPrintable(via))
            << QStringLiteral("v17:broken") << int(QMessageBox::Cancel) << "File Contains Broken Presets" << broken
            << false;
        // The "XX" and "XX.box" in this text are the system type and the component that
        // openChecksTheFile() inserts for the fault "missing"; a change there has to be repeated
        // here.
        QTest::addRow("8 definitions missing%s", qPrintable(via))
            << QStringLiteral("v17:missing") << 0 << "Failed to Open Project"
            << QStringLiteral("The project requires device definitions which are currently not installed.\nFile: "
                              "%1\nMissing: the speaker system \"XX\" of \"Unknown\", the speaker component "
                              "\"XX.box\" of \"Unknown\".")
            << false;
        QTest::addRow("9 definitions incompatible%s", qPrintable(via))
            << QStringLiteral("v17:incompatible") << 0 << "Failed to Open Project"
            << QStringLiteral("The project is based on device definitions that are incompatible to those "
                              "installed in the application.\nFile: %1\nThe stored presets of its amplifiers do "
                              "not fit their installed definitions.")
            << false;
    }
}

// Each file is judged before it replaces the working scenario: a refusal
// leaves the state, the project and the recent list as they were, except
// that a recent entry whose file failed leaves the list.
void TestSystemProjectManagement::openChecksTheFile()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, opened);
    // The way in is read from the row's name instead of a column of its own.
    const bool recent = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("(recent)"));
    // The program's installed device definitions; a first-generation
    // amplifier's is installed where a file needs it.
    HalcyraTest::InstalledDspLibrary definitions;
    // The rig gets a pointer to definitions, which is declared before it and so outlives it.
    Rig rig(m_registry.get(), &definitions);
    QVERIFY(rig.ok());
    // A file of the kind "v<version>:<fault>" is judged by the scenario's
    // objects, as the program does.
    const QString fault = kind.section(QLatin1Char(':'), 1);
    // The fault has to be taken out before this line shortens kind: "v17:broken" gives the fault
    // "broken" and the kind "v17". A kind without a colon stays whole and has an empty fault.
    kind = kind.section(QLatin1Char(':'), 0, 0);
    Pxl::ScenarioModelRegistry::Makers before;
    if (!fault.isEmpty())
        before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
    // The makers are shared by the whole program, and a failing QVERIFY or QCOMPARE returns from
    // the middle of the test. The guard puts the former makers back on each of these ways out, so
    // that later rows are not judged by the wrong ones.
    const auto restoreMakers = qScopeGuard([&] {
        if (!fault.isEmpty())
            Pxl::ScenarioModelRegistry::setMakers(before);
    });
    QStringList edits;
    // Rows that lean on others go first: auto_eq, for example, lets go of its listener object
    // before listener_object is emptied. Device 1 stays, and the faults below add their own rows
    // to what is left.
    if (!fault.isEmpty())
        // Only the virtual matrix is left (the fixture's devices and
        // listener objects need definitions this test does not install).
        edits << QStringLiteral("DELETE FROM routing;") << QStringLiteral("DELETE FROM line_array_component;")
              << QStringLiteral("DELETE FROM device_loudspeaker_system;")
              << QStringLiteral("DELETE FROM device_group_devices;") << QStringLiteral("DELETE FROM device WHERE id <> 1;")
              << QStringLiteral("DELETE FROM dsp;") << QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;")
              << QStringLiteral("DELETE FROM listener_object_average;")
              << QStringLiteral("DELETE FROM listener_object_geometry;") << QStringLiteral("DELETE FROM listener_object;");
    if (fault == QLatin1String("broken"))
        // The local preset claims to be a second-generation amplifier's.
        edits << QStringLiteral("UPDATE preset_device_spec SET category = 4 WHERE id = 1;");
    if (fault == QLatin1String("missing"))
        // A speaker system whose definition is not installed.
        edits << QStringLiteral("INSERT INTO device VALUES (5, 1, 'Unknown', NULL);")
              << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                                "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                                "VALUES (5, 'XX', 0, 0, 8, 0, 0, 0, 0, NULL);")
              << QStringLiteral("INSERT INTO line_array_component VALUES (50, 5, 'XX.box', 0, 0, 0);");
    if (fault == QLatin1String("incompatible")) {
        // A first-generation amplifier whose definition is installed, but
        // whose stored preset has another number of inputs than the
        // definition's base preset.
        Pxl::DbManager *definition = definitions.installAmplifier(*m_registry, rig.dir.path(), 141);
        QVERIFY(definition);
        std::unique_ptr<Pxa::DPreset> user = HalcyraTest::amplifierUserPresetOver(*m_registry, *definition);
        const Pxa::TIAddr root = Pxa::TIAddr::deviceRoot();
        const int inputs = user->childCount(root, QStringLiteral("input"));
        // Picks a count that surely differs from the present one without falling to 0: 4 inputs
        // become 3, and 1 input becomes 2.
        const int other = inputs > 1 ? inputs - 1 : inputs + 1;
        user->setChildCount(root, QStringLiteral("input"), other);
        // Confirms that the changed count was taken over; otherwise the preset would still fit and
        // the row would fail much later, at a missing box.
        QCOMPARE(user->childCount(root, QStringLiteral("input")), other);
        // The number 141 has to be the one given to installAmplifier() above, so that the
        // scenario's amplifier finds the installed definition and fails on its inputs rather than
        // as missing.
        edits << HalcyraTest::amplifierScenarioRows(141, Pxl::encodeStoredPresetXml(*user));
    }
    const QString file = rig.path(QStringLiteral("candidate.hyp"));
    if (kind == QLatin1String("garbage")) {
        QFile out(file);
        // 4096 equal bytes lack the header that a SQLite file starts with, hence the reason "file
        // is not a database".
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(QByteArray(4096, 'x')) == 4096);
    } else if (kind == QLatin1String("truncated")) {
        // The end of a scenario file is lost, as when a copy stops half-way.
        rig.fixture(QStringLiteral("candidate.hyp"), 17, edits);
        QFile cut(file);
        // Half the file still starts with a valid header, so SQLite takes it for a database and
        // finds the damage while reading. This gives another reason than the garbage file does.
        QVERIFY(cut.resize(cut.size() / 2));
    } else {
        // The file for "gone" is written as well and is removed further down. For the other kinds
        // the version follows the first letter: "v18" gives 18.
        rig.fixture(QStringLiteral("candidate.hyp"), kind == QLatin1String("gone") ? 17 : kind.mid(1).toInt(), edits);
    }
    // Taken while the file is there; after its removal canonicalFilePath() would give an empty
    // string.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    {
        // Known from an earlier run.
        QSettings settings;
        settings.beginGroup(QStringLiteral("system"));
        settings.beginWriteArray(QStringLiteral("recentProjects"), 1);
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("file"), file);
        settings.endArray();
    }
    QWidget window;
    SystemProjectManagementUI pm(rig.scenario.get(), &window);
    // Fetched before current.hyp is saved: at this point the candidate is the one stored entry and
    // stands first, while afterwards current.hyp takes that place.
    QAction *entry = pm.recentProjectsMenu()->actions().value(0);
    QVERIFY(entry);
    // The current project: saved, then changed.
    rig.prompter->fileAnswer = rig.path(QStringLiteral("current.hyp"));
    QVERIFY(pm.saveProjectAs());
    const QString current = pm.projectFileName();
    // Makes the state unsaved, so that each way of opening first has to ask about the current
    // project.
    rig.rename(QStringLiteral("Unsaved"));
    // The file is removed this late on purpose: had it been missing when the manager was
    // constructed, its entry would have left the recent list and there would be nothing to
    // trigger.
    if (kind == QLatin1String("gone"))
        QVERIFY(QFile::remove(file));
    const QStringList recentBefore = pm.recentProjects();
    QCOMPARE(recentBefore, (QStringList{QFileInfo(current).canonicalFilePath(), canonical}));

    rig.prompter->boxes.clear();
    // The answers are used in the order of the boxes: Discard for the save question, then the
    // row's own answer for the question about the file.
    rig.prompter->answers = {QMessageBox::Discard};
    // An expected message that does not arrive also fails a Qt test, so it is announced for this
    // fault alone.
    if (fault == QLatin1String("incompatible"))
        // The reason the amplifier does not fit its definition.
        QTest::ignoreMessage(QtWarningMsg, "Error while validating preset verifyStructure: Input number mismatch");
    if (answer != 0)
        rig.prompter->answers << QMessageBox::StandardButton(answer);
    if (recent) {
        entry->trigger();
    } else {
        rig.prompter->fileAnswer = file;
        pm.openProject();
        QCOMPARE(rig.prompter->fileDialogs.last().caption, QStringLiteral("Load Project"));
        QCOMPARE(rig.prompter->fileDialogs.last().filter, QStringLiteral("Halcyra project (*.hyp)"));
    }
    // One box is the save question alone; a second is the question or refusal about the file. The
    // recorded boxes are printed when the count differs.
    QVERIFY2(rig.prompter->boxes.size() == (title.isEmpty() ? 1 : 2), qPrintable(rig.prompter->describeBoxes()));
    QCOMPARE(rig.prompter->boxes.first().title, QStringLiteral("Save current project?"));
    if (!title.isEmpty()) {
        QCOMPARE(rig.prompter->boxes.at(1).title, title);
        // The texts for legacy files and broken presets name no file. Calling arg() on a text
        // without a place marker would make Qt print a warning, hence the check.
        QCOMPARE(rig.prompter->boxes.at(1).text, text.contains(QLatin1String("%1")) ? text.arg(file) : text);
        QCOMPARE(rig.prompter->boxes.at(1).parent.data(), &window);
    }
    if (opened) {
        // The loaded scenario's name tells which file is now the working one. The kind was cut at
        // the colon above, so a "v17:broken" file gives "Fixture v17".
        QCOMPARE(rig.name(), QStringLiteral("Fixture %1").arg(kind));
        QCOMPARE(pm.projectFileName(), QFileInfo(file).absoluteFilePath());
        QVERIFY(!pm.isProjectDirty());
        // The candidate was already in the list, below current.hyp; opening it moves it to the top
        // instead of adding a second entry.
        QCOMPARE(pm.recentProjects(), (QStringList{canonical, QFileInfo(current).canonicalFilePath()}));
        QCOMPARE(spmStoredRecent(), pm.recentProjects());
        QCOMPARE(spmStored("projectFnam"), pm.projectFileName());
    } else {
        QCOMPARE(rig.name(), QStringLiteral("Unsaved"));
        QCOMPARE(pm.projectFileName(), current);
        QVERIFY(pm.isProjectDirty());
        // Among the rows that do not open, an answer of 0 means a refusal and any other answer a
        // Cancel by the user. A recent entry is dropped for a refusal but kept after a Cancel,
        // since its file could still be opened. After a refusal through the dialog the list stays
        // as it was.
        const bool failed = answer == 0;
        QCOMPARE(pm.recentProjects(),
                 recent && failed ? QStringList{QFileInfo(current).canonicalFilePath()} : recentBefore);
    }
}

void TestSystemProjectManagement::recentList()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    QWidget window;
    SystemProjectManagementUI pm(rig.scenario.get(), &window);
    QStringList files;
    for (int i = 0; i < 11; ++i)
        files << QFileInfo(rig.fixture(QStringLiteral("p%1.hyp").arg(i), 17)).canonicalFilePath();
    // Opened in the order p0 to p9, which leaves p9 on top and p0 at the end of a full list of
    // ten.
    for (int i = 0; i < 10; ++i)
        pm.openProjectFile(files.at(i), false);
    QCOMPARE(pm.recentProjects().size(), 10);
    QCOMPARE(pm.recentProjects().first(), files.at(9));
    // The same file again: one entry, on top.
    pm.openProjectFile(files.at(3), false);
    QCOMPARE(pm.recentProjects().size(), 10);
    QCOMPARE(pm.recentProjects().first(), files.at(3));
    QCOMPARE(pm.recentProjects().count(files.at(3)), 1);
    // An eleventh pushes the oldest out.
    pm.openProjectFile(files.at(10), false);
    QCOMPARE(pm.recentProjects().size(), 10);
    // Opening p3 again has made the order p3, p9, p8 and so on down to p0. The eleventh file, p10,
    // goes on top, and p0, the one opened longest ago, falls out.
    QVERIFY(!pm.recentProjects().contains(files.at(0)));
    QCOMPARE(pm.recentProjects().mid(0, 2), (QStringList{files.at(10), files.at(3)}));
    QCOMPARE(spmStoredRecent(), pm.recentProjects());
    // An ampersand in a name is shown as it is.
    const QString ampersand = rig.fixture(QStringLiteral("R&B.hyp"), 17);
    pm.openProjectFile(ampersand, false);
    // In the text of an action a single ampersand marks a shortcut letter, so it has to be doubled
    // to be displayed. The project's name and its path keep the single one.
    QCOMPARE(pm.recentProjectsMenu()->actions().first()->text(),
             QStringLiteral("R&&B.hyp [%1]").arg(QFileInfo(rig.dir.path()).canonicalFilePath()));
    QCOMPARE(pm.recentProjects().first(), QFileInfo(ampersand).canonicalFilePath());
    QCOMPARE(pm.projectName(), QStringLiteral("R&B"));
    // A later run lists them in the same order.
    SystemProjectManagementUI again(rig.scenario.get(), &window);
    // The second manager has nothing but the settings to read the list from, so equal lists show
    // that the order was stored too.
    QCOMPARE(again.recentProjects(), pm.recentProjects());
    QCOMPARE(rig.prompter->boxes.size(), 0);
}

// The version -1 makes temporaryOpen() use a path at which no file was made.
void TestSystemProjectManagement::temporaryOpen_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("readable") << 17 << QString() << QString();
    QTest::newRow("newer version")
        << 18 << "Error Opening Project"
        << "The selected project file \"%1\" is not in a format understood by this application version.\nIts file "
           "version 18 is newer than the version 17 that this program reads.";
    QTest::newRow("not there") << -1 << "Error Opening Project"
                               << "The selected project file \"%1\" could not be opened.\nNo such file or directory";
}

// A rescue point's way in: judged like a project, then an untitled state
// without unsaved changes, outside the recent list.
void TestSystemProjectManagement::temporaryOpen()
{
    QFETCH(int, version);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    QWidget window;
    SystemProjectManagementUI pm(rig.scenario.get(), &window);
    rig.prompter->fileAnswer = rig.path(QStringLiteral("current.hyp"));
    // A saved project without later edits: opening the rescue point has nothing to ask about, so
    // each box recorded after the clear() below concerns the file itself.
    QVERIFY(pm.saveProjectAs());
    const QStringList recentBefore = pm.recentProjects();
    const QString point = version < 0 ? rig.path(QStringLiteral("orv-gone"))
                                      : rig.fixture(QStringLiteral("orv-2026-12-15T10_00_00"), version);
    rig.prompter->boxes.clear();
    pm.openProjectFile(point, true);
    // This holds for both outcomes: neither a loaded rescue point nor a refused one enters the
    // recent list or leaves unsaved changes.
    QCOMPARE(pm.recentProjects(), recentBefore);
    QVERIFY(!pm.isProjectDirty());
    if (title.isEmpty()) {
        QCOMPARE(rig.prompter->boxes.size(), 0);
        QCOMPARE(rig.name(), QStringLiteral("Fixture v17"));
        // The link to current.hyp is given up, in memory and in the settings, so that a later Save
        // cannot write the rescued state over that project.
        QCOMPARE(pm.projectFileName(), QString());
        QCOMPARE(spmStored("projectFnam"), QString());
        // Opening reads the rescue point and leaves its file in place.
        QVERIFY(QFileInfo::exists(point));
    } else {
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.prompter->boxes.first().title, title);
        QCOMPARE(rig.prompter->boxes.first().text, text.arg(point));
        QCOMPARE(rig.name(), QStringLiteral("My System Setup"));
        // A refusal leaves the project that was open before as the current one.
        QCOMPARE(pm.projectFileName(), rig.path(QStringLiteral("current.hyp")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("orv-gone")));
    }
}

// A name typed into a field and saved without leaving it is in the file.
void TestSystemProjectManagement::fieldBeingEditedIsSaved()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(new QLineEdit(&window));
    // The scenario learns the name only through editingFinished, which a line edit sends on Return
    // or when it loses the focus, not while typing. The lambda uses rig by reference; rig is
    // declared before window and so outlives the field.
    connect(edit, &QLineEdit::editingFinished, edit, [&rig, edit] { rig.rename(edit->text()); });
    SystemProjectManagementUI pm(rig.scenario.get(), &window);
    window.show();
    // The field can take the keyboard focus only in an active window, and the test is about a
    // field that has it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("Main Hall"));
    // The typed text is still in the field alone. saveProjectAs() therefore has to make the field
    // hand it over before the file is written.
    QCOMPARE(rig.name(), QStringLiteral("My System Setup"));
    rig.prompter->fileAnswer = rig.path(QStringLiteral("typed.hyp"));
    QVERIFY(pm.saveProjectAs());
    QCOMPARE(Rig::storedName(rig.path(QStringLiteral("typed.hyp"))), QStringLiteral("Main Hall"));
    QVERIFY(!pm.isProjectDirty());
    // The field keeps the focus.
    QVERIFY(edit->hasFocus());
}

// "Load Project" starts in a folder that exists or on the last project
// file: a remembered folder that is gone (a documents folder never made)
// gives its nearest existing folder, so no folder name is proposed as the
// file to open.
void TestSystemProjectManagement::loadDialogStartsWhereSomethingIs_data()
{
    QTest::addColumn<QString>("remembered"); // below the rig's folder
    QTest::addColumn<QString>("start");
    // An empty start stands for the rig's own folder. From "Documents/Shows" the search has to
    // climb two levels to reach it, as neither folder is ever made.
    QTest::newRow("missing folder") << QStringLiteral("Documents") << QString();
    QTest::newRow("missing nested folder") << QStringLiteral("Documents/Shows") << QString();
    QTest::newRow("existing folder") << QStringLiteral("shows") << QStringLiteral("shows");
    QTest::newRow("project file") << QStringLiteral("shows/stage.hyp") << QStringLiteral("shows/stage.hyp");
}

void TestSystemProjectManagement::loadDialogStartsWhereSomethingIs()
{
    QFETCH(QString, remembered);
    QFETCH(QString, start);
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    QVERIFY(QDir(rig.dir.path()).mkpath(QStringLiteral("shows")));
    // Gives the "project file" row a real file below "shows"; the folder alone serves the
    // "existing folder" row.
    QVERIFY(QFile::copy(rig.fixture(QStringLiteral("stage.hyp"), 17), rig.path(QStringLiteral("shows/stage.hyp"))));
    QSettings().setValue(QStringLiteral("system/recentlyUsedPath"), rig.path(remembered));
    QWidget window;
    SystemProjectManagementUI pm(rig.scenario.get(), &window);
    // An empty answer cancels the dialog, so nothing is loaded and only the place where it started
    // is checked.
    rig.prompter->fileAnswer.clear();
    pm.openProject();
    QCOMPARE(rig.prompter->fileDialogs.last().caption, QStringLiteral("Load Project"));
    const QString directory = rig.prompter->fileDialogs.last().directory;
    QCOMPARE(QFileInfo(directory).absoluteFilePath(), QFileInfo(rig.path(start)).absoluteFilePath());
    // Comparing with the expected path is not enough: the dialog must start at something that
    // exists, in each row.
    QVERIFY(QFileInfo::exists(directory));
}

HALCYRA_WIDGET_TEST_MAIN(TestSystemProjectManagement)
#include "tst_systemprojectmanagement.moc"
