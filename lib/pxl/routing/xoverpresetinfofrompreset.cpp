#include "pxl/routing/xoverpresetinfofrompreset.h"

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"

namespace Pxl {

Pxa::XoverPresetInfoList::Info xoverPresetInfoFromPreset(const Pxa::DPreset &,
                                                         const Pxa::XoverPresetInfoList::Location &)
{
    throw Pxa::Exception(QStringLiteral("xoverPresetInfoFromPreset: not built yet"));
}

} // namespace Pxl
