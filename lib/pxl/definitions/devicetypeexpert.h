#pragma once

#include <QPointer>
#include <QString>

namespace Pxa {
class Device;
}

namespace Pxl {

class SpeakerLibrary;

// What the windows ask to name a device for the user.
class DeviceTypeExpert
{
public:
    virtual ~DeviceTypeExpert();
    virtual QString deviceName(const Pxa::Device *device, bool withIdentityText) const = 0;
};

namespace Orv {

// Names devices with the help of the installed speaker library while it
// exists; without it, from the device and the device-type table alone.
class DeviceTypeExpert : public Pxl::DeviceTypeExpert
{
public:
    explicit DeviceTypeExpert(SpeakerLibrary *library);
    ~DeviceTypeExpert() override;

    QString deviceName(const Pxa::Device *device, bool withIdentityText) const override;

private:
    QPointer<SpeakerLibrary> m_library;
};

} // namespace Orv
} // namespace Pxl
