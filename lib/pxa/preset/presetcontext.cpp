#include "pxa/preset/presetcontext.h"

namespace Pxa {

PresetContext::PresetContext(QObject *parent)
    : QObject(parent)
{
}

PresetContext::~PresetContext() = default;

DeviceIdentity PresetContext::deviceIdentity() const
{
    return DeviceIdentity();
}

} // namespace Pxa
