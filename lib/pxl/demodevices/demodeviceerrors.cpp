/*
 * Builds the message texts of the demo device errors, inserting the rejected type number into the
 * first.
 */
#include "pxl/demodevices/demodeviceerrors.h"

namespace Pxl {

UnknownDemoDeviceType::UnknownDemoDeviceType(int deviceTypeId)
    : Pxa::Exception(QStringLiteral("No demo device for device type %1").arg(deviceTypeId))
{
}

DemoDeviceIdsExhausted::DemoDeviceIdsExhausted()
    : Pxa::Exception(QStringLiteral("No unique id left for a demo device"))
{
}

} // namespace Pxl
