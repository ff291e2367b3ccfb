/*
 * Registers DesignerPresetAddr as a metatype once, through a function-local static's initializer.
 */
#include "pxl/designer/designerpresetaddr.h"

namespace Zor {

void registerDesignerPresetAddrMetaType()
{
    static const int id = qRegisterMetaType<DesignerPresetAddr>("Zor::DesignerPresetAddr");
    Q_UNUSED(id)
}

} // namespace Zor
