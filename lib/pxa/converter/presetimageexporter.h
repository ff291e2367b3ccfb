#pragma once

#include <QString>

#include "pxa/converter/binaryconverter.h"

namespace Pxa {

// Writes a preset's device image to a file, raw or as C source text.
class PresetImageExporter
{
public:
    explicit PresetImageExporter(const DeviceConfigRepo *repository);
    ~PresetImageExporter();

    // Both convert first (conversion failures propagate before the file is
    // touched) and return whether the file was written completely.
    bool writeImageFile(const DPreset &preset, const QString &path);
    bool writeCArrayFile(const DPreset &preset, const QString &path, bool reverse);

private:
    BinaryConverter m_converter;
};

} // namespace Pxa
