/*
 * Runs the installation of a preset library on one amplifier, from the checks to the result code.
 * Each opener narrows down whether a facade can serve the device and, if so, returns a dialog
 * built around it. The constructor fills the intro page from the device's version word and holds a
 * demand on the preset list category, whose sync state decides whether Upload is enabled.
 * Accepting does not close the dialog: it builds the content from the synced preset list, switches
 * to the progress page and creates a request. From then on the request's signals drive the widgets
 * and end the dialog with 1 for finished or 0 for failed.
 */
#include "controller/presetlib/amp2presetlibuploaddialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include "common/core/logcategories.h"
#include "common/modules/firmwaregoodcheck.h"
#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlibversion.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/definitions/extrapresetlib.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/upload/presetlibuploadrequest.h"

using PxaGui::lcController;

namespace Ovu {
namespace Sui {

namespace {

const char *const presetLibDialogPathKey = "presetLibFnam";
const char *const presetLibDialogDefinitionSuffix = "hysd";
// A low byte of 255 in the version word counts as no usable version: it is shown as "invalid" and
// suppresses the change log, although it is numerically above the other versions.
constexpr int presetLibDialogNoLibrary = 255;

// The result packs two values: a zero high byte means that the firmware has no library versioning,
// and the low byte is the version on the device. For example, 0x0103 is a versioned device with
// library 3. A null device is passed on as a null syncer, so callers need no check of their own.
quint16 presetLibDialogVersionWord(const Pxa::Device *device)
{
    return Pxa::presetLibVersionWord(device ? device->presetListSyncer : nullptr);
}

void presetLibDialogRefuse(QWidget *parent, const QString &title, const QString &text)
{
    PxaGui::Prompter::critical(parent, title, text);
}

} // namespace

// The checks run from the general to the device-specific, and the first failure ends the opening.
// A missing sync manager or device returns null silently, without a box.
Amp2PresetLibUploadDialog *Amp2PresetLibUploadDialog::openForUpdate(Pxl::SyncManagerAmp2 *syncManager,
                                                                    const Pxl::ScenarioConfiguration *configuration,
                                                                    FirmwareGoodCheck *firmwareCheck, QWidget *parent)
{
    Pxa::Device *device = syncManager ? syncManager->device() : nullptr;
    if (!device)
        return nullptr;
    const QSharedPointer<Pxl::DsdPresetLibFacade> facade =
        configuration ? configuration->presetLibFacade() : QSharedPointer<Pxl::DsdPresetLibFacade>();
    // This tests whether a version is present, not its value. A missing configuration arrives here
    // as an empty facade and is refused with the same text.
    if (!facade || !facade->presetLibVersion()) {
        qCWarning(lcController).noquote() << "No preset lib available for" << device->toString();
        presetLibDialogRefuse(parent, tr("Operation not supported"), tr("No preset lib available for this type of device."));
        return nullptr;
    }
    if (firmwareCheck) {
        // The firmware counts as good once the high byte of the version word is set; the library
        // version in the low byte plays no part.
        const auto versioned = [](const Pxa::Device *d) { return (presetLibDialogVersionWord(d) >> 8) != 0; };
        if (!firmwareCheck->ensureFirmwareGood(
                device, versioned, tr("A firmware update is needed in order to update the preset library."), false))
            return nullptr;
    }
    // The constructor repeats this lookup by device identity to get the library for the change
    // log, so a device refused here never reaches it.
    if (!facade->extraPresetLibFor(Pxa::deviceIdentityOf(device))) {
        presetLibDialogRefuse(parent, tr("Error Updating Preset Library"),
               tr("This software version does not contain presets for this type of device."));
        return nullptr;
    }
    // The placeholder in the text takes the upper-case suffix, so the user reads "HYSDs".
    if (!facade->requiredSignaturesInstalled()) {
        presetLibDialogRefuse(parent, tr("Error Updating Preset Library"),
               tr("Installing the default Preset Library is not possible as long as one of the %1s in this "
                  "application is overridden by a user-defined version.")
                   .arg(QString::fromLatin1(presetLibDialogDefinitionSuffix).toUpper()));
        return nullptr;
    }
    return new Amp2PresetLibUploadDialog(syncManager, facade, true, parent);
}

// Unlike the update, this builds its own facade around the picked file, so the file has to be read
// and validated before it can be matched to the device. Cancelling the choice returns null without
// a box.
Amp2PresetLibUploadDialog *Amp2PresetLibUploadDialog::openForFileUpload(Pxl::SyncManagerAmp2 *syncManager,
                                                                        const Pxl::ScenarioConfiguration *configuration,
                                                                        QWidget *parent)
{
    Pxa::Device *device = syncManager ? syncManager->device() : nullptr;
    if (!device)
        return nullptr;
    QSettings settings;
    // The stored value is the full path of the last picked file; the desktop folder stands in
    // until there is one.
    const QString start =
        settings
            .value(QLatin1String(presetLibDialogPathKey), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
            .toString();
    const QString path = PxaGui::Prompter::instance().openFileName(
        parent, tr("Upload Preset Lib to \"%1\"").arg(device->displayName()), start, tr("Preset Library (*.plib)"),
        nullptr);
    if (path.isEmpty())
        return nullptr;
    // The path is stored before the file is read, so a file that turns out to be unreadable still
    // sets where the next choice starts.
    settings.setValue(QLatin1String(presetLibDialogPathKey), path);

    // The unique pointer frees the library when loading throws; on success its ownership moves
    // into the facade below, and the local pointer must not be used after that.
    auto library = std::make_unique<Pxl::SpeakerLibrary>(configuration ? configuration->repository() : nullptr,
                                                         nullptr);
    // Declared outside the try block because the facade needs the id after loading has succeeded.
    QString definitionId;
    try {
        definitionId = library->loadDsd(path).id;
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        qCDebug(lcController).noquote() << "Error opening Preset Lib" << path << ":" << message;
        presetLibDialogRefuse(parent, tr("Error Opening Preset Library"),
               tr("The selected project file \"%1\" could not be read as a preset library:\n%2").arg(path, message));
        return nullptr;
    }
    const auto facade = QSharedPointer<Pxl::DsdPresetLibFacade>::create(
        configuration ? configuration->speakerLibrary() : nullptr, definitionId, std::move(library));
    const QString suffix = QString::fromLatin1(presetLibDialogDefinitionSuffix).toUpper();
    if (!facade->presetLibVersion()) {
        presetLibDialogRefuse(parent, tr("Error Opening Preset Library"), tr("The selected preset library has no version."));
        return nullptr;
    }
    // The file itself is judged first (version, validation, required signatures) and the match
    // with the device last, which is why the title changes from "Opening" to "Uploading" for the
    // final refusal.
    if (!facade->verifyExtraPresetLibs()) {
        presetLibDialogRefuse(parent, tr("Error Opening Preset Library"), tr("Preset libraries could not be validated."));
        return nullptr;
    }
    if (!facade->requiredSignaturesInstalled()) {
        presetLibDialogRefuse(parent, tr("Error Opening Preset Library"),
               tr("The set of speaker presets required in this preset lib is not consistent with the %1s currently "
                  "installed for this application.")
                   .arg(suffix));
        return nullptr;
    }
    if (!facade->extraPresetLibFor(Pxa::deviceIdentityOf(device))) {
        presetLibDialogRefuse(parent, tr("Error Uploading Preset Library"),
               tr("The selected preset library does not contain presets for this type of device."));
        return nullptr;
    }
    return new Amp2PresetLibUploadDialog(syncManager, facade, false, parent);
}

Amp2PresetLibUploadDialog::Amp2PresetLibUploadDialog(Pxl::SyncManagerAmp2 *syncManager,
                                                     QSharedPointer<Pxl::DsdPresetLibFacade> facade, bool showIgnore,
                                                     QWidget *parent)
    : QDialog(parent), m_syncManager(syncManager), m_device(syncManager ? syncManager->device() : nullptr),
      m_facade(std::move(facade))
{
    // The demand lives as long as the dialog. It names the category that updateOkButton waits for
    // and that accept reads its preset list from.
    if (syncManager)
        m_demand = std::make_unique<Pxl::SyncCategoryDemand>(syncManager,
                                                             QSet<int>{Pxl::AbstractSyncManager::XoverPresetList});
    setUpWidgets();
    // The button exists only after setUpWidgets has made the button box, so this order matters.
    m_okButton = m_buttonBox->button(QDialogButtonBox::Ok);

    if (showIgnore) {
        QPushButton *ignore = m_buttonBox->addButton(tr("Ignore (FOR TESTING ONLY)"), QDialogButtonBox::ActionRole);
        ignore->setObjectName(QStringLiteral("ignoreButton"));
        // Result 2 keeps this way out distinct from 1 (uploaded) and 0 (failed or rejected).
        connect(ignore, &QPushButton::clicked, this, [this] { done(2); });
    }

    const quint16 word = presetLibDialogVersionWord(m_device);
    // The parameter was moved from in the initializer list, so from here on only m_facade may be
    // used.
    const int version = m_facade ? m_facade->presetLibVersion().value_or(0) : 0;
    m_library = m_facade && m_device ? m_facade->extraPresetLibFor(Pxa::deviceIdentityOf(m_device)) : nullptr;
    m_introLabel->setText(introHtml(word, version, m_device ? m_device->displayName() : QString()));

    const int onDevice = word & 0xFF;
    // The log needs a versioned device, a valid older version and a library to read from. With
    // word 0x0103 and version 5 it is shown, starting after 3; with 0x0105 or 0x01FF it is hidden.
    // The check of m_library also guards the dereference below.
    const bool showChanges = (word >> 8) != 0 && onDevice != presetLibDialogNoLibrary && onDevice < version && m_library;
    m_changelog->setVisible(showChanges);
    if (showChanges)
        m_changelog->setHtml(changelogHtml(*m_library, onDevice));

    m_stack->setCurrentIndex(0);
    if (m_okButton)
        m_okButton->setText(tr("Upload"));
    // Sets the initial state, since the connection below reacts only to later link changes.
    updateOkButton();
    if (syncManager)
        connect(syncManager, &Pxl::AbstractSyncManager::linkStateChanged, this,
                &Amp2PresetLibUploadDialog::updateOkButton);
}

// Defined here, where SyncCategoryDemand is a complete type; the header only forward-declares it,
// and the unique pointer needs the full type to delete it.
Amp2PresetLibUploadDialog::~Amp2PresetLibUploadDialog() = default;

void Amp2PresetLibUploadDialog::setUpWidgets()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Ovu__Sui__Amp2PresetLibUploadDialog"));
    resize(371, 296);
    setWindowTitle(tr("Preset Library Upload..."));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    // The order of the addWidget calls fixes the page numbers used elsewhere: 0 is the intro, 1
    // the progress page.
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stack"));
    auto *intro = new QWidget(m_stack);
    intro->setObjectName(QStringLiteral("pageIntro"));
    auto *introLayout = new QVBoxLayout(intro);
    introLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    m_introLabel = new QLabel(intro);
    m_introLabel->setObjectName(QStringLiteral("introLabel"));
    m_introLabel->setTextFormat(Qt::RichText);
    m_introLabel->setWordWrap(true);
    introLayout->addWidget(m_introLabel);
    m_changelog = new QTextBrowser(intro);
    m_changelog->setObjectName(QStringLiteral("changelog"));
    // Keeps a click on a link from replacing the change log with the link's target.
    m_changelog->setOpenLinks(false);
    introLayout->addWidget(m_changelog);
    m_stack->addWidget(intro);

    auto *progress = new QWidget(m_stack);
    progress->setObjectName(QStringLiteral("pageProgress"));
    auto *progressLayout = new QVBoxLayout(progress);
    progressLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    progressLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_progressLabel = new QLabel(tr("Uploading..."), progress);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    m_progressLabel->setAlignment(Qt::AlignCenter);
    progressLayout->addWidget(m_progressLabel);
    m_progressBar = new QProgressBar(progress);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    progressLayout->addWidget(m_progressBar);
    progressLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_stack->addWidget(progress);
    layout->addWidget(m_stack);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    // Ok leads to the overridden accept, which starts the upload and leaves the dialog open;
    // Cancel takes QDialog's normal reject.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &Amp2PresetLibUploadDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &Amp2PresetLibUploadDialog::reject);
}

QString Amp2PresetLibUploadDialog::introHtml(quint16 deviceVersionWord, int versionToInstall,
                                             const QString &deviceName)
{
    // Without versioning the low byte has no meaning, so the warning replaces the whole intro,
    // including the version to be installed.
    if ((deviceVersionWord >> 8) == 0)
        return tr("<h2>Warning</h2><p>Device firmware doesn't support preset lib versioning. Please update the "
                  "firmware before installing a preset library.</p>");
    const int onDevice = deviceVersionWord & 0xFF;
    const QString deviceText = onDevice == presetLibDialogNoLibrary ? tr("invalid") : QString::number(onDevice);
    // The three-argument form of arg substitutes in one pass, so a device name that contains "%2"
    // is not mistaken for a placeholder. Chained calls would lose that.
    QString html = tr("\n\t\t<p>Uploading Preset Library to</p>\n\t\t<p><b>%1</b>.</p>\n\t\t<ul>\n\t\t\t<li>Version on "
                      "device: %2</li>\n\t\t\t<li>Version to be installed: %3</li>\n\t\t</ul>\n\t")
                       .arg(deviceName.toHtmlEscaped(), deviceText, QString::number(versionToInstall));
    // This line introduces the change log widget below the label, so its condition has to stay in
    // step with showChanges in the constructor.
    if (onDevice != presetLibDialogNoLibrary && onDevice < versionToInstall)
        html += tr("<p>With the following changes:</p>");
    return html;
}

QString Amp2PresetLibUploadDialog::changelogHtml(const Pxl::ExtraPresetLib &library, int deviceVersion)
{
    const QMap<int, QStringList> changes = library.changelog();
    QString html;
    // Starts after the device's version and includes the library's own: device 3 and library 5
    // give sections 4 and 5. A device at or above the library's version yields an empty string.
    for (int version = deviceVersion + 1; version <= library.libVersion(); ++version) {
        QStringList lines;
        // A version without an entry gives an empty list, so its heading still appears. The lines
        // are escaped because they are inserted into HTML.
        for (const QString &line : changes.value(version))
            lines.append(line.toHtmlEscaped());
        html += tr("<h3>Version %1</h3>").arg(version) + PxaGui::toHtmlBulletList(lines);
    }
    return html;
}

// Neighbouring phases share a text, so the label need not change with each phase. Unknown numbers
// give an empty string.
QString Amp2PresetLibUploadDialog::phaseText(int phase)
{
    switch (phase) {
    case 0:
    case 1:
        return tr("Preparing...");
    case 2:
        return tr("Uploading...");
    case 3:
    case 4:
        return tr("Finalizing...");
    case 5:
        return QStringLiteral("...");
    default:
        return QString();
    }
}

// A sync manager that has gone away disables the button as well. During an upload this may still
// enable the button, but it stays unusable because its parent button box is disabled.
void Amp2PresetLibUploadDialog::updateOkButton()
{
    if (!m_okButton)
        return;
    m_okButton->setEnabled(m_syncManager
                           && m_syncManager->categorySyncState(Pxl::AbstractSyncManager::XoverPresetList)
                               == Pxl::AbstractSyncManager::InSync);
}

void Amp2PresetLibUploadDialog::accept()
{
    // A request still under way makes a second call do nothing, so one dialog does not send two
    // uploads at once.
    if (m_request)
        return;
    // Disables Cancel along with Upload. It is not enabled again, since the paths from here on end
    // in closing the dialog.
    m_buttonBox->setEnabled(false);
    // The device and the sync manager are held by QPointer and may have been destroyed while the
    // intro was showing.
    if (!m_device || !m_facade || !m_syncManager) {
        close();
        return;
    }
    Pxl::DsdPresetLibFacade::UploadContent content;
    try {
        const Pxa::PresetListSyncerAmp2 *syncer = m_syncManager->syncer();
        // Building can throw, so it comes before the page switch and the request: a failure here
        // leaves nothing to undo. Without a syncer the build gets an empty preset list.
        content = m_facade->buildPresetLibForUpload(syncer ? syncer->xoverPresetInfoList()
                                                           : Pxa::XoverPresetInfoList(),
                                                    Pxa::deviceIdentityOf(m_device));
    } catch (const Pxl::InconsistentPresetLibError &e) {
        qCWarning(lcController).noquote() << e.message();
        PxaGui::Prompter::critical(this, tr("Failed Uploading Preset Library"), e.message());
        close();
        return;
    } catch (const std::exception &e) {
        // Nothing may leave a slot: any other failure of the build ends the
        // dialog the same way.
        const QString message = QString::fromUtf8(e.what());
        qCWarning(lcController).noquote() << message;
        PxaGui::Prompter::critical(this, tr("Failed Uploading Preset Library"), message);
        close();
        return;
    }
    m_progressBar->setValue(0);
    m_progressLabel->setText(phaseText(0));
    m_stack->setCurrentIndex(1);
    // The dialog does not delete the request; m_request merely follows it and turns null when the
    // object is destroyed.
    auto *request = new Pxl::PresetLibUploadRequest(content.presets, content.replacedIndexes,
                                                    content.libraryImage(), content.libraryWordValue(), m_device);
    m_request = request;
    connect(request, &Pxa::AbstractRequest::progressed, this, &Amp2PresetLibUploadDialog::onUploadProgressed);
    // Calls done directly because accept is overridden to start an upload and would return at once
    // here.
    connect(request, &Pxa::AbstractRequest::finished, this, [this] { done(1); });
    connect(request, &Pxa::AbstractRequest::failed, this, &Amp2PresetLibUploadDialog::onUploadFailed);
    connect(request, &Pxl::PresetLibUploadRequest::uploadPhaseChanged, this,
            &Amp2PresetLibUploadDialog::onUploadPhaseChanged);
}

void Amp2PresetLibUploadDialog::onUploadProgressed(double fraction)
{
    // Turns a fraction into whole percent for the bar's default range of 0 to 100: 0.256 becomes
    // 26.
    m_progressBar->setValue(int(std::lround(fraction * 100.0)));
}

void Amp2PresetLibUploadDialog::onUploadPhaseChanged()
{
    // The signal carries no phase, so it is read from the request. The cast gives null once the
    // request is gone, and the label then keeps its text.
    if (auto *request = qobject_cast<Pxl::PresetLibUploadRequest *>(m_request.data()))
        m_progressLabel->setText(phaseText(request->phase()));
}

void Amp2PresetLibUploadDialog::onUploadFailed(Pxa::AbstractRequest::FailureReason reason)
{
    // The device may have vanished during the upload; the message then shows an empty name.
    const QString name = m_device ? m_device->displayName() : QString();
    QString text;
    switch (reason) {
    case Pxa::AbstractRequest::Rejected:
        text = tr("A request was rejected by \"%1\".").arg(name);
        break;
    case Pxa::AbstractRequest::TimedOut:
        text = tr("A request to \"%1\" timed out.").arg(name);
        break;
    case Pxa::AbstractRequest::ApplicationError:
        text = tr("Uploading preset library on \"%1\" failed due to an application error.").arg(name);
        break;
    // Reasons without a case of their own are reported as an abort.
    default:
        text = tr("Uploading preset library on \"%1\" failed:\nRequest was aborted.").arg(name);
        break;
    }
    PxaGui::Prompter::critical(this, tr("Failed Uploading Preset Library"), text);
    done(0);
}

} // namespace Sui
} // namespace Ovu
