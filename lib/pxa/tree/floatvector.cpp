#include "tree/floatvector.h"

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

} // namespace Pxa
