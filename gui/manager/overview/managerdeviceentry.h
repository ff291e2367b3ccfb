#pragma once

#include <QMetaType>
#include <QSerialPortInfo>
#include <QVector>

class QAction;
class QMenu;
class DeviceOverviewModel;

namespace Pxa {
class Device;
}
namespace Pxl {
class SyncManagerBase;
}

// One row of the device overview: the device and the 32 actions through which
// the user asks for maintenance operations on it. The action indexes are fixed;
// the overview model hands actions out by index.
class ManagerDeviceEntry
{
public:
    enum ActionIndex {
        Separator0 = 0,
        Separator1 = 1,
        ResetMenu = 2,
        DeviceInfo = 3,
        UpdateFirmware = 4,
        UploadCustomFirmware = 5,
        SwitchToFirmwareUpload = 6,
        UpdatePresetLib = 7,
        UploadPresetLib = 8,
        UploadDdd = 9,
        UploadDesignerProject = 10,
        ForceResync = 11,
        ChangeVendorId = 12,
        SendVendorData = 13,
        EditModelInfo = 14,
        Controller = 15,
        EraseFlash = 16,
        ResetFlash = 17,
        ResetAudioState = 18,
        EraseCustomControllers = 19,
        ResetToGeneric = 20,
        Reboot = 21,
        ManageUserPresets = 22,
        Identify = 23,
        Monitor = 24,
        ReturnToEncoderSetting = 25,
        EncoderSimulation = 26,
        ConfigureInput = 27,
        RestoreConsistency = 28,
        SetPin = 29,
        RemovePin = 30,
        LockScreen = 31,
        ActionCount = 32,
    };

    ManagerDeviceEntry(Pxa::Device *device, DeviceOverviewModel *model);
    ~ManagerDeviceEntry();
    ManagerDeviceEntry(const ManagerDeviceEntry &) = delete;
    ManagerDeviceEntry &operator=(const ManagerDeviceEntry &) = delete;

    DeviceOverviewModel *model() const { return m_model; }
    Pxa::Device *device() const { return m_device; }
    const QVector<QAction *> &actions() const { return m_actions; }
    QAction *action(int index) const { return m_actions.value(index); }
    QMenu *resetMenu() const { return m_resetMenu; }
    // The 25 actions of the Menu column, in menu order.
    QList<QAction *> menuActions() const;

    // A null port for a device reached over the network.
    QSerialPortInfo serialPort() const;
    // Asked of the device manager each time; null for a device without one.
    Pxl::SyncManagerBase *syncManager() const;

private:
    void createActions();

    DeviceOverviewModel *m_model;
    Pxa::Device *m_device;
    QVector<QAction *> m_actions;
    QMenu *m_resetMenu = nullptr;
};

Q_DECLARE_METATYPE(const ManagerDeviceEntry *)
