#include "pxl/geometry/localid.h"

namespace Pxl {

QString expandLocalId(QString text, const QString &definitionId)
{
    if (text.startsWith(QLatin1String("~.")))
        text.replace(0, 1, definitionId);
    return text;
}

} // namespace Pxl
