#pragma once

#include <QString>
#include <QVariant>

#include "pxa/core/exception.h"

namespace Pxa {

// Errors of JSON configuration files.

class ConfigFileNotFoundError : public ConfigurationError
{
public:
    explicit ConfigFileNotFoundError(const QString &fileName);
};

// Configuration error at a position of a JSON document; the position is passed
// in its text form.
class ConfigurationErrorJP : public ConfigurationError
{
public:
    ConfigurationErrorJP(const QString &jsonPath, const QString &detail);
};

} // namespace Pxa
