#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

#include "pxl/scenario/scenariodbmanager.h"

class ExtendedBusyAnimation;
class QPushButton;
class QTableView;

namespace Pxl {
class DsdFilesModel;
class SpeakerLibraryModel;
} // namespace Pxl

// The dialog in which the user installs and uninstalls speaker definitions:
// the installed ones with an uninstall button each, and an install button.
// Every chosen file is verified in the background behind a busy animation;
// then it is installed, the user is asked before a replacement, or told why
// it is refused. Closing the dialog hides it.
class DsdManagerWindow : public QDialog
{
    Q_OBJECT
public:
    // Neither is owned; both outlive the window.
    DsdManagerWindow(Pxl::SpeakerLibraryModel *libraryModel, Pxl::ScenarioDbManager *dbManager,
                     QWidget *parent = nullptr);
    ~DsdManagerWindow() override;

    // Asks for a file ("dsdImportPath" remembers the last one) and installs it.
    void askAndInstallSpeakerDefinition(QWidget *parent);
    // Verifies the file and installs it in a later turn of the event loop;
    // returns at once. Boxes go to the parent.
    void installSpeakerDefinitionFile(const QString &path, QWidget *parent);
    // Asks for confirmation, then removes the installed definition.
    void uninstallSpeakerDefinition(const QString &id);

    Pxl::DsdFilesModel *filesModel() const { return m_filesModel; }

private:
    using BusyHolder = std::shared_ptr<QPointer<ExtendedBusyAnimation>>;

    void handleVerifyResult(const Pxl::ScenarioDbManager::DsdVerifyResult &result, const BusyHolder &busy,
                            QWidget *parent, const QString &path);
    void handleVerifyFailure(const QString &path, const BusyHolder &busy, QWidget *parent);
    // The lines that name the file and why it was refused, for a failure box.
    static QString dsdFileAndCause(const QString &path, const QString &problem);
    // Copies the verified file into the library; a failure is shown.
    void importVerified(const QString &path, const QString &dsdId, const BusyHolder &busy, QWidget *parent);

    QPointer<Pxl::ScenarioDbManager> m_dbManager;
    Pxl::SpeakerLibraryModel *m_libraryModel;
    Pxl::DsdFilesModel *m_filesModel = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_installButton = nullptr;
};
