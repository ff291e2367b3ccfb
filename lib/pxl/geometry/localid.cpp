#include "pxl/geometry/localid.h"

namespace Pxl {

QString expandLocalId(QString text, const QString &definitionId)
{
    if (!text.startsWith(QLatin1String("~.")))
        return text;
    // Made in one allocation (the text read from a file has no room to grow).
    QString expanded;
    expanded.reserve(definitionId.size() + text.size() - 1);
    expanded.append(definitionId).append(text.midRef(1));
    return expanded;
}

} // namespace Pxl
