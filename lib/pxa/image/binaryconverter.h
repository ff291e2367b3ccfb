#pragma once

#include <QByteArray>
#include <QObject>
#include <QVector>

namespace Pxa {

class AbstractPresetPreprocessor;
class DeviceConfigRepo;
class DeviceData;
class DPreset;
class PresetBinaryFileMapperInterface;

// Turns presets into device images and back by their preset type id, through
// the mapper that the repository hands out for that type.
class BinaryConverter : public QObject
{
    Q_OBJECT
public:
    explicit BinaryConverter(const DeviceConfigRepo *repository, QObject *parent = nullptr);
    ~BinaryConverter() override;

    // Throws TreeImportFailure ("Preset has unsupported type id: %1", the
    // header and mapper failures).
    DPreset *presetFromBinary(const QByteArray &image) const;
    // Throws TreeExportFailure ("Unsupported PTI for binary export: %1").
    QByteArray binaryFromPreset(const DPreset &preset) const;
    // One image per part that the preprocessor splits the preset into, or the
    // preset's own image when it is not split.
    QVector<QByteArray> binariesFromPreset(const DPreset &preset, const DeviceData &deviceData,
                                           const AbstractPresetPreprocessor &preprocessor) const;
    // Throws TreeImportFailure ("Patch name failed: PTI %1 unsupported").
    QByteArray patchPresetName(const QByteArray &image, const QString &name) const;

private:
    PresetBinaryFileMapperInterface *mapperFor(int presetTypeId) const;

    const DeviceConfigRepo *m_repository;
};

} // namespace Pxa
