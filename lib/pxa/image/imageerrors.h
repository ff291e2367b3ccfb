#pragma once

#include <QString>
#include <QVariant>

#include "pxa/core/exception.h"

namespace Pxa {

// Errors of preparing presets for their images.

class PresetUnprocessingError : public Exception
{
public:
    PresetUnprocessingError(int number, const QString &text);
};

class PresetIncompatible : public Exception
{
public:
    PresetIncompatible(const QString &preset, const QString &device, const QString &reason);
};

} // namespace Pxa
