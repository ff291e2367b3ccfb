/*
 * Names devices through deviceDisplayName; the library is held in a QPointer, which becomes null
 * when the library is destroyed, so a call after that passes null.
 */
#include "pxl/definitions/devicetypeexpert.h"

#include "pxl/definitions/devicespecs.h"
#include "pxl/definitions/speakerlibrary.h"

namespace Pxl {

DeviceTypeExpert::~DeviceTypeExpert() = default;

namespace Orv {

DeviceTypeExpert::DeviceTypeExpert(SpeakerLibrary *library) : m_library(library) {}

DeviceTypeExpert::~DeviceTypeExpert() = default;

QString DeviceTypeExpert::deviceName(const Pxa::Device *device, bool withIdentityText) const
{
    return deviceDisplayName(device, m_library.data(), withIdentityText);
}

} // namespace Orv
} // namespace Pxl
