#pragma once

#include <QString>

#include "pxa/identity/devicedata.h"
#include "pxa/identity/firmwareversionnumber.h"

class QAction;
class QObject;
class AbstractControllerWindow;

namespace Pxa {
class Device;
}

// What the manager window asks of the controller module: whether a device can
// have a controller window, whether its firmware and preset library are recent
// enough for it, and the window itself. The controller module implements it;
// the manager holds it as an optional service and offers controller windows
// only when it is there.
class AbstractConWindowFactory
{
public:
    virtual ~AbstractConWindowFactory();

    // Creates the controller window over the device's sync manager, with the
    // device entry's "Manage User Presets..." action for its toolbar; applies the
    // style sheet given by setWindowStyleSheet, keeps the window from being
    // deleted on close, shows it and returns it without parent (the caller owns it).
    virtual AbstractControllerWindow *createControllerWindow(QObject *syncManager, QAction *userPresetsAction) = 0;

    // True when the factory opens controller windows for the device's type; the
    // second value is the device's firmware version.
    virtual bool handlesDeviceType(const Pxa::DeviceData &data, const Pxa::FirmwareVersionNumber &firmware) const = 0;

    // True when the device's firmware is too old for the controller module.
    virtual bool isFirmwareTooOld(const Pxa::Device *device) const = 0;

    // True when the preset library on the device is older than the one the
    // program offers; the manager then offers the library update first.
    virtual bool presetLibUpdateNeeded(const Pxa::Device *device) const = 0;

    // The style sheet that every controller window created from now on gets.
    virtual void setWindowStyleSheet(const QString &styleSheet) = 0;

    // The module title that the firmware question names for the device.
    virtual QString windowTitle(const Pxa::Device *device) const = 0;

    // True when the factory has a virtual device manager to show; then
    // showWindowNormal shows it.
    virtual bool offersVirtualDeviceManager() const = 0;
    virtual void showWindowNormal() = 0;
};
