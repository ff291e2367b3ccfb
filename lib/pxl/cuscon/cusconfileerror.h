#pragma once

#include <QString>

#include "pxa/core/exception.h"

namespace Pxl {
namespace Cus {

// A controller file that could not be written.
class CusConFileError : public Pxa::Exception
{
public:
    CusConFileError(const QString &path, const QString &reason);
};

} // namespace Cus
} // namespace Pxl
