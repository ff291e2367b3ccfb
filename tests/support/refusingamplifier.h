#pragma once

#include <atomic>
#include <memory>

#include "pxa/devices/mockdeviceerror.h"
#include "pxa/link/abstractheader.h"
#include "pxa/link/basicheader.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"

// A demo second-generation amplifier that can be told to refuse the
// writes (commands without REQ) of one message type with a device error
// code, as a busy or broken device does; otherwise it answers like any
// demo amplifier.
class RefusingAmplifier : public Pxl::Amp2MockDevice
{
public:
    using Pxl::Amp2MockDevice::Amp2MockDevice;

    // Writes of this type are refused with the code; type 0 refuses nothing.
    void refuseType(int type, int errorCode)
    {
        m_errorCode = errorCode;
        m_type = type;
    }

    Answer handleMockCommand(const Pxa::DeviceCommand &command) override
    {
        const int type = m_type;
        if (type != 0 && command.header && command.header->type() == type
            && !command.header->flag(Pxa::BasicHeader::REQ))
            throw Pxa::MockDeviceError(m_errorCode);
        return Pxl::Amp2MockDevice::handleMockCommand(command);
    }

private:
    std::atomic<int> m_type{0};
    std::atomic<int> m_errorCode{0};
};

// A refusing amplifier with the type, data and live preset of the demo
// amplifiers of demoAmplifiers(), added to the device manager.
inline std::unique_ptr<RefusingAmplifier> refusingAmplifier(Pxl::DCRUniversal *registry, Pxl::DeviceManager *manager,
                                                            quint32 uniqueId)
{
    Pxl::MockDeviceBuilder builder(registry);
    builder.setDeviceTypeId(176);
    const std::unique_ptr<Pxa::MockDevice> model = builder.build();
    auto device = std::make_unique<RefusingAmplifier>(model->deviceData(), registry, uniqueId);
    device->setLivePreset(*static_cast<Pxl::Amp2MockDevice *>(model.get())->livePreset());
    device->setResponseDelay(1);
    manager->addDevice(device.get());
    return device;
}
