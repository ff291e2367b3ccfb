#pragma once

#include <QHostAddress>
#include <QLoggingCategory>
#include <QUdpSocket>
#include <QString>

#include <memory>
#include <vector>

#include "common/style/applicationstyle.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/window/managerservices.h"
#include "pxl/core/metatypes.h"
#include "pxa/devices/mockdevice.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"

// The manager window's services for a test: the registry, 16 MBit of flash and
// the loopback interface with the given device port, never every interface.
inline ManagerServices loopbackManagerServices(Pxl::DCRUniversal *registry, quint16 devicePort)
{
    ManagerServices services;
    services.repository = registry;
    services.flashSizeMbit = 16;
    services.interfaceAddress = QHostAddress(QHostAddress::LocalHost);
    services.devicePort = devicePort;
    return services;
}

// A demo device of the type (firmware 1.0.4.0, vendor 1, the name) kept in
// devices and added to the device manager. It answers within a millisecond,
// as quickly as the demo devices the manager switches on, not with the
// builder's half-second delay.
inline Pxa::MockDevice *addDemoDevice(Pxl::DCRUniversal *registry, Pxl::DeviceManager *manager,
                                           std::vector<std::unique_ptr<Pxa::MockDevice>> &devices, quint16 type,
                                           const QString &name)
{
    Pxl::MockDeviceBuilder builder(registry);
    builder.setDeviceTypeId(type);
    builder.setFirmwareVersion(1, 0, 4, 0);
    builder.setVendorId(1);
    builder.setName(name);
    devices.push_back(builder.build());
    devices.back()->setResponseDelay(1);
    manager->addDevice(devices.back().get());
    return devices.back().get();
}

// What the manager-window tests set up once: debug lines off, the meta types,
// the registry of the embedded configuration, the application style and a
// device port on 127.0.0.1 that nothing answers on (for demo devices).
inline bool setUpManagerWindowTests(std::unique_ptr<Pxl::DCRUniversal> &registry,
                                    std::unique_ptr<QUdpSocket> &silentPort)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Pxl::registerMetaTypes();
    qRegisterMetaType<Pxa::Device *>();
    qRegisterMetaType<const ManagerDeviceEntry *>();
    registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    initApplicationStyle(QString());
    silentPort = std::make_unique<QUdpSocket>();
    return silentPort->bind(QHostAddress(QHostAddress::LocalHost), 0);
}
