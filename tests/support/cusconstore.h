#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QTest>

#include <memory>
#include <vector>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/request/devicerequest.h"
#include "pxa/request/retrievecusconlistrequest.h"
#include "pxa/request/submitcuscondefinitionrequest.h"
#include "pxa/request/submitcusconvaluerequest.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/requestoutcome.h"

// Custom controllers put onto (demo) devices through the real requests, for
// tests that start from devices which already hold a controller. Each waits for
// its request's end (at most 5 s) and tells whether it finished.

inline bool runToEnd(Pxa::DeviceRequest *request)
{
    Outcome o;
    watch(request, o);
    request->send();
    if (!QTest::qWaitFor([&o]() { return o.finished + o.failed > 0; }, 5000))
        return false;
    return o.finished == 1;
}

// Stores the device's share of a controller.
inline bool storeCusConDefinition(Pxa::Device *device, const QSharedPointer<Pxa::CusConDefinition> &definition)
{
    return runToEnd(new Pxa::SubmitCusConDefinitionRequest(device, definition));
}

// Stores the controller's values on the device.
inline bool storeCusConValues(Pxa::Device *device, const Pxa::CusConDefinition &definition,
                              const Pxa::CusConValues &values)
{
    return runToEnd(new Pxa::SubmitCusConValueRequest(device, definition.listEntry(), values));
}

// The first entry of the device's controller list (64 bytes), empty when the
// list could not be read.
inline QByteArray firstCusConListEntry(Pxa::Device *device)
{
    auto *request = new Pxa::RetrieveCusconListRequest(device);
    QByteArray entry;
    QObject::connect(request, &Pxa::AbstractRequest::finished,
                     [&entry, request]() { entry = request->pages().value(0).value(0); });
    return runToEnd(request) ? entry : QByteArray();
}

// Demo second-generation amplifiers (type 176) that answer after 1 ms, each
// added to the device manager: the devices a controller is spread over.
inline std::vector<std::unique_ptr<Pxa::MockDevice>> demoAmplifiers(Pxl::DCRUniversal *registry,
                                                                        Pxl::DeviceManager *manager, int count)
{
    Pxl::MockDeviceBuilder builder(registry);
    builder.setDeviceTypeId(176);
    std::vector<std::unique_ptr<Pxa::MockDevice>> devices;
    for (int i = 0; i < count; ++i) {
        devices.push_back(builder.build());
        devices.back()->setResponseDelay(1);
        manager->addDevice(devices.back().get());
    }
    return devices;
}
