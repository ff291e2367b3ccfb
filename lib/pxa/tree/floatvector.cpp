#include "pxa/tree/floatvector.h"

namespace Pxa {

int floatVectorTypeId()
{
    static const int id = [] {
        const int typeId = qRegisterMetaType<FloatVector>("FloatVector");
        if (!QMetaType::hasRegisteredComparators(typeId))
            QMetaType::registerComparators<FloatVector>();
        return typeId;
    }();
    return id;
}

FloatVector floatVectorOf(const QVariant &value)
{
    const int id = floatVectorTypeId();
    if (value.userType() == id || value.canConvert(id))
        return value.value<FloatVector>();
    return FloatVector();
}

} // namespace Pxa
