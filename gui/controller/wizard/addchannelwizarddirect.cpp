#include "controller/wizard/addchannelwizarddirect.h"

#include <QMessageBox>

#include "common/core/logcategories.h"
#include "common/dialogs/promptuploaddialogs.h"
#include "common/prompt/prompter.h"
#include "controller/finder/xoverpresetfinderdevice.h"
#include "controller/wizard/confirmdeletexoversdialog.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/definitions/dsdddfacade.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/upload/projectdeviceuploader.h"

namespace TarnixCon {

AddChannelWizardDirect::AddChannelWizardDirect(Pxl::SyncManagerAmp2 *syncManager, const ChannelSource &source,
                                               const QSharedPointer<Pxl::DsdDddFacade> &presetLibraryFacade,
                                               Pxl::DCRUniversal *deviceConfigRepo, QWidget *parent)
    : AddChannelWizardBase(std::make_unique<Pxl::PresetProviderSma2>(syncManager),
                           presetLibraryFacade ? presetLibraryFacade->xoverPresetListModel() : nullptr, parent)
    , m_syncManager(syncManager)
    , m_deviceConfigRepo(deviceConfigRepo)
    , m_presetLibraryFacade(presetLibraryFacade)
{
    if (syncManager && syncManager->device())
        m_deviceName = syncManager->device()->displayName();
    if (!presetLibraryFacade)
        return;

    m_finder = new XoverPresetFinderDevice(presetLibraryFacade, this);
    if (!setupPages(m_finder, source)) {
        m_finder = nullptr;
        return;
    }
    // Once the wizard has its result, the device's state no longer matters to it.
    connect(this, &QDialog::finished, this, [this]() { m_closing = true; });
    connect(m_finder, &XoverPresetFinderDevice::deleteRequested, this, &AddChannelWizardDirect::deleteDevicePresets);
    // Presets pasted onto the device go into its crossover library.
    connect(m_finder, &XoverPresetFinderDevice::uploadRequested, this, [this](const Pxl::XoverPresetMimeData *data) {
        if (data && m_syncManager && m_syncManager->device())
            Pxl::ProjectDeviceUploader::uploadPresets(data->store(), m_syncManager->device(), data->rows(),
                                                      std::make_shared<PxaGui::PromptUploadDialogs>(), this);
    });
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

void AddChannelWizardDirect::checkLink()
{
    if (m_closing || isAccepting() || !m_syncManager)
        return;
    if (m_syncManager->categorySyncState(Pxl::AbstractSyncManager::Preset) != Pxl::AbstractSyncManager::InSync)
        closeForLostDevice();
}

void AddChannelWizardDirect::closeForLostDevice()
{
    if (m_closing || isAccepting())
        return;
    m_closing = true;
    qCInfo(PxaGui::lcController).noquote() << "Add channel: the preset of" << m_deviceName
                                           << "is no longer in step; closing the wizard";
    QWidget *parent = parentWidget();
    reject();
    PxaGui::Prompter::warning(parent, tr("Device Not Available"),
                              tr("The connection to %1 was lost. The channel has not been changed.")
                                  .arg(m_deviceName));
}

void AddChannelWizardDirect::deleteDevicePresets(const QVector<Pxa::XoverPresetInfoList::Info> &entries)
{
    if (entries.isEmpty() || !m_syncManager)
        return;

    // In use: some channel of the device's preset names one of them.
    bool inUse = false;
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
            const QModelIndex index = model->indexForKey(entry.key());
            if (!index.data(Pxl::XoverPresetListModel::InLibraryRole).toBool())
                ++notInLibrary;
        }
    }

    auto *dialog = new ConfirmDeleteXoversDialog(entries, m_deviceName, inUse, notInLibrary, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, entries]() { erasePresets(entries); });
    dialog->open();
}

void AddChannelWizardDirect::erasePresets(const QVector<Pxa::XoverPresetInfoList::Info> &entries)
{
    if (!m_syncManager)
        return;
    QList<Pxa::PresetInfoList::Index> indexes;
    for (const Pxa::XoverPresetInfoList::Info &entry : entries)
        if (const auto *slot = std::get_if<Pxa::PresetInfoList::Index>(&entry.location))
            indexes << *slot;
    if (indexes.isEmpty())
        return;

    setBusy(true, tr("Deleting Presets..."));
    QPointer<AddChannelWizardDirect> self(this);
    QPointer<QWidget> parent(parentWidget());
    m_syncManager->eraseXoverPresets(
        indexes,
        [self]() {
            if (self)
                self->setBusy(false, QString());
        },
        [self, parent]() {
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

} // namespace TarnixCon
