/*
 * Sets the preset's delay memory need against one of two fixed capacities.
 */
#include "pxl/dspresources/delaymemresource.h"

#include "pxl/core/devicetypes.h"
#include "pxl/dspresources/resourcecounts.h"
#include "pxl/rules/amplifierlevels.h"

namespace Pxl {

namespace {

constexpr quint64 LargeDelayMemoryFeature = 0x100;

} // namespace

int DelayMemResource::required() const
{
    return requiredDelayMemory(preset());
}

int DelayMemResource::available() const
{
    // Both conditions must hold: the feature bit on another device type still gives 9548.
    const bool large = isZorAmpType(contextDeviceTypeId(preset()))
                       && (requiredHardwareFeatures(preset()) & LargeDelayMemoryFeature);
    return large ? 32304 : 9548;
}

} // namespace Pxl
