#include "pxl/beam/mom.h"

namespace Pxl {
namespace Mom {

int areaTypeMetaTypeId()
{
    static const int id = qMetaTypeId<AreaType>();
    return id;
}

} // namespace Mom
} // namespace Pxl
