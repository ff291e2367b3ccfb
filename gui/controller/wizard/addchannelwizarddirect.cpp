/*
 * Runs the wizard against the live preset of one connected device. The constructor has the pages
 * built around the finder, then connects the finder's requests and the signals that report a lost
 * link. Dropped files go through openFile, which picks an opener and hands the resulting store to
 * the uploader; dropped or pasted presets get there through dropPresets. Removal runs from
 * deleteDevicePresets over a confirmation dialog to erasePresets. These paths share m_closing:
 * once it is set, reports of a lost device are ignored.
 */
#include "controller/wizard/addchannelwizarddirect.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "common/core/logcategories.h"
#include "common/dialogs/promptuploaddialogs.h"
#include "common/prompt/prompter.h"
#include "controller/actions/speakerpresetupload.h"
#include "controller/finder/xoverpresetfinderdevice.h"
#include "controller/wizard/confirmdeletexoversdialog.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/projectsettings.h"
#include "pxl/definitions/dsdddfacade.h"
#include "pxl/definitions/speakerlibasdbmanager.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/upload/projectdeviceuploader.h"

namespace TarnixCon {

namespace {

const char *const addChannelDddSuffix = "ddd";
const char *const addChannelDsdSuffix = "hysd";
// The newest DDD file version this software reads, and the file state of a
// newer file.
constexpr int addChannelDddVersion = 8;
constexpr int addChannelNewerFileState = 5;
constexpr int addChannelAmp2Type = 176;

} // namespace

// Without a facade, or when setupPages fails, the constructor returns early: finder() is then null
// and none of the connections below exist, so a wizard that was not set up never reports a lost
// device.
AddChannelWizardDirect::AddChannelWizardDirect(Pxl::SyncManagerAmp2 *syncManager, const ChannelSource &source,
                                               const QSharedPointer<Pxl::DsdDddFacade> &presetLibraryFacade,
                                               Pxl::DCRUniversal *deviceConfigRepo, QWidget *parent)
    : AddChannelWizardBase(std::make_unique<Pxl::PresetProviderSma2>(syncManager),
                           presetLibraryFacade ? presetLibraryFacade->xoverPresetListModel() : nullptr, parent)
    , m_syncManager(syncManager)
    , m_deviceConfigRepo(deviceConfigRepo)
    , m_presetLibraryFacade(presetLibraryFacade)
{
    // Copied now, since the message about a lost connection needs the name when the device may
    // already be gone.
    if (syncManager && syncManager->device())
        m_deviceName = syncManager->device()->displayName();
    if (!presetLibraryFacade)
        return;

    m_finder = new XoverPresetFinderDevice(presetLibraryFacade, this);
    m_finder->setEmptyExplanation(
        tr("<p>The speaker presets offered here are the crossover presets stored in the device and those of the "
           "installed speaker definitions made for it. The device holds none (erasing its flash removes them), and "
           "no installed definition carries any for it.</p>"
           "<p>Drop a speaker definition (.hysd) or a DDD file with crossover presets on this window to upload its "
           "presets to the device, or install a speaker definition with crossover presets: \"Install Speaker "
           "Definitions ...\" in the scenario tool's \"Add\" &gt; \"... Speaker System\" dialog, or drop its file "
           "on the manager window.</p>"));
    if (!setupPages(m_finder, source)) {
        m_finder = nullptr;
        return;
    }
    // Once the wizard has its result, the device's state no longer matters to it.
    connect(this, &QDialog::finished, this, [this]() { m_closing = true; });
    connect(m_finder, &XoverPresetFinderDevice::deleteRequested, this, &AddChannelWizardDirect::deleteDevicePresets);
    // Presets pasted onto the device go into its crossover library.
    connect(m_finder, &XoverPresetFinderDevice::uploadRequested, this,
            [this](const Pxl::XoverPresetMimeData *data) { dropPresets(data); });
    // Several signals can report the same loss: a changed link state, the sync manager's
    // destruction, the device going offline. The first sets m_closing in closeForLostDevice and
    // later ones return at its guard, so the user sees one message.
    if (syncManager) {
        connect(syncManager, &Pxl::AbstractSyncManager::linkStateChanged, this, &AddChannelWizardDirect::checkLink);
        connect(syncManager, &QObject::destroyed, this, &AddChannelWizardDirect::closeForLostDevice);
        // The preset's link state may outlast the device's connection; going
        // offline ends the wizard as well.
        if (Pxa::Device *device = syncManager->device())
            connect(device, &Pxa::Device::onlineStateChanged, this, [this](Pxa::Device *d) {
                if (!d->isOnline())
                    closeForLostDevice();
            });
    }
}

AddChannelWizardDirect::~AddChannelWizardDirect() = default;

// Ends the wizard only when the preset category is not InSync; other changes of the link state
// have no effect.
void AddChannelWizardDirect::checkLink()
{
    if (m_closing || isAccepting() || !m_syncManager)
        return;
    if (m_syncManager->categorySyncState(Pxl::AbstractSyncManager::Preset) != Pxl::AbstractSyncManager::InSync)
        closeForLostDevice();
}

// Rejects the wizard, then tells the user. The destroyed and offline signals lead here without
// passing checkLink, so the test for closing and accepting is repeated.
void AddChannelWizardDirect::closeForLostDevice()
{
    if (m_closing || isAccepting())
        return;
    // Set before reject() and the message box, so that a signal arriving during either does not
    // start a second round.
    m_closing = true;
    qCInfo(PxaGui::lcController).noquote() << "Add channel: the preset of" << m_deviceName
                                           << "is no longer in step; closing the wizard";
    QWidget *parent = parentWidget();
    reject();
    PxaGui::Prompter::warning(parent, tr("Device Not Available"),
                              tr("The connection to %1 was lost. The channel has not been changed.")
                                  .arg(m_deviceName));
}

// Finds out whether a preset is in use and how many are absent from the local library, then asks.
// Neither result prevents the removal; they only change the dialog's text.
void AddChannelWizardDirect::deleteDevicePresets(const QVector<Pxa::XoverPresetInfoList::Info> &entries)
{
    if (entries.isEmpty() || !m_syncManager)
        return;

    // In use: some channel of the device's preset names one of them.
    bool inUse = false;
    // Use is judged by the live preset, not the wizard's working copy, so a choice not yet
    // finished does not count. The loop stops at the first match: with four inputs and a match at
    // index 1, indexes 2 and 3 are not read.
    if (const Pxa::DPreset *live = m_syncManager->livePreset()) {
        const int channels = Pxl::inputCount(*live);
        for (int i = 0; i < channels && !inUse; ++i) {
            const Pxa::TreeItem *ref =
                live->findItem(Pxa::inputAddress(i).child(QStringLiteral("speaker-preset-ref")));
            if (!ref)
                continue;
            const Pxa::XoverPresetInfoList::Key key = Pxl::speakerPresetKey(ref);
            inUse = std::any_of(entries.cbegin(), entries.cend(),
                                [&key](const Pxa::XoverPresetInfoList::Info &e) { return e.key() == key; });
        }
    }
    int notInLibrary = 0;
    if (Pxl::XoverPresetListModel *model = xoverPresetListModel()) {
        for (const Pxa::XoverPresetInfoList::Info &entry : entries) {
            // If the lookup yields an invalid index, data() returns an empty QVariant and toBool()
            // false, so the entry counts as absent. With three entries of which one has the role
            // set, notInLibrary becomes 2.
            const QModelIndex index = model->indexForKey(entry.key());
            if (!index.data(Pxl::XoverPresetListModel::InLibraryRole).toBool())
                ++notInLibrary;
        }
    }

    // open() returns at once, so the answer arrives by signal and the entries are captured by
    // value. With the wizard as context, the handler is dropped if the wizard goes first.
    auto *dialog = new ConfirmDeleteXoversDialog(entries, m_deviceName, inUse, notInLibrary, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, entries]() { erasePresets(entries); });
    dialog->open();
}

void AddChannelWizardDirect::erasePresets(const QVector<Pxa::XoverPresetInfoList::Info> &entries)
{
    // Tested again because the sync manager may have gone while the confirmation dialog was open.
    if (!m_syncManager)
        return;
    QList<Pxa::PresetInfoList::Index> indexes;
    // Entries whose location holds something other than a preset slot index are left out.
    for (const Pxa::XoverPresetInfoList::Info &entry : entries)
        if (const auto *slot = std::get_if<Pxa::PresetInfoList::Index>(&entry.location))
            indexes << *slot;
    // Must come before setBusy(true): with no erase started, no callback would end the busy state.
    if (indexes.isEmpty())
        return;

    setBusy(true, tr("Deleting Presets..."));
    // Guarded pointers instead of this, because the wizard or its parent may be gone when a
    // callback runs.
    QPointer<AddChannelWizardDirect> self(this);
    QPointer<QWidget> parent(parentWidget());
    m_syncManager->eraseXoverPresets(
        indexes,
        [self]() {
            if (self)
                self->setBusy(false, QString());
        },
        [self, parent]() {
            // A failed erase also ends the wizard. The box goes to the wizard's parent, or to the
            // one remembered above if the wizard no longer exists; tr() is static and needs no
            // live wizard.
            QWidget *boxParent = parent.data();
            if (self) {
                self->setBusy(false, QString());
                self->m_closing = true;
                boxParent = self->parentWidget();
                self->reject();
            }
            PxaGui::Prompter::instance().message(boxParent, QMessageBox::Critical, tr("Failed Deleting Presets"),
                                                 tr("Not all of the selected presets could be deleted."),
                                                 QMessageBox::Close, QMessageBox::Close);
        });
}

bool AddChannelWizardDirect::acceptsPresetDrops() const
{
    return true;
}

// Judges by name alone; the openers check the content. suffix() takes what follows the last dot:
// "Hall.v2.HYSD" becomes "hysd" and is taken, "Hall.ddd.zip" becomes "zip" and is not.
bool AddChannelWizardDirect::canOpenFile(const QString &path) const
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String(addChannelDddSuffix) || suffix == QLatin1String(addChannelDsdSuffix);
}

void AddChannelWizardDirect::openFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const QSharedPointer<Pxl::AbstractPresetDb> store =
        path.endsWith(QLatin1String(addChannelDsdSuffix), Qt::CaseInsensitive) ? openSpeakerDefinitionFile(path)
                                                                               : openDddFile(path);
    if (!store || !m_syncManager || !m_syncManager->device())
        return;
    // The presets of a definition are crossover presets of this device's
    // library; the uploader asks its own questions.
    Pxl::ProjectDeviceUploader::uploadPresetLibrary(store, m_syncManager->device(),
                                                    std::make_shared<PxaGui::PromptUploadDialogs>(), this);
}

// Tests in turn whether the file can be read, whether its signature is valid and whether it suits
// the device type. The first failure shows its box and returns null.
QSharedPointer<Pxl::AbstractPresetDb> AddChannelWizardDirect::openDddFile(const QString &path)
{
    const QString kind = QString::fromLatin1(addChannelDddSuffix).toUpper();
    std::unique_ptr<Pxl::DbManager> database = Pxl::DbManager::openReadOnly(m_deviceConfigRepo, path);
    // A database that could not be opened counts as state 4, which is neither 0 nor the newer-file
    // state, so it is reported as unreadable. The newer-file branch can therefore use database
    // without a null test.
    const int state = database ? database->fileState() : 4;
    // Comes before the general test for a nonzero state, which would otherwise catch this case and
    // hide the reason. One arg() call fills all places, so a file name containing "%2" is not
    // itself expanded.
    if (state == addChannelNewerFileState) {
        // Rich text: the file's name is escaped.
        PxaGui::Prompter::instance().message(
            this, QMessageBox::Critical, tr("%1 Too New for this Software").arg(kind),
            tr("<p>This %6 cannot be read by this software version:</p><ul><li>%6 version of \"%1\": %2</li>"
               "<li>%6 version supported by this software: %3</li></ul><p>Please update %4 %5 in order to open "
               "it.</p>")
                .arg(QFileInfo(path).fileName().toHtmlEscaped(), QString::number(database->fileVersion()),
                     QString::number(addChannelDddVersion), QCoreApplication::organizationName().toHtmlEscaped(),
                     QCoreApplication::applicationName().toHtmlEscaped(), kind),
            QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
        return {};
    }
    if (state != 0) {
        qCDebug(PxaGui::lcController).noquote() << "Tried to upload invalid DDD, fnam=" << path << ", fileState"
                                                << state;
        PxaGui::Prompter::critical(this, tr("%1 Unreadable").arg(kind),
                                   tr("The selected %1 cannot be used by this software.").arg(kind));
        return {};
    }
    // As the manager's DDD upload: a definition whose signature fails does
    // not reach a device.
    if (!database->isSignatureValid()) {
        qCDebug(PxaGui::lcController).noquote() << "Blocked upload: corrupt signature in" << path;
        PxaGui::Prompter::critical(this, tr("%1 Corrupt").arg(kind),
                                   tr("The signature of the %1 file could not be verified.").arg(kind));
        return {};
    }
    if (!checkLibraryCompatible(*database))
        return {};
    // release() hands the database from the unique_ptr to the shared pointer, leaving a single
    // owner.
    return QSharedPointer<Pxl::AbstractPresetDb>(database.release());
}

// An exception and a null result end in the same box, since store is still null after a throw;
// only the exception is logged.
QSharedPointer<Pxl::AbstractPresetDb> AddChannelWizardDirect::openSpeakerDefinitionFile(const QString &path)
{
    std::unique_ptr<Pxl::SpeakerLibAsDbManager> store;
    try {
        store = Pxl::SpeakerLibAsDbManager::fromFile(m_deviceConfigRepo, path);
    } catch (const std::exception &e) {
        qCDebug(PxaGui::lcController).noquote() << "Reading the presets of" << path << "failed:" << e.what();
    }
    if (!store) {
        PxaGui::Prompter::critical(
            this, tr("No Speaker Presets in %1").arg(QString::fromLatin1(addChannelDsdSuffix).toUpper()),
            tr("The file %1 does not contain speaker presets.").arg(path));
        return {};
    }
    if (!checkLibraryCompatible(*store))
        return {};
    return QSharedPointer<Pxl::AbstractPresetDb>(store.release());
}

bool AddChannelWizardDirect::checkLibraryCompatible(const Pxl::AbstractPresetDb &store)
{
    const Pxl::ProjectSettings *settings = store.projectSettings();
    // The type in the project settings takes precedence; the store's own counts only when it has
    // no settings.
    const int deviceType = settings ? settings->deviceTypeId() : store.deviceTypeId();
    if (deviceType == addChannelAmp2Type)
        return true;
    qCDebug(PxaGui::lcController).noquote()
        << "Tried to open incompatible SpeakerLib in TarnixCon:" << store.modelName() << ", vid"
        << (settings ? settings->vendorId() : -1) << ", dti" << deviceType;
    PxaGui::Prompter::critical(this, tr("Speaker Library Unsupported"),
                               tr("This Speaker Library is not suitable for this kind of device."));
    return false;
}

// Serves drops and the finder's paste request alike. Mime data of another class makes the cast
// null, and nothing happens.
void AddChannelWizardDirect::dropPresets(const QMimeData *data)
{
    const auto *presets = qobject_cast<const Pxl::XoverPresetMimeData *>(data);
    if (presets && m_syncManager && m_syncManager->device())
        Pxl::ProjectDeviceUploader::uploadPresets(presets->store(), m_syncManager->device(), presets->rows(),
                                                  std::make_shared<PxaGui::PromptUploadDialogs>(), this);
}

void AddChannelWizardDirect::uploadPresetFromLibrary(const QString &dsdId, int presetIndex)
{
    // The wizard closes on Finish: the upload's questions and reports go to
    // the window it was opened over.
    QObject *window = parentWidget();
    // Without a parent the device stands in for the window, which is why the variable is a
    // QObject.
    if (!window && m_syncManager)
        window = m_syncManager->device();
    uploadSpeakerPresetFromLibrary(m_presetLibraryFacade ? m_presetLibraryFacade->presetLibrary() : nullptr, dsdId,
                                   presetIndex, m_syncManager ? m_syncManager->device() : nullptr, window);
}

} // namespace TarnixCon
