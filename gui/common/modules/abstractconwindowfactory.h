#pragma once

#include <QSharedPointer>
#include <QString>

#include <memory>

#include "pxa/identity/devicedata.h"
#include "pxa/identity/firmwareversionnumber.h"

class QAction;
class QObject;
class QWidget;

namespace Pxa {
class Device;
class TIAddr;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace Pxl {
class DsdDddFacade;
class PresetProvider;
} // namespace Pxl

// What the manager window (and the scenario tool) ask of the controller
// module: whether a device can have a controller window, whether its firmware
// and preset library are recent enough for it, the window itself, and the
// module's dialogs. The controller module implements it; the manager holds it
// as a service and offers controller windows only when it is there.
//
// Operations with a body are optional: their defaults open nothing, return
// null and release what they were given.
class AbstractConWindowFactory
{
public:
    virtual ~AbstractConWindowFactory();

    // Creates the controller window over the device's sync manager, with one
    // action of the device's menu for its toolbar; applies the style sheet given
    // by setStyleSheet, keeps the window from being deleted on close, shows it
    // and returns it without parent (the caller owns it). Null when the sync
    // manager is not one the module works with.
    virtual QWidget *createControllerWindow(QObject *syncManager, QAction *controllerAction) = 0;

    // The title the controller window shows for the device.
    virtual QString windowTitle(const Pxa::Device *device) const = 0;

    // True when the device's firmware is too old for the controller module.
    virtual bool needsFirmwareUpdate(const Pxa::Device *device) const = 0;

    // True when the preset library on the device is older than the one the
    // program offers; the manager then offers the library update first.
    virtual bool needsPresetLibUpdate(const Pxa::Device *device) const;

    // True when the factory opens controller windows for the device's type; the
    // second value is the device's firmware version.
    virtual bool handlesDeviceType(const Pxa::DeviceData &data, const Pxa::FirmwareVersionNumber &firmware) const = 0;

    // The style sheet that every controller window created from now on gets.
    virtual void setStyleSheet(const QString &styleSheet) = 0;

    // True when the dialog operations below open something.
    virtual bool providesDialogs() const;

    // The input settings of the device behind the sync manager, opened
    // window-modal over the parent.
    virtual QWidget *openInputSettingsFor(QObject *syncManager, QWidget *parent);
    // The input settings of the provider's preset, window-modal over the parent.
    virtual QWidget *createInputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> provider, QWidget *parent);
    // The output settings of the provider's preset; speakerPresets names the
    // speaker presets that the preset's channels refer to.
    virtual QWidget *createOutputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> provider,
                                                const Pxa::XoverPresetInfoProvider &speakerPresets, QWidget *parent);
    // The add-channel wizard over the provider's preset, browsing the speaker
    // presets of speakerPresets: a new channel when channel is empty, else
    // another speaker preset for that channel ("Set Speaker on ..."). Opened
    // window-modal over the parent; it deletes itself on close.
    virtual QWidget *createAddChannelWizard(std::unique_ptr<Pxl::PresetProvider> provider, const Pxa::TIAddr &channel,
                                            QSharedPointer<Pxl::DsdDddFacade> speakerPresets, QWidget *parent);

    // The preset-library upload (a library file the user picks) and update
    // (the library the program carries) of one device.
    virtual QWidget *openPresetLibSingleDeviceUpload(Pxa::Device *device, QWidget *parent);
    virtual QWidget *openPresetLibSingleDeviceUpdate(Pxa::Device *device, QWidget *parent);

    // A browser of the speaker presets of a preset library, not modal.
    virtual QWidget *createDddBrowser(QSharedPointer<Pxl::DsdDddFacade> facade, QWidget *parent);

    // Shows the dialog that makes demo devices.
    virtual void showDemoDeviceDialog();
};
