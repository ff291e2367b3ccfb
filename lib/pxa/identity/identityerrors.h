#pragma once

#include <QString>
#include <QVariant>

#include "pxa/core/exception.h"

namespace Pxa {

// Errors of device identity records.

class IllegalDeviceName : public Exception
{
public:
    explicit IllegalDeviceName(const QString &name);
};

} // namespace Pxa
