/*
 * Defines the abstract link's destructor out of line; it releases nothing itself.
 */
#include "pxl/libraries/presetlibrarydevicelink.h"

namespace Pxl {

PresetLibraryDeviceLink::~PresetLibraryDeviceLink() = default;

} // namespace Pxl
