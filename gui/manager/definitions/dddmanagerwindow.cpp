/*
 * Shows the installed DSP definitions in a table and lets the user install one from a file or
 * uninstall one. The table displays the library directly as its model, and the install button and
 * the table's delegate start the two operations. An installation first has the scenario database
 * manager check the file, then refuses, asks or goes straight on depending on the result, and only
 * then lets the library import it. Library and database manager may both be null; the operations
 * then do nothing.
 */
#include "manager/definitions/dddmanagerwindow.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "common/views/headertitlewidth.h"
#include "common/views/descriptionfilemanagerdelegate.h"
#include "manager/definitions/definitionmanagerform.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/definitions/dsplibrary.h"
#include "pxl/scenario/scenariodbmanager.h"

namespace {

// Settings key of the last successfully installed file, stored as a full path; with another key
// the remembered path would no longer be found.
const char *const DddUploadPathKey = "dddUploadFnam";

QString dddSuffixUpper()
{
    return QStringLiteral("ddd").toUpper();
}

// Shows an error with DDD filled in for the placeholder, so that "%1 corrupt" is titled "DDD
// corrupt". The result is constantly false, which lets the installation show its reason and give
// up in a single return statement.
bool dddRefuse(QWidget *parent, const QString &title, const QString &text)
{
    PxaGui::Prompter::instance().message(parent, QMessageBox::Critical, title.arg(dddSuffixUpper()),
                                         text.arg(dddSuffixUpper()), QMessageBox::Ok, QMessageBox::Ok);
    return false;
}

// OK and Cancel; true for OK. The texts may hold <i>: they are rich text, the
// name and the model id from the file escaped.
bool dddAsk(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    // Anything but OK counts as a no, so an installation goes on only after an explicit agreement.
    return PxaGui::Prompter::instance().message(parent, icon, DddManagerWindow::tr("Replace Installed DSP Definition?"),
                                                text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                                                Qt::RichText)
        == QMessageBox::Ok;
}

} // namespace

DddManagerWindow::DddManagerWindow(Pxl::DspLibrary *library, Pxl::ScenarioDbManager *dbManager, QWidget *parent)
    : QDialog(parent)
    , m_dbManager(dbManager)
    , m_library(library)
{
    setObjectName(QStringLiteral("DddManagerWindow"));
    resize(589, 452);
    setProperty("joinWithAbove", true);
    setWindowTitle(tr("DSP Definition Manager"));
    const DefinitionManagerForm form =
        buildDefinitionManagerForm(this, QStringLiteral("dddTable"), tr("Install DSP Definition..."));
    m_table = form.table;
    m_installButton = form.installButton;
    m_table->setModel(m_library);
    // The delegate passes on the model id of the row, which is all that uninstalling needs to find
    // the definition again.
    connect(form.delegate, &DescriptionFileManagerDelegate::uninstallRequested, this,
            &DddManagerWindow::uninstallDspDefinition);
    // The header gets its sections from the model, so the columns can be set up only after
    // setModel and only with a library; without one there is no section to address.
    if (m_library) {
        QHeaderView *header = m_table->horizontalHeader();
        header->setSectionResizeMode(Pxl::DspLibrary::ModelIdColumn, QHeaderView::ResizeToContents);
        // Fixed columns, each at least as wide as its title.
        const auto fixed = [header](int column, int width) {
            // The larger width wins: if px(40) gives 40 and the title needs 55, the column becomes
            // 55 wide. Fixed mode also keeps the user from dragging it narrower.
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            header->resizeSection(column, std::max(PxaGui::px(width), PxaGui::headerTitleWidth(header, column)));
        };
        fixed(Pxl::DspLibrary::UninstallColumn, 60);
        fixed(Pxl::DspLibrary::RevisionColumn, 40);
        fixed(Pxl::DspLibrary::NameColumn, 180);
        // The presets column takes whatever width the other columns leave.
        header->setSectionResizeMode(Pxl::DspLibrary::PresetsColumn, QHeaderView::Stretch);
    }
    connect(m_installButton, &QPushButton::clicked, this, [this]() { askAndInstallDspDefinition(this); });
}

DddManagerWindow::~DddManagerWindow() = default;

// Lets the user choose a file and installs it. The dialog starts at the file of the last
// successful installation, or in the documents folder as long as none is stored.
void DddManagerWindow::askAndInstallDspDefinition(QWidget *parent)
{
    QSettings settings;
    const QString start = settings
                              .value(QLatin1String(DddUploadPathKey),
                                     QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                              .toString();
    const QString file = PxaGui::Prompter::instance().openFileName(
        parent, tr("Install DSP Definition ..."), start,
        tr("Device Definition Data (*.%1)").arg(QStringLiteral("ddd")), nullptr);
    // The order of the two conditions matters: an empty path, as after cancelling, never reaches
    // the installation, and the path is stored only once that has succeeded. A refused file or a
    // declined question leaves the previous path in place.
    if (!file.isEmpty() && installDspDefinitionFile(file, parent))
        settings.setValue(QLatin1String(DddUploadPathKey), QFileInfo(file).absoluteFilePath());
}

// Returns true only when the library has imported the file; refusals, declined questions and
// failures give false. For example, a file with the same revision and no differences leads to a
// question, and OK leads on to the import, while a differing file that the scenario uses is
// refused without a question.
bool DddManagerWindow::installDspDefinitionFile(const QString &path, QWidget *parent)
{
    if (path.isEmpty() || !m_library || !m_dbManager)
        return false;
    const Pxl::ScenarioDbManager::DeviceDefinitionCheck check = m_dbManager->checkDeviceDefinitionFile(path);
    // Escaped because both go into rich text questions, where a name containing an angle bracket
    // would otherwise be taken as formatting.
    const QString name = m_library->modelName(m_library->indexOf(check.modelIdString)).toHtmlEscaped();
    const QString modelId = check.modelIdString.toHtmlEscaped();
    // Without incompatible differences the state alone decides: a new or newer definition goes
    // straight to the import, an older or equal one needs the user's consent, and the other states
    // end here.
    if (!check.differs) {
        switch (check.state) {
        case Pxl::DspLibrary::New:
        case Pxl::DspLibrary::NewerRevision:
            break;
        case Pxl::DspLibrary::OlderRevision:
            if (!dddAsk(parent, QMessageBox::Warning,
                        tr("A <i>newer</i> revision of the DSP Definition for \"%1\" (Id: %2) is already installed. "
                           "Do you want to replace it by the older version?")
                            .arg(name, modelId)))
                return false;
            break;
        case Pxl::DspLibrary::SameRevision:
            if (!dddAsk(parent, QMessageBox::Question,
                        tr("The same DSP definition for \"%1\" (Id: %2) seems to be already installed. Do you want "
                           "to reinstall it?")
                            .arg(name, modelId)))
                return false;
            break;
        case Pxl::DspLibrary::SignatureInvalid:
            return dddRefuse(parent, tr("%1 corrupt"), tr("The signature of the %1 file could not be verified."));
        case Pxl::DspLibrary::NoModelId:
            return dddRefuse(parent, tr("%1 corrupt"), tr("The %1 file is not assigned to a valid model id."));
        case Pxl::DspLibrary::Incompatible:
            return dddRefuse(parent, tr("Error Installing %1"),
                             tr("The %1 you are trying to import is not compatible with this application version."));
        case Pxl::DspLibrary::BuiltIn:
            return dddRefuse(parent, tr("%1 Fixed in Application"),
                             tr("The definition for this DSP model is hard-wired in this application and cannot be "
                                "replaced like this. Please update the software instead."));
        case Pxl::DspLibrary::NotStandalone:
            return dddRefuse(parent, tr("%1 no Standalone Device"),
                             tr("The %1 file does not represent a standalone amplifer and cannot be imported by this "
                                "application version."));
        // Shares its branch with default, so a state not handled above is refused instead of
        // falling through to the import.
        case Pxl::DspLibrary::Unreadable:
        default:
            // This text contains the file path, so it bypasses dddRefuse, whose arg call would
            // also replace a "%1" that happens to be part of the path.
            if (!check.refusedPreset.isEmpty()) {
                // A preset its description refuses: the file and the value, as plain text.
                PxaGui::Prompter::critical(parent, tr("%1 not readable").arg(dddSuffixUpper()),
                                           Pxa::unreadablePresetFileText(path, check.refusedPreset));
                return false;
            }
            return dddRefuse(parent, tr("%1 not readable"), tr("Sorry, but I cannot read the selected %1."));
        }
    } else if (check.usedInScenario) {
        // There is no choice to go on here, whatever the revision, because devices in the current
        // scenario depend on the Base Presets that would be removed or redefined.
        return dddRefuse(parent, tr("%1 Breaks Compatibility with Current Scenario"),
                         tr("The %1 you are trying to install removes or redefines Base Presets for devices that are "
                            "currently in use. In order to import it, please first remove these devices manually or "
                            "start with an empty project."));
    } else {
        // The definition differs but no device in the scenario uses it, so the user may decide.
        // The state only selects the wording; in each case the question warns that scenarios built
        // with the installed version become invalid.
        QString text;
        if (check.state == Pxl::DspLibrary::NewerRevision)
            text = tr("The version you are about to install breaks compatibility with the previously installed "
                      "version of the DSP Definition for \"%1\" (Id: %2). Scenarios built with the old version will "
                      "become invalid. Do you want to go on installing?");
        else if (check.state == Pxl::DspLibrary::OlderRevision)
            text = tr("The version you are about to install breaks compatibility with the previously installed (but "
                      "<i>newer</i>) version of the DSP Definition for \"%1\" (Id: %2). Scenarios built with the "
                      "previously installed version will become invalid. Do you want to go on installing?");
        else
            text = tr("The version you are about to install breaks compatibility with the previously installed "
                      "(older) version of the DSP Definition for \"%1\" (Id: %2), despite both having the same "
                      "revision number. Scenarios built with the previously installed version will become invalid. "
                      "Do you want to go on installing?");
        // Both values go into one arg call, which replaces the placeholders in a single pass; with
        // two chained calls, a "%2" inside the name would be replaced by the model id.
        if (!dddAsk(parent, QMessageBox::Warning, text.arg(name, modelId)))
            return false;
    }
    // Reached only when nothing was refused and each question was answered with OK. The import
    // gets the model id as the check delivered it, not the escaped copy meant for display.
    if (!m_library->importDefinition(path, check.modelIdString)) {
        // The library now says whether the file is in place; a failure is
        // shown, and the file is not remembered.
        PxaGui::Prompter::instance().message(parent, QMessageBox::Critical,
                                             tr("Error Installing %1").arg(dddSuffixUpper()),
                                             tr("An error occurred while trying to install %1.").arg(path),
                                             QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    return true;
}

// Removes an installed definition after a confirmation that names the model; without a library it
// does nothing.
void DddManagerWindow::uninstallDspDefinition(const QString &modelIdText)
{
    if (!m_library)
        return;
    // The name is looked up while the definition is still installed, since both the question and
    // its button show it.
    const QString name = m_library->modelName(m_library->indexOf(modelIdText));
    const bool confirmed = PxaGui::Prompter::instance().confirm(
        this, QMessageBox::Warning, tr("Uninstall DSP Definition"),
        tr("Click \"Uninstall\" in order to irrevocably remove the DSP definition for \"%1\" from your system.")
            .arg(name),
        tr("Uninstall %1").arg(name));
    // Removal goes by the model id and not by a row, so it does not depend on the table's order
    // while the question is open.
    if (confirmed)
        m_library->uninstall(modelIdText);
}
