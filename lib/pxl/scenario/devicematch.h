#pragma once

namespace Pxa {
class Device;
}

namespace Pxl {

class DeviceObject;

// Whether a device found on the network is of the kind the scenario object
// describes: the same identity text (vendor, device type, first model id),
// and, when the object requires model ids, the same model ids in the same
// order. An unknown identity ("0x??:????:????") on either side matches
// nothing.
bool deviceMatchesObject(const Pxa::Device *device, DeviceObject *object);

} // namespace Pxl
