#pragma once

#include <QString>
#include <QVariant>

#include "pxa/core/exception.h"

namespace Pxa {

// Errors of custom-controller values.

class IllegalCusConValue : public Exception
{
public:
    explicit IllegalCusConValue(const QString &text);
};

} // namespace Pxa
