#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace Pxa {
class MockDevice;
}

namespace Pxl {
class DCRUniversal;
class DeviceManager;
class FirmwareRepositoryUniversal;
class MockDeviceBuilder;
namespace Cus {
class Manager;
}
} // namespace Pxl

// Owns the demo devices: demo amplifiers that the manager shows and
// operates like found devices once demo mode is switched on. At construction
// it builds, with the demo switch, a demo ZOR device from every designer
// project and device definition file ("*.zorp", "*.ddd") of the
// "demo-projects" folder in name order (broken and too old files are logged
// and skipped), then the "DEMO Amp" (a demo second-generation amplifier
// with the firmware the repository offers for it, holding a preset library and
// device presets from ":/demo/demo_amp.json", one of them running), and sends
// the devices the custom controllers of that folder. The devices stay away
// from the device manager until demo mode is first switched on; afterwards
// switching only brings them online or offline.
class DemoDeviceController : public QObject
{
    Q_OBJECT

public:
    // Neither the registry, the device manager nor the repository is owned;
    // the repository is used during construction only. demoSwitch is the
    // start-up option "d3mo".
    DemoDeviceController(Pxl::DCRUniversal *registry, Pxl::DeviceManager *deviceManager,
                         const Pxl::FirmwareRepositoryUniversal *firmwareRepository, bool demoSwitch,
                         QObject *parent = nullptr);
    ~DemoDeviceController() override;

    // The custom-controller manager that is asked for the controller lists of
    // the devices that support custom controllers; none until it exists.
    void setCusConManager(Pxl::Cus::Manager *manager);

    // Online or offline; the first time on also registers the devices with
    // the device manager.
    void setDemoDevicesEnabled(bool on);

    // The demo devices in creation order.
    std::vector<Pxa::MockDevice *> devices() const;
    // The folder whose projects and custom-controller files the demo switch reads: "demo-projects"
    // in the program's folder, the program's folder itself when that is missing.
    static QString demoFolder();

private:
    void loadDemoProject(Pxl::MockDeviceBuilder &builder, const QString &path);
    void sendCustomController(const QString &path);

    Pxl::DCRUniversal *m_registry;
    Pxl::DeviceManager *m_deviceManager;
    QPointer<Pxl::Cus::Manager> m_cusConManager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
    bool m_firstEnablingPending = true;
};
