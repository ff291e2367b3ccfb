/*
 * Runs the working project's file handling: opening, saving, exporting, importing presets, and
 * remembering name, folders and recent files in QSettings. Flows that replace the working project
 * call guardUnsavedChanges first and stop when it returns false. Saves and exports are handed to
 * PresetManager, which reports through callbacks; saveAndWait turns such a callback into a return
 * value for flows that depend on the file being written. File name and dirty mark form the shared
 * state: setProjectState and smudgeProject change it, store it and emit projectStateChanged.
 * Nothing of it is stored before restoreSettings has run, so that call belongs at the start.
 */
#include "designer/window/projectmanagementui.h"

#include <QAction>
#include <QEventLoop>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include "common/dialogs/savefiledialog.h"
#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "pxa/core/filenames.h"
#include "pxl/db/sqlhelpers.h"
#include "designer/presetlist/presetimportdialog.h"
#include "designer/window/conversionnote.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/projectsettings.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/rules/presetrepairreport.h"

namespace {

Q_LOGGING_CATEGORY(lcProjectManagement, "gui.designer.project")

const char *const pmuiProjectFileKey = "projectFnam";
const char *const pmuiProjectDirtyKey = "isProjectDirty";
const char *const pmuiRecentlyUsedPathKey = "recentlyUsedPath";
const char *const pmuiDddExportPathKey = "dddExportPath";
const char *const pmuiRecentProjectsKey = "recentProjects";
// Serves twice: as the key inside the stored array and as the name of the dynamic property that
// carries the path on each menu action.
const char *const pmuiRecentFileKey = "file";

QString projectManagementDocuments()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

// Both folders start at the documents location and hold until restoreSettings or a file dialog
// replaces them. The import dialog is run through a function member, so importPresets does not
// call exec itself. Edits reach the dirty mark through projectSmudged.
ProjectManagementUI::ProjectManagementUI(PresetManager *presetManager, QWidget *parentWidget)
    : QObject(parentWidget),
      m_presetManager(presetManager),
      m_parentWidget(parentWidget),
      m_recentProjectsMenu(new QMenu(tr("Recent Projects"), parentWidget)),
      m_projectDir(projectManagementDocuments()),
      m_dddExportDir(projectManagementDocuments()),
      m_runImportDialog([](PresetImportDialog *dialog) { return dialog->exec(); })
{
    m_recentProjectsMenu->setObjectName(QStringLiteral("recentProjectsMenu"));
    connect(presetManager, &PresetManager::projectSmudged, this, &ProjectManagementUI::smudgeProject);
}

ProjectManagementUI::~ProjectManagementUI() = default;

QString ProjectManagementUI::projectFilter()
{
    return tr("Designer Project Files (*.%1)").arg(projectSuffix());
}

QString ProjectManagementUI::dddFilter()
{
    return tr("Device Definition Data v%1 (*.%2)").arg(ProjectFileVersion).arg(dddSuffix());
}

QString ProjectManagementUI::projectName() const
{
    if (m_projectFileName.isEmpty())
        return QString();
    // Untitled projects give an empty name. The chop takes one character more than the suffix, for
    // the dot: with the suffix "abc", "stage.abc" loses four characters and becomes "stage". A
    // name with another ending is kept whole.
    QString name = QFileInfo(m_projectFileName).fileName();
    if (name.endsWith(projectSuffix()))
        name.chop(projectSuffix().size() + 1);
    return name;
}

// Stores before it emits, so a listener finds the settings already up to date. It emits on every
// call, even when neither value changed.
void ProjectManagementUI::setProjectState(const QString &fileName, bool dirty)
{
    m_projectFileName = fileName;
    m_projectDirty = dirty;
    saveProjectState();
    emit projectStateChanged();
}

void ProjectManagementUI::smudgeProject()
{
    // A run of edits costs one settings write and one signal: after the first edit the others end
    // here until a save or load clears the mark.
    if (m_projectDirty)
        return;
    m_projectDirty = true;
    saveProjectState();
    emit projectStateChanged();
}

void ProjectManagementUI::saveProjectState()
{
    // Until restoreSettings is through, a write would replace the previous run's name and mark
    // with the start values before they are read.
    if (!m_stateRestored)
        return;
    QSettings settings;
    settings.setValue(QLatin1String(pmuiProjectFileKey), m_projectFileName);
    settings.setValue(QLatin1String(pmuiProjectDirtyKey), m_projectDirty);
    // Written out at once, not when the application ends, so that the mark outlives a killed
    // process. The status below also needs the sync, as a failed write shows up only then.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(lcProjectManagement).noquote() << "The project state could not be written to" << settings.fileName();
}

// Builds one message from up to two parts, the repairs made and the repairs that could not be
// stored, and both may appear. With repairs present the caller's icon and title are used; with
// failures alone the box is a warning under its own title, and the lead and the request to verify
// are left out.
void ProjectManagementUI::reportRepairs(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &lead, const Pxl::PresetRepairReport &repairs)
{
    QStringList lines;
    if (repairs.hasRepairs()) {
        lines.append(lead);
        lines += repairs.causeLines();
    }
    if (repairs.hasFailures()) {
        lines.append(tr("These Presets need a repair that could not be stored; they stay as they were:"));
        lines += repairs.failureLines();
    }
    if (repairs.hasRepairs())
        lines.append(tr("Please verify that all of the settings are as desired! The details list every value that "
                        "was changed."));
    // A report of nothing but failed repairs does not announce a repair.
    PxaGui::Prompter::instance().messageWithDetails(
        parent, repairs.hasRepairs() ? icon : QMessageBox::Warning,
        repairs.hasRepairs() ? title : tr("Presets Could Not Be Repaired"), lines.join(QLatin1Char('\n')),
        repairs.details(), QMessageBox::Ok, QMessageBox::Ok);
}

// ---------------------------------------------------------------------------
// The unsaved-changes question

bool ProjectManagementUI::askToSaveProject()
{
    // The result tells the asking flow whether to go on: true after Discard or a completed save,
    // false after Cancel, a cancelled file dialog or a failed save.
    const QString text = !m_projectFileName.isEmpty()
        ? tr("What would you like to do with the current project \"%1\"?").arg(projectName())
        : tr("What would you like to do with the current application state?");
    const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().message(
        m_parentWidget, QMessageBox::Question, tr("Save current project?"), text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    switch (answer) {
    case QMessageBox::Save:
        if (!m_projectFileName.isEmpty())
            return saveAndWait(m_projectFileName, false);
        {
            // An untitled project goes through Save As; cancelling it stops
            // the flow that asked.
            const QString path = PxaGui::getSaveFileNameWithSuffix(m_parentWidget, tr("Save Project"),
                                                                   m_projectDir.absolutePath(), projectFilter());
            if (path.isEmpty())
                return false;
            m_projectDir.setPath(path);
            return saveAndWait(path, true);
        }
    // Nothing is reset here. The mark stays until the calling flow sets a new state, so a project
    // whose changes were "discarded" is still marked as changed if the user then cancels the file
    // dialog.
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool ProjectManagementUI::guardUnsavedChanges()
{
    // A project without changes passes without a question.
    return !m_projectDirty || askToSaveProject();
}

bool ProjectManagementUI::saveAndWait(const QString &path, bool asNewFile)
{
    // The flow that asked goes on only when the file is written: the save may
    // wait for the FIR computations of the working preset, so the outcome is
    // awaited here (user input stays blocked meanwhile).
    struct Outcome
    {
        bool done = false;
        bool saved = false;
    };
    // Shared with the callbacks, because the loop below can end before they run, for instance when
    // the application quits. A late callback then still writes into live memory.
    auto outcome = std::make_shared<Outcome>();
    QPointer<ProjectManagementUI> self(this);
    QEventLoop loop;
    // Becomes null when the local loop is destroyed, which keeps a late callback from quitting a
    // loop that is gone.
    QPointer<QEventLoop> loopGuard(&loop);
    const auto finish = [outcome, loopGuard](bool saved) {
        outcome->done = true;
        outcome->saved = saved;
        if (loopGuard)
            loopGuard->quit();
    };
    // Each callback updates the project state, or shows the error, before it calls finish. The
    // waiting flow therefore continues only with the new name and mark in place, or after the
    // error was reported. If this object is gone, only the outcome is recorded.
    m_presetManager->saveProjectAs(
        path,
        [self, path, asNewFile, finish] {
            if (self) {
                if (asNewFile)
                    self->onSavedAs(path);
                else
                    self->onSaved();
            }
            finish(true);
        },
        [self, path, asNewFile, finish](const QString &reason) {
            if (self) {
                if (asNewFile)
                    self->onSaveAsFailed(path, reason);
                else
                    self->onSaveFailed(reason);
            }
            finish(false);
        });
    // PresetManager may call back before saveProjectAs returns. A quit sent before exec has no
    // effect, so entering the loop then would wait forever; the done flag prevents that.
    if (!outcome->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Stays false if the loop ended without a callback, so an unknown outcome counts as not saved.
    return outcome->saved;
}

// ---------------------------------------------------------------------------
// New and open

bool ProjectManagementUI::newProject(bool keep)
{
    if (!guardUnsavedChanges())
        return false;
    // With keep set, the presets stay and only the link to the file is cut: the same content goes
    // on as an untitled project without the dirty mark.
    if (!keep)
        m_presetManager->clearProject();
    // Comes after clearProject, so that a mark set by an edit signal during the clearing is taken
    // off again.
    setProjectState(QString(), false);
    return true;
}

bool ProjectManagementUI::newProject()
{
    return newProject(false);
}

void ProjectManagementUI::openProject()
{
    if (!guardUnsavedChanges())
        return;
    const QString path = PxaGui::Prompter::instance().openFileName(m_parentWidget, tr("Load Project"),
                                                                   openDialogFolder(), projectFilter(), nullptr);
    if (path.isEmpty())
        return;
    // Only result 0 enters the recent list; by then loadProjectFile has put the absolute path into
    // m_projectFileName.
    if (loadProjectFile(path) == 0)
        addRecentProject(QFileInfo(m_projectFileName), false);
}

QString ProjectManagementUI::openDialogFolder() const
{
    // The demo folder is proposed only while no project has a file name, the recent list is empty
    // and the folder exists. Otherwise the last used path is returned, which can be a project file
    // and not a folder after a load or save.
    const bool opened = !m_projectFileName.isEmpty() || !m_recentProjectsMenu->actions().isEmpty();
    const QString demo = PxaGui::demoProjectsFolder();
    return !opened && QFileInfo(demo).isDir() ? demo : m_projectDir.absolutePath();
}

void ProjectManagementUI::openProjectFile(const QString &path, bool forgetFileName)
{
    if (!guardUnsavedChanges())
        return;
    if (loadProjectFile(path) != 0)
        return;
    // The loaded project becomes untitled and stays out of the recent list, so its next save asks
    // for a file. The mark is passed on because a load that repaired presets has set it.
    if (forgetFileName)
        setProjectState(QString(), m_projectDirty);
    else
        addRecentProject(QFileInfo(m_projectFileName), false);
}

void ProjectManagementUI::openProjectFile(const QString &path)
{
    openProjectFile(path, false);
}

void ProjectManagementUI::openRecent(QAction *action)
{
    if (!guardUnsavedChanges())
        return;
    const QString file = action->property(pmuiRecentFileKey).toString();
    const int result = loadProjectFile(file);
    if (result == 0) {
        // Adding a file that is already listed moves its entry to the top.
        addRecentProject(QFileInfo(file), false);
    } else if (result == 2) {
        // Result 2 covers every failed load, including a file of a newer version or an unsupported
        // model, and drops the entry. Result 1, the declined demo warning, keeps it.
        m_recentProjectsMenu->removeAction(action);
        // The action's own triggered signal is still being delivered here, so it must not be
        // deleted directly.
        action->deleteLater();
    }
}

// Returns 0 when the project is loaded, 1 when the user declines a demo file and 2 on any error,
// which has been shown by then. The summary is checked before loadProject is called, so a refused
// file leaves the working project, its name and its mark alone. Callers ask about unsaved changes
// themselves.
int ProjectManagementUI::loadProjectFile(const QString &path)
{
    // Set before the checks, so the next file dialog starts from this path even when the load
    // fails.
    m_projectDir.setPath(path);
    const Pxl::ProjectSummary summary =
        Pxl::DbManager::readProjectSummary(m_presetManager->database()->repository(), path);
    // Needed only for the rich text message: a file name such as "a<b" would otherwise be read as
    // markup. The plain text messages use the path as it is.
    const QString shownPath = path.toHtmlEscaped();
    QString error;
    Qt::TextFormat format = Qt::PlainText;
    // States 0 and 1 leave the error text empty and go on to the load. All other values, unknown
    // ones included, fill it, and the single box after the switch shows it.
    switch (summary.fileState) {
    case 1:
        if (PxaGui::Prompter::instance().message(
                m_parentWidget, QMessageBox::Warning, tr("Importing Demo File"),
                tr("It seems that this project was created with a demo version of this software. Importing it may "
                   "cause unexpected behaviour. Shall I go on?"),
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
            != QMessageBox::Ok)
            return 1;
        break;
    case 0:
        break;
    case 3:
        error = tr("Sorry, but I cannot fully understand the format of the selected project file \"%1\".").arg(path);
        break;
    case 4: {
        error = tr("Sorry, but the selected project file \"%1\" could not be read.").arg(path);
        // The system's reason: a missing file, a folder, a loop of links, ...
        const QString reason = Pxa::unreadableFileReason(path);
        if (!reason.isEmpty())
            error += QLatin1Char('\n') + reason;
        break;
    }
    case 5:
        // The message holds a list in markup, so the box has to be told to render it. The three
        // values go into one arg call, which keeps a "%2" inside the path from being taken for a
        // placeholder.
        format = Qt::RichText;
        error = tr("The selected project file \"%1\" stems from a newer version of this software and cannot be opened "
                   "by this version.<ul><li>File version of \"%1\": %2</li><li>File version supported by this "
                   "software: %3</li></ul>")
                    .arg(shownPath, QString::number(summary.fileVersion), QString::number(ProjectFileVersion));
        break;
    default:
        error = tr("Sorry, but the selected project file \"%1\" is not in a format that I can understand.").arg(path);
        break;
    }
    if (!error.isEmpty()) {
        PxaGui::Prompter::instance().message(m_parentWidget, QMessageBox::Critical, tr("Error Opening Project"), error,
                                             QMessageBox::Ok, QMessageBox::Ok, format);
        return 2;
    }
    // Both conditions must hold. Vendor 1 with model 0x0012 is refused, vendor 1 with model 0xFFFF
    // is loaded, and vendor 7 passes with any model.
    if ((summary.vendor == 255 || summary.vendor == 1) && summary.modelId != 0xFFFF) {
        PxaGui::Prompter::instance().message(
            m_parentWidget, QMessageBox::Critical, tr("Model Not Supported"),
            tr("This software version does not support the vendor/model assigned to this project. However, you may "
               "choose to <i>import presets</i> instead."),
            QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
        return 2;
    }
    if (!m_presetManager->loadProject(path)) {
        PxaGui::Prompter::critical(m_parentWidget, tr("Error opening project"),
                                   tr("Sorry, but the selected project file \"%1\" could not be opened.").arg(path));
        return 2;
    }
    // Read back from the folder object to get an absolute path: in the working folder /home/a,
    // "x/b" becomes "/home/a/x/b".
    m_projectFileName = m_projectDir.absolutePath();
    qCDebug(lcProjectManagement).noquote() << "Opened Project. projectPath:" << m_projectFileName;
    Pxl::PresetRepairReport repairs;
    const bool repaired = m_presetManager->finishProjectLoad(&repairs);
    if (!repairs.isEmpty())
        reportRepairs(m_parentWidget, QMessageBox::Warning, tr("Presets are Auto-Repaired"),
                      tr("Some of the Presets in this Project were repaired when it was opened:"), repairs);
    // The first call removes any mark that loading and repairing may have set. Repaired presets
    // then differ from the file, so the second call marks the project as changed. Listeners get
    // two signals in that case.
    setProjectState(m_projectFileName, false);
    if (repaired)
        setProjectState(m_projectFileName, true);
    return 0;
}

// ---------------------------------------------------------------------------
// Saving and exporting

void ProjectManagementUI::onSaved()
{
    setProjectState(m_projectFileName, false);
    qCDebug(lcProjectManagement).noquote() << "Saved Project" << m_projectFileName;
}

void ProjectManagementUI::onSaveFailed(const QString &reason)
{
    qCWarning(lcProjectManagement).noquote() << "Failed to save project to" << m_projectFileName << ":" << reason;
    PxaGui::Prompter::critical(m_parentWidget, tr("Error saving project"),
                               tr("Sorry, but the project \"%1\" could not be saved: %2").arg(m_projectFileName, reason));
    // The project keeps its file and its unsaved mark: once the cause is
    // mended (room made on the disk), Save writes it there again.
    setProjectState(m_projectFileName, m_projectDirty);
}

void ProjectManagementUI::onSavedAs(const QString &path)
{
    qCDebug(lcProjectManagement).noquote() << "Saved Project as" << path;
    // The new name comes from m_projectDir and not from the argument, so whoever starts a Save As
    // has to point m_projectDir at the chosen path before the save begins.
    setProjectState(m_projectDir.absolutePath(), false);
    // Has to follow the write, since addRecentProject ignores files that do not exist.
    addRecentProject(QFileInfo(path), false);
}

// Name and mark are left alone: the project still belongs to its earlier file, or stays untitled,
// and its changes still count as unsaved.
void ProjectManagementUI::onSaveAsFailed(const QString &path, const QString &reason)
{
    qCWarning(lcProjectManagement).noquote() << "Failed to save project" << path << ":" << reason;
    PxaGui::Prompter::critical(m_parentWidget, tr("Error saving project"),
                               tr("Sorry, but the selected project file \"%1\" could not be written: %2").arg(path, reason));
}

// Meant for a project that has a file name; askToSaveProject sends untitled ones through a file
// dialog instead. It does not wait for the outcome, so the callbacks check that this object still
// exists.
void ProjectManagementUI::saveProject()
{
    QPointer<ProjectManagementUI> self(this);
    m_presetManager->saveProjectAs(
        m_projectFileName,
        [self] {
            if (self)
                self->onSaved();
        },
        [self](const QString &reason) {
            if (self)
                self->onSaveFailed(reason);
        });
}

void ProjectManagementUI::saveProjectAs()
{
    const QString path = PxaGui::getSaveFileNameWithSuffix(m_parentWidget, tr("Save Project"),
                                                           m_projectDir.absolutePath(), projectFilter());
    if (path.isEmpty())
        return;
    m_projectDir.setPath(path);
    QPointer<ProjectManagementUI> self(this);
    m_presetManager->saveProjectAs(
        path,
        [self, path] {
            if (self)
                self->onSavedAs(path);
        },
        [self, path](const QString &reason) {
            if (self)
                self->onSaveAsFailed(path, reason);
        });
}

void ProjectManagementUI::exportDdd()
{
    // Proposes the project's name in the last export folder. For an untitled project the name is
    // empty and the proposal is the folder itself.
    const QString proposal = m_dddExportDir.absoluteFilePath(projectName());
    const QString path =
        PxaGui::getSaveFileNameWithSuffix(m_parentWidget, tr("Export DDD"), proposal, dddFilter());
    if (path.isEmpty())
        return;
    // Keeps the folder alone, unlike m_projectDir, because the next proposal appends a file name
    // to it.
    m_dddExportDir.setPath(QFileInfo(path).absolutePath());
    // The callback captures copies and not this object, so it can run after the object is gone. If
    // the parent widget was destroyed meanwhile, the error box gets a null parent.
    QPointer<QWidget> parent(m_parentWidget);
    const QString kind = dddSuffix().toUpper();
    m_presetManager->exportDdd(path, [path, parent, kind](int result, const QString &reason) {
        // 0 means written, 1 that an existing file could not be overwritten, anything else another
        // failure. None of them touches the project's name or dirty mark, as an export is not a
        // save.
        if (result == 0) {
            qCDebug(lcProjectManagement).noquote() << "Exported project to" << path;
        } else if (result == 1) {
            qCDebug(lcProjectManagement).noquote() << "Failed to overwrite DDD" << path << ":" << reason;
            PxaGui::Prompter::critical(parent, tr("Error Overwriting %1").arg(kind),
                                       tr("Failed to write to \"%1\": %2. Are you trying to overwrite a file "
                                          "which is currently in use?")
                                           .arg(path, reason));
        } else {
            qCWarning(lcProjectManagement).noquote() << "Failed to export DDD" << path << ":" << reason;
            PxaGui::Prompter::critical(parent, tr("Error Exporting %1").arg(kind),
                                       tr("Something went wrong when trying to write the %1 \"%2\": %3")
                                           .arg(kind, path, reason));
        }
    });
}

// Adds presets to the working project instead of replacing it, so there is no question about
// unsaved changes and the project keeps its file name.
void ProjectManagementUI::importPresets()
{
    // After a load or save m_projectDir names a file, while the dialog is given a folder:
    // "/a/b.abc" is cut to "/a". A path that no longer exists is cut in the same way.
    if (!QFileInfo(m_projectDir.absolutePath()).isDir())
        m_projectDir.setPath(QFileInfo(m_projectDir.absolutePath()).absolutePath());
    PresetImportDialog dialog(m_presetManager->database()->repository(), m_presetManager->deviceTypeId(),
                              openDialogFolder(), m_parentWidget);
    if (m_runImportDialog(&dialog) != QDialog::Accepted || dialog.selectedFile().isEmpty())
        return;
    m_projectDir.setPath(dialog.selectedFile());
    const QSet<int> ids = dialog.selectedPresetIds();
    qCDebug(lcProjectManagement) << "Importing from" << dialog.selectedFile() << ": Presets" << ids;
    // An acceptance without an importable project selected has nothing to import.
    if (!dialog.sourceDatabase() || ids.isEmpty() || !dialog.isImportable())
        return;
    QStringList causes;
    Pxl::PresetRepairReport repairs;
    m_presetManager->importPresets(dialog.sourceDatabase(), ids, &causes, &repairs);
    // One import can lead to both boxes: first the presets that were left out, then those that
    // were repaired on the way in.
    if (!causes.isEmpty())
        PxaGui::Prompter::critical(m_parentWidget, tr("Presets Not Imported"),
                                   tr("These presets of \"%1\" were left out:\n%2")
                                       .arg(dialog.selectedFile(), causes.join(QLatin1Char('\n'))));
    if (!repairs.isEmpty())
        reportRepairs(m_parentWidget, QMessageBox::Warning, tr("Imported Presets Were Repaired"),
                      tr("Presets were repaired after the import from \"%1\":").arg(dialog.selectedFile()),
                      repairs);
}

// ---------------------------------------------------------------------------
// Recent projects and settings

void ProjectManagementUI::addRecentProject(const QFileInfo &file, bool append)
{
    // Puts the file at the top of the menu, or at its end with append set. A missing file is
    // skipped silently, which also clears vanished projects out of the list when it is restored.
    if (!file.exists())
        return;
    // Entries are compared by canonical path, so a file reached once directly and once through a
    // link gets a single entry.
    const QString canonical = file.canonicalFilePath();
    QAction *action = nullptr;
    for (QAction *candidate : m_recentProjectsMenu->actions()) {
        if (candidate->property(pmuiRecentFileKey).toString() == canonical) {
            action = candidate;
            break;
        }
    }
    if (!action) {
        action = new QAction(QStringLiteral("%1 [%2]").arg(file.fileName(), QFileInfo(canonical).absolutePath()),
                             m_recentProjectsMenu);
        action->setProperty(pmuiRecentFileKey, canonical);
        connect(action, &QAction::triggered, this, [this, action] { openRecent(action); });
    } else {
        // Taken out but not deleted, to be inserted again at its new place.
        m_recentProjectsMenu->removeAction(action);
    }
    // Fetched after the removal above, so the first action cannot be the one about to be inserted
    // before it.
    const QList<QAction *> actions = m_recentProjectsMenu->actions();
    if (append || actions.isEmpty())
        m_recentProjectsMenu->addAction(action);
    else
        m_recentProjectsMenu->insertAction(actions.first(), action);
    // Cuts from the end, so with append on a full menu it is the new entry that goes. The removal
    // has to come before deleteLater, which acts only later: without it the size would not shrink
    // and the loop would not end.
    while (m_recentProjectsMenu->actions().size() > MaxRecentProjects) {
        QAction *last = m_recentProjectsMenu->actions().last();
        m_recentProjectsMenu->removeAction(last);
        last->deleteLater();
    }
}

void ProjectManagementUI::restoreSettings()
{
    QSettings settings;
    // Read before any state is set, with the current values as defaults for a first run without
    // stored settings.
    const bool storedDirty = settings.value(QLatin1String(pmuiProjectDirtyKey), m_projectDirty).toBool();
    const QString storedFile = settings.value(QLatin1String(pmuiProjectFileKey), m_projectFileName).toString();
    if (!storedFile.isEmpty() && QFileInfo(storedFile).exists()) {
        // No save runs at the designer's start: a copy that a killed save
        // left beside the project is a leftover.
        Pxl::removeAbandonedSaves(storedFile);
        // The file and the mark are restored in two steps, so listeners see the named project
        // first and then, if edits were pending, the changed one.
        setProjectState(QFileInfo(storedFile).canonicalFilePath(), false);
        if (storedDirty)
            setProjectState(m_projectFileName, true);
    } else if (storedDirty && !storedFile.isEmpty()) {
        // The edits live in the working project only: the project comes back
        // untitled, and still changed.
        setProjectState(QString(), true);
    }
    m_projectDir.setPath(settings.value(QLatin1String(pmuiRecentlyUsedPathKey), m_projectDir.absolutePath()).toString());
    m_dddExportDir.setPath(settings.value(QLatin1String(pmuiDddExportPathKey), m_dddExportDir.absolutePath()).toString());
    const int n = settings.beginReadArray(QLatin1String(pmuiRecentProjectsKey));
    QStringList files;
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        files.append(settings.value(QLatin1String(pmuiRecentFileKey)).toString());
    }
    settings.endArray();
    // Appending keeps the stored order, which runs from the top of the menu down. Inserting at the
    // top would reverse it.
    for (const QString &file : qAsConst(files))
        addRecentProject(QFileInfo(file), true);
    // Set last: the setProjectState calls above store nothing, while every later change of state
    // is written at once.
    m_stateRestored = true;
}

// Stores the whole set. The two folders and the recent list are written only here, whereas name
// and mark are also stored on each change.
void ProjectManagementUI::saveSettings()
{
    QSettings settings;
    settings.setValue(QLatin1String(pmuiProjectFileKey), m_projectFileName);
    settings.setValue(QLatin1String(pmuiRecentlyUsedPathKey), m_projectDir.absolutePath());
    settings.setValue(QLatin1String(pmuiProjectDirtyKey), m_projectDirty);
    settings.setValue(QLatin1String(pmuiDddExportPathKey), m_dddExportDir.absolutePath());
    // No size is given, so QSettings derives it from the highest index used. After the list
    // shrinks from five entries to three, three are read back.
    settings.beginWriteArray(QLatin1String(pmuiRecentProjectsKey));
    const QList<QAction *> actions = m_recentProjectsMenu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QLatin1String(pmuiRecentFileKey), actions.at(i)->property(pmuiRecentFileKey).toString());
    }
    settings.endArray();
    settings.sync();
}

// ---------------------------------------------------------------------------
// Device type

bool ProjectManagementUI::changeDeviceType(int deviceTypeId)
{
    // Returns true only when the device type was switched; on false the project still has its old
    // type.
    const bool canConvert = m_presetManager->canConvertToDeviceType(deviceTypeId);
    const Pxl::ProjectSettings *settings = m_presetManager->database()->projectSettings();
    // Missing project settings and a missing entry both give mode 0.
    const int bridgingMode =
        settings ? settings->deviceConfiguration().value(QStringLiteral("bridging_mode")).toInt() : 0;
    // The working preset is dereferenced only on the branch where a conversion is possible.
    const QString text =
        canConvert ? conversionQuestion(tr("Should I convert the Presets in the current Project to the new device type?"),
                                        *m_presetManager->workingPreset(),
                                        Pxa::AmplifierCharacteristic(deviceTypeId, bridgingMode))
                   : tr("The current Project cannot be converted to this device type.");
    // Yes stands for converting, No for a new project.
    QMessageBox::StandardButtons buttons = QMessageBox::No | QMessageBox::Cancel;
    if (canConvert)
        buttons |= QMessageBox::Yes;
    const QMap<QMessageBox::StandardButton, QString> texts{
        {QMessageBox::Yes, tr("Convert to new device type")},
        {QMessageBox::No, tr("Start a new Project")},
        {QMessageBox::Cancel, tr("Cancel")},
    };
    const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().messageWithButtonTexts(
        m_parentWidget, QMessageBox::Question, tr("Changing Device Type"), text, buttons,
        canConvert ? QMessageBox::Yes : QMessageBox::No, texts);
    // The second test keeps a Yes that was not offered from starting a conversion. Converting
    // keeps the current project and its file name, so unsaved changes are not asked about.
    if (answer == QMessageBox::Yes && canConvert) {
        qCDebug(lcProjectManagement).noquote()
            << "Picked convert to" << QStringLiteral("0x%1").arg(deviceTypeId, 0, 16);
        m_presetManager->switchDeviceType(deviceTypeId);
        return true;
    }
    if (answer == QMessageBox::No) {
        // Asked before anything is changed: a cancelled question or a failed save must leave the
        // device type and the presets as they are.
        if (!guardUnsavedChanges())
            return false;
        setProjectState(QString(), false);
        m_presetManager->switchDeviceType(deviceTypeId);
        m_presetManager->clearProject();
        return true;
    }
    return false;
}
