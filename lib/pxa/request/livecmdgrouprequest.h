#pragma once

#include "pxa/link/livecmdgroup.h"

namespace Pxa {

class Device;
class SimpleCommandRequest;

// A new request, not yet started, that sends the group to the device in one
// live-command message; it finishes when the device answers. The caller
// connects its signals and starts it.
SimpleCommandRequest *makeLiveCmdGroupRequest(Device *device, const LiveCmdGroup &group);

} // namespace Pxa
