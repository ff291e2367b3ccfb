#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "common/modules/abstractconwindowfactory.h"

class QWidget;

namespace Pxl {
class DCRUniversal;
class DeviceManager;
class FirmwareRepositoryUniversal;
class ScenarioConfiguration;
class SpeakerLibrary;
namespace Cus {
class Manager;
}
} // namespace Pxl

namespace TarnixCon {
class MockDeviceDialog;
}

// The controller module as the manager window sees it: controller windows
// for second-generation amplifiers (device type 176), their firmware and
// preset-library checks, the input and output settings dialogs, the scenario
// tool's add-channel wizard and the demo-device dialog. Made once by the manager window, its parent.
class KlConWindowFactory : public QObject, public AbstractConWindowFactory
{
    Q_OBJECT
public:
    // The firmware update helper is the manager's; it is handed on to the
    // preset-library update. The speaker library and the custom-controller
    // manager may be null.
    KlConWindowFactory(Pxl::DCRUniversal *deviceConfigRepo, Pxl::SpeakerLibrary *speakerLibrary,
                       Pxl::Cus::Manager *cusConManager,
                       Pxl::FirmwareRepositoryUniversal *firmwareRepository, Pxl::DeviceManager *deviceManager,
                       QObject *firmwareUpdateUiHelper, QWidget *managerWindow);
    ~KlConWindowFactory() override;

    QWidget *createControllerWindow(QObject *syncManager, QAction *controllerAction) override;
    QString windowTitle(const Pxa::Device *device) const override;
    bool needsFirmwareUpdate(const Pxa::Device *device) const override;
    bool needsPresetLibUpdate(const Pxa::Device *device) const override;
    bool handlesDeviceType(const Pxa::DeviceData &data, const Pxa::FirmwareVersionNumber &firmware) const override;
    void setStyleSheet(const QString &styleSheet) override;
    bool providesDialogs() const override;
    QWidget *openInputSettingsFor(QObject *syncManager, QWidget *parent) override;
    QWidget *createInputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> provider, QWidget *parent) override;
    QWidget *createOutputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> provider,
                                        const Pxa::XoverPresetInfoProvider &speakerPresets, QWidget *parent) override;
    QWidget *createAddChannelWizard(std::unique_ptr<Pxl::PresetProvider> provider, const Pxa::TIAddr &channel,
                                    QSharedPointer<Pxl::DsdDddFacade> speakerPresets, QWidget *parent) override;
    QWidget *openPresetLibSingleDeviceUpload(Pxa::Device *device, QWidget *parent) override;
    QWidget *openPresetLibSingleDeviceUpdate(Pxa::Device *device, QWidget *parent) override;
    QWidget *createDddBrowser(QSharedPointer<Pxl::DsdDddFacade> facade, QWidget *parent) override;
    void showDemoDeviceDialog() override;

    // The run's shared definition services: the preset library the program
    // carries, the installed speaker library and the registry the upload of
    // a library file reads with. Not owned; without them the preset-library
    // update has no library to offer.
    void setScenarioConfiguration(Pxl::ScenarioConfiguration *configuration);

    TarnixCon::MockDeviceDialog *demoDeviceDialog() const { return m_demoDeviceDialog; }
    const QString &styleSheet() const { return m_styleSheet; }

private:
    Pxl::DCRUniversal *deviceConfigRepo;
    QPointer<Pxl::SpeakerLibrary> speakerLibrary;
    QPointer<Pxl::Cus::Manager> cusConManager;
    Pxl::FirmwareRepositoryUniversal *firmwareRepository;
    QPointer<Pxl::DeviceManager> deviceManager;
    QPointer<QObject> firmwareUpdateUiHelper;
    QPointer<Pxl::ScenarioConfiguration> scenarioConfiguration;
    TarnixCon::MockDeviceDialog *m_demoDeviceDialog;
    QString m_styleSheet;
};

// The oldest firmware the controller window works with: 0.104.3.10.
Pxa::FirmwareVersionNumber oldestControllerFirmware();
