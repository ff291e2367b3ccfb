#include "pxa/converter/presetimageexporter.h"

#include <QSaveFile>

#include "pxa/core/savefiles.h"
#include "pxa/converter/carraytext.h"

namespace Pxa {

namespace {

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file);
}

} // namespace

PresetImageExporter::PresetImageExporter(const DeviceConfigRepo *repository) : m_converter(repository, nullptr)
{
}

PresetImageExporter::~PresetImageExporter() = default;

bool PresetImageExporter::writeImageFile(const DPreset &preset, const QString &path)
{
    return writeWhole(path, m_converter.binaryFromPreset(preset));
}

bool PresetImageExporter::writeCArrayFile(const DPreset &preset, const QString &path, bool reverse)
{
    return writeWhole(path, cArrayText(m_converter.binaryFromPreset(preset), reverse));
}

} // namespace Pxa
