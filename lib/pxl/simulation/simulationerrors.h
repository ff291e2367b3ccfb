#pragma once

#include <QString>

#include "pxa/core/exception.h"

namespace Pxl {

// Errors of the simulated devices.

// The device type names no kind of simulated device (no preset type).
class UnknownSimulatedDeviceType : public Pxa::Exception
{
public:
    explicit UnknownSimulatedDeviceType(int deviceTypeId);
};

// Every unique id of simulated devices has been given out.
class SimulatedDeviceIdsExhausted : public Pxa::Exception
{
public:
    SimulatedDeviceIdsExhausted();
};

} // namespace Pxl
