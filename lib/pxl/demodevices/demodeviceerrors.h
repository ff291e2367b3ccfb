#pragma once

#include <QString>

#include "pxa/core/exception.h"

namespace Pxl {

// Errors of the demo devices.

// The device type names no kind of demo device (no preset type).
class UnknownDemoDeviceType : public Pxa::Exception
{
public:
    explicit UnknownDemoDeviceType(int deviceTypeId);
};

// Every unique id of demo devices has been given out.
class DemoDeviceIdsExhausted : public Pxa::Exception
{
public:
    DemoDeviceIdsExhausted();
};

} // namespace Pxl
