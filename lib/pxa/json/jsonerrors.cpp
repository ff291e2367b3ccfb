/*
 * Builds the JSON configuration errors by passing a file name or JSON position and a detail text
 * to ConfigurationError.
 */
#include "pxa/json/jsonerrors.h"

namespace Pxa {

ConfigFileNotFoundError::ConfigFileNotFoundError(const QString &fileName)
    : ConfigurationError(fileName, QStringLiteral("Failed to open config file"))
{
}

ConfigurationErrorJP::ConfigurationErrorJP(const QString &jsonPath, const QString &detail)
    : ConfigurationError(jsonPath, detail)
{
}

} // namespace Pxa
