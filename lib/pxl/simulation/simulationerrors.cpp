#include "pxl/simulation/simulationerrors.h"

namespace Pxl {

UnknownSimulatedDeviceType::UnknownSimulatedDeviceType(int deviceTypeId)
    : Pxa::Exception(QStringLiteral("No simulated device for device type %1").arg(deviceTypeId))
{
}

SimulatedDeviceIdsExhausted::SimulatedDeviceIdsExhausted()
    : Pxa::Exception(QStringLiteral("No unique id left for a simulated device"))
{
}

} // namespace Pxl
