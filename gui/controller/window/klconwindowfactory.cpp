/*
 * Builds the windows and dialogs of the second-generation amplifier's controller for a manager
 * window and answers that window's questions about a device. Sync managers come in as plain
 * QObjects, or are looked up from a device, and are narrowed to Pxl::SyncManagerAmp2; when that
 * fails the caller gets null instead of a window. Dialogs pass through openDialog() and delete
 * themselves, while a controller window survives being closed. The style sheet and the scenario
 * configuration arrive after construction and are read at the moment a window or dialog is made or
 * a check is run.
 */
#include "controller/window/klconwindowfactory.h"

#include <QDialog>
#include <QWidget>

#include "common/core/logcategories.h"
#include "common/modules/firmwaregoodcheck.h"
#include "controller/presetlib/amp2presetlibuploaddialog.h"
#include "controller/demodevices/mockdevicedialog.h"
#include "controller/inputsettings/inputsettingsdialog.h"
#include "controller/outputs/outputsettingsdialog.h"
#include "controller/window/controllerwindow.h"
#include "controller/wizard/addchannelwizardorv.h"
#include "controller/wizard/dddbrowser.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/manager.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/devicespecs.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/sync/syncmanageramp2.h"

using PxaGui::lcController;

namespace {

constexpr int Amp2DeviceType = 176;

// Opens a dialog that deletes itself on close, window-modal over its parent.
QWidget *openDialog(QDialog *dialog)
{
    // open() returns at once and the dialog is deleted after it closes, so a caller that keeps the
    // returned pointer needs a QPointer or must drop it on close.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// The windows of this controller are made for the second-generation amplifier's
// sync manager: null for any other.
Pxl::SyncManagerAmp2 *secondGenerationManager(QObject *syncManager)
{
    return qobject_cast<Pxl::SyncManagerAmp2 *>(syncManager);
}

// The sync manager of a found second-generation amplifier; null for any other device.
Pxl::SyncManagerAmp2 *secondGenerationManager(Pxl::DeviceManager *deviceManager, Pxa::Device *device)
{
    // A missing manager or device becomes a null QObject, which qobject_cast passes through as
    // null, so callers have one result to test.
    return secondGenerationManager(deviceManager && device ? deviceManager->syncManager(device) : nullptr);
}

} // namespace

Pxa::FirmwareVersionNumber oldestControllerFirmware()
{
    return Pxa::FirmwareVersionNumber(0, 104, 3, 10);
}

// The parameters hide the members of the same name, so the demo dialog is built from the bare
// arguments. The two repositories are kept as plain pointers and must outlive the factory; the
// members held in QPointer turn null when their object is destroyed.
KlConWindowFactory::KlConWindowFactory(Pxl::DCRUniversal *deviceConfigRepo, Pxl::SpeakerLibrary *speakerLibrary,
                                       Pxl::Cus::Manager *cusConManager,
                                       Pxl::FirmwareRepositoryUniversal *firmwareRepository,
                                       Pxl::DeviceManager *deviceManager, QObject *firmwareUpdateUiHelper,
                                       QWidget *managerWindow)
    : QObject(managerWindow)
    , deviceConfigRepo(deviceConfigRepo)
    , speakerLibrary(speakerLibrary)
    , cusConManager(cusConManager)
    , firmwareRepository(firmwareRepository)
    , deviceManager(deviceManager)
    , firmwareUpdateUiHelper(firmwareUpdateUiHelper)
    , m_demoDeviceDialog(
          new TarnixCon::MockDeviceDialog(deviceConfigRepo, deviceManager, firmwareRepository, managerWindow))
{
}

KlConWindowFactory::~KlConWindowFactory() = default;

QWidget *KlConWindowFactory::createControllerWindow(QObject *syncManager, QAction *controllerAction)
{
    Pxl::SyncManagerAmp2 *manager = secondGenerationManager(syncManager);
    // A manager without a live preset is refused as well, because that preset is what the window
    // displays.
    if (!manager || !manager->livePreset()) {
        qCWarning(lcController) << "createControllerWindow: no second-generation amplifier behind" << syncManager;
        return nullptr;
    }
    // The window has no parent and the factory keeps no pointer to it, so its lifetime is in the
    // hands of whoever receives it.
    auto *window =
        new TarnixCon::ControllerWindow(deviceConfigRepo, manager, controllerAction, this, cusConManager,
                                                  speakerLibrary, nullptr);
    // Applied once, at creation: a later setStyleSheet() on the factory does not reach windows
    // that already exist.
    window->setStyleSheet(m_styleSheet);
    // Closing must only hide the window, so that the pointer handed out stays valid and the window
    // can be shown again.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
}

QString KlConWindowFactory::windowTitle(const Pxa::Device *device) const
{
    return TarnixCon::controllerWindowTitle(device);
}

bool KlConWindowFactory::needsFirmwareUpdate(const Pxa::Device *device) const
{
    return device && device->deviceData().firmwareVersion() < oldestControllerFirmware();
}

bool KlConWindowFactory::needsPresetLibUpdate(const Pxa::Device *device) const
{
    // The library is passed as null until a scenario configuration has been set, and again once
    // that configuration is destroyed.
    return Pxl::presetLibUpdateAvailable(device, scenarioConfiguration ? scenarioConfiguration->presetLibFacade().data()
                                                                       : nullptr);
}

void KlConWindowFactory::setScenarioConfiguration(Pxl::ScenarioConfiguration *configuration)
{
    scenarioConfiguration = configuration;
}

// The firmware version plays no part, so an amplifier with too old a firmware is still claimed
// here and then reported by needsFirmwareUpdate().
bool KlConWindowFactory::handlesDeviceType(const Pxa::DeviceData &data, const Pxa::FirmwareVersionNumber &) const
{
    return data.deviceTypeId() == Amp2DeviceType;
}

void KlConWindowFactory::setStyleSheet(const QString &styleSheet)
{
    m_styleSheet = styleSheet;
}

bool KlConWindowFactory::providesDialogs() const
{
    return true;
}

QWidget *KlConWindowFactory::openInputSettingsFor(QObject *syncManager, QWidget *parent)
{
    Pxl::SyncManagerAmp2 *manager = secondGenerationManager(syncManager);
    if (!manager)
        return nullptr;
    // The dialog becomes the owner of this provider, which reaches the preset through the sync
    // manager.
    return createInputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(manager), parent);
}

QWidget *KlConWindowFactory::createInputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> provider,
                                                       QWidget *parent)
{
    return openDialog(new TarnixCon::InputSettingsDialog(std::move(provider), parent));
}

QWidget *KlConWindowFactory::createOutputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> provider,
                                                        const Pxa::XoverPresetInfoProvider &speakerPresets,
                                                        QWidget *parent)
{
    // The empty address means that no particular channel is named to the dialog.
    return openDialog(
        new TarnixCon::OutputSettingsDialog(std::move(provider), speakerPresets, Pxa::TIAddr(), parent));
}

QWidget *KlConWindowFactory::createAddChannelWizard(std::unique_ptr<Pxl::PresetProvider> provider,
                                                    const Pxa::TIAddr &channel,
                                                    QSharedPointer<Pxl::DsdDddFacade> speakerPresets, QWidget *parent)
{
    TarnixCon::ChannelSource source = TarnixCon::ChannelSources::NewChannel{};
    // An empty address asks for a new channel; any other one edits the channel it points to.
    if (!channel.isEmpty())
        source = TarnixCon::ChannelSources::ExistingChannel{channel};
    auto *wizard = new TarnixCon::AddChannelWizardOrv(std::move(provider), source, speakerPresets, parent);
    // A wizard without a finder could not be set up. It was never opened, so no close would delete
    // it, and it has to be deleted here.
    if (!wizard->finder()) {
        qCWarning(lcController) << "createAddChannelWizard: no preset or no speaker presets to set up a channel with";
        delete wizard;
        return nullptr;
    }
    return openDialog(wizard);
}

QWidget *KlConWindowFactory::openPresetLibSingleDeviceUpload(Pxa::Device *device, QWidget *parent)
{
    Pxl::SyncManagerAmp2 *manager = secondGenerationManager(deviceManager, device);
    if (!manager) {
        qCCritical(lcController).noquote() << "openPresetLibSingleDeviceUpload: No SMA2 available for"
                                           << (device ? device->toString() : QStringLiteral("(no device)"));
        return nullptr;
    }
    auto *dialog = Ovu::Sui::Amp2PresetLibUploadDialog::openForFileUpload(manager, scenarioConfiguration, parent);
    // The dialog class may hand back null, which openDialog() would dereference.
    return dialog ? openDialog(dialog) : nullptr;
}

QWidget *KlConWindowFactory::openPresetLibSingleDeviceUpdate(Pxa::Device *device, QWidget *parent)
{
    Pxl::SyncManagerAmp2 *manager = secondGenerationManager(deviceManager, device);
    if (!manager) {
        qCCritical(lcController).noquote() << "openPresetLibSingleDeviceUpdate: No SMA2 available for"
                                           << (device ? device->toString() : QStringLiteral("(no device)"));
        return nullptr;
    }
    // The helper is stored as a plain QObject, so its FirmwareGoodCheck side has to be found at
    // run time. The result is null if the helper is gone or lacks that side, and the dialog is
    // requested all the same.
    auto *check = dynamic_cast<FirmwareGoodCheck *>(firmwareUpdateUiHelper.data());
    auto *dialog = Ovu::Sui::Amp2PresetLibUploadDialog::openForUpdate(manager, scenarioConfiguration, check, parent);
    return dialog ? openDialog(dialog) : nullptr;
}

QWidget *KlConWindowFactory::createDddBrowser(QSharedPointer<Pxl::DsdDddFacade> facade, QWidget *parent)
{
    // A browser needs something to browse.
    if (!facade)
        return nullptr;
    auto *browser = new TarnixCon::DddBrowser(facade, parent);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    // Unlike the dialogs that go through openDialog(), the browser is not made window-modal here.
    browser->show();
    return browser;
}

void KlConWindowFactory::showDemoDeviceDialog()
{
    // The one dialog made in the constructor is reused on each call; showNormal() also brings it
    // back when it was minimised.
    m_demoDeviceDialog->showNormal();
}
