/*
 * Runs one upload of a project, of selected presets or of a preset library, as an object that
 * deletes itself when the run ends. A project upload goes through questions and image checks and
 * then queues all its requests at once; a crossover upload first waits for the device's list, then
 * plans and sends. Requests are collected in m_requests, and the first failure cancels the others.
 * The handlers consult m_ending and m_failureReported to stay quiet once the run is over or its
 * failure is known, and m_dialogDepth holds deletion back while a dialog is open.
 */
#include "pxl/upload/projectdeviceuploader.h"

#include <QCoreApplication>
#include <exception>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/image/abstractpresetpreprocessor.h"
#include "pxa/image/genericbinaryfile.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/identity/modelrecords.h"
#include "pxa/image/presetvalues.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/presetlist/presetlisterrors.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/abstractpresetdb.h"
#include "pxl/db/presetcontextdbman.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/routing/presetaddr.h"
#include "pxl/upload/genericreset.h"
#include "pxl/upload/projectuploadchecks.h"
#include "pxl/upload/xoverpresethelpers.h"

namespace Pxl {

namespace {

// The kind of file a definition upload names in its texts.
const char *const uploaderDddKind = "DDD";
// Highest slot number a quint8 index can hold. Slots start at 0, so 256 presets fit.
constexpr int uploaderMaxSlot = 255;

// The translation context is fixed here because these texts are also needed by free functions,
// which have no tr() of their own.
QString uploaderTr(const char *text)
{
    return QCoreApplication::translate("Pxl::ProjectDeviceUploader", text);
}

// Names go into rich text dialogs. Without the escaping, a "<" in a preset or model name would be
// read as markup.
QString uploaderEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// An index counts as pre-installed when it does not form a valid preset address. The bytes go in
// as index, up flag, bank, so Index(5, 1, 2) is tested as 5, 1, 2.
bool uploaderIsPreinstalled(const Pxa::PresetInfoList::Index &idx)
{
    Zor::PresetAddr address;
    address.bytes[0] = idx.index;
    address.bytes[1] = idx.up ? 1 : 0;
    address.bytes[2] = idx.bank;
    return !isValidPresetAddr(address);
}

QString uploaderIndexText(const Pxa::PresetInfoList::Index &idx)
{
    return QStringLiteral("Index(%1, %2, %3)").arg(idx.index).arg(idx.up ? 1 : 0).arg(idx.bank);
}

} // namespace

// Thrown by planXoverUpload() and caught in planAndSend(), which logs this message and shows the
// user a text of its own.
ConflictsPreinstalledException::ConflictsPreinstalledException()
    : Pxa::Exception(QStringLiteral("Attempted upload conflicts with pre-installed presets"))
{
}

// Project and dialogs stay empty with this constructor, so the checks, questions and uploads,
// which use both, cannot run on such an object. A null device is accepted and leaves the syncer
// null.
ProjectDeviceUploader::ProjectDeviceUploader(PresetListSqlModel *presetTable, Pxa::Device *device, QObject *parent)
    : QObject(parent)
    , m_presetTable(presetTable)
    , m_device(device)
    , m_syncer(device ? device->presetListSyncer : nullptr)
{
}

// The parent is kept as m_window, where the dialogs get it as their window, and is deliberately
// not passed on to QObject. Project and device may be null here; the entry functions test them
// before starting anything.
ProjectDeviceUploader::ProjectDeviceUploader(const QSharedPointer<AbstractPresetDb> &project, Pxa::Device *device,
                                             const std::shared_ptr<UploadDialogs> &dialogs, QObject *parent)
    : QObject(nullptr)
    , m_window(parent)
    , m_project(project)
    , m_presetTable(project ? project->presetModel() : nullptr)
    , m_device(device)
    , m_syncer(device ? device->presetListSyncer : nullptr)
    , m_dialogs(dialogs)
{
    // Not a child of the window: the window going away ends the run, but the
    // uploader itself goes only once no question of it is open any more.
    if (parent)
        connect(parent, &QObject::destroyed, this, &ProjectDeviceUploader::onWindowGone);
}

ProjectDeviceUploader::~ProjectDeviceUploader()
{
    // A run whose window went away ends here: what is still queued is
    // aborted, and no handler of this object runs any more.
    m_ending = true;
    abortQueued(nullptr);
}

PresetListSqlModel *ProjectDeviceUploader::presetTable() const
{
    return m_presetTable.data();
}

Pxa::PresetListSyncer *ProjectDeviceUploader::presetListSyncer() const
{
    return m_syncer.data();
}

// ---------------------------------------------------------------- entries

ProjectDeviceUploader *ProjectDeviceUploader::uploadProject(const QSharedPointer<AbstractPresetDb> &project, Pxa::Device *device,
                                          bool isDesignerProject, const VendorNameMap *vendorNames,
                                          const std::shared_ptr<UploadDialogs> &dialogs, QObject *parent)
{
    auto *uploader = new ProjectDeviceUploader(project, device, dialogs, parent);
    if (!project || !uploader->m_presetTable || !uploader->m_syncer || !dialogs) {
        qCWarning(lcDevices) << "Project upload without project, preset list or device";
        delete uploader;
        return nullptr;
    }
    // The checks and both erase steps work on this one copy of the device's list, so what the user
    // is asked about is also what gets erased.
    uploader->m_deviceList = uploader->m_syncer->presetList();
    const CheckResult checks =
        isDesignerProject ? uploader->runDesignerChecks() : uploader->runDefinitionChecks(vendorNames);
    // The window may have gone while a question was open.
    if (!checks.pass || uploader->m_ending || !uploader->m_device || !uploader->presetRowsFit()) {
        delete uploader;
        return nullptr;
    }
    // Every image is built, or every stored image checked, before the first
    // request: a preset that no image holds fails the run with its cause,
    // and nothing reaches the device.
    {
        QString name;
        QString cause;
        if (project->hasBinaryPresets()) {
            cause = uploader->storedImageFailure(&name);
        } else {
            QVector<int> rows;
            for (int row = 0; row < uploader->m_presetTable->rowCount(); ++row)
                rows.append(row);
            cause = uploader->imageFailure(rows, &name);
        }
        // An empty cause means that no image failed. The failure is told directly and not through
        // reportFailure(), since no request exists that would have to be cancelled and the object
        // is deleted right here.
        if (!cause.isEmpty()) {
            const QString text = failureText(UploadPreset, uploader->deviceName(), name, nullptr,
                                             Pxa::AbstractRequest::ApplicationError, cause);
            qCWarning(lcDevices).noquote() << text;
            uploader->tell(UploadDialogs::Critical, uploaderTr("Failed Uploading Project"), text, false);
            delete uploader;
            return nullptr;
        }
    }
    uploader->queueProjectUpload(checks.deleteUserPresets);
    return uploader->m_ending ? nullptr : uploader;
}

// The presets are sent once the device's crossover list is in sync, which may be after this
// function has returned. A result that is not null therefore means that the run is still open, not
// that something was sent.
ProjectDeviceUploader *ProjectDeviceUploader::uploadPresets(const QSharedPointer<AbstractPresetDb> &project, Pxa::Device *device,
                                          const QVector<int> &presetIds,
                                          const std::shared_ptr<UploadDialogs> &dialogs, QObject *parent)
{
    qCDebug(lcDevices).noquote() << "Upload presets" << presetIds << "to" << (device ? device->toString() : QString())
                                 << "...";
    auto *uploader = new ProjectDeviceUploader(project, device, dialogs, parent);
    if (!project || !uploader->m_presetTable || !dialogs) {
        delete uploader;
        return nullptr;
    }
    // withXoverList() may call back at once, open dialogs and end the run before it returns. The
    // guard and m_ending together keep a pointer to a finished run from being handed out. The
    // lambda can hold the plain pointer because withXoverList() tests its own guard before calling
    // it.
    QPointer<ProjectDeviceUploader> guard(uploader);
    uploader->withXoverList(
        [uploader, presetIds](Pxa::PresetListSyncerAmp2 *syncer) { uploader->uploadXoverPresets(syncer, presetIds); });
    return guard && !guard->m_ending ? uploader : nullptr;
}

// Works like uploadPresets(), except that the ids are taken from the project's own list later on,
// in uploadXoverLibrary().
ProjectDeviceUploader *ProjectDeviceUploader::uploadPresetLibrary(const QSharedPointer<AbstractPresetDb> &project, Pxa::Device *device,
                                                const std::shared_ptr<UploadDialogs> &dialogs, QObject *parent)
{
    qCDebug(lcDevices).noquote() << "Upload preset library to" << (device ? device->toString() : QString()) << "...";
    auto *uploader = new ProjectDeviceUploader(project, device, dialogs, parent);
    if (!project || !uploader->m_presetTable || !dialogs) {
        delete uploader;
        return nullptr;
    }
    QPointer<ProjectDeviceUploader> guard(uploader);
    uploader->withXoverList([uploader](Pxa::PresetListSyncerAmp2 *syncer) { uploader->uploadXoverLibrary(syncer); });
    return guard && !guard->m_ending ? uploader : nullptr;
}

bool ProjectDeviceUploader::firmwareUpdateRecommended(const Pxa::Device *device)
{
    return device && isFirmwareUpdateRecommended(device->deviceData());
}

// ---------------------------------------------------------------- dialogs

void ProjectDeviceUploader::onWindowGone()
{
    m_window = nullptr;
    if (m_ending)
        return;
    qCDebug(lcDevices) << "The window of an upload went away; the upload ends";
    m_failureReported = true;
    endRun();
    abortQueued(nullptr);
}

// Balances the increment made before a dialog is opened. With two dialogs nested, closing the
// inner one takes the depth from 2 to 1 and nothing happens; closing the outer one reaches 0 and
// carries out a deletion that endRun() had put off. deleteLater() leaves the object alive for the
// callers still on the stack.
void ProjectDeviceUploader::leaveDialog()
{
    if (--m_dialogDepth == 0 && m_deletePending) {
        m_deletePending = false;
        deleteLater();
    }
}

// A dialog can run an event loop, during which the window may go away and the run may end.
// m_ending is therefore read after confirm() has returned, and an answer given to an ended run
// counts as a refusal.
bool ProjectDeviceUploader::ask(int icon, const QString &title, const QString &richText, const QString &acceptText)
{
    // The local copy keeps the dialogs object alive for the whole call, whatever happens to the
    // member meanwhile.
    const std::shared_ptr<UploadDialogs> dialogs = m_dialogs;
    ++m_dialogDepth;
    const bool accepted =
        dialogs->confirm(m_window.data(), UploadDialogs::Icon(icon), title, richText, acceptText) && !m_ending;
    leaveDialog();
    return accepted;
}

// Callers that go on after this must look at m_ending again, because the run can end while the
// message is open.
void ProjectDeviceUploader::tell(int icon, const QString &title, const QString &text, bool closeButton)
{
    const std::shared_ptr<UploadDialogs> dialogs = m_dialogs;
    ++m_dialogDepth;
    dialogs->tell(m_window.data(), UploadDialogs::Icon(icon), title, text, closeButton, false);
    leaveDialog();
}

// ---------------------------------------------------------------- checks

QString ProjectDeviceUploader::deviceName() const
{
    return m_device ? m_device->displayName() : QString();
}

QStringList ProjectDeviceUploader::projectPresetNames() const
{
    QStringList names;
    if (!m_presetTable)
        return names;
    for (int row = 0; row < m_presetTable->rowCount(); ++row)
        names.append(m_presetTable->presetName(row));
    return names;
}

bool ProjectDeviceUploader::confirmDeletingUserPresets(const QStringList &removed)
{
    return ask(UploadDialogs::Warning, uploaderTr("Uploading Designer Project Requires Deleting User Presets"),
        uploaderTr("<p>The attempted project update removes the following factory presets: </p><p>%1</p><p>To go "
                   "on, all user presets will have to be deleted.")
            .arg(uploaderEscaped(removed.join(QStringLiteral(", ")))),
        uploaderTr("Delete All User Preset and Update"));
}

// The first member of the result says whether to go on, the second whether all user presets are to
// be erased first. The question about user presets comes up only if a factory preset disappears
// and the device holds user presets at all.
ProjectDeviceUploader::CheckResult ProjectDeviceUploader::runDesignerChecks()
{
    const QStringList removed = removedFactoryPresets(m_deviceList, projectPresetNames());
    if (!removed.isEmpty() && hasUserPresets(m_deviceList)) {
        if (!confirmDeletingUserPresets(removed))
            return {};
        return {true, true};
    }
    // The checks stop at the first one that fails, so a project the hardware cannot run raises no
    // questions about its model or inputs.
    if (!checkHardwareFeatures() || !checkIdentity() || !checkInputs())
        return {};
    return {true, false};
}

bool ProjectDeviceUploader::checkHardwareFeatures()
{
    const ProjectSettings *settings = m_project->projectSettings();
    const quint32 required = settings ? settings->requiredHwFeatures() : 0;
    // Keeps the bits that the project requires and the device does not offer. Required 0x300
    // against an offered 0x200 leaves 0x100, which on an amplifier type gets the DSP text; a
    // further missing bit, or another device type, gets the general text with the list of bits.
    const quint32 missing = required & ~deviceHardwareOptions(m_device);
    if (missing == 0)
        return true;
    const QString text = isZorAmpType(m_device->deviceTypeId()) && missing == 0x100
        ? uploaderTr("Designer Project requires DSP v4")
        : uploaderTr("Device lacks required hardware features. (%1)").arg(featureBitsText(missing));
    tell(UploadDialogs::Critical, uploaderTr("Project incompatible with \"%1\"").arg(deviceName()),
                    text, true);
    return false;
}

// Decides whether the project's model may replace the device's. Equal identities pass without a
// question; each other case asks, with a text that depends on which side has a vendor, a specific
// type or a model.
bool ProjectDeviceUploader::checkIdentity()
{
    const Pxa::DeviceIdentity project = projectIdentity(m_project->projectSettings());
    const Pxa::DeviceIdentity device = Pxa::deviceIdentityOf(m_device);
    const QString genericName = deviceTypeName(GenericDeviceTypeId);
    // 255 is the vendor id of a project without a vendor. writeVendorExtension() and
    // writeVendorBlock() test the same value and then write nothing, which is what this question
    // announces.
    if (project.vendor == 255) {
        return ask(UploadDialogs::Information, uploaderTr("Project Vendor Id NOT_SET"),
                                  uploaderTr("<p>The project has no vendor id assigned, therefore no model "
                                             "information will be uploaded to the device.</p>"),
                                  uploaderTr("Update Presets Only"));
    }
    // Lets through each combination except a generic project on a device of a specific type. That
    // one falls to the last question below, and writeVendorExtension() leaves the device type
    // alone in the same case.
    if (project.deviceTypeId != GenericDeviceTypeId || device.deviceTypeId == GenericDeviceTypeId) {
        if (project == device)
            return true;
        const QString projectModel = uploaderEscaped(m_project->modelName());
        const bool deviceHasNoModel = device.firstModelId() == Pxa::DeviceIdentity::NoModel;
        // A generic device without a model is being given its first specific type, so the text
        // names the new identity alone instead of comparing two models.
        if (device.deviceTypeId == GenericDeviceTypeId && deviceHasNoModel
            && project.deviceTypeId != GenericDeviceTypeId) {
            return ask(UploadDialogs::Information, uploaderTr("Model ID Change"),
                                      uploaderTr("The device is currently configured as <strong>%1</strong>. "
                                                 "Uploading sets the full model id to %2 (%3).")
                                          .arg(uploaderEscaped(genericName), project.toString(), projectModel),
                                      uploaderTr("Change Device Model"));
        }
        const QString deviceModel = uploaderEscaped(Pxa::modelNameOf(m_device->deviceDataExtensions(), 0));
        // Replacing an existing model is shown as a warning, filling in a missing one as
        // information.
        return ask(deviceHasNoModel ? UploadDialogs::Information : UploadDialogs::Warning,
            uploaderTr("Model ID Change"),
            uploaderTr("\n\t\t\t<p>The model information in the developer project differs from the target device:</p>"
                       "\n\t\t\t<ul>\n\t\t\t\t<li><pre>Developer Project: %1 (%2)</pre></li>\n\t\t\t\t<li><pre>Device:"
                       "            %3 (%4)</pre></li>\n\t\t\t</ul>\n\t\t\t<p>Go on and change the device model?</p>"
                       "\n\t\t")
                .arg(project.toString(), projectModel, device.toString(), deviceModel),
            uploaderTr("Change Device Model"));
    }
    return ask(UploadDialogs::Information,
        uploaderTr("Uploading \"%1\" Project to Different Device Type").arg(genericName),
        uploaderTr("\n\t\t<p>\n\t\t\tThe project about to be uploaded is of type \"%1\".\n\t\t\tPlease note:\n\t\t</p>"
                   "\n\t\t<ul>\n\t\t\t<li>The application cannot guarantee that the amplifier settings made in the "
                   "project\n\t\t\t\tare compatible to the device.</li>\n\t\t\t<li>No model information will be set "
                   "on the device.\n\t\t\t\tTherefore, later updates to the device cannot be shipped via %2.</li>"
                   "\n\t\t</ul>\n\t\t\t\t\t\t")
            .arg(uploaderEscaped(genericName), QLatin1String(uploaderDddKind)),
        uploaderTr("Update Presets Only"));
}

// References to inputs the device does not have are no obstacle as such; the user sees them listed
// and may go on.
bool ProjectDeviceUploader::checkInputs()
{
    const QVector<QPair<QString, int>> references =
        uninstalledInputReferences(*m_presetTable, projectPresetNames(), m_device->deviceData());
    if (references.isEmpty())
        return true;
    return ask(UploadDialogs::Warning, uploaderTr("Project Not Fully Compatible"),
                              uploaderTr("<p>The presets you are trying to upload to \"%1\" are not fully "
                                         "compatible to the device:</p> %2")
                                  .arg(uploaderEscaped(deviceName()), uninstalledInputReport(references)),
                              uploaderTr("Continue"));
}

// The counterpart of runDesignerChecks() for definition files. It asks at most one question:
// either about erasing the user presets or, if that does not arise, about the identity to be
// assigned.
ProjectDeviceUploader::CheckResult ProjectDeviceUploader::runDefinitionChecks(const VendorNameMap *vendorNames)
{
    const QStringList removed = removedFactoryPresets(m_deviceList, projectPresetNames());
    if (!removed.isEmpty() && hasUserPresets(m_deviceList)) {
        const bool accepted = ask(UploadDialogs::Warning, uploaderTr("Update Breaks User Preset Compatibility"),
            uploaderTr("<p>The %2 you are about to install is not compatible with the User Presets on %1.</p><b>In "
                       "order to install it, we'd need to delete all User Presets...</b>")
                .arg(uploaderEscaped(deviceName()), QLatin1String(uploaderDddKind)),
            uploaderTr("Delete All User Presets and Update"));
        if (!accepted)
            return {};
        return {true, true};
    }
    const Pxa::DeviceIdentity project = projectIdentity(m_project->projectSettings());
    // Compares whole identities, so a project that differs in one part already leads to the
    // question, while a repeated upload of the same model passes silently.
    if (project != Pxa::deviceIdentityOf(m_device)) {
        const bool accepted = ask(UploadDialogs::Information, uploaderTr("Assigning Model Identity"),
            uploaderTr("\n\t\t\t<p>The %3 you are uploading will assign\n\t\t\t   the following identity to the "
                       "device:\n\t\t\t</p>\n\t\t\t<ul>\n\t\t\t\t<li>%1 (%2)</li>\n\t\t\t</ul>\n\t\t\t<p><strong>"
                       "\n\t\t\t\tThis action cannot be undone.\n\t\t\t</strong></p>\n\t\t")
                .arg(uploaderEscaped(m_project->modelName()), uploaderEscaped(vendorIdDisplayName(project.vendor, vendorNames)),
                     QLatin1String(uploaderDddKind)),
            uploaderTr("Do it!"));
        if (!accepted)
            return {};
    }
    return {true, false};
}

// Must hold before uploadProjectPresets() runs, which casts row numbers to quint8: row 256 would
// become slot 0 and overwrite the first preset. Stored images are counted in their own model,
// since those rows are the ones sent.
bool ProjectDeviceUploader::presetRowsFit()
{
    // A preset slot is one byte: a project with more rows cannot go onto a
    // device at all, so nothing is sent.
    const int rows = m_project->hasBinaryPresets() ? [this] {
        const auto binary = m_project->binaryPresetModel();
        return binary ? binary->rowCount() : 0;
    }()
                                                   : m_presetTable->rowCount();
    if (rows <= uploaderMaxSlot + 1)
        return true;
    // Names the preset in row 256, the first one without a slot. Nothing is queued yet, so
    // reportFailure() also ends the run.
    reportFailure(UploadPreset, m_presetTable->presetName(uploaderMaxSlot + 1), nullptr,
                  Pxa::AbstractRequest::ApplicationError);
    return false;
}

// A trial conversion whose result is thrown away; only the exception matters. Returns the cause of
// the first failure, or an empty string if all rows convert or the device has no converter or
// preprocessor.
QString ProjectDeviceUploader::imageFailure(const QVector<int> &rows, QString *presetName) const
{
    const Pxa::BinaryConverter *converter = m_device ? m_device->binaryConverter : nullptr;
    const Pxa::AbstractPresetPreprocessor *preprocessor = m_device ? m_device->presetPreprocessor : nullptr;
    // Without them the device converts as it sends.
    if (!converter || !preprocessor)
        return QString();
    for (const int row : rows) {
        *presetName = m_presetTable->presetName(row);
        try {
            const std::unique_ptr<Pxa::DPreset> copy = m_presetTable->presetCopyAt(row, true);
            *presetName = Pxa::presetDeviceName(*copy);
            converter->binariesFromPreset(*copy, m_device->deviceData(), *preprocessor);
        } catch (const Pxa::Exception &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }
    return QString();
}

// Does for stored images what imageFailure() does for presets, but checks the bytes as they are
// instead of converting. Without a binary model the loop does not run and no failure is returned.
QString ProjectDeviceUploader::storedImageFailure(QString *presetName) const
{
    const std::unique_ptr<BinaryPresetListSqlModel> binary = m_project->binaryPresetModel();
    for (int row = 0; binary && row < binary->rowCount(); ++row) {
        *presetName = binary->presetName(row);
        try {
            requireSendableImage(binary->presetData(row));
        } catch (const Pxa::Exception &e) {
            return e.message();
        }
    }
    return QString();
}

// Reports through exceptions: returning normally means that the image was accepted. A device
// without a converter gets the general check for a complete image.
void ProjectDeviceUploader::requireSendableImage(const QByteArray &image) const
{
    const Pxa::BinaryConverter *converter = m_device ? m_device->binaryConverter : nullptr;
    if (converter)
        converter->requireReadableImage(image);
    else
        Pxa::GenericBinaryFile::requireWholeImage(image);
}

// ---------------------------------------------------------------- upload sequence

void ProjectDeviceUploader::queueProjectUpload(bool deleteUserPresets)
{
    if (deleteUserPresets)
        deleteAllUserPresets();
    deleteOldPresets();
    uploadProjectPresets();
    writeVendorExtension();
    writeVendorBlock();
    refreshPresetList(true);
}

// Registers a request so that abortQueued() can reach it and its failure is reported with the
// right step and name. It does not end the run on success or failure; that is left to the list
// read at the end of the queue. A null request is ignored.
void ProjectDeviceUploader::track(Pxa::AbstractRequest *request, int step, const QString &presetName)
{
    if (!request)
        return;
    m_requests.append(request);
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request, step, presetName](Pxa::AbstractRequest::FailureReason reason) {
                // Cancelling the queue can make requests fail as well. After the end of the run
                // such failures are of no interest.
                if (!m_ending)
                    reportFailure(step, presetName, request, reason);
            });
}

void ProjectDeviceUploader::deleteAllUserPresets()
{
    for (const Pxa::PresetInfoList::Entry &entry : m_deviceList.entries()) {
        if (entry.index.up)
            track(m_syncer->erasePreset(entry.index, true, 255), DeleteOldPresets);
    }
}

// Erases the factory slots behind the project's last row. With 3 rows and factory presets in slots
// 0 to 4, slots 3 and 4 are erased, while 0 to 2 are left for the upload to overwrite. User
// presets are untouched here.
void ProjectDeviceUploader::deleteOldPresets()
{
    const int rows = m_presetTable->rowCount();
    for (const Pxa::PresetInfoList::Entry &entry : m_deviceList.entries()) {
        if (!entry.index.up && entry.index.index >= rows)
            track(m_syncer->erasePreset(entry.index, true, 255), DeleteOldPresets);
    }
}

// Row numbers become factory slot numbers, so the order in the project is the order on the device.
// Stored images are sent byte for byte; other presets are copied and handed to the syncer for
// conversion.
void ProjectDeviceUploader::uploadProjectPresets()
{
    if (m_project->hasBinaryPresets()) {
        const std::unique_ptr<BinaryPresetListSqlModel> binary = m_project->binaryPresetModel();
        for (int row = 0; binary && row < binary->rowCount(); ++row) {
            const QString name = binary->presetName(row);
            // The cast keeps the value, since presetRowsFit() has limited the rows to 256.
            track(m_syncer->submitPresetImageAt({binary->presetData(row)}, Pxa::PresetInfoList::Index(quint8(row), false, 0),
                                                true),
                  UploadPreset, name);
        }
        return;
    }
    for (int row = 0; row < m_presetTable->rowCount(); ++row) {
        std::unique_ptr<Pxa::DPreset> copy;
        try {
            copy = m_presetTable->presetCopyAt(row, true);
        } catch (const std::exception &e) {
            qCWarning(lcDevices).noquote() << "Preset" << row << "of the project cannot be copied:" << e.what();
            reportFailure(UploadPreset, m_presetTable->presetName(row), nullptr,
                          Pxa::AbstractRequest::ApplicationError);
            return;
        }
        const QString name = Pxa::presetDeviceName(*copy);
        // The copy is destroyed at the end of each pass, so submitPresetAt() has to be done with
        // the preset by the time it returns.
        track(m_syncer->submitPresetAt(copy.get(), Pxa::PresetInfoList::Index(quint8(row), false, 0), true),
              UploadPreset, name);
    }
}

// Writes vendor and device type if the project sets them and they differ from the device. The
// three early returns cover a project without a vendor, a generic project on a specific device,
// and values that are already in place.
void ProjectDeviceUploader::writeVendorExtension()
{
    const ProjectSettings *settings = m_project->projectSettings();
    const quint8 vendor = vendorIdFromSettings(settings);
    const int type = deviceTypeIdOf(settings);
    const Pxa::DeviceData data = m_device->deviceData();
    if (vendor == 255) {
        qCDebug(lcDevices) << "Setting vendorExtension skipped, as project has NOT_SET";
        return;
    }
    if (type == GenericDeviceTypeId && data.deviceTypeId() != GenericDeviceTypeId) {
        qCDebug(lcDevices) << "Setting vendorExtension skipped: old ZorGeneric hack";
        return;
    }
    if (vendor == data.vendorId().value() && type == data.deviceTypeId()) {
        qCDebug(lcDevices) << "Setting vendorExtension skipped: identically" << data.vendorId();
        return;
    }
    Pxa::AbstractRequest *request = submitDeviceDataBlock(m_device, vendorExtensionBytes(data, quint16(type), vendor));
    // Connected before track(), so the error code is in the log before reportFailure() cancels the
    // queue and opens its dialog.
    connect(request, &Pxa::AbstractRequest::failed, this, [request](Pxa::AbstractRequest::FailureReason reason) {
        qCWarning(lcDevices).noquote() << "Failed setting vendorExtension, reason:" << int(reason)
                                       << request->errorCode().toString();
    });
    track(request, WriteIdentity);
}

// Writes model id and name. The write is skipped when the project has no vendor, or when both
// values equal the first model record of the device; a changed name alone is enough to write
// again.
void ProjectDeviceUploader::writeVendorBlock()
{
    const ProjectSettings *settings = m_project->projectSettings();
    if (vendorIdFromSettings(settings) == 255) {
        qCDebug(lcDevices) << "Skipping upload of model information:"
                           << "No vendor id set on project";
        return;
    }
    const int modelId = settings ? settings->modelId() : Pxa::DeviceIdentity::NoModel;
    const QString modelName = m_project->modelName();
    const QVector<QByteArray> elements = m_device->deviceDataExtensions();
    if (modelId == Pxa::modelIdOf(elements, 0) && modelName == Pxa::modelNameOf(elements, 0)) {
        qCDebug(lcDevices) << "Upload modelIdent skipped: not necessary";
        return;
    }
    Pxa::AbstractRequest *request =
        submitDeviceDataBlock(m_device, vendorBlockBytes(modelName, quint16(modelId), std::nullopt, QString()));
    connect(request, &Pxa::AbstractRequest::failed, this, [request](Pxa::AbstractRequest::FailureReason reason) {
        qCWarning(lcDevices).noquote() << "Failed setting vendor block, reason:" << int(reason)
                                       << request->errorCode().toString();
    });
    track(request, WriteIdentity);
}

// Closes a project upload with two chained requests: the list read and, once that has finished,
// the recall of the first preset. The recall is created in the handler and so joins m_requests
// late. With deleteWhenDone set, each way out of the chain leads to endRun().
void ProjectDeviceUploader::refreshPresetList(bool deleteWhenDone)
{
    Pxa::AbstractRequest *list = m_syncer->retrievePresetList();
    if (!list) {
        endRun();
        return;
    }
    m_requests.append(list);
    // This is also how a run with an earlier failure comes to its end. An upload fails,
    // reportFailure() cancels the list read, its failure arrives here, the second report returns
    // at once because one was made already, and endRun() finishes the run.
    connect(list, &Pxa::AbstractRequest::failed, this, [this, list, deleteWhenDone](Pxa::AbstractRequest::FailureReason reason) {
        if (m_ending)
            return;
        reportFailure(RefreshPresetList, QString(), list, reason);
        if (deleteWhenDone)
            endRun();
    });
    connect(list, &Pxa::AbstractRequest::finished, this, [this, deleteWhenDone]() {
        // The syncer is tested again because the device may have gone between queueing the list
        // read and its end.
        if (m_ending || !m_syncer)
            return;
        Pxa::AbstractRequest *recall = m_syncer->recallPresetAtPosition(0, 0);
        if (!recall) {
            // Nothing to recall: the upload itself is done.
            if (!m_failureReported)
                emit succeeded();
            if (deleteWhenDone)
                endRun();
            return;
        }
        m_requests.append(recall);
        connect(recall, &Pxa::AbstractRequest::failed, this,
                [this, recall, deleteWhenDone](Pxa::AbstractRequest::FailureReason reason) {
                    if (m_ending)
                        return;
                    reportFailure(RecallFirstPreset, QString(), recall, reason);
                    if (deleteWhenDone)
                        endRun();
                });
        connect(recall, &Pxa::AbstractRequest::finished, this, [this, deleteWhenDone]() {
            if (m_ending)
                return;
            qCDebug(lcDevices) << "ProjectDeviceUploader finished successfully!";
            // A run with a reported failure can still get this far and must not announce success
            // as well.
            if (!m_failureReported)
                emit succeeded();
            if (deleteWhenDone)
                endRun();
        });
    });
}

// ---------------------------------------------------------------- failures

QString ProjectDeviceUploader::failureText(int step, const QString &deviceName, const QString &presetName,
                                           const Pxa::AbstractRequest *request,
                                           Pxa::AbstractRequest::FailureReason reason, const QString &cause)
{
    QString text;
    switch (step) {
    case CheckDeviceState:
        text = uploaderTr("Failed to check device state before upload on %1: ").arg(deviceName);
        break;
    case DeleteOldPresets:
        text = uploaderTr("Deleting old presets on \"%1\" failed: ").arg(deviceName);
        break;
    case UploadPreset:
        // Both names go in with a single arg() call, so a "%2" inside a preset name is not taken
        // for the second placeholder.
        text = uploaderTr("Uploading the preset \"%1\" to \"%2\" failed: ").arg(presetName, deviceName);
        break;
    case WriteIdentity:
        text = uploaderTr("Presets were uploaded, but updating model identification on \"%1\" failed: ")
                   .arg(deviceName);
        break;
    case RefreshPresetList:
        text = uploaderTr("Refreshing preset list failed after uploading the project to \"%1\": ").arg(deviceName);
        break;
    case RecallFirstPreset:
        text = uploaderTr("After uploading the project to \"%1\", I could not recall the first preset: ")
                   .arg(deviceName);
        break;
    default:
        break;
    }
    if (!cause.isEmpty())
        return text + cause;
    switch (reason) {
    case Pxa::AbstractRequest::Aborted:
        text += uploaderTr("The request was aborted.");
        break;
    case Pxa::AbstractRequest::Rejected:
        // Failures found before sending have no request; the code is then given as 0.
        text += uploaderTr("The request was rejected by device (Code %1).")
                    .arg(request ? int(request->errorCode().code) : 0);
        break;
    case Pxa::AbstractRequest::TimedOut:
        text += uploaderTr("No answer was received from the device.");
        break;
    case Pxa::AbstractRequest::ApplicationError:
        text += uploaderTr("Application Error.");
        break;
    default:
        break;
    }
    return text;
}

// Reports the first failure of a run and ignores later ones. The message box can run an event
// loop, but the object outlasts it, because endRun() puts deletion off while a dialog is open.
void ProjectDeviceUploader::reportFailure(int step, const QString &presetName, const Pxa::AbstractRequest *request,
                                          Pxa::AbstractRequest::FailureReason reason, const QString &cause)
{
    if (m_failureReported)
        return;
    // Has to be set before the queue is cancelled. Otherwise the failures of the cancelled
    // requests would each open a dialog.
    m_failureReported = true;
    // The run stops at its first failure.
    abortQueued(request);
    const QString title = (step == RefreshPresetList || step == RecallFirstPreset)
        ? uploaderTr("Error After Uploading Project")
        : uploaderTr("Failed Uploading Project");
    const QString text = failureText(step, deviceName(), presetName, request, reason, cause);
    qCWarning(lcDevices).noquote() << text;
    tell(UploadDialogs::Critical, title, text, false);
    // An aborted run ends once its last request is gone; a run without
    // a request left to end it ends here.
    if (!m_ending) {
        bool pending = false;
        for (const QPointer<Pxa::AbstractRequest> &r : qAsConst(m_requests))
            pending = pending || (r && r != request);
        if (!pending)
            endRun();
    }
}

// Works on a copy of the list, since cancelling can run handlers that append to m_requests. The
// failed request is left out because it is already being dealt with, and destroyed requests have
// become null in their guarded pointers.
void ProjectDeviceUploader::abortQueued(const Pxa::AbstractRequest *except)
{
    const QVector<QPointer<Pxa::AbstractRequest>> requests = m_requests;
    for (const QPointer<Pxa::AbstractRequest> &request : requests) {
        if (request && request != except)
            request->cancel();
    }
}

// May be called repeatedly; only the first call counts. From then on the handlers do nothing.
// Deletion is either posted to the event loop or, with a dialog open, left to leaveDialog(), so
// callers further up the stack can still use the object.
void ProjectDeviceUploader::endRun()
{
    if (m_ending)
        return;
    m_ending = true;
    if (m_dialogDepth > 0)
        m_deletePending = true;
    else
        deleteLater();
}

// ---------------------------------------------------------------- crossover presets

void ProjectDeviceUploader::withXoverList(const std::function<void(Pxa::PresetListSyncerAmp2 *)> &onReady)
{
    auto *syncer = qobject_cast<Pxa::PresetListSyncerAmp2 *>(m_syncer.data());
    if (!syncer) {
        qCCritical(lcDevices).noquote() << "Can't get Pxa::PresetListSyncerAmp2 for"
                                        << (m_syncer ? m_syncer->logPrefix() : deviceName());
        reportFailure(CheckDeviceState, QString(), nullptr, Pxa::AbstractRequest::ApplicationError);
        endRun();
        return;
    }
    QPointer<ProjectDeviceUploader> guard(this);
    QPointer<Pxa::PresetListSyncerAmp2> syncerGuard(syncer);
    syncer->whenXoverListInSync(
        [guard, syncerGuard, onReady]() {
            if (!guard || guard->m_ending)
                return;
            // Without the syncer nothing can be sent any more, so the run ends without a message.
            if (!syncerGuard) {
                guard->endRun();
                return;
            }
            onReady(syncerGuard);
        },
        [guard](Pxa::AbstractRequest::FailureReason reason) {
            if (!guard || guard->m_ending)
                return;
            // reportFailure() may have ended the run already; endRun() then has no effect.
            guard->reportFailure(CheckDeviceState, QString(), nullptr, reason);
            guard->endRun();
        });
}

// Sorts the project's presets into skipped, overwriting and new ones. With ids 0 to 3, ids 1 and 3
// selected and 3 already on the device, skip starts as 0 and 2. If the user picks upload again, 3
// is mapped to its slot on the device; if the user picks skip, 3 joins the skipped ones. Id 1 is
// in neither set and is sent as new.
XoverUploadPlan ProjectDeviceUploader::planXoverUpload(const Pxa::XoverPresetInfoList &projectList,
                                                       const Pxa::XoverPresetInfoList &deviceList,
                                                       const QVector<int> &presetIds, const DuplicatesChooser &choose)
{
    using Position = Pxa::XoverPresetInfoList::Position;
    QVector<XoverDuplicatePair> all;
    const QVector<int> ids = presetIdsOf(projectList);
    // presetIdsOf walks the list in its order; the positions come with it.
    QVector<Position> positions;
    for (int line = 0; line < projectList.productLineCount(); ++line) {
        const Position linePos{0, 0, line};
        for (int group = 0; group < projectList.groupCountAt(linePos); ++group) {
            const Position groupPos{0, group, line};
            for (int entry = 0; entry < projectList.infoCountAt(groupPos); ++entry)
                positions.append(Position{entry, group, line});
        }
    }
    for (const Position &p : qAsConst(positions)) {
        // Presets are matched by key, not by name or slot. One that the device does not have gives
        // an invalid position and is no duplicate.
        const Position onDevice = deviceList.positionOf(projectList.infoAt(p).key());
        if (Pxa::XoverPresetInfoList::isValidPosition(onDevice))
            all.append({p, onDevice});
    }
    const QVector<XoverDuplicatePair> kept = filterDuplicatesByIds(all, projectList, presetIds);
    // Runs before the user is asked, so no choice is offered that could not be carried out. A
    // single conflict among the selected presets rejects the whole upload, and so does a duplicate
    // whose location on the device is not a slot index.
    for (const XoverDuplicatePair &pair : kept) {
        const auto *slot = std::get_if<Pxa::PresetInfoList::Index>(&deviceList.infoAt(pair.device).location);
        if (!slot || uploaderIsPreinstalled(*slot))
            throw ConflictsPreinstalledException();
    }
    qCDebug(lcDevices).noquote() << "on Device:" << deviceList.toString() << ", in DDD:" << projectList.toString()
                                 << ", dups:" << kept.size();

    XoverUploadPlan plan;
    for (int id : ids) {
        if (!presetIds.contains(id))
            plan.skip.insert(id);
    }
    if (kept.isEmpty())
        return plan;
    const XoverDuplicatesChoice choice = choose ? choose(kept) : XoverDuplicatesChoice();
    plan.goOn = choice.accepted;
    auto idAt = [&projectList](const Position &p) {
        // Entries of the project list carry their id as location. std::get throws if an entry
        // holds anything else.
        return std::get<int>(projectList.infoAt(p).location);
    };
    for (const Position &p : choice.skipPositions)
        plan.skip.insert(idAt(p));
    for (const Position &p : choice.reuploadPositions) {
        // Looks up the slot that belongs to the chosen project position. A position without a kept
        // pair adds nothing to the overwrite map.
        for (const XoverDuplicatePair &pair : kept) {
            if (pair.project == p) {
                plan.overwrite.insert(idAt(p),
                                      std::get<Pxa::PresetInfoList::Index>(deviceList.infoAt(pair.device).location));
                break;
            }
        }
    }
    return plan;
}

// The common part of both crossover uploads; the callers differ in the ids and in the texts for a
// conflict. Returns true when the presets and the closing list read have been queued, and has
// ended the run in each case where it returns false.
bool ProjectDeviceUploader::planAndSend(Pxa::PresetListSyncerAmp2 *syncer, const Pxa::XoverPresetInfoList &projectList,
                                        const QVector<int> &presetIds, const QString &forbiddenLog,
                                        const QString &forbiddenTitle, const QString &forbiddenText)
{
    XoverUploadPlan plan;
    try {
        // The chooser runs inside this call, so capturing the project list by reference is enough.
        // It counts as an open dialog, which keeps this object alive until the choice is back.
        plan = planXoverUpload(projectList, syncer->xoverPresetInfoList(), presetIds,
                               [this, &projectList](const QVector<XoverDuplicatePair> &duplicates) {
                                   const std::shared_ptr<UploadDialogs> dialogs = m_dialogs;
                                   const QString name = deviceName();
                                   ++m_dialogDepth;
                                   XoverDuplicatesChoice choice =
                                       dialogs->chooseDuplicates(m_window.data(), projectList, duplicates, name);
                                   leaveDialog();
                                   return choice;
                               });
    } catch (const ConflictsPreinstalledException &e) {
        qCDebug(lcDevices).noquote() << forbiddenLog << (m_device ? m_device->toString() : QString()) << ":"
                                     << e.message();
        tell(UploadDialogs::Critical, forbiddenTitle, forbiddenText, true);
        endRun();
        return false;
    }
    // The window or the device can go away while the choice is open, so both are tested together
    // with the user's answer.
    if (m_ending || !plan.goOn || !m_syncer) {
        endRun();
        return false;
    }
    sendXoverPresets(plan, presetIds);
    // An image that cannot be built ends the run inside sendXoverPresets(). If instead a preset
    // fails after others were queued, the run is still open, and the list read below is what
    // brings it to its end.
    if (m_ending)
        return false;
    refreshXoverList(true);
    return true;
}

void ProjectDeviceUploader::uploadXoverPresets(Pxa::PresetListSyncerAmp2 *syncer, const QVector<int> &presetIds)
{
    Pxa::XoverPresetInfoList projectList;
    try {
        projectList = xoverPresetInfoListFromModel(*m_presetTable);
    } catch (const std::exception &e) {
        qCWarning(lcDevices).noquote() << "The selected presets cannot be listed:" << e.what();
        reportFailure(CheckDeviceState, QString(), nullptr, Pxa::AbstractRequest::ApplicationError);
        endRun();
        return;
    }
    planAndSend(syncer, projectList, presetIds, QStringLiteral("No upload selction to"),
                uploaderTr("Preset Upload Forbidden"),
                uploaderTr("The selected presets conflicts with pre-installed presets on \"%1\".").arg(deviceName()));
}

// Uploads the presets of the whole list instead of a selection. Nothing has been requested yet
// when the list is built, so each failure here can end the run directly.
void ProjectDeviceUploader::uploadXoverLibrary(Pxa::PresetListSyncerAmp2 *syncer)
{
    const QString libraryName = m_project->modelName();
    Pxa::XoverPresetInfoList projectList;
    QVector<int> presetIds;
    try {
        projectList = xoverPresetInfoListFromModel(*m_presetTable);
        presetIds = presetIdsOf(projectList);
    } catch (const Pxa::DuplicateInfoException &) {
        tell(UploadDialogs::Critical,
                        uploaderTr("Invalid %1").arg(QLatin1String(uploaderDddKind)),
                        uploaderTr("The preset library \"%1\" is invalid, as it contains duplicate presets.")
                            .arg(libraryName),
                        true);
        endRun();
        return;
    } catch (const std::exception &e) {
        qCWarning(lcDevices).noquote() << "The preset library cannot be listed:" << e.what();
        reportFailure(CheckDeviceState, QString(), nullptr, Pxa::AbstractRequest::ApplicationError);
        endRun();
        return;
    }
    planAndSend(syncer, projectList, presetIds, QStringLiteral("No upload to"),
                uploaderTr("Preset Library Upload Forbidden"),
                uploaderTr("The preset library \"%1\" conflicts with pre-installed presets on \"%2\".")
                    .arg(libraryName, deviceName()));
}

// Row numbers are compared directly with preset ids, in the plan as well as in the selection. A
// row is sent if it is selected and not skipped: to the slot of its duplicate if the plan names
// one, otherwise as a new preset.
void ProjectDeviceUploader::sendXoverPresets(const XoverUploadPlan &plan, const QVector<int> &presetIds)
{
    // Every image is built before the first preset is sent: a preset that no
    // image holds fails the run with its cause, and nothing reaches the device.
    QVector<int> rows;
    for (int row = 0; row < m_presetTable->rowCount(); ++row) {
        if (!plan.skip.contains(row) && presetIds.contains(row))
            rows.append(row);
    }
    QString failedName;
    const QString cause = imageFailure(rows, &failedName);
    if (!cause.isEmpty()) {
        reportFailure(UploadPreset, failedName, nullptr, Pxa::AbstractRequest::ApplicationError, cause);
        return;
    }
    // The condition stops the loop after a failure, so nothing more is queued once reportFailure()
    // has cancelled the rest.
    for (int row = 0; row < m_presetTable->rowCount() && !m_ending && !m_failureReported; ++row) {
        // Rows that were not selected are never sent, whether or not they
        // hold a crossover preset.
        if (plan.skip.contains(row) || !presetIds.contains(row))
            continue;
        const QString rowName = m_presetTable->presetName(row);
        try {
            const std::unique_ptr<Pxa::DPreset> copy = m_presetTable->presetCopyAt(row, true);
            const QString name = Pxa::presetDeviceName(*copy);
            if (plan.overwrite.contains(row)) {
                const Pxa::PresetInfoList::Index target = plan.overwrite.value(row);
                qCDebug(lcDevices).noquote() << "Sending" << row << "->" << uploaderIndexText(target);
                track(m_syncer->submitPresetAt(copy.get(), target, true), UploadPreset, name);
            } else {
                qCDebug(lcDevices).noquote() << "Sending" << row << "-> NEW";
                // No target slot is known for a new preset, so a default index is passed.
                track(m_syncer->uploadPreset(copy.get(), Pxa::PresetInfoList::Index(), true), UploadPreset, name);
            }
        } catch (const std::exception &e) {
            qCWarning(lcDevices).noquote() << "Preset" << row << "cannot be sent:" << e.what();
            reportFailure(UploadPreset, rowName, nullptr, Pxa::AbstractRequest::ApplicationError);
        }
    }
}

// Closes a crossover upload as refreshPresetList() closes a project upload, but without recalling
// a preset. Its handlers end the run, so it has to be queued after the presets.
void ProjectDeviceUploader::refreshXoverList(bool deleteWhenDone)
{
    auto *syncer = qobject_cast<Pxa::PresetListSyncerAmp2 *>(m_syncer.data());
    if (!syncer) {
        qCCritical(lcDevices).noquote() << "Can't get Pxa::PresetListSyncerAmp2 for" << deviceName();
        if (deleteWhenDone)
            endRun();
        return;
    }
    Pxa::AbstractRequest *request = syncer->retrieveXoverList();
    if (!request) {
        if (deleteWhenDone)
            endRun();
        return;
    }
    m_requests.append(request);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, deleteWhenDone]() {
        if (m_ending)
            return;
        if (!m_failureReported)
            emit succeeded();
        if (deleteWhenDone)
            endRun();
    });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request, deleteWhenDone](Pxa::AbstractRequest::FailureReason reason) {
                if (m_ending)
                    return;
                // An aborted list read usually follows from an earlier failure that was reported
                // already. It gets no message, but the run still has to end here.
                if (reason != Pxa::AbstractRequest::Aborted)
                    reportFailure(RefreshPresetList, QString(), request, reason);
                if (deleteWhenDone)
                    endRun();
            });
}

} // namespace Pxl
