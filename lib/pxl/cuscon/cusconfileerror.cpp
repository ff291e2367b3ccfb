#include "pxl/cuscon/cusconfileerror.h"

namespace Pxl {
namespace Cus {

CusConFileError::CusConFileError(const QString &path, const QString &reason)
    : Pxa::Exception(QStringLiteral("Cannot write %1: %2").arg(path, reason))
{
}

} // namespace Cus
} // namespace Pxl
