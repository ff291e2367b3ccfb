/*
 * Registers PresetAddr as a metatype once, through a function-local static's initializer.
 */
#include "pxl/designer/presetaddr.h"

namespace Zor {

void registerPresetAddrMetaType()
{
    static const int id = qRegisterMetaType<PresetAddr>("Zor::PresetAddr");
    Q_UNUSED(id)
}

} // namespace Zor
