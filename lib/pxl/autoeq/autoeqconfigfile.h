#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "pxa/dsp/autoeqconfig.h"

namespace Pxl {

// Auto-EQ parameter files (".aeq"): the parameters of one auto-EQ subsystem
// as JSON through cereal, the record under the root member "AutoEqConfig".

// The file dialogs' entry.
QString autoEqConfigFileFilter();

// Writes the file through a temporary sibling renamed over it at the end;
// throws Pxa::Exception with the reason when it cannot be written.
void writeAutoEqConfigFile(const Pxa::AutoEqConfig &config, const QString &path);
// The document as it is written.
QByteArray autoEqConfigDocument(const Pxa::AutoEqConfig &config);

// Reads a file; empty when it cannot be read, is larger than 1 MiB, is not
// such a document or holds a value the subsystem cannot take; then it logs
// the warning "Auto EQ config <path> not readable: <reason>". Never throws.
std::optional<Pxa::AutoEqConfig> readAutoEqConfigFile(const QString &path);
// The same over the document's bytes; path only names it in the warning.
std::optional<Pxa::AutoEqConfig> readAutoEqConfigDocument(const QByteArray &document, const QString &path);

// The limits of what a subsystem holds.
struct AutoEqConfigLimits
{
    static constexpr qint64 maxFileSize = 1024 * 1024;
    static constexpr int maxNesting = 32;
    static constexpr int maxBands = 20;
};

} // namespace Pxl
