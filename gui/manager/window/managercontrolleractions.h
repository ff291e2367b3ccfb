#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <memory>

class AbstractControllerWindow;
class AbstractConWindowFactory;
class DeviceOverviewModel;
class FirmwareUpdateUIHelper;
class ManagerDeviceEntry;
class QEvent;
class QWidget;

namespace Pxa {
class Device;
}

// What the device table's rows ask of the controller module: the controller
// window of a device (made on the first request through the window factory
// and kept for the rest of the run, after the firmware and preset-library
// tests), the input settings, and the preset-library update and upload.
//
// The window owns one and connects it to its overview model; the window is
// the parent of the module's dialogs. None of the services is owned.
//
// Whether a device's controller window is open is kept here alone: the
// device's checkable controller action follows it (followWindow) whenever
// a window shows, hides, is made, refused or deleted.
class ManagerControllerActions : public QObject
{
    Q_OBJECT

public:
    ManagerControllerActions(DeviceOverviewModel *overview, FirmwareUpdateUIHelper *firmwareHelper,
                             AbstractConWindowFactory *factory, QWidget *window);
    ~ManagerControllerActions() override;

    // Connects the overview model's controller, input and preset-library requests.
    void connectSignals();

    // The device's controller window once it was opened, else null.
    AbstractControllerWindow *controllerWindow(const Pxa::Device *device) const;
    // True while any controller window is visible.
    bool isAnyWindowVisible() const;
    // Whether the device's controller window is shown, or waits for the
    // preset-library update that comes before it.
    bool isWindowOpen(const Pxa::Device *device) const;
    // Deletes the controller windows; they work on the devices' sync managers.
    void closeWindows();

public slots:
    // The controller action of a device row: on checks the firmware and the
    // preset library and opens the window; off hides it.
    void toggleControllerWindow(const ManagerDeviceEntry *entry, bool on);
    // The device entry's controller window: shown (un-minimised and raised)
    // when it exists, else created through the window factory.
    void openControllerWindow(const ManagerDeviceEntry *entry);
    // What follows the preset-library update that preceded a controller window:
    // result 2 opens the window; any other opens it only when the library no
    // longer needs the update, else unchecks the controller action.
    void presetLibUpdateFinished(const ManagerDeviceEntry *entry, int result);
    // The input settings dialog of the controller module, window-modal over the window.
    void openInputConfiguration(const ManagerDeviceEntry *entry);
    // The preset-library dialogs: the library the program carries, or one
    // from a file the user picks.
    void openPresetLibUpdate(const ManagerDeviceEntry *entry);
    void openPresetLibUpload(const ManagerDeviceEntry *entry);

protected:
    // Has the controller action follow a window that shows or hides.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Checks the device's controller action exactly while its window is open.
    void followWindow(const Pxa::Device *device);

    QPointer<DeviceOverviewModel> m_overview;
    QPointer<FirmwareUpdateUIHelper> m_firmwareHelper;
    AbstractConWindowFactory *m_factory;
    QWidget *m_window;
    // One controller window per device, from its first opening on.
    QHash<const Pxa::Device *, std::shared_ptr<AbstractControllerWindow>> m_windows;
    // Devices whose window waits for the preset-library update dialog.
    QSet<const Pxa::Device *> m_opening;
    // Set while an action follows its window.
    bool m_following = false;
};
