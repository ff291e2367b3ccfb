#pragma once

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace Pxl {
class ScenarioDbManager;
} // namespace Pxl

// The scenario tool's keeper of which project file the working scenario
// belongs to and whether it changed since it was loaded or saved. It runs
// New, Open, Open Recent, Save and Save As with their questions, keeps the
// recent-projects menu and stores all of it in the settings group "system",
// so that a restart shows the same project and dirty state. The contents
// live in the working scenario database, which does every database operation.
class SystemProjectManagementUI : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRecentProjects = 10;

    // Outcome of opening a file with its check.
    enum OpenResult { Opened = 0, Declined = 1, Failed = 2 };

    // Reads the settings at once (projectStateChanged() is emitted once).
    SystemProjectManagementUI(Pxl::ScenarioDbManager *scenario, QWidget *parentWidget);
    ~SystemProjectManagementUI() override;

    static QString projectSuffix() { return QStringLiteral("hyp"); }
    static QString projectTypeTitle() { return QStringLiteral("Halcyra project"); }
    // "Halcyra project (*.hyp)".
    static QString projectFilter();

    // The project file's name without its dot and three-letter suffix; empty
    // without a project file.
    QString projectName() const;
    QString projectFileName() const { return m_projectFileName; }
    bool isProjectDirty() const { return m_dirty; }
    QDir rememberedPath() const { return m_rememberedPath; }
    QMenu *recentProjectsMenu() const { return m_recentMenu; }
    // The canonical paths of the recent entries, most recent first.
    QStringList recentProjects() const;

    // Called before a flow reads or replaces the working scenario, so that the
    // field being edited reaches it first; by default the focused widget of
    // the parent window is made to finish its edit.
    void setCommitEdits(std::function<void()> commit) { m_commitEdits = std::move(commit); }

    // What the open flow says of a file of the check code: a question (Ok and
    // Cancel) for files it may open, an error for those it refuses, nothing
    // for a sound file. %1 in the text stands for the path.
    struct FileJudgement
    {
        bool refused = false;
        bool question = false;
        QString title;
        QString text;
    };
    static FileJudgement judgeFile(int check);

    // Asks what to do with unsaved changes; true when the flow may go on. A
    // Save lets it go on only once the state was written.
    bool askToSaveProject();

public slots:
    bool newProject();
    void openProject();
    bool saveProject();
    bool saveProjectAs();
    // Opens a file as the project (temporary false) or, without check, as an
    // untitled state that stays out of the recent list (temporary true).
    void openProjectFile(const QString &path, bool temporary);
    void readSettings();
    void writeSettings();

signals:
    void projectStateChanged();

private:
    int openWithFileCheck(const QString &path, bool temporary = false);
    // Tells which beam systems of the opened scenario do not fit their
    // definitions, and why, and rebuilds them all when the user agrees.
    void offerDefinitionRebuild();
    void addRecentProject(const QString &path, bool append);
    void openRecent(QAction *action);
    void onUserChange();
    void onAboutToQuit();
    void commitEdits();
    void setState(const QString &fileName, bool dirty);

    Pxl::ScenarioDbManager *m_scenario;
    QPointer<QWidget> m_parentWidget;
    QMenu *m_recentMenu;
    QDir m_rememberedPath;
    QString m_projectFileName;
    bool m_dirty = false;
    std::function<void()> m_commitEdits;
};
