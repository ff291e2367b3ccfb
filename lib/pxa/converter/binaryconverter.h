#pragma once

#include <QByteArray>
#include <QObject>
#include <QVector>
#include <optional>

#include "pxa/cuscon/cusconvalues.h"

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
    // Refuses with TreeImportFailure bytes that are not one whole image that
    // this converter reads (GenericBinaryFile::requireWholeImage, then the
    // failures of presetFromBinary).
    void requireReadableImage(const QByteArray &image) const;
    // Throws TreeExportFailure ("Unsupported PTI for binary export: %1").
    QByteArray binaryFromPreset(const DPreset &preset) const;
    // One image per part that the preprocessor splits the preset into, or the
    // preset's own image when it is not split.
    QVector<QByteArray> binariesFromPreset(const DPreset &preset, const DeviceData &deviceData,
                                           const AbstractPresetPreprocessor &preprocessor) const;
    // Throws TreeImportFailure ("Patch name failed: PTI %1 unsupported").
    QByteArray patchPresetName(const QByteArray &image, const QString &name) const;

    // Custom-controller value blocks and their parts, in the binary forms of
    // the repository's custom-controller value type (see CusConValueCodec).
    // Decoders give no value for malformed input; encoders throw
    // IllegalItemData or IllegalCusConValue for values they cannot store.
    // Without a repository decoders give no value and encoders throw
    // IllegalCusConValue.
    QByteArray cusConValuesToBinary(const CusConValues &values) const;
    std::optional<CusConValues> cusConValuesFromBinary(const QByteArray &bytes) const;
    QByteArray ctlValuesToBinary(const QList<CusConCtlValue> &values) const;
    std::optional<QList<CusConCtlValue>> ctlValuesFromBinary(const QByteArray &bytes) const;
    QByteArray ctlValuePayload(const CusConCtlValue &value) const;
    std::optional<QVariant> ctlValueFromPayload(const QByteArray &payload, quint8 type, int presetTypeId) const;
    QByteArray eqBandsToBinary(const CusConEqValue &bands) const;
    std::optional<CusConEqValue> eqBandsFromBinary(const QByteArray &bytes, int bandCount) const;

private:
    PresetBinaryFileMapperInterface *mapperFor(int presetTypeId) const;
    const DeviceConfigRepo &encodingRepository() const;

    const DeviceConfigRepo *m_repository;
};

} // namespace Pxa
