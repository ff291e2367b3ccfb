// The one place where this library's meta types are registered, above every
// area of it.
#include "pxl/core/metatypes.h"

#include <QtGlobal>

#include "pxa/core/metatypes.h"

namespace Pxl {

void registerMetaTypes()
{
    static const bool done = [] {
        Pxa::registerMetaTypes();
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace Pxl
