/*
 * Runs the flows that replace or write the working scenario and keeps file name, dirty flag and
 * recent list in step with them. A flow that replaces the scenario first passes
 * askToSaveProject(), which may itself save. Opening then goes through openWithFileCheck(), where
 * judgeFile() turns the result of a read-only check into a question or a refusal before anything
 * is loaded. setState() changes name and flag in memory only, so a flow that succeeds calls
 * writeSettings() after it, once the recent entry is in place. The actions of the recent menu are
 * themselves the recent list; there is no second copy to keep equal.
 */
#include "scenario/window/systemprojectmanagementui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include "common/dialogs/savefiledialog.h"
#include "common/prompt/prompter.h"
#include "pxa/core/filenames.h"
#include "pxl/db/sqlhelpers.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/device/deviceexports.h"
#include "scenario/window/scenariowindowlogcategories.h"

namespace {

// These strings are the layout of the stored settings: renaming one makes readSettings() miss what
// earlier runs wrote.
const char *const SpmuiGroup = "system";
const char *const SpmuiFileKey = "projectFnam";
const char *const SpmuiRecentPathKey = "recentlyUsedPath";
const char *const SpmuiDirtyKey = "isProjectDirty";
const char *const SpmuiRecentArray = "recentProjects";
// Serves twice: as the key inside the stored array and as the name of the dynamic property that
// holds the path on each menu action.
const char *const SpmuiRecentFile = "file";

QString spmuiDocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Where a file dialog over the path starts: an existing file, else the
// nearest folder of the path that exists. (A dialog given a folder that does
// not exist takes its name for the proposed file name.)
QString spmuiDialogStart(const QString &path)
{
    QFileInfo info(path);
    if (info.isFile())
        return info.absoluteFilePath();
    QString folder = info.absoluteFilePath();
    // Climbs one folder per turn. With "/data/shows/old" and only "/data" existing, it tries
    // "old", then "shows", and returns "/data".
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        // A root is its own parent, so the climb has run out of folders here; without this test a
        // root that does not exist, such as a missing drive, would loop forever.
        if (parent == folder)
            return QDir::homePath();
        folder = parent;
    }
    return folder;
}

} // namespace

// The scenario is not owned and may be null, which the methods test before they use it; otherwise
// it must outlive this object. The menu belongs to the parent widget.
SystemProjectManagementUI::SystemProjectManagementUI(Pxl::ScenarioDbManager *scenario, QWidget *parentWidget)
    : QObject(parentWidget),
      m_scenario(scenario),
      m_parentWidget(parentWidget),
      m_recentMenu(new QMenu(tr("Recent Projects"), parentWidget)),
      m_rememberedPath(spmuiDocumentsFolder())
{
    m_recentMenu->setObjectName(QStringLiteral("recentProjectsMenu"));
    if (m_scenario)
        connect(m_scenario, &Pxl::ScenarioDbManager::userChange, this, &SystemProjectManagementUI::onUserChange);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &SystemProjectManagementUI::onAboutToQuit);
    // Comes last because it fills the menu through addRecentProject(). Its signal goes out before
    // a caller can connect to this object, so the first state has to be read through the getters.
    readSettings();
}

SystemProjectManagementUI::~SystemProjectManagementUI() = default;

QString SystemProjectManagementUI::projectFilter()
{
    // The two-argument arg() replaces both marks in one pass, so a percent mark inside the title
    // could not be taken for a place to fill.
    return QStringLiteral("%1 (*.%2)").arg(projectTypeTitle(), projectSuffix());
}

QString SystemProjectManagementUI::projectName() const
{
    if (m_projectFileName.isEmpty())
        return QString();
    // The four characters are the dot and "hyp": "hall.hyp" gives "hall". A longer projectSuffix()
    // needs another count here.
    return QFileInfo(m_projectFileName).fileName().chopped(4);
}

QStringList SystemProjectManagementUI::recentProjects() const
{
    // The order is that of the menu, where addRecentProject() puts the newest entry first.
    QStringList files;
    for (const QAction *action : m_recentMenu->actions())
        files << action->property(SpmuiRecentFile).toString();
    return files;
}

void SystemProjectManagementUI::commitEdits()
{
    // A function set from outside replaces the focus handling below completely; the two are not
    // combined.
    if (m_commitEdits) {
        m_commitEdits();
        return;
    }
    // An editor writes its value when it loses the focus: a name typed and
    // saved with a shortcut reaches the scenario before it is written.
    QWidget *focus = QApplication::focusWidget();
    // isAncestorOf() holds only within one window, so a focused field in a separate dialog is left
    // alone even when that dialog is a child of the parent window.
    if (!focus || !m_parentWidget || (focus != m_parentWidget && !m_parentWidget->isAncestorOf(focus)))
        return;
    // Losing the focus makes the editor finish its edit; giving it back at once lets the user go
    // on typing in the same field.
    focus->clearFocus();
    focus->setFocus(Qt::OtherFocusReason);
}

// Stores nothing on disk: the caller follows with writeSettings(). The signal is sent even when
// neither value changed.
void SystemProjectManagementUI::setState(const QString &fileName, bool dirty)
{
    m_projectFileName = fileName;
    m_dirty = dirty;
    emit projectStateChanged();
}

void SystemProjectManagementUI::onUserChange()
{
    // Only the change from clean to dirty is announced and stored; further edits return here, so a
    // long series of edits does not write the settings each time.
    if (m_dirty)
        return;
    m_dirty = true;
    emit projectStateChanged();
    // Written at once rather than at quit, so that a program that is killed still finds its
    // unsaved changes marked at the next start.
    writeSettings();
}

void SystemProjectManagementUI::onAboutToQuit()
{
    // The last edit, then the values waiting for their write-back, then the
    // settings that describe them.
    commitEdits();
    if (m_scenario && !m_scenario->writePendingValues())
        qCWarning(lcScenarioWindow) << "Pending scenario values could not be written at quit";
    writeSettings();
}

bool SystemProjectManagementUI::askToSaveProject()
{
    // Must run before the dirty test: a value still sitting in its field may be the only change,
    // and it sets the flag on its way through onUserChange().
    commitEdits();
    if (!m_dirty)
        return true;
    const QString text = m_projectFileName.isEmpty()
        ? tr("What would you like to do with the current application state?")
        : tr("What would you like to do with the current project \"%1\"?").arg(projectName());
    const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().message(
        m_parentWidget, QMessageBox::Question, tr("Save current project?"), text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    switch (answer) {
    case QMessageBox::Save:
        // Only a state that was written may be replaced.
        return m_projectFileName.isEmpty() ? saveProjectAs() : saveProject();
    // Nothing is thrown away yet and the flag stays set. If the user then cancels the file dialog,
    // the old state is still there and still counts as unsaved.
    case QMessageBox::Discard:
        return true;
    // Cancel and any other answer stop the flow that asked.
    default:
        return false;
    }
}

bool SystemProjectManagementUI::newProject()
{
    if (!askToSaveProject())
        return false;
    if (m_scenario)
        m_scenario->clearProject();
    // Follows clearProject(), so that a change reported during the clearing cannot leave the new
    // project dirty. The remembered path is kept, and the next dialog starts from it.
    setState(QString(), false);
    writeSettings();
    return true;
}

void SystemProjectManagementUI::openProject()
{
    if (!askToSaveProject())
        return;
    const QString path = PxaGui::Prompter::instance().openFileName(
        m_parentWidget, tr("Load Project"), spmuiDialogStart(m_rememberedPath.absolutePath()), projectFilter(),
        nullptr);
    if (path.isEmpty())
        return;
    // On Opened the file name is already set by setState(), which is why the recent entry can be
    // taken from m_projectFileName. After Declined or Failed neither list nor settings are
    // touched.
    if (openWithFileCheck(path) == Opened) {
        addRecentProject(m_projectFileName, false);
        writeSettings();
    }
}

void SystemProjectManagementUI::openProjectFile(const QString &path, bool temporary)
{
    if (!askToSaveProject())
        return;
    if (!temporary) {
        if (openWithFileCheck(path) == Opened) {
            addRecentProject(m_projectFileName, false);
            writeSettings();
        }
        return;
    }
    // A rescue point is judged as a project file is before it replaces the
    // state; the state it gives belongs to no file and stays out of the list.
    if (openWithFileCheck(path, true) != Opened)
        return;
    qCDebug(lcScenarioWindow).noquote() << "Opened tmp project:" << path;
    // The empty name makes the next Save ask for a file, so the temporary path is never written to
    // as if it were the project.
    setState(QString(), false);
    writeSettings();
}

// Takes a plain int so that a code without a case of its own, TooNew among them, lands in the
// default branch and is refused. At most one of the two flags is set; for Ok both stay false. The
// "%1" is left in the text for the caller to fill.
SystemProjectManagementUI::FileJudgement SystemProjectManagementUI::judgeFile(int check)
{
    FileJudgement judgement;
    switch (check) {
    case int(Pxl::FileState::Ok):
        break;
    case int(Pxl::FileState::Legacy):
        judgement.question = true;
        judgement.title = tr("Importing Legacy File");
        judgement.text = tr("The file you're opening was created with a prehistoric version version of this "
                            "software. Since then, the application structure has undergone a few changes. "
                            "Probably, not everything will be imported correctly. Do you still want to go on?");
        break;
    case int(Pxl::FileState::BrokenPresets):
        judgement.question = true;
        judgement.title = tr("File Contains Broken Presets");
        judgement.text = tr("Some of the presets in the local library are broken or refer to device versions that "
                            "are not compatible with those installed. You may still open the project, but those "
                            "presets won't be accessible.");
        break;
    case int(Pxl::FileState::NotOpen):
        judgement.refused = true;
        judgement.title = tr("Error Opening Project");
        judgement.text = tr("The selected project file \"%1\" could not be opened.");
        break;
    case int(Pxl::FileState::MissingDefinitions):
        judgement.refused = true;
        judgement.title = tr("Failed to Open Project");
        judgement.text = tr("The project requires device definitions which are currently not installed.");
        break;
    case int(Pxl::FileState::IncompatibleDefinitions):
        judgement.refused = true;
        judgement.title = tr("Failed to Open Project");
        judgement.text = tr("The project is based on device definitions that are incompatible to those installed "
                            "in the application.");
        break;
    default:
        judgement.refused = true;
        judgement.title = tr("Error Opening Project");
        judgement.text =
            tr("The selected project file \"%1\" is not in a format understood by this application version.");
        break;
    }
    return judgement;
}

// Checks, asks or refuses, then loads. Every return before loadFromFile() leaves the working
// scenario as it was, and name and flag change only after a successful load. For a temporary file
// the caller sets the state itself.
int SystemProjectManagementUI::openWithFileCheck(const QString &path, bool temporary)
{
    qCDebug(lcScenarioWindow).noquote() << "Trying to open" << path << "...";
    // Set before the check, so the next dialog starts here even when the file is refused. The
    // project path further down is read back from it.
    if (!temporary)
        m_rememberedPath.setPath(path);

    // Stays NotOpen when the path is unreadable, there is no scenario or the read-only handle is
    // empty; only a check that ran replaces it.
    int check = int(Pxl::FileState::NotOpen);
    // Which check failed, for the box: the system's reason for a path that
    // names no readable file, else the scenario's own.
    QString problem = Pxa::unreadableFileReason(path);
    if (m_scenario && problem.isEmpty()) {
        // The handle lives in this block only and is gone before any question is shown and before
        // the file is loaded.
        const Pxl::ScenarioDbManager::Handle file = m_scenario->openReadOnly(path);
        if (file)
            check = int(file->checkScenario(&problem));
    }

    FileJudgement judgement = judgeFile(check);
    // A file that SQLite finds damaged is told as damaged, not as one that
    // this version does not understand.
    if (judgement.refused && check != int(Pxl::FileState::TooNew) && check != int(Pxl::FileState::NotOpen)) {
        // Asked only for refused files. TooNew and NotOpen keep their own message, while
        // MissingDefinitions, for example, gives way to the damage text when damage is found.
        const QString damage = Pxl::databaseDamage(path);
        if (!damage.isEmpty()) {
            judgement.title = tr("Error Opening Project");
            judgement.text = tr("The selected project file \"%1\" is damaged and cannot be read.");
            // A cause that the check already reported is more specific to this file and is kept.
            if (problem.isEmpty())
                problem = damage;
        }
    }
    if (judgement.question) {
        if (PxaGui::Prompter::instance().message(m_parentWidget, QMessageBox::Warning, judgement.title,
                                                 judgement.text, QMessageBox::Ok | QMessageBox::Cancel,
                                                 QMessageBox::Ok)
            != QMessageBox::Ok)
            return Declined;
    } else if (judgement.refused) {
        // The program's text, then the file (when the text does not name it) and the cause.
        QString text = judgement.text.contains(QLatin1String("%1")) ? judgement.text.arg(path) : judgement.text;
        // Tests the unfilled text, because a path may itself contain "%1". The missing-definitions
        // text has no mark, so the path follows on a line of its own: "File: /shows/a.hyp".
        if (!judgement.text.contains(QLatin1String("%1")))
            text += QLatin1Char('\n') + tr("File: %1").arg(path);
        if (!problem.isEmpty())
            text += QLatin1Char('\n') + problem;
        PxaGui::Prompter::critical(m_parentWidget, judgement.title, text);
        return Failed;
    }

    // A field still being edited has to finish against the old scenario; its value could otherwise
    // arrive after the load and end up in the new one.
    commitEdits();
    if (!m_scenario || !m_scenario->loadFromFile(path)) {
        if (temporary)
            PxaGui::Prompter::critical(
                m_parentWidget, tr("Error Importing Project"),
                tr("The application failed to read the temporary project file \"%1\".").arg(path));
        else
            PxaGui::Prompter::critical(m_parentWidget, tr("Error Reading Project"),
                                       tr("The application failed to read the project file \"%1\".").arg(path));
        return Failed;
    }
    offerDefinitionRebuild();
    if (temporary)
        return Opened;
    // The QDir holds a file path here, not a folder. absolutePath() only tidies it, turning
    // "/shows/x/../a.hyp" into "/shows/a.hyp", and leaves symbolic links unresolved.
    const QString projectPath = QFileInfo(m_rememberedPath.absolutePath()).absoluteFilePath();
    qCDebug(lcScenarioWindow).noquote() << "Opened Project. projectPath:" << projectPath;
    setState(projectPath, false);
    return Opened;
}

void SystemProjectManagementUI::offerDefinitionRebuild()
{
    Pxl::DevicesModel *devices = m_scenario ? m_scenario->devicesModel() : nullptr;
    if (!devices)
        return;
    // Guarded pointers, because the question below runs an event loop in which a system may be
    // deleted before its turn comes.
    QVector<QPointer<Pxl::BeamLoudspeakerSystemObject>> misfits;
    QStringList lines;
    for (Pxl::LoudspeakerSystemObject *system : devices->loudspeakerSystems()) {
        auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(system);
        // A preset the filters cannot be written into is not rebuilt here:
        // its warnings name the cause.
        if (!beam || beam->isPresetDsdCompatible() || beam->presetDsdMismatch().isEmpty())
            continue;
        misfits.append(beam);
        // Name and reason are filled in one call: with two chained calls a "%2" within a speaker's
        // name would be replaced by the reason.
        lines << tr("%1: %2").arg(beam->name(), beam->presetDsdMismatch());
    }
    if (misfits.isEmpty())
        return;
    const QString text =
        tr("The DSP settings of these speaker systems do not fit their installed speaker definitions:\n\n%1\n\n"
           "Until they are rebuilt, their device warnings say so. Rebuild them from their definitions now?")
            .arg(lines.join(QLatin1Char('\n')));
    if (PxaGui::Prompter::instance().message(m_parentWidget, QMessageBox::Warning, tr("Speaker Systems Out of Date"),
                                             text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    for (const QPointer<Pxl::BeamLoudspeakerSystemObject> &beam : qAsConst(misfits)) {
        // As the device editor's "Reset DSP Parameters" does.
        if (beam)
            beam->reselectFilterset(false);
    }
}

bool SystemProjectManagementUI::saveProject()
{
    if (m_projectFileName.isEmpty())
        return saveProjectAs();
    commitEdits();
    const QString path = m_projectFileName;
    QString reason;
    // Without a scenario this counts as a failed save, with an empty reason. Name and flag change
    // only after saveTo() has succeeded, since askToSaveProject() lets the state be replaced on
    // the strength of this result.
    if (m_scenario && m_scenario->saveTo(path, &reason)) {
        setState(path, false);
        writeSettings();
        qCDebug(lcScenarioWindow).noquote() << "Saved Project" << path;
        return true;
    }
    qCWarning(lcScenarioWindow).noquote() << "Failed to save project to" << path << ":" << reason;
    // The state stays the project's: the file still holds its last save, and
    // the next Save tries it again.
    PxaGui::Prompter::critical(m_parentWidget, tr("Error saving project"),
                               tr("Sorry, but the project \"%1\" could not be saved: %2").arg(path, reason));
    return false;
}

bool SystemProjectManagementUI::saveProjectAs()
{
    // Comes before the name is read below, so a project name just typed is already the one
    // proposed.
    commitEdits();
    // Takes the last part of the remembered path for a file name: "/shows/a.hyp" proposes the
    // folder "/shows".
    const QString folder = QFileInfo(m_rememberedPath.absolutePath()).absolutePath();
    const QString name =
        m_scenario && m_scenario->scenario() ? m_scenario->scenario()->value(QStringLiteral("name")).toString()
                                             : QString();
    // Slashes of the name are no folders of the proposal.
    const QString proposed = DeviceExports::proposedFilePath(folder, name, QLatin1Char('.') + projectSuffix());
    const QString chosen = PxaGui::getSaveFileNameWithSuffix(m_parentWidget, tr("Save Project"), proposed,
                                                             projectFilter());
    // A cancelled dialog counts as not saved, which also stops a flow waiting in
    // askToSaveProject().
    if (chosen.isEmpty())
        return false;
    m_rememberedPath.setPath(chosen);
    QString reason;
    if (m_scenario && m_scenario->saveTo(chosen, &reason)) {
        qCDebug(lcScenarioWindow).noquote() << "Saved Project as" << chosen;
        setState(QFileInfo(m_rememberedPath.absolutePath()).absoluteFilePath(), false);
        // Needs the file on disk, because addRecentProject() ignores paths that do not exist;
        // hence after saveTo().
        addRecentProject(m_projectFileName, false);
        writeSettings();
        return true;
    }
    qCWarning(lcScenarioWindow).noquote() << "Failed to save project" << chosen << ":" << reason;
    PxaGui::Prompter::critical(m_parentWidget, tr("Error saving project"),
                               tr("Sorry, but the project could not be written to \"%1\": %2").arg(chosen, reason));
    return false;
}

// Puts the file at the front, or at the end when append is set, as readSettings() does to keep the
// stored order. A file already listed is moved, not doubled: with a, b, c in the menu, opening b
// gives b, a, c.
void SystemProjectManagementUI::addRecentProject(const QString &path, bool append)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    // Compared and stored in canonical form, so one file reached directly and through a symbolic
    // link makes a single entry.
    const QString canonical = info.canonicalFilePath();
    QAction *entry = nullptr;
    for (QAction *action : m_recentMenu->actions()) {
        if (action->property(SpmuiRecentFile).toString() == canonical) {
            entry = action;
            // Takes the action out of the menu without deleting it; it is put back below with its
            // text, property and connection intact.
            m_recentMenu->removeAction(action);
            break;
        }
    }
    if (!entry) {
        // An ampersand of a file name is shown, not taken as a shortcut mark.
        QString text = QStringLiteral("%1 [%2]").arg(info.fileName(), QFileInfo(canonical).canonicalPath());
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        entry = new QAction(text, m_recentMenu);
        entry->setProperty(SpmuiRecentFile, canonical);
        QAction *self = entry;
        connect(entry, &QAction::triggered, this, [this, self] { openRecent(self); });
    }
    // Read after the removal above, so that first() cannot be the entry being moved.
    const QList<QAction *> actions = m_recentMenu->actions();
    if (append || actions.isEmpty())
        m_recentMenu->addAction(entry);
    else
        m_recentMenu->insertAction(actions.first(), entry);
    // A new file in a full menu makes 11 entries and the last one goes. When appending to a full
    // menu, that last one is the entry just added.
    while (m_recentMenu->actions().size() > MaxRecentProjects) {
        QAction *last = m_recentMenu->actions().last();
        m_recentMenu->removeAction(last);
        // Not deleted directly, because openRecent() may still be using it: if the tenth entry is
        // clicked and the question before it leads to Save As under a new name, the clicked action
        // is the one pushed out.
        last->deleteLater();
    }
}

void SystemProjectManagementUI::openRecent(QAction *action)
{
    if (!askToSaveProject())
        return;
    const QString file = action->property(SpmuiRecentFile).toString();
    const int result = openWithFileCheck(file);
    if (result == Opened) {
        addRecentProject(file, false);
        // The state now holds this file: a restart must know it.
        writeSettings();
    } else if (result == Failed) {
        m_recentMenu->removeAction(action);
        // This code runs inside the action's own triggered() signal, so the action must survive
        // until control is back in the event loop.
        action->deleteLater();
    }
}

void SystemProjectManagementUI::readSettings()
{
    QSettings settings;
    qCDebug(lcScenarioWindow).noquote() << "Restoring settings from" << settings.fileName();
    settings.beginGroup(QLatin1String(SpmuiGroup));
    // The current members serve as defaults, so a key that was never stored leaves its value as it
    // is.
    const bool dirty = settings.value(QLatin1String(SpmuiDirtyKey), m_dirty).toBool();
    const QString file = settings.value(QLatin1String(SpmuiFileKey), m_projectFileName).toString();
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        // No save runs at the scenario tool's start: a copy that a killed
        // save left beside the project is a leftover.
        Pxl::removeAbandonedSaves(file);
        m_projectFileName = QFileInfo(file).canonicalFilePath();
        m_dirty = dirty;
    } else if (!file.isEmpty()) {
        // The file went away while the program was closed: what it held
        // lives on only in the working scenario.
        m_projectFileName.clear();
        m_dirty = true;
    } else {
        m_projectFileName.clear();
        m_dirty = dirty;
    }
    // Sent before the remembered path and the recent list are read: a receiver can rely on file
    // name and dirty flag here, not yet on the list.
    emit projectStateChanged();
    m_rememberedPath.setPath(settings.value(QLatin1String(SpmuiRecentPathKey), spmuiDocumentsFolder()).toString());
    const int n = settings.beginReadArray(QLatin1String(SpmuiRecentArray));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        // Appending keeps the stored order, newest first. Files that are gone are skipped, and so
        // drop out of the settings at the next write.
        addRecentProject(settings.value(QLatin1String(SpmuiRecentFile)).toString(), true);
    }
    settings.endArray();
    settings.endGroup();
}

void SystemProjectManagementUI::writeSettings()
{
    QSettings settings;
    qCDebug(lcScenarioWindow).noquote() << "Saving settings to" << settings.fileName();
    settings.beginGroup(QLatin1String(SpmuiGroup));
    settings.setValue(QLatin1String(SpmuiFileKey), m_projectFileName);
    settings.setValue(QLatin1String(SpmuiRecentPathKey), m_rememberedPath.absolutePath());
    settings.setValue(QLatin1String(SpmuiDirtyKey), m_dirty);
    const QList<QAction *> actions = m_recentMenu->actions();
    // The count is stored with the array and comes back from beginReadArray(), so a list that
    // shrank from 5 entries to 3 is read as 3.
    settings.beginWriteArray(QLatin1String(SpmuiRecentArray), actions.size());
    for (int i = 0; i < actions.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QLatin1String(SpmuiRecentFile), actions.at(i)->property(SpmuiRecentFile));
    }
    settings.endArray();
    settings.endGroup();
    // Writes to storage now instead of at some later time; the status tested next would otherwise
    // not yet include a failed write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(lcScenarioWindow).noquote() << "Settings could not be written to" << settings.fileName();
}
