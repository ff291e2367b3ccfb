#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QPushButton;
class QTableView;

namespace Pxl {
class DspLibrary;
class ScenarioDbManager;
} // namespace Pxl

// The dialog in which the user installs and uninstalls DSP definitions
// (device definition data files): the installed ones with an uninstall button
// each, and an install button. A file is classified before it is installed;
// the user is asked before a replacement and told why a file is refused.
// Closing the dialog hides it.
class DddManagerWindow : public QDialog
{
    Q_OBJECT
public:
    // Neither is owned; both outlive the window.
    DddManagerWindow(Pxl::DspLibrary *library, Pxl::ScenarioDbManager *dbManager, QWidget *parent = nullptr);
    ~DddManagerWindow() override;

    // Asks for a file and installs it; "dddUploadFnam" remembers the file of
    // an install that went ahead.
    void askAndInstallDspDefinition(QWidget *parent);
    // True when the file was handed to the library for installation (the
    // library's own result decides what is shown).
    bool installDspDefinitionFile(const QString &path, QWidget *parent);
    void uninstallDspDefinition(const QString &modelIdText);

private:
    QPointer<Pxl::ScenarioDbManager> m_dbManager;
    Pxl::DspLibrary *m_library;
    QTableView *m_table = nullptr;
    QPushButton *m_installButton = nullptr;
};
