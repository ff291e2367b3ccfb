#pragma once

#include <QString>
#include <QVariant>

#include "pxa/core/exception.h"

namespace Pxa {

// Errors of devices.

class ExtensionReplaceFailed : public Exception
{
public:
    explicit ExtensionReplaceFailed(const QString &text);
};

} // namespace Pxa
