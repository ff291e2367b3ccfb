#pragma once

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace Pxl {
class PresetRepairReport;
}

class PresetManager;
class PresetImportDialog;
class QAction;
class QMenu;
class QWidget;

// The designer's keeper of the open project's identity on disk: the file it
// was opened from or saved to, whether it has unsaved changes, the recent
// projects and the folders the file dialogs start in. It runs New, Open, Open
// Recent, Save, Save As, Export DDD and Import Presets, and the questions that
// protect unsaved work and a change of the device type. The project contents
// live in the project model, which does every database operation.
class ProjectManagementUI : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRecentProjects = 10;
    static constexpr int ProjectFileVersion = 8;

    // Runs the import dialog modally and returns its result; tests replace it.
    using DialogRunner = std::function<int(PresetImportDialog *dialog)>;

    ProjectManagementUI(PresetManager *presetManager, QWidget *parentWidget);
    ~ProjectManagementUI() override;

    static QString projectSuffix() { return QStringLiteral("zorp"); }
    static QString dddSuffix() { return QStringLiteral("ddd"); }
    static QString projectFilter();
    static QString dddFilter();

    void restoreSettings();
    void saveSettings();
    QString projectName() const;
    void addRecentProject(const QFileInfo &file, bool append);
    // Asks what to do with unsaved changes; true when the caller may go on.
    // A Save goes on only once the project was written.
    bool askToSaveProject();
    // 0 opened, 1 the user declined a file of the demo version, 2 failed.
    int loadProjectFile(const QString &path);
    bool changeDeviceType(int deviceTypeId);
    // Sets the file name and the dirty flag and tells the window.
    void setProjectState(const QString &fileName, bool dirty);
    // Tells the user that presets were repaired: the lead, then the presets
    // and the cause of each repair, and every changed value in the details;
    // then the presets whose repair could not be stored, with the reason.
    // A report of failed repairs alone has its own title.
    static void reportRepairs(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &lead,
                              const Pxl::PresetRepairReport &repairs);

    QMenu *recentProjectsMenu() const { return m_recentProjectsMenu; }
    QString projectFileName() const { return m_projectFileName; }
    bool projectDirty() const { return m_projectDirty; }
    QDir projectDir() const { return m_projectDir; }
    QDir dddExportDir() const { return m_dddExportDir; }
    void setImportDialogRunner(const DialogRunner &runner) { m_runImportDialog = runner; }

public slots:
    void smudgeProject();
    void saveProjectAs();
    void saveProject();
    void openProject();
    void openProjectFile(const QString &path, bool forgetFileName);
    void openProjectFile(const QString &path);
    void exportDdd();
    bool newProject(bool keep);
    bool newProject();
    void importPresets();

signals:
    void projectStateChanged();

private:
    // Runs the save and waits for its outcome; true when the file was written.
    bool saveAndWait(const QString &path, bool asNewFile);
    void onSaved();
    void onSaveFailed(const QString &reason);
    void onSavedAs(const QString &path);
    void onSaveAsFailed(const QString &path, const QString &reason);
    void openRecent(QAction *action);
    bool guardUnsavedChanges();
    // Writes the file name and the dirty flag into the settings at once
    // (once restoreSettings ran), so that a start after a crash knows which
    // file the working project belongs to and that it holds changes.
    void saveProjectState();
    // Where the dialogs that open a project start: the demo projects beside
    // the program while no project has been opened yet, else the folder last
    // used.
    QString openDialogFolder() const;

    PresetManager *m_presetManager;
    QWidget *m_parentWidget;
    QMenu *m_recentProjectsMenu;
    QDir m_projectDir;
    QDir m_dddExportDir;
    QString m_projectFileName;
    bool m_projectDirty = false;
    // The state is kept in the settings once it was restored from them.
    bool m_stateRestored = false;
    DialogRunner m_runImportDialog;
};
