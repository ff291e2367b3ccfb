#include "pxa/converter/presetimageexporter.h"

#include <QSaveFile>

#include "pxa/core/savefiles.h"
#include "pxa/converter/carraytext.h"

namespace Pxa {

PresetImageExporter::PresetImageExporter(const DeviceConfigRepo *repository) : m_converter(repository, nullptr)
{
}

PresetImageExporter::~PresetImageExporter() = default;

bool PresetImageExporter::writeImageFile(const DPreset &preset, const QString &path)
{
    return writeWholeFile(path, m_converter.binaryFromPreset(preset));
}

bool PresetImageExporter::writeCArrayFile(const DPreset &preset, const QString &path, bool reverse)
{
    return writeWholeFile(path, cArrayText(m_converter.binaryFromPreset(preset), reverse));
}

bool PresetImageExporter::writeImageAndCArray(const DPreset &preset, const QString &imagePath,
                                              const QString &sourcePath, bool reverse, QString *error)
{
    const QByteArray image = m_converter.binaryFromPreset(preset);
    const QByteArray source = cArrayText(image, reverse);
    QSaveFile imageFile(imagePath);
    QSaveFile sourceFile(sourcePath);
    QString reason;
    const auto fail = [error, &reason](const QString &path) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    if (!stageSaveFile(imageFile, image, &reason))
        return fail(imagePath);
    if (!stageSaveFile(sourceFile, source, &reason)) {
        imageFile.cancelWriting();
        imageFile.commit();
        return fail(sourcePath);
    }
    if (!imageFile.commit()) {
        reason = imageFile.errorString();
        sourceFile.cancelWriting();
        sourceFile.commit();
        return fail(imagePath);
    }
    if (!sourceFile.commit()) {
        reason = sourceFile.errorString();
        return fail(sourcePath);
    }
    return true;
}

} // namespace Pxa
