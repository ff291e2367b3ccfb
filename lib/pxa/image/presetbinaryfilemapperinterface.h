#pragma once

#include <QByteArray>
#include <QString>

namespace Pxa {

class DPreset;

// What the rest of the program calls on a preset image mapper. A mapper is
// created for one conversion and deleted after it.
class PresetBinaryFileMapperInterface
{
public:
    virtual ~PresetBinaryFileMapperInterface();

    // A new preset built from the image, owned by the caller; throws
    // TreeImportFailure.
    virtual DPreset *readImage(const QByteArray &bytes) = 0;
    // The image of the preset; throws TreeExportFailure or the tree's errors.
    virtual QByteArray writeImage(const DPreset &preset) = 0;
    // A copy of the image with the preset name replaced.
    virtual QByteArray patchPresetName(const QByteArray &bytes, const QString &name) = 0;
};

} // namespace Pxa
