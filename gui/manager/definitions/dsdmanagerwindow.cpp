/*
 * Takes a speaker definition file from the file dialog to the library in steps.
 * installSpeakerDefinitionFile starts the verification and returns. When the future finishes,
 * handleVerifyResult refuses the file, asks about a replacement or goes straight on to
 * importVerified, while a verification without a result ends in handleVerifyFailure. These steps
 * pass along one shared holder of the busy animation, and the animation is stopped before a
 * message box opens. Uninstalling is a separate, shorter path from the table's delegate through a
 * confirmation to the library model.
 */
#include "manager/definitions/dsdmanagerwindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMetaEnum>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "common/containers/extendedbusyanimation.h"
#include "common/prompt/prompter.h"
#include "pxa/core/filenames.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "common/views/headertitlewidth.h"
#include "common/views/descriptionfilemanagerdelegate.h"
#include "manager/definitions/definitionmanagerform.h"
#include "pxa/future/futureobserver.h"
#include "pxl/core/logcategories.h"
#include "pxl/core/orv.h"
#include "pxl/definitions/dsdfilesmodel.h"
#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/speakerlibrarymodel.h"

namespace {

const char *const DsdImportPathKey = "dsdImportPath";

// Gives "HYSD", the form used in messages; the file dialog's filter uses the lower-case suffix.
QString dsdSuffixUpper()
{
    return QStringLiteral("hysd").toUpper();
}

QString dsdFileTypeTitle()
{
    return DsdManagerWindow::tr("Halcyra speaker definition");
}

// Two things can be missing here: the holder itself, and the animation, which is deleted with its
// parent widget and then leaves the QPointer null.
void stopDsdBusy(const std::shared_ptr<QPointer<ExtendedBusyAnimation>> &busy)
{
    if (busy && *busy)
        (*busy)->setBusy(false);
}

// Plain text is the default so that paths and reasons containing characters such as "<" are shown
// as they are. A caller that passes Qt::RichText has to escape inserted names itself.
QMessageBox::StandardButton dsdCritical(QWidget *parent, const QString &title, const QString &text,
                                        Qt::TextFormat format = Qt::PlainText)
{
    return PxaGui::Prompter::instance().message(parent, QMessageBox::Critical, title, text, QMessageBox::Ok,
                                                QMessageBox::Ok, format);
}

} // namespace

DsdManagerWindow::DsdManagerWindow(Pxl::SpeakerLibraryModel *libraryModel, Pxl::ScenarioDbManager *dbManager,
                                   QWidget *parent)
    : QDialog(parent)
    , m_dbManager(dbManager)
    , m_libraryModel(libraryModel)
{
    setObjectName(QStringLiteral("DsdManagerWindow"));
    resize(576, 498);
    setWindowTitle(tr("Speaker Definition Manager"));
    const DefinitionManagerForm form =
        buildDefinitionManagerForm(this, QStringLiteral("dsdTable"), tr("Install Speaker Definition ..."));
    m_table = form.table;
    m_table->setFocusPolicy(Qt::NoFocus);
    m_installButton = form.installButton;

    // Without a database manager the files model gets a null devices model. The icon lookup is
    // passed in as a function, so the model asks for icons by name only.
    m_filesModel = new Pxl::DsdFilesModel(m_libraryModel, dbManager ? dbManager->devicesModel() : nullptr, this,
                                          [](const QString &name) { return GlobalStyleParams::instance()->icon(name); });
    m_table->setModel(m_filesModel);
    connect(form.delegate, &DescriptionFileManagerDelegate::uninstallRequested, this,
            &DsdManagerWindow::uninstallSpeakerDefinition);
    // The resize modes below address single columns, which exist in the header only once the model
    // is set, so setModel must stay above them.
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(Pxl::DsdFilesModel::RevisionColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Pxl::DsdFilesModel::OriginColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Pxl::DsdFilesModel::UninstallColumn, QHeaderView::Fixed);
    // At least as wide as its title.
    header->resizeSection(Pxl::DsdFilesModel::UninstallColumn,
                          std::max(PxaGui::px(60), PxaGui::headerTitleWidth(header, Pxl::DsdFilesModel::UninstallColumn)));
    header->setSectionResizeMode(Pxl::DsdFilesModel::ComponentsColumn, QHeaderView::Stretch);
    // Decided once, at construction: the origin column shows only if the library has a built-in
    // folder, and it is hidden as well when there is no library model.
    header->setSectionHidden(Pxl::DsdFilesModel::OriginColumn,
                             !(m_libraryModel && m_libraryModel->library()->hasBuiltInFolder()));
    connect(m_installButton, &QPushButton::clicked, this, [this]() { askAndInstallSpeakerDefinition(this); });
}

DsdManagerWindow::~DsdManagerWindow() = default;

void DsdManagerWindow::askAndInstallSpeakerDefinition(QWidget *parent)
{
    QSettings settings;
    const QString start = settings
                              .value(QLatin1String(DsdImportPathKey),
                                     QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                              .toString();
    const QString filter = QStringLiteral("%1 (*.%2)").arg(dsdFileTypeTitle(), QStringLiteral("hysd"));
    const QString file = PxaGui::Prompter::instance().openFileName(parent, tr("Install Speaker Definition ..."),
                                                                   start, filter, nullptr);
    if (file.isEmpty())
        return;
    // Returns while the verification may still be running, so the path below is remembered even if
    // the file is refused later. A cancelled dialog has already returned and leaves the old
    // setting untouched.
    installSpeakerDefinitionFile(file, parent);
    settings.setValue(QLatin1String(DsdImportPathKey), QFileInfo(file).absoluteFilePath());
}

// Starts with a line break so that it can be appended to a sentence. For "/a/b.hysd" with the
// problem "bad header" a readable file gives "File: /a/b.hysd" and "bad header" on two lines. If
// the file cannot be read, the system's reason takes the place of the problem; with neither, only
// the file line remains.
QString DsdManagerWindow::dsdFileAndCause(const QString &path, const QString &problem)
{
    // A path that names no readable file has the system's reason; a file that
    // does, the reader's.
    const QString reason = Pxa::unreadableFileReason(path);
    const QString cause = reason.isEmpty() ? problem : reason;
    return QLatin1Char('\n') + tr("File: %1").arg(path) + (cause.isEmpty() ? QString() : QLatin1Char('\n') + cause);
}

void DsdManagerWindow::installSpeakerDefinitionFile(const QString &path, QWidget *parent)
{
    // Only the animation falls back to this window, since it needs a widget to cover; the message
    // boxes get the parent as it was passed, which may be null.
    QWidget *over = parent ? parent : this;
    auto *animation = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), over);
    animation->setObjectName(QStringLiteral("dsdVerifyBusyAnimation"));
    // The animation belongs to its parent widget; the continuations only
    // hold it while both live, and remove it when they are released.
    BusyHolder busy(new QPointer<ExtendedBusyAnimation>(animation), [](QPointer<ExtendedBusyAnimation> *held) {
        if (*held)
            (*held)->deleteLater();
        delete held;
    });
    animation->setExplanation(tr("Validating %1...").arg(dsdSuffixUpper()));
    animation->setBusy(true);

    // The QPointer is null if no manager was given or if it has been destroyed since. The failure
    // is then reported before this method returns.
    if (!m_dbManager) {
        handleVerifyFailure(path, busy, parent);
        return;
    }
    const QFuture<Pxl::ScenarioDbManager::DsdVerifyResult> future = m_dbManager->verifySpeakerDefinition(path);
    // The parent can be closed and deleted while the file is being verified. The guarded pointer
    // then turns null, and the box opens without a parent.
    QPointer<QWidget> boxParent(parent);
    // Bound to the window: once it is gone neither continuation runs.
    Pxa::observeFuture<Pxl::ScenarioDbManager::DsdVerifyResult>(
        this, future,
        [this, busy, boxParent, path](const QFuture<Pxl::ScenarioDbManager::DsdVerifyResult> &done) {
            Pxl::ScenarioDbManager::DsdVerifyResult result;
            // Two cases must not reach handleVerifyResult: a finished future that holds no result,
            // which must not be asked for one, and a stored exception, which result() throws again
            // here.
            try {
                if (done.resultCount() == 0) {
                    handleVerifyFailure(path, busy, boxParent);
                    return;
                }
                result = done.result();
            } catch (...) {
                handleVerifyFailure(path, busy, boxParent);
                return;
            }
            handleVerifyResult(result, busy, boxParent, path);
        },
        [this, busy, boxParent, path]() { handleVerifyFailure(path, busy, boxParent); });
}

// The order of the checks matters: conflicts, use in the scenario and the reserved default library
// are tested before the state, so a file whose state is Okay is still refused if one of them
// applies. Each branch that opens a box stops the animation first; the Okay branch leaves that to
// importVerified.
void DsdManagerWindow::handleVerifyResult(const Pxl::ScenarioDbManager::DsdVerifyResult &result,
                                          const BusyHolder &busy, QWidget *parent, const QString &path)
{
    if (!result.findings.isEmpty()) {
        stopDsdBusy(busy);
        // The box is rich text, so both names are escaped before they go into the list; otherwise
        // a "<" in a preset name would be read as markup.
        QStringList items;
        for (const Pxl::ScenarioSpeakerLibrary::Finding &conflict : result.findings)
            items << tr("Preset: %1 already found in %2")
                         .arg(conflict.first.toHtmlEscaped(), conflict.second.toHtmlEscaped());
        dsdCritical(parent, tr("Speaker Definition Conflict"),
                    tr("<p>The %1 you are trying to import contains definitions that are conflicting with others "
                       "that are currently installed:</p>%2")
                        .arg(dsdFileTypeTitle(), PxaGui::toHtmlBulletList(items)),
                    Qt::RichText);
        return;
    }
    if (result.usedInScenario) {
        stopDsdBusy(busy);
        dsdCritical(parent, tr("Speaker Definition Breaks Current %1 Project").arg(QStringLiteral("ORV")),
                    tr("The %1 you are trying to import removes or redefines objects that are currently in use. In "
                       "order to import the %1, please remove these objects manually or start with an empty project "
                       "first.")
                        .arg(dsdFileTypeTitle()));
        return;
    }
    if (result.firstEntryId == Pxl::ProperSpeakerLibrary::GenericPresetLibId) {
        stopDsdBusy(busy);
        dsdCritical(parent, tr("Failed Installing %1").arg(dsdSuffixUpper()),
                    tr("The default preset lib cannot be overridden by a custom %1.").arg(dsdSuffixUpper()));
        return;
    }
    // A new definition and one that replaces an older version install without a question. An equal
    // or newer installed version needs the user's consent, and the remaining states are refused.
    switch (result.state) {
    case Pxl::Orv::Okay:
    case Pxl::Orv::ReplacesOlderVersion:
        importVerified(path, result.firstEntryId, busy, parent);
        return;
    case Pxl::Orv::Incompatible:
        stopDsdBusy(busy);
        dsdCritical(parent, tr("Error Installing Speaker Definition"),
                    tr("The %1 you are trying to import is not compatible with this application version.")
                            .arg(dsdFileTypeTitle())
                        + dsdFileAndCause(path, result.problem));
        return;
    case Pxl::Orv::ReplacesEqualVersion:
    case Pxl::Orv::ReplacesNewerVersion: {
        stopDsdBusy(busy);
        // The path is inserted later, by text.arg(path), so both sentences must keep exactly one
        // %1.
        const QString text = result.state == Pxl::Orv::ReplacesEqualVersion
            ? tr("This speaker definition seems to be readily installed. Do you want to overwrite it with %1?")
            : tr("A newer version of this speaker definition is readily installed. Do you want to replace it "
                 "with %1?");
        const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().message(
            parent, QMessageBox::Question, tr("Replace Installed Speaker Definition?"), text.arg(path),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        // Anything but Ok leaves the installed definition as it is. The animation is already
        // stopped at this point.
        if (answer != QMessageBox::Ok)
            return;
        // Importing is work again, so the animation restarts. It is checked anew because it may
        // have been deleted while the question was open.
        if (busy && *busy)
            (*busy)->setBusy(true);
        importVerified(path, result.firstEntryId, busy, parent);
        return;
    }
    default: {
        stopDsdBusy(busy);
        // valueToKey returns null for a value the enum does not name; the log then shows the bare
        // number.
        const char *name = QMetaEnum::fromType<Pxl::Orv::DsdFileState>().valueToKey(result.state);
        qCDebug(Pxl::lcDefinitions).noquote()
            << "Verify result:" << path << "->" << (name ? QString::fromLatin1(name) : QString::number(result.state));
        dsdCritical(parent, tr("Error Installing Speaker Definition"),
                    tr("The %1 file could not be verified successfully.").arg(dsdSuffixUpper())
                        + dsdFileAndCause(path, result.problem));
        return;
    }
    }
}

void DsdManagerWindow::importVerified(const QString &path, const QString &dsdId, const BusyHolder &busy,
                                      QWidget *parent)
{
    // Stays false when the id is empty or the library model is missing, so both cases end in the
    // same failure box as an import that fails.
    bool ok = false;
    // A verification that could not name the definition installs nothing.
    if (!dsdId.isEmpty() && m_libraryModel) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (busy && *busy)
            (*busy)->setExplanation(tr("Importing %1...").arg(dsdSuffixUpper()));
        // The import below blocks the event loop, so pending paint events are handled now to let
        // the new explanation appear. User input is held back; otherwise a click could start
        // another install or uninstall in the middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ok = m_libraryModel->importDsd(path, DsdId::Dsd(dsdId));
        QApplication::restoreOverrideCursor();
    }
    stopDsdBusy(busy);
    if (!ok) {
        dsdCritical(parent, tr("Failed Installing %1").arg(dsdSuffixUpper()),
                    tr("An error occurred while trying to install %1.").arg(path));
        return;
    }
    // The library model is known to exist here, since ok is true only after its import. The entry
    // is read after the import to get the installed definition's name. If that name is empty, the
    // id stands in for it, and a definition "x1" is reported as "x1 (x1)".
    const QString name = m_libraryModel->library()->entry(dsdId).info.displayName();
    PxaGui::Prompter::instance().message(
        parent, QMessageBox::Information, tr("Speaker Definition Installed"),
        tr("The speaker definition %1 (%2) has been installed.").arg(name.isEmpty() ? dsdId : name, dsdId),
        QMessageBox::Ok, QMessageBox::Ok);
}

// There is no result to take a problem text from, so an empty one is passed: the box adds a reason
// only if the file itself cannot be read, and otherwise just names the path.
void DsdManagerWindow::handleVerifyFailure(const QString &path, const BusyHolder &busy, QWidget *parent)
{
    qCWarning(Pxl::lcDefinitions).noquote() << "Verify file failed:" << path;
    stopDsdBusy(busy);
    dsdCritical(parent, tr("Error Installing Speaker Definition"),
                tr("Failed to verify the %1 file.").arg(dsdSuffixUpper()) + dsdFileAndCause(path, QString()));
}

void DsdManagerWindow::uninstallSpeakerDefinition(const QString &id)
{
    if (!m_libraryModel)
        return;
    // Read before the confirmation because both the question and its button carry the name.
    const QString name = m_libraryModel->library()->entry(id).info.displayName();
    const bool confirmed = PxaGui::Prompter::instance().confirm(
        this, QMessageBox::Warning, tr("Uninstall Speaker Definition"),
        tr("Click \"Uninstall\" in order to irrevocably remove the speaker definition %1 from your system.")
            .arg(name),
        tr("Uninstall %1").arg(name));
    if (confirmed)
        m_libraryModel->uninstallDsd(id);
}
