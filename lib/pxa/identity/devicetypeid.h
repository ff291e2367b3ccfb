#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace Pxa {

// Model family and variant of a device, as the device reports it. Registered
// with the type registry under the name "Pxa::DeviceTypeId" for signals.
using DeviceTypeId = quint16;

} // namespace Pxa
