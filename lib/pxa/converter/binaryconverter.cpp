#include "pxa/converter/binaryconverter.h"

#include <memory>

#include "pxa/cuscon/cusconerrors.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/image/abstractpresetpreprocessor.h"
#include "pxa/image/binarymapperbase.h"
#include "pxa/image/genericbinaryfile.h"
#include "pxa/image/presetbinaryfilemapperinterface.h"
#include "pxa/cuscon/cusconvaluecodec.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/deviceconfigrepo.h"

namespace Pxa {

namespace {

// Reads the header in place: the image keeps sharing the caller's bytes.
quint32 presetTypeIdOf(const QByteArray &image)
{
    const GenericBinaryFile file(image);
    return file.fileBlock().presetTypeId();
}

} // namespace

BinaryConverter::BinaryConverter(const DeviceConfigRepo *repository, QObject *parent)
    : QObject(parent), m_repository(repository)
{
}

BinaryConverter::~BinaryConverter() = default;

// The repository hands out the mapper as its BinaryMapperBase; every family
// mapper also implements the mapper interface.
PresetBinaryFileMapperInterface *BinaryConverter::mapperFor(int presetTypeId) const
{
    BinaryMapperBase *base = m_repository ? m_repository->binaryMapperForPti(presetTypeId) : nullptr;
    if (!base)
        return nullptr;
    auto *mapper = dynamic_cast<PresetBinaryFileMapperInterface *>(base);
    if (!mapper)
        delete base;
    return mapper;
}

DPreset *BinaryConverter::presetFromBinary(const QByteArray &image) const
{
    const quint32 pti = presetTypeIdOf(image);
    std::unique_ptr<PresetBinaryFileMapperInterface> mapper(mapperFor(int(pti)));
    if (!mapper)
        throw TreeImportFailure(QStringLiteral("Preset has unsupported type id: %1").arg(pti));
    return mapper->readImage(image);
}

void BinaryConverter::requireReadableImage(const QByteArray &image) const
{
    GenericBinaryFile::requireWholeImage(image);
    const std::unique_ptr<DPreset> preset(presetFromBinary(image));
}

QByteArray BinaryConverter::binaryFromPreset(const DPreset &preset) const
{
    const int pti = preset.presetTypeId();
    std::unique_ptr<PresetBinaryFileMapperInterface> mapper(mapperFor(pti));
    if (!mapper)
        throw TreeExportFailure(QStringLiteral("Unsupported PTI for binary export: %1").arg(pti));
    return mapper->writeImage(preset);
}

QVector<QByteArray> BinaryConverter::binariesFromPreset(const DPreset &preset, const DeviceData &deviceData,
                                                        const AbstractPresetPreprocessor &preprocessor) const
{
    const QList<DPreset *> parts = preprocessor.preprocess(preset, deviceData);
    QVector<QByteArray> images;
    auto release = [&] {
        for (DPreset *p : parts)
            p->deleteLater();
    };
    try {
        if (parts.isEmpty()) {
            images.append(binaryFromPreset(preset));
        } else {
            for (const DPreset *part : parts)
                images.append(binaryFromPreset(*part));
        }
    } catch (...) {
        release();
        throw;
    }
    release();
    return images;
}

QByteArray BinaryConverter::patchPresetName(const QByteArray &image, const QString &name) const
{
    const quint32 pti = presetTypeIdOf(image);
    std::unique_ptr<PresetBinaryFileMapperInterface> mapper(mapperFor(int(pti)));
    if (!mapper)
        throw TreeImportFailure(QStringLiteral("Patch name failed: PTI %1 unsupported").arg(pti));
    return mapper->patchPresetName(image, name);
}

const DeviceConfigRepo &BinaryConverter::encodingRepository() const
{
    if (!m_repository)
        throw IllegalCusConValue(QStringLiteral("No item descriptions for custom-controller values"));
    return *m_repository;
}

QByteArray BinaryConverter::cusConValuesToBinary(const CusConValues &values) const
{
    return CusConValueCodec::cusConValuesToBinary(values, encodingRepository());
}

std::optional<CusConValues> BinaryConverter::cusConValuesFromBinary(const QByteArray &bytes) const
{
    if (!m_repository)
        return std::nullopt;
    return CusConValueCodec::cusConValuesFromBinary(bytes, *m_repository);
}

QByteArray BinaryConverter::ctlValuesToBinary(const QList<CusConCtlValue> &values) const
{
    return CusConValueCodec::ctlValuesToBinary(values, encodingRepository());
}

std::optional<QList<CusConCtlValue>> BinaryConverter::ctlValuesFromBinary(const QByteArray &bytes) const
{
    if (!m_repository)
        return std::nullopt;
    return CusConValueCodec::ctlValuesFromBinary(bytes, *m_repository);
}

QByteArray BinaryConverter::ctlValuePayload(const CusConCtlValue &value) const
{
    return CusConValueCodec::ctlValuePayload(value, encodingRepository());
}

std::optional<QVariant> BinaryConverter::ctlValueFromPayload(const QByteArray &payload, quint8 type,
                                                             int presetTypeId) const
{
    if (!m_repository)
        return std::nullopt;
    return CusConValueCodec::ctlValueFromPayload(payload, type, *m_repository, presetTypeId);
}

QByteArray BinaryConverter::eqBandsToBinary(const CusConEqValue &bands) const
{
    return CusConValueCodec::eqBandsToBinary(bands, encodingRepository());
}

std::optional<CusConEqValue> BinaryConverter::eqBandsFromBinary(const QByteArray &bytes, int bandCount) const
{
    if (!m_repository)
        return std::nullopt;
    return CusConValueCodec::eqBandsFromBinary(bytes, bandCount, *m_repository);
}

} // namespace Pxa
