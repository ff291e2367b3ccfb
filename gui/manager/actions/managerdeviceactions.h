#pragma once

#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QSet>

#include "manager/firmware/firmwareupdateuihelper.h"
#include "pxa/link/deviceerrorcode.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/rules/vendornames.h"
#include "pxl/sync/syncmanageramp.h"

#include <memory>

class QAbstractItemView;
class QActionGroup;
class QWidget;
class DeviceOverviewModel;
class ManagerDeviceEntry;
class MonitoringWindows;
class UserPresetManagerWindow;

namespace Pxa {
class Device;
}

namespace Pxl {
class DeviceManager;
}

// Carries out the device actions that the manager window's device table offers
// (its rows' action menus and clicks) and reports their failures. The manager
// window owns one and connects it once to its overview model and device table.
//
// While a request of one of the device's maintenance actions runs, those
// actions of the device are disabled, so that no second conflicting request
// starts; they come back as the overview model wants them when it has ended,
// whatever the outcome.
class ManagerDeviceActions : public QObject
{
    Q_OBJECT

public:
    // None of the three is owned; the window is the parent of every box and
    // dialog the actions show.
    ManagerDeviceActions(Pxl::DeviceManager *deviceManager, DeviceOverviewModel *overview, QWidget *window);
    ~ManagerDeviceActions() override;

    // Connects the overview model's request signals that these actions handle,
    // the device manager's synchronisation failures and the device table's clicks.
    void connectSignals(QAbstractItemView *deviceTable);

    // The reset to the generic type needs this firmware: at least 1.0.4.5, or
    // at least 1.0.3.12 and below 1.0.4.0.
    static bool supportsGenericReset(const Pxa::Device *device);
    // True while a maintenance request started here runs on the device.
    bool isBusy(const Pxa::Device *device) const;

    // The firmware updates of the device menu go through the helper; without
    // one (null, not owned) they are not offered.
    void setFirmwareUpdateHelper(FirmwareUpdateUIHelper *helper);
    FirmwareUpdateUIHelper *firmwareUpdateHelper() const { return m_firmwareHelper; }

public slots:
    void identifyDevice(const ManagerDeviceEntry *entry);
    void rebootDevice(const ManagerDeviceEntry *entry);
    void removePin(const ManagerDeviceEntry *entry);
    void toggleLock(const ManagerDeviceEntry *entry);
    void resetDeviceToGeneric(const ManagerDeviceEntry *entry);
    void resetAudioState(const ManagerDeviceEntry *entry);
    void refreshDevice(const ManagerDeviceEntry *entry);
    void switchToFirmwareUpload(const ManagerDeviceEntry *entry);
    // "Update Firmware...": the firmware this software delivers for the device.
    void startGuidedFirmwareUpdate(const ManagerDeviceEntry *entry);
    // "Upload Custom Firmware...": a file the user chooses, through the
    // network or, for a device on a serial port, through its removable drive.
    void uploadFirmwareFromFile(const ManagerDeviceEntry *entry);
    void returnToEncoderSetting(const ManagerDeviceEntry *entry);
    void recallPreset(Pxa::Device *device, const Pxa::PresetInfoList::Index &index);
    void eraseFlash(const ManagerDeviceEntry *entry, bool userSettingsOnly);
    void eraseCustomControllers(const ManagerDeviceEntry *entry);
    void onDeviceTableClicked(const QModelIndex &index);

    // The per-device dialogs, run modally with the window as parent; those that
    // talk to the device only while it is online.
    void showDeviceInfo(const ManagerDeviceEntry *entry);
    void openModelInfo(const ManagerDeviceEntry *entry);
    void openVendorData(const ManagerDeviceEntry *entry);
    void openVendorId(const ManagerDeviceEntry *entry);
    void openSetPin(const ManagerDeviceEntry *entry);
    // The device's monitoring window: made on the first request, shown again
    // (and brought to the front) on the next.
    void openMonitoring(Pxa::Device *device);
    MonitoringWindows *monitoringWindows() const { return m_monitoringWindows.get(); }
    // The device's user preset window: made on the first request, brought to
    // the front on the next; either way the device is asked to bring its
    // demanded categories in step.
    void openUserPresetManager(Pxa::Device *device);
    UserPresetManagerWindow *userPresetManagerWindow(Pxa::Device *device) const;

signals:
    // A user preset manager window asks to repair its device.
    void deviceDoctorRequested(Pxa::Device *device);

public:
    // The encoder setting of a demo beam-steering amplifier, run modally;
    // nothing for any other device.
    void openEncoderSimulation(const ManagerDeviceEntry *entry);
    // Vendor ids and their names, as the device dialogs show them.
    const Pxl::VendorNameMap &vendorNames() const { return m_vendorNames; }

    // Failure reports of requests whose device the request names.
    void showIdentifyFailure(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason);
    void showPresetRecallFailure(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason);
    void showInputSwitchFailure(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason);
    void showRebootFailure(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason);
    void showSyncFailure(Pxa::Device *device, Pxl::SyncFail kind, Pxa::AbstractRequest::FailureReason reason);

    // Failure reports of the maintenance requests, with what they kept of the
    // device when the request was made.
    void showEraseFlashFailure(const QString &name, Pxa::DeviceErrorCode code, int reason);
    void showEraseCustomControllersFailure(const QString &name, Pxa::DeviceErrorCode code, int reason);
    void showResetAudioStateFailure(const QString &name, Pxa::DeviceErrorCode code, int reason);
    void showResetToGenericFailure(const QString &name, Pxa::DeviceErrorCode code, int reason);
    void showRemovePinFailure(const QString &name, int reason);
    void showToggleLockFailure(const QString &name, bool unlocked, int reason);

private:
    struct Busy
    {
        QActionGroup *group = nullptr;
        QSet<QObject *> running;
    };

    // Disables the device's maintenance actions until the request is gone.
    void track(Pxa::Device *device, QObject *request);
    void untrack(Pxa::Device *device, QObject *request);
    Busy &busyOf(Pxa::Device *device);
    // The PIN command with the flags, sent to every component.
    Pxa::AbstractRequest *sendPinCommand(Pxa::Device *device, quint8 flags);
    // Asks to discard unsaved changes of the device's current preset; true
    // when there are none or the user agreed.
    bool mayDiscardChanges(Pxa::Device *device, const QString &text, const QString &discardText);

    Pxl::DeviceManager *m_deviceManager;
    QPointer<DeviceOverviewModel> m_overview;
    QPointer<QWidget> m_window;
    QHash<const Pxa::Device *, Busy> m_busy;
    Pxl::VendorNameMap m_vendorNames;
    std::unique_ptr<MonitoringWindows> m_monitoringWindows;
    QPointer<FirmwareUpdateUIHelper> m_firmwareHelper;
    QHash<Pxa::Device *, QPointer<UserPresetManagerWindow>> m_userPresetWindows;
};
