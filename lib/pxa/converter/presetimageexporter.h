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
    // The image and its C source together: both files are written completely
    // before either replaces its target, so that a failure (a full disk, a
    // folder that cannot be written) leaves both targets as they were and
    // nothing beside them; *error (when given) names the file and the reason.
    bool writeImageAndCArray(const DPreset &preset, const QString &imagePath, const QString &sourcePath, bool reverse,
                             QString *error = nullptr);

private:
    BinaryConverter m_converter;
};

} // namespace Pxa
