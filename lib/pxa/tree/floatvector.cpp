/*
 * Gets the FloatVector type id and unpacks variants; both paths register the library's meta types
 * before using the id.
 */
#include "pxa/tree/floatvector.h"
#include "pxa/core/metatypes.h"

namespace Pxa {

int floatVectorTypeId()
{
    registerMetaTypes();
    return qMetaTypeId<FloatVector>();
}

FloatVector floatVectorOf(const QVariant &value)
{
    const int id = floatVectorTypeId();
    if (value.userType() == id || value.canConvert(id))
        return value.value<FloatVector>();
    return FloatVector();
}

} // namespace Pxa
