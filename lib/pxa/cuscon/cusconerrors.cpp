#include "pxa/cuscon/cusconerrors.h"

namespace Pxa {

IllegalCusConValue::IllegalCusConValue(const QString &text)
    : Exception(QStringLiteral("IllegalCusConValue: %1").arg(text))
{
}

} // namespace Pxa