/*
 * Carries out what the user asks of a device in the manager's overview: requests such as identify,
 * reboot, erase and PIN changes, as well as firmware updates, preset recalls, dialogs and windows.
 * connectSignals routes the overview model's signals to handlers, which take the device from the
 * entry, in some cases ask for confirmation, then start a request and connect its failure to a
 * matching report. Requests given to track are counted per device, and while one of them is alive
 * that device's maintenance actions are disabled. The firmware helper is optional and is set
 * separately, so the handlers that use it test for it.
 */
#include "manager/actions/managerdeviceactions.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include "common/core/logcategories.h"
#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"
#include "common/views/userpresettableview.h"
#include "manager/demodevices/encodersimulationdialog.h"
#include "manager/devicedialogs/deviceinfodialog.h"
#include "manager/devicedialogs/modelinfodialog.h"
#include "manager/devicedialogs/setpassworddialog.h"
#include "manager/devicedialogs/vendordatadialog.h"
#include "manager/devicedialogs/vendoriddialog.h"
#include "manager/firmware/firmwareupdateuihelper.h"
#include "manager/monitoring/monitoringwindows.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/userpresets/userpresetmanagerwindow.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/slipdataexchanger.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxa/request/devicerequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitdevicedatarequest.h"
#include "pxl/core/devicetypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/demodevices/bsamockdevice.h"
#include "pxl/sync/syncmanagerbase.h"
#include "pxl/upload/genericreset.h"

namespace {

using Reason = Pxa::AbstractRequest::FailureReason;

// The actions that start a request changing or occupying the device; only one
// of them runs on a device at a time.
const int MaintenanceActions[] = {
    ManagerDeviceEntry::Identify,       ManagerDeviceEntry::Reboot,
    ManagerDeviceEntry::EraseFlash,     ManagerDeviceEntry::ResetFlash,
    ManagerDeviceEntry::ResetAudioState, ManagerDeviceEntry::EraseCustomControllers,
    ManagerDeviceEntry::ResetToGeneric, ManagerDeviceEntry::RemovePin,
    ManagerDeviceEntry::LockScreen,     ManagerDeviceEntry::ReturnToEncoderSetting,
};

// Selections of the flash erase.
constexpr int EraseAll = 0;
constexpr int EraseUserSettings = 8;
constexpr int EraseAudioState = 10;
constexpr int EraseCustomControllerArea = 12;

// Flags of the PIN command.
constexpr quint8 PinRemove = 3;
constexpr quint8 PinUnlockScreen = 2;
constexpr quint8 PinLockScreen = 10;
constexpr quint8 AllComponents = 255;

// Gives the free functions in this namespace access to the translations. The context string must
// equal the one in the QT_TRANSLATE_NOOP marks further down, because a key looked up under another
// context is not found and the source text comes back untranslated.
QString tr(const char *text)
{
    return QCoreApplication::translate("ManagerDeviceActions", text);
}

// AbstractRequest is not asked for a device here; the two request types that have one are tried in
// turn. For another type, or a null request, the result is null, which nameOf turns into an empty
// name.
Pxa::Device *deviceOf(const Pxa::AbstractRequest *request)
{
    if (const auto *r = qobject_cast<const Pxa::DeviceRequest *>(request))
        return r->device();
    if (const auto *r = qobject_cast<const Pxa::SubmitDeviceDataRequest *>(request))
        return r->device();
    return nullptr;
}

// Accepts null so that a report can still be shown when the device is not known; the name is then
// empty.
QString nameOf(const Pxa::Device *device)
{
    return device ? device->displayName() : QString();
}

// A null request counts as having no error code, so callers can put the result into a text without
// a test of their own.
int codeOf(const Pxa::AbstractRequest *request)
{
    return request ? int(request->errorCode().code) : int(Pxa::DeviceErrorCode::NoErrorCode);
}

// One member of the maintenance report family: the box of each reason.
struct ReportTexts
{
    // The fields are untranslated keys that stay valid for the whole run; they are translated when
    // the box is shown. This title serves both a rejection and an unexpected failure, while a
    // timeout has its own.
    const char *errorTitle;
    const char *timeoutTitle;
    // Placeholders differ between the texts: here %1 is the device's name and %2 its error code.
    const char *rejected;
    // Takes just %1, the name, since a device that did not answer has sent no code.
    const char *timedOut;
    // Here %2 is the number of the failure reason, not an error code from the device.
    const char *other;
};

// Takes the name and code as ready strings instead of the request. The name can thus be captured
// before the request starts, and each caller chooses how the code is written: most as a number,
// the reset to generic as text. A rejection or timeout gives a warning, anything else a critical
// box.
void showMaintenanceFailure(QWidget *parent, const ReportTexts &texts, const QString &name, const QString &code,
                            int reason)
{
    switch (reason) {
    case Pxa::AbstractRequest::Rejected:
        PxaGui::Prompter::warning(parent, tr(texts.errorTitle), tr(texts.rejected).arg(name, code));
        break;
    case Pxa::AbstractRequest::TimedOut:
        PxaGui::Prompter::warning(parent, tr(texts.timeoutTitle), tr(texts.timedOut).arg(name));
        break;
    default:
        // The two-argument arg() fills both places in one pass. With two chained calls, a device
        // named "Amp %2" would have the reason number written into its name.
        PxaGui::Prompter::critical(parent, tr(texts.errorTitle), tr(texts.other).arg(name, QString::number(reason)));
        break;
    }
}

// The three-way report of a request whose device the request names.
void showRequestFailure(QWidget *parent, const char *title, const char *rejected, const char *timedOut,
                        const QString &other, const Pxa::AbstractRequest *request, int reason)
{
    // Read from the request while its failure is being handled, so the request must still exist
    // when this function is called.
    const QString name = nameOf(deviceOf(request));
    switch (reason) {
    case Pxa::AbstractRequest::Rejected:
        PxaGui::Prompter::warning(parent, tr(title), tr(rejected).arg(name, QString::number(codeOf(request))));
        break;
    case Pxa::AbstractRequest::TimedOut:
        PxaGui::Prompter::warning(parent, tr(title), tr(timedOut).arg(name));
        break;
    default:
        // Unlike the other texts, this one arrives already translated. Passing it through tr()
        // again would look up the translation as if it were a key.
        PxaGui::Prompter::critical(parent, tr(title), other.arg(name, QString::number(reason)));
        break;
    }
}

QByteArray pinCommand(quint8 flags)
{
    // The command has a fixed length of 14 bytes, and only the third depends on the caller. For
    // PinLockScreen the result is 0x0A, 0x0E, 10 and then eleven zero bytes.
    QByteArray bytes(14, '\0');
    bytes[0] = char(0x0A);
    bytes[1] = char(0x0E);
    bytes[2] = char(flags);
    return bytes;
}

} // namespace

// The window is the QObject parent, so this object is destroyed with it at the latest. The
// overview may be null: the monitoring windows then get a null registry, and connectSignals leaves
// out the model's connections.
ManagerDeviceActions::ManagerDeviceActions(Pxl::DeviceManager *deviceManager, DeviceOverviewModel *overview,
                                           QWidget *window)
    : QObject(window),
      m_deviceManager(deviceManager),
      m_overview(overview),
      m_window(window),
      // Vendors the devices know by id; any other id shows as its number.
      m_vendorNames{{1, QStringLiteral("Vantrel")}, {255, QStringLiteral("NOT SET")}},
      m_monitoringWindows(std::make_unique<MonitoringWindows>(deviceManager, overview ? overview->registry() : nullptr,
                                                              window))
{
}

// Closes down in an order that matters: the preset windows go first, while what they use is still
// there. The pointers are guarded, so a window that was already destroyed reads as null, and
// deleting null does nothing.
ManagerDeviceActions::~ManagerDeviceActions()
{
    // The user preset windows use the device manager's models and sync managers.
    for (const QPointer<UserPresetManagerWindow> &window : qAsConst(m_userPresetWindows))
        delete window.data();
    // The actions belong to the overview's entries and may outlive the groups.
    for (const Busy &busy : qAsConst(m_busy)) {
        // Works on a copy of the list, because removeAction changes the group's own list during
        // the loop.
        const QList<QAction *> actions = busy.group->actions();
        for (QAction *action : actions) {
            busy.group->removeAction(action);
        }
    }
}

// Call this once per object. The connections are not made unique, so a second call would run each
// handler twice for one click, for example sending two reboot requests. A null overview, device
// manager or table just leaves out its own connections.
void ManagerDeviceActions::connectSignals(QAbstractItemView *deviceTable)
{
    if (DeviceOverviewModel *model = m_overview.data()) {
        connect(model, &DeviceOverviewModel::removePasswordRequested, this, &ManagerDeviceActions::removePin);
        connect(model, &DeviceOverviewModel::toggleLockingStateRequested, this, &ManagerDeviceActions::toggleLock);
        connect(model, &DeviceOverviewModel::switchToFirmwareUploadRequested, this,
                &ManagerDeviceActions::switchToFirmwareUpload);
        connect(model, &DeviceOverviewModel::guidedFirmwareUpdateRequested, this,
                &ManagerDeviceActions::startGuidedFirmwareUpdate);
        connect(model, &DeviceOverviewModel::guidedFirmwareUploadRequested, this,
                &ManagerDeviceActions::uploadFirmwareFromFile);
        connect(model, &DeviceOverviewModel::eraseFlashRequested, this, &ManagerDeviceActions::eraseFlash);
        connect(model, &DeviceOverviewModel::eraseCusConsRequested, this,
                &ManagerDeviceActions::eraseCustomControllers);
        connect(model, &DeviceOverviewModel::resetLivePresetRequested, this, &ManagerDeviceActions::resetAudioState);
        connect(model, &DeviceOverviewModel::resetDeviceRequested, this,
                &ManagerDeviceActions::resetDeviceToGeneric);
        connect(model, &DeviceOverviewModel::rebootRequested, this, &ManagerDeviceActions::rebootDevice);
        connect(model, &DeviceOverviewModel::refreshDeviceRequested, this, &ManagerDeviceActions::refreshDevice);
        connect(model, &DeviceOverviewModel::sendIdentifyRequested, this, &ManagerDeviceActions::identifyDevice);
        connect(model, &DeviceOverviewModel::returnToEncoderSettingRequested, this,
                &ManagerDeviceActions::returnToEncoderSetting);
        connect(model, &DeviceOverviewModel::setInputFailed, this, &ManagerDeviceActions::showInputSwitchFailure);
        connect(model, &DeviceOverviewModel::presetRecallRequested, this, &ManagerDeviceActions::recallPreset);
        connect(model, &DeviceOverviewModel::showDeviceInfoRequested, this, &ManagerDeviceActions::showDeviceInfo);
        connect(model, &DeviceOverviewModel::openModelInfoDialogRequested, this, &ManagerDeviceActions::openModelInfo);
        connect(model, &DeviceOverviewModel::openVendorDataDialogRequested, this,
                &ManagerDeviceActions::openVendorData);
        connect(model, &DeviceOverviewModel::openVendorIdDialogRequested, this, &ManagerDeviceActions::openVendorId);
        connect(model, &DeviceOverviewModel::setPasswordRequested, this, &ManagerDeviceActions::openSetPin);
        // The monitoring and preset windows work with a device rather than an entry, so this
        // lambda and the next one unpack it. A null entry becomes a null device, which both
        // methods ignore.
        connect(model, &DeviceOverviewModel::monitorRequested, this,
                [this](const ManagerDeviceEntry *entry) { openMonitoring(entry ? entry->device() : nullptr); });
        connect(model, &DeviceOverviewModel::showUserPresetManagerRequested, this,
                [this](const ManagerDeviceEntry *entry) { openUserPresetManager(entry ? entry->device() : nullptr); });
        connect(model, &DeviceOverviewModel::encoderSimulationRequested, this,
                &ManagerDeviceActions::openEncoderSimulation);
    }
    if (m_deviceManager)
        connect(m_deviceManager, &Pxl::DeviceManager::syncFailed, this, &ManagerDeviceActions::showSyncFailure);
    if (deviceTable)
        connect(deviceTable, &QAbstractItemView::clicked, this, &ManagerDeviceActions::onDeviceTableClicked);
}

// Static and without side effects, so it can be handed to the firmware helper as the test a device
// has to pass. A null device never passes.
bool ManagerDeviceActions::supportsGenericReset(const Pxa::Device *device)
{
    if (!device)
        return false;
    const Pxa::FirmwareVersionNumber firmware = device->firmwareVersion();
    return firmware >= Pxa::FirmwareVersionNumber(1, 0, 4, 5)
        || (firmware >= Pxa::FirmwareVersionNumber(1, 0, 3, 12) && firmware < Pxa::FirmwareVersionNumber(1, 0, 4, 0));
}

// A device's record stays in the map after its last request has ended, so finding one is not
// enough; its set of running requests must also hold something. constFind keeps the query from
// adding a record.
bool ManagerDeviceActions::isBusy(const Pxa::Device *device) const
{
    const auto it = m_busy.constFind(device);
    return it != m_busy.constEnd() && !it->running.isEmpty();
}

// Creates the device's record and its action group on first use and returns the same ones
// afterwards. The actions are looked up just once, when the group is made. An action the overview
// does not have is skipped, and without an overview the group stays empty but still works.
ManagerDeviceActions::Busy &ManagerDeviceActions::busyOf(Pxa::Device *device)
{
    Busy &busy = m_busy[device];
    if (!busy.group) {
        busy.group = new QActionGroup(this);
        // A QActionGroup is exclusive by default, so that checking one action unchecks the others.
        // This group serves just to enable and disable its actions together.
        busy.group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
        if (m_overview) {
            for (int index : MaintenanceActions) {
                if (QAction *action = m_overview->actionOf(device, index))
                    busy.group->addAction(action);
            }
        }
    }
    return busy;
}

// Counts a request as running on the device and disables the maintenance actions until it is
// destroyed. Null arguments are ignored, so callers can pass on the result of a call that may have
// started nothing. Requests should be tracked before they are sent, so that one ending at once is
// also counted out.
void ManagerDeviceActions::track(Pxa::Device *device, QObject *request)
{
    if (!device || !request)
        return;
    Busy &busy = busyOf(device);
    // A set, so tracking the same request twice still counts it once.
    busy.running.insert(request);
    busy.group->setEnabled(false);
    // Requests delete themselves after their result; a request that never
    // ends that way goes with its device.
    connect(request, &QObject::destroyed, this, [this, device, request]() { untrack(device, request); });
}

// Runs when a tracked request is destroyed. Neither pointer may be dereferenced here: the request
// is already down to its QObject part, and the device may be gone as well. Both serve as lookup
// keys and nothing more.
void ManagerDeviceActions::untrack(Pxa::Device *device, QObject *request)
{
    auto it = m_busy.find(device);
    // find is used instead of the index operator, which would add an empty record without a group
    // for an unknown device.
    if (it == m_busy.end() || !it->running.remove(request))
        return;
    // The actions come back with the last request, not the first. With two running, the end of one
    // leaves one in the set and the group disabled; the end of the other enables it.
    if (it->running.isEmpty())
        it->group->setEnabled(true);
}

// Shared by removePin and toggleLock. The request carries the device's present data together with
// the 14-byte command and is tracked here, so callers must not track it again; they just connect
// their own failure report to the result.
Pxa::AbstractRequest *ManagerDeviceActions::sendPinCommand(Pxa::Device *device, quint8 flags)
{
    Pxa::AbstractRequest *request =
        device->createSubmitDeviceDataRequest(device->deviceData(), pinCommand(flags), true, AllComponents);
    track(device, request);
    return request;
}

// Shows the pattern of the simple commands: the lambda builds the command from whichever factory
// it is given, the failure report is connected, the request is tracked, and sending comes last.
// Sent earlier, a request that failed at once could do so before anyone listens.
void ManagerDeviceActions::identifyDevice(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    auto *request = new Pxa::SimpleCommandRequest(device, [](Pxa::AbstractDeviceCommandFactory *factory) {
        return QList<Pxa::DeviceCommand>{factory->identify(AllComponents)};
    });
    // The raw request pointer is usable in the lambda because the request itself emits the signal.
    // The report reads the device and the error code from it.
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request](Reason reason) { showIdentifyFailure(request, reason); });
    track(device, request);
    request->send();
}

// Follows the same steps as identifyDevice, without a question to the user. A successful reboot is
// not reported here; just a failure opens a box.
void ManagerDeviceActions::rebootDevice(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    auto *request = new Pxa::SimpleCommandRequest(device, [](Pxa::AbstractDeviceCommandFactory *factory) {
        return QList<Pxa::DeviceCommand>{factory->rebootDevice()};
    });
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request](Reason reason) { showRebootFailure(request, reason); });
    track(device, request);
    request->send();
}

// Asks first, because afterwards anyone can use the device's touchscreen. Declining leaves the
// device untouched.
void ManagerDeviceActions::removePin(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    // Copied now so that the failure report needs neither the device nor the request, whichever of
    // them is gone by then.
    const QString name = device->displayName();
    if (!PxaGui::Prompter::instance().confirm(
            m_window, QMessageBox::Question, tr("Remove PIN Protection on \"%1\"?").arg(name),
            tr("Make the device touchscreen accessible without any PIN on \"%1\".").arg(name), tr("Remove PIN")))
        return;
    Pxa::AbstractRequest *request = sendPinCommand(device, PinRemove);
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, name](Reason reason) { showRemovePinFailure(name, reason); });
}

// Sends the opposite of the state the device data holds at the time of the click, without asking.
// The old state is captured with the name, because by the time a failure arrives the flags may
// have changed and the report would name the wrong direction.
void ManagerDeviceActions::toggleLock(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    const QString name = device->displayName();
    // UiLocked is a bit position, not a mask, hence the shift. If the bit is set, the unlock
    // command is sent, otherwise the lock command.
    const bool locked = device->deviceData().flags() & (1u << Pxa::DeviceData::UiLocked);
    Pxa::AbstractRequest *request = sendPinCommand(device, locked ? PinUnlockScreen : PinLockScreen);
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, name, locked](Reason reason) { showToggleLockFailure(name, locked, reason); });
}

// Works in two stages: the flash is erased first, and the type and model data are rewritten when
// that request has finished. Before either, the firmware must support the reset and the user must
// agree. Each stage is tracked, and a failed erase has a report saying that the model information
// is unchanged.
void ManagerDeviceActions::resetDeviceToGeneric(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    const QString name = device->displayName();
    const QString tooOld = tr("The firmware currently installed on \"%1\" does not support this feature.").arg(name);
    if (m_firmwareHelper) {
        // Offers the update when the firmware is too old.
        QPointer<Pxa::Device> guard(device);
        // The helper may keep the user busy for a while, and the device can vanish in the
        // meantime. Both its answer and the guard must therefore hold before the device is used
        // again.
        if (!m_firmwareHelper->ensureFirmwareGood(device, &ManagerDeviceActions::supportsGenericReset, tooOld, false)
            || !guard)
            return;
    } else if (!supportsGenericReset(device)) {
        // Without a firmware update helper the user can only be told.
        PxaGui::Prompter::instance().message(m_window, QMessageBox::Information, tr("Firmware Update Needed"),
                                             tooOld, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    const QMessageBox::StandardButton answer = PxaGui::Prompter::instance().message(
        m_window, QMessageBox::Warning, tr("Reset Device to Generic"),
        tr("Erase all data on \"%1\" and reset its type and model information to \"%2\"?")
            .arg(name, Pxl::deviceTypeName(135)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Closing the box or pressing Enter does not count as consent, since No is the default and
    // anything except Yes ends here.
    if (answer != QMessageBox::Yes)
        return;
    Pxa::AbstractRequest *request = device->resetFlash(EraseAll);
    track(device, request);
    connect(request, &Pxa::AbstractRequest::failed, this, [this, request, name](Reason reason) {
        showResetToGenericFailure(name, request->errorCode(), reason);
    });
    // The erase takes time, so the second stage holds the device through a guarded pointer and
    // gives up quietly if it has been removed.
    QPointer<Pxa::Device> guard(device);
    connect(request, &Pxa::AbstractRequest::finished, this, [this, guard]() {
        if (!guard)
            return;
        // The report callback may run later than this lambda, so it keeps its own guarded pointer
        // to the window instead of reaching through this object.
        QPointer<QWidget> window = m_window;
        Pxa::AbstractRequest *next =
            Pxl::resetDeviceDataToGeneric(guard, [window](bool critical, const QString &title, const QString &text) {
                if (critical)
                    PxaGui::Prompter::critical(window, title, text);
                else
                    PxaGui::Prompter::warning(window, title, text);
            });
        // Tracked while the erase request still exists, so the set goes from one request to two
        // and back to one, and the maintenance actions are not enabled between the stages. A null
        // result is ignored by track.
        track(guard, next);
    });
}

// Confirms first, since changes not stored in a preset are lost. The request is tracked, and its
// lambda keeps both the name and the request: the name for the text, the request for the error
// code at the time of failure.
void ManagerDeviceActions::resetAudioState(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    const QString name = device->displayName();
    if (!PxaGui::Prompter::instance().confirm(
            m_window, QMessageBox::Question, tr("Reset Audio State"),
            tr("Resetting audio state on %1 will lose all changes not saved to a preset.").arg(name),
            tr("Perform Reset")))
        return;
    Pxa::AbstractRequest *request = device->resetFlash(EraseAudioState);
    track(device, request);
    connect(request, &Pxa::AbstractRequest::failed, this, [this, request, name](Reason reason) {
        showResetAudioStateFailure(name, request->errorCode(), reason);
    });
}

// Chooses the way to refresh by what the entry offers: its sync manager if it has one, otherwise a
// query on the serial port. A device with neither gets just a log line, and the user sees nothing.
// The order matters, because a serial device with a sync manager must use the manager.
void ManagerDeviceActions::refreshDevice(const ManagerDeviceEntry *entry)
{
    if (!entry || !entry->device())
        return;
    if (Pxl::SyncManagerBase *manager = entry->syncManager())
        manager->resyncDemandedCategories(true);
    else if (entry->device()->connectionInfo().isSerial() && m_deviceManager)
        m_deviceManager->queryDeviceDataOnSerialPort(entry->serialPort());
    else
        qCWarning(PxaGui::lcViews) << "refreshDevice is not implemented for this type";
}

// Works over a serial connection only and needs the device manager's exchanger to send through.
// The command is queued directly rather than as a request, so it is not tracked, the maintenance
// actions stay enabled, and no failure box follows.
void ManagerDeviceActions::switchToFirmwareUpload(const ManagerDeviceEntry *entry)
{
    if (!entry || !entry->device())
        return;
    // The connection is copied, and both the log line and the command factory use that copy
    // instead of asking the device again.
    const Pxa::ConnectionInfo connection = entry->device()->connectionInfo();
    if (!connection.isSerial() || !m_deviceManager || !m_deviceManager->slipExchanger()) {
        qCWarning(PxaGui::lcViews) << "switch to fwu: Device is offline.";
        return;
    }
    qCDebug(PxaGui::lcViews) << "Triggering FWU on" << connection.serialPortName();
    // Sent once over the port; the device answers by leaving its normal mode.
    Pxa::V2DeviceCommandFactory factory(connection);
    m_deviceManager->slipExchanger()->queueCmd(factory.reboot(false));
}

// Does not take ownership here and accepts null. Without a helper, the guided update and the
// upload from a file do nothing, and resetDeviceToGeneric checks the firmware version by itself
// and just informs the user.
void ManagerDeviceActions::setFirmwareUpdateHelper(FirmwareUpdateUIHelper *helper)
{
    m_firmwareHelper = helper;
}

void ManagerDeviceActions::startGuidedFirmwareUpdate(const ManagerDeviceEntry *entry)
{
    if (!entry || !entry->device() || !m_firmwareHelper)
        return;
    m_firmwareHelper->updateFirmware(entry->device());
}

// Lets the user pick a file and installs it in one of two ways: as a secure update through the
// device, or through the removable drive of a device on a serial connection. Each way has its own
// file filter and remembers its last file under its own settings key.
void ManagerDeviceActions::uploadFirmwareFromFile(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device || !m_firmwareHelper)
        return;
    const Pxa::ConnectionInfo connection = device->connectionInfo();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QSettings settings;
    auto *direct = qobject_cast<Pxa::DirectlyConnectedDevice *>(device);
    // Every device that is not on a serial port takes the secure way. One on a serial port takes
    // it just when it is directly connected and its data passes the type and firmware test;
    // otherwise the removable drive is used.
    const bool secure = !connection.isSerial() || (direct && Pxl::isType154OrDaOrMinFirmware(device->deviceData()));
    if (secure) {
        const QString path = PxaGui::Prompter::instance().openFileName(
            m_window, tr("Choose Firmware..."), settings.value(QStringLiteral("sfwuFnam"), desktop).toString(),
            tr("Secure Firmware Update (*.sfwu)"), nullptr);
        // An empty path means the user cancelled the file dialog; the remembered path stays as it
        // was.
        if (path.isEmpty())
            return;
        // The path is stored only when the helper reports success. After a failure the next dialog
        // opens at the last file that worked, or on the desktop if there has been none.
        if (m_firmwareHelper->updateWithFile(direct ? direct : device, path, Pxa::FirmwareVersionNumber()))
            settings.setValue(QStringLiteral("sfwuFnam"), path);
        return;
    }
    const QString path = PxaGui::Prompter::instance().openFileName(
        m_window, tr("USB Firmware Update"), settings.value(QStringLiteral("firmwareFnam"), desktop).toString(),
        tr("Firmware (*.bin);;Secure Firmware Update (*.sfwu)"), nullptr);
    if (path.isEmpty())
        return;
    if (m_firmwareHelper->updateViaRemovableDrive(connection, path))
        settings.setValue(QStringLiteral("firmwareFnam"), path);
}

// True means the caller may go on. A device without a preset syncer, or one whose active preset
// has no unsaved changes, passes without a question; otherwise the user's answer decides. The
// caller supplies the text and the button label, so the question names the action about to happen.
bool ManagerDeviceActions::mayDiscardChanges(Pxa::Device *device, const QString &text, const QString &discardText)
{
    if (!device->presetListSyncer || !device->presetListSyncer->activeDirty())
        return true;
    return PxaGui::Prompter::instance().confirm(m_window, QMessageBox::Question,
                                                tr("Discard Changes to Current Preseet?"), text, discardText);
}

// Applies just to devices whose preset syncer is of the user-preset kind; for others the cast
// gives null and the call ends silently. Unsaved changes are confirmed first, and a null request
// means there is nothing to wait for.
void ManagerDeviceActions::returnToEncoderSetting(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    auto *syncer = device ? qobject_cast<Pxa::PresetListSyncerUserBase *>(device->presetListSyncer) : nullptr;
    if (!syncer)
        return;
    qCDebug(PxaGui::lcViews).noquote() << "Returning" << syncer->logPrefix() << "to encoder setting...";
    if (!mayDiscardChanges(device, tr("Returning to encoder setting discards all changes made to the current preset."),
                           tr("Return to Encoder and Discard Changes")))
        return;
    Pxa::AbstractRequest *request = syncer->returnToEncoderSetting();
    if (!request)
        return;
    // This action is in the maintenance list, so the request is tracked like the others there. Its
    // failure uses the preset recall report.
    track(device, request);
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request](Reason reason) { showPresetRecallFailure(request, reason); });
}

// Takes the device itself, as the model's signal supplies it, and works with any preset syncer.
// The checks run in the same order as in returnToEncoderSetting: syncer, unsaved changes, then the
// request, which may be null.
void ManagerDeviceActions::recallPreset(Pxa::Device *device, const Pxa::PresetInfoList::Index &index)
{
    if (!device || !device->presetListSyncer)
        return;
    qCDebug(PxaGui::lcViews).noquote() << "Recalling preset" << index << "on" << device->toString() << "...";
    if (!mayDiscardChanges(device,
                           tr("Switching Preset will irrevocably discard the unsaved changes made to the current "
                              "preset."),
                           tr("Switch Preset and Discard Changes")))
        return;
    Pxa::AbstractRequest *request = device->presetListSyncer->recallPreset(index, 0);
    if (!request)
        return;
    // The request is not tracked, so isBusy does not count a recall and the maintenance actions
    // remain enabled during it.
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request](Reason reason) { showPresetRecallFailure(request, reason); });
}

// One method for two menu actions. The flag selects the title, the question and the range
// together, so that what the user agrees to is what gets erased: with true just the user settings,
// with false all data. No is the default answer.
void ManagerDeviceActions::eraseFlash(const ManagerDeviceEntry *entry, bool userSettingsOnly)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    const QString name = device->displayName();
    const QString title = userSettingsOnly ? tr("Reset Flash") : tr("Erase Flash");
    const QString text =
        (userSettingsOnly ? tr("Erase all user settings on %1?") : tr("Erase all data on %1?")).arg(name);
    if (PxaGui::Prompter::instance().message(m_window, QMessageBox::Question, title, text,
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    Pxa::AbstractRequest *request = device->resetFlash(userSettingsOnly ? EraseUserSettings : EraseAll);
    track(device, request);
    // The error code is read when the failure arrives, because the request has none to give while
    // it is still running. The name was copied earlier and does not depend on the device.
    connect(request, &Pxa::AbstractRequest::failed, this, [this, request, name](Reason reason) {
        showEraseFlashFailure(name, request->errorCode(), reason);
    });
}

// Besides asking, this warns about effects outside the device: other devices may be left with
// incomplete controllers, and the output level may jump. The single-argument arg() is enough
// because the text has one placeholder.
void ManagerDeviceActions::eraseCustomControllers(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    const QString name = device->displayName();
    // The question is rich text: the device's name is escaped in it.
    if (!PxaGui::Prompter::instance().confirm(
            m_window, QMessageBox::Question, tr("Erase Custom Controllers"),
            tr("Erase all Custom Controllers on %1? This may leave the Custom Controllers in an incomplete state on "
               "other devices. Also, don't forget to <b>turn off all input signals</b>, as sudden changes in output "
               "level may occur.")
                .arg(name.toHtmlEscaped()),
            tr("Erase Them!"), Qt::RichText))
        return;
    Pxa::AbstractRequest *request = device->resetFlash(EraseCustomControllerArea);
    track(device, request);
    connect(request, &Pxa::AbstractRequest::failed, this, [this, request, name](Reason reason) {
        showEraseCustomControllersFailure(name, request->errorCode(), reason);
    });
}

// Turns a click on a table row into a sync action, depending on the state the model reports for
// that row. Everything comes from the index's roles, so an invalid index or a row without a sync
// manager yields a null manager and ends the call.
void ManagerDeviceActions::onDeviceTableClicked(const QModelIndex &index)
{
    const auto available =
        index.data(DeviceOverviewModel::SyncAvailableRole).value<DeviceOverviewModel::SyncAvailable>();
    // The model hands out the manager as a plain QObject pointer inside a QVariant, so it has to
    // be cast back to the manager interface.
    auto *manager = qobject_cast<Pxl::AbstractSyncManager *>(
        index.data(DeviceOverviewModel::SyncManagerRole).value<QObject *>());
    if (!manager)
        return;
    switch (available) {
    case DeviceOverviewModel::MayRetry:
        manager->resyncDemandedCategories(false);
        break;
    case DeviceOverviewModel::MayTakeOver:
        // Taking over affects a connection somebody else may be using, so it happens only after
        // the user agrees. A plain retry needs no question.
        if (askTakeOverConnection(manager->device(), m_window))
            manager->takeOverAndResync();
        break;
    case DeviceOverviewModel::No:
        break;
    }
}

// Starts from the text for an unexpected failure and replaces parts of it for the two expected
// ones. A reason added later is therefore reported as critical with its number, without a change
// here.
void ManagerDeviceActions::showIdentifyFailure(Pxa::AbstractRequest *request, Reason reason)
{
    const QString name = nameOf(deviceOf(request));
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString title = tr("Identify Device Failed");
    QString text = tr("Something strange happened while trying to identify \"%1\". It probably didn't work "
                      "(technical reason #%2). Please contact our support team.")
                       .arg(name, QString::number(int(reason)));
    // A rejection keeps the general title and changes the icon and the text. A timeout replaces
    // all three.
    if (reason == Pxa::AbstractRequest::Rejected) {
        icon = QMessageBox::Warning;
        text = tr("\"%1\" rejected our request to identify itself. (Error %2)")
                   .arg(name, QString::number(codeOf(request)));
    } else if (reason == Pxa::AbstractRequest::TimedOut) {
        icon = QMessageBox::Warning;
        title = tr("Identify Device Timeout");
        text = tr("We couldn't get an answer from \"%1\" to our request to identify itself.").arg(name);
    }
    PxaGui::Prompter::instance().message(m_window, icon, title, text, QMessageBox::Close, QMessageBox::Close);
}

// Serves both recallPreset and returnToEncoderSetting. The first three texts are only marked for
// translation, as showRequestFailure translates them, while the last is translated here. Mixing up
// the two forms would leave a text untranslated.
void ManagerDeviceActions::showPresetRecallFailure(Pxa::AbstractRequest *request, Reason reason)
{
    showRequestFailure(m_window, QT_TRANSLATE_NOOP("ManagerDeviceActions", "Preset Recall Failed"),
                       QT_TRANSLATE_NOOP("ManagerDeviceActions",
                                         "\"%1\" rejected our request to recall the preset. (Error %2)"),
                       QT_TRANSLATE_NOOP("ManagerDeviceActions",
                                         "We couldn't get an answer from \"%1\" to our preset recall request."),
                       tr("Oops! Looks like there is an application error. The preset recall on \"%1\" probably "
                          "didn't work (technical reason #%2). Please contact support."),
                       request, reason);
}

// Connected to the model's setInputFailed signal, so the request was started elsewhere. The
// device's name and error code have to come from the request, as nothing was captured beforehand.
void ManagerDeviceActions::showInputSwitchFailure(Pxa::AbstractRequest *request, Reason reason)
{
    showRequestFailure(m_window, QT_TRANSLATE_NOOP("ManagerDeviceActions", "Input Switch Failed"),
                       QT_TRANSLATE_NOOP("ManagerDeviceActions",
                                         "\"%1\" rejected our request to switch the input. (Error %2)"),
                       QT_TRANSLATE_NOOP("ManagerDeviceActions",
                                         "We couldn't get an answer from \"%1\" to our request to switch the input."),
                       tr("The input switch on \"%1\" failed for a technical reason (technical reason #%2). Please "
                          "contact our support team."),
                       request, reason);
}

// Differs from showRequestFailure in two ways that keep it separate: each outcome has its own
// title, and a rejection is shown as critical rather than as a warning.
void ManagerDeviceActions::showRebootFailure(Pxa::AbstractRequest *request, Reason reason)
{
    const QString name = nameOf(deviceOf(request));
    switch (reason) {
    case Pxa::AbstractRequest::Rejected:
        PxaGui::Prompter::critical(m_window, tr("Failed Triggering Reboot"),
                                   tr("\"%1\" rejected our request to reboot. (Error %2)")
                                       .arg(name, QString::number(codeOf(request))));
        break;
    case Pxa::AbstractRequest::TimedOut:
        PxaGui::Prompter::warning(m_window, tr("Reboot Command Timed Out"),
                                  tr("Received no answer from \"%1\" to our request to reboot.").arg(name));
        break;
    default:
        PxaGui::Prompter::critical(m_window, tr("Application Error while Triggering Reboot"),
                                   tr("An unexpected error occurred. Our request to reboot \"%1\" probably didn't "
                                      "have any effect (technical reason #%2). ")
                                       .arg(name, QString::number(int(reason))));
        break;
    }
}

// Reports failures that come from the device manager's syncing and not from a click, so the kind
// selects the title and text. A null device is allowed and gives an empty name.
void ManagerDeviceActions::showSyncFailure(Pxa::Device *device, Pxl::SyncFail kind, Reason reason)
{
    const QString reasonText = Pxa::AbstractRequest::failureReasonText(reason);
    const QString name = nameOf(device);
    QString title;
    QString text;
    // The cases are plain numbers for the values of SyncFail, so reordering that enum would
    // silently pair failures with the wrong texts. Kinds 3 to 5 name the device, the others give
    // the reason as text.
    switch (int(kind)) {
    case 0:
        title = tr("Failed Selecting Input");
        text = tr("An error occurred when trying to select input: %1").arg(reasonText);
        break;
    case 1:
        title = tr("Failed Setting Name");
        text = tr("An error occurred when trying to set name: %1").arg(reasonText);
        break;
    case 2:
        title = tr("Failed Sending Master Gain");
        text = tr("An error occurred when trying to send Master Gain: %1").arg(reasonText);
        break;
    case 3:
        title = tr("Failed Uploading User Preset");
        text = tr("The preset could not be uploaded to %1.").arg(name);
        break;
    case 4:
        title = tr("Failed Uploading Imported Preset");
        text = tr("The preset could not be uploaded to %1.").arg(name);
        break;
    case 5:
        title = tr("Failed Uploading Imported Preset");
        text = tr("The base preset could not be obtained from \"%1\".").arg(name);
        break;
    case 6:
        title = tr("Failed Recalling Preset");
        text = tr("An error occurred when trying to recall preset: %1").arg(reasonText);
        break;
    case 7:
        title = tr("Failed Recalling New Preset");
        text = tr("An error occurred when trying to recall the new preset: %1").arg(reasonText);
        break;
    default:
        // A kind outside 0 to 7 is dropped without a box; a new one needs its own case to become
        // visible.
        return;
    }
    PxaGui::Prompter::critical(nullptr, title, text);
}

// Like the three reports after it, this pairs a table of texts with showMaintenanceFailure. It
// takes the name and code as values, so it does not touch the device or the request.
void ManagerDeviceActions::showEraseFlashFailure(const QString &name, Pxa::DeviceErrorCode code, int reason)
{
    // Static is fine although the language may change, because the table holds just the marked
    // source texts; the translation is looked up each time a box is shown.
    static const ReportTexts texts = {
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Error Erasing Flash"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Timeout Erasing Flash"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "\"%1\" rejected our request to erase the flash memory. (Error %2)"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions",
                          "We couldn't get an answer from \"%1\" to our request to erase the flash memory."),
        QT_TRANSLATE_NOOP("ManagerDeviceActions",
                          "Something went wrong while trying to erase flash on %1. (technical reason #%2). "),
    };
    showMaintenanceFailure(m_window, texts, name, QString::number(code.code), reason);
}

// The unexpected-failure text has the name as %1 and the reason as %2, so a code of 5 shows up
// only after a rejection, as "(Error 5)".
void ManagerDeviceActions::showEraseCustomControllersFailure(const QString &name, Pxa::DeviceErrorCode code,
                                                             int reason)
{
    static const ReportTexts texts = {
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Error Erasing Custom Controllers"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Timeout Erasing Custom Controllers"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions",
                          "\"%1\" rejected our request to erase the Custom Controllers. (Error %2)"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions",
                          "We couldn't get an answer from \"%1\" to our request to erase all Custom Controllers."),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Something went wrong while trying to erase all Custom Controllers "
                                                  "on %1. (technical reason #%2). "),
    };
    showMaintenanceFailure(m_window, texts, name, QString::number(code.code), reason);
}

// Reached from resetAudioState after its request has failed. The reason is a plain int, so a value
// without a case of its own still ends up in the critical box with its number.
void ManagerDeviceActions::showResetAudioStateFailure(const QString &name, Pxa::DeviceErrorCode code, int reason)
{
    static const ReportTexts texts = {
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Error Resetting Audio State"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Timeout Resetting Audio State"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "\"%1\" rejected our request to reset the audio state. (Error %2)"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions",
                          "We couldn't get an answer from \"%1\" to our request to reset the audio state."),
        QT_TRANSLATE_NOOP("ManagerDeviceActions",
                          "Something went wrong while trying to reset the audio state on %1. (technical reason #%2). "),
    };
    showMaintenanceFailure(m_window, texts, name, QString::number(code.code), reason);
}

// Covers the first stage of the reset only, which is why each text can say that the model
// information is unchanged. Failures of the second stage are reported through the callback given
// to resetDeviceDataToGeneric.
void ManagerDeviceActions::showResetToGenericFailure(const QString &name, Pxa::DeviceErrorCode code, int reason)
{
    static const ReportTexts texts = {
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Error Resetting Device To Generic"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Timeout Resetting Device To Generic"),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "\"%1\" rejected our request to erase the flash memory. (%2) Model "
                                                  "information was left unchanged."),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "We couldn't get an answer from \"%1\" to our request to erase the "
                                                  "flash memory. Model information was left unchanged."),
        QT_TRANSLATE_NOOP("ManagerDeviceActions", "Something went wrong while trying to erase flash on %1. (technical "
                                                  "reason #%2). Model information was left unchanged."),
    };
    // Passes the code as text, not as a number as the other reports do. The rejection text
    // accordingly has a bare (%2) without the word Error.
    showMaintenanceFailure(m_window, texts, name, code.toString(), reason);
}

// Uses one critical box for each reason and puts the reason's own text on a second line. The
// device's error code is not shown.
void ManagerDeviceActions::showRemovePinFailure(const QString &name, int reason)
{
    PxaGui::Prompter::instance().message(
        m_window, QMessageBox::Critical, tr("Remove PIN Protection failed on \"%1\"").arg(name),
        tr("Failed to unset the PIN on \"%1\":\n%2").arg(name, Pxa::AbstractRequest::failureReasonText(reason)),
        QMessageBox::Close, QMessageBox::Close);
}

// The flag tells which way the attempt went: true when the device was locked and should have been
// unlocked. toggleLock passes the old lock state, so a locked device gives "Failed to unlock" and
// an unlocked one "Failed to lock".
void ManagerDeviceActions::showToggleLockFailure(const QString &name, bool unlocked, int reason)
{
    PxaGui::Prompter::instance().message(m_window, QMessageBox::Critical,
                                         tr("Toggle UI Lock Failed on \"%1\"").arg(name),
                                         tr("Failed to %1 the device UI on \"%2\":\n%3")
                                             .arg(unlocked ? tr("unlock") : tr("lock"), name,
                                                  Pxa::AbstractRequest::failureReasonText(reason)),
                                         QMessageBox::Close, QMessageBox::Close);
}

// Needs a device but not an online one. The dialog lives on the stack and exec() blocks until it
// is closed, so the pointer to the vendor names stays valid for the dialog's whole life.
void ManagerDeviceActions::showDeviceInfo(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    DeviceInfoDialog dialog(device, &m_vendorNames, m_window);
    dialog.exec();
}

// Opens only for a device that is online. An entry without a device takes the same way out, so the
// log line about being offline appears in that case too.
void ManagerDeviceActions::openModelInfo(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device || !device->isOnline()) {
        qCWarning(PxaGui::lcViews) << "open model info: Device is offline.";
        return;
    }
    ModelInfoDialog dialog(device, m_window);
    dialog.exec();
}

// Has the same online check as openModelInfo, and also lends the dialog the vendor names so that
// ids can be matched with them.
void ManagerDeviceActions::openVendorData(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device || !device->isOnline()) {
        qCWarning(PxaGui::lcViews) << "open vendor data: Device is offline.";
        return;
    }
    VendorDataDialog dialog(device, &m_vendorNames, m_window);
    dialog.exec();
}

// Uses the same table of names as the device info and vendor data dialogs, so an entry added in
// the constructor is available to all three.
void ManagerDeviceActions::openVendorId(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device || !device->isOnline()) {
        qCWarning(PxaGui::lcViews) << "change vendor id: Device is offline.";
        return;
    }
    VendorIdDialog dialog(device, &m_vendorNames, m_window);
    dialog.exec();
}

// Does not ask for the device to be online. Setting a PIN happens entirely in the dialog, whereas
// removePin sends its command from this class.
void ManagerDeviceActions::openSetPin(const ManagerDeviceEntry *entry)
{
    Pxa::Device *device = entry ? entry->device() : nullptr;
    if (!device)
        return;
    Ovu::SetPasswordDialog dialog(device, m_window);
    dialog.exec();
}

// Leaves the windows to m_monitoringWindows, which this object owns. A null device, as from an
// entry without one, is ignored.
void ManagerDeviceActions::openMonitoring(Pxa::Device *device)
{
    if (device)
        m_monitoringWindows->open(device);
}

// Keeps one window per device: an existing window is brought to the front, otherwise a new one is
// made. Without a sync manager for the device nothing opens, since the window is built on it.
void ManagerDeviceActions::openUserPresetManager(Pxa::Device *device)
{
    Pxl::SyncManagerBase *manager = m_deviceManager && device ? m_deviceManager->syncManager(device) : nullptr;
    if (!manager)
        return;
    if (UserPresetManagerWindow *existing = userPresetManagerWindow(device)) {
        PxaGui::bringToFront(existing);
    } else {
        auto *window = new UserPresetManagerWindow(manager, m_deviceManager->userPresetListModel(device), m_window);
        connect(window, &UserPresetManagerWindow::deviceDoctorRequested, this,
                &ManagerDeviceActions::deviceDoctorRequested);
        window->show();
        // Stored as a guarded pointer. If the window is destroyed, the entry stays but reads as
        // null, and the next call creates a new window and overwrites the entry.
        m_userPresetWindows.insert(device, window);
    }
    // Runs for a new window and for one brought to the front, so either way opening the manager
    // asks for a sync.
    manager->resyncDemandedCategories(false);
}

// Null both for a device that never had a window and for one whose window has been destroyed;
// callers need not tell these apart. value() does not add an entry for an unknown device.
UserPresetManagerWindow *ManagerDeviceActions::userPresetManagerWindow(Pxa::Device *device) const
{
    return m_userPresetWindows.value(device).data();
}

void ManagerDeviceActions::openEncoderSimulation(const ManagerDeviceEntry *entry)
{
    // Only a demo beam-steering amplifier has an encoder to set by hand.
    auto *device = qobject_cast<Pxl::BsaMockDevice *>(entry ? entry->device() : nullptr);
    // The cast also yields null when there is no entry, so this one test covers a missing entry, a
    // missing device and a device of another type.
    if (!device)
        return;
    EncoderSimulationDialog dialog(device, m_window);
    dialog.exec();
}
