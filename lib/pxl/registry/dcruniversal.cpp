#include "pxl/registry/dcruniversal.h"
#include "pxl/core/metatypes.h"

#include <QMetaType>
#include <QtDebug>

#include "pxa/tree/treeerrors.h"
#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/limits/modellimits.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/converter/presetimagemappers.h"
#include "pxa/rqbin/rqbinpresetpreprocessor.h"
#include "pxa/image/trivialpresetpreprocessor.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/devicetypes.h"
#include "pxl/rules/developerpresetdescription.h"
#include "pxl/rules/userpresetdescription.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"

namespace Pxl {

DCRUniversal::DCRUniversal(const ConfigFiles &files, const QDir &directory, QObject *parent)
    : Pxa::DeviceConfigRepo(parent)
    , m_modelLimits(std::make_unique<Pxa::ModelLimits>())
{
    Pxa::ModelLimits *limits = m_modelLimits.get();
    m_descriptions[0] = std::make_unique<DeveloperPresetDescription>();
    m_descriptions[1] = std::make_unique<DeveloperPresetDescription>();
    m_descriptions[2] = std::make_unique<DeveloperPresetDescription>();
    m_descriptions[3] = std::make_unique<UserPresetDescription>(limits);
    m_descriptions[4] = std::make_unique<Pxa::PresetDescription>(nullptr);
    m_descriptions[5] = std::make_unique<Pxa::PresetDescription>(nullptr);
    m_descriptions[6] = std::make_unique<Pxa::PresetDescription>(nullptr);
    m_descriptions[7] = std::make_unique<DeveloperPresetDescription>();
    m_descriptions[8] = std::make_unique<Pxa::PresetDescription>(limits);

    m_trivialPreprocessor = std::make_unique<Pxa::TrivialPresetPreprocessor>();
    m_rqPreprocessor = std::make_unique<RqBin::PresetPreprocessor>(this);
    m_converter = new Pxa::BinaryConverter(this, this);

    registerMetaTypes();

    if (!files.modelLimits.isEmpty())
        m_modelLimits->load(directory.absoluteFilePath(files.modelLimits));

    const QString descriptionFiles[DescriptionCount] = {
        files.zor, files.mv7, files.norb2, files.zorUser, files.virtualMatrix,
        files.rq, files.gesk, files.daXover, files.daGlobal};
    try {
        Pxa::PresetDescriptionReader reader;
        reader.readBaseFile(directory.absoluteFilePath(files.base));
        for (int i = 0; i < DescriptionCount; ++i)
            reader.readFile(directory.absoluteFilePath(descriptionFiles[i]), m_descriptions[size_t(i)].get());
    } catch (const Pxa::PresetDescriptionError &e) {
        qFatal("%s", e.what());
    }

    loadDeviceTypeNames();
}

DCRUniversal::~DCRUniversal() = default;

int DCRUniversal::descriptionSlot(int pti)
{
    switch (pti) {
    case 6500:
        return 0;
    case 2000:
        return 1;
    case 6401:
        return 2;
    case 6501:
        return 3;
    case 6502:
    case 6504:
        return 4;
    case 250:
    case 251:
    case 360:
        return 5;
    case 252:
        return 6;
    case 4000:
        return 7;
    case 4001:
    case 4003:
        return 8;
    default:
        return -1;
    }
}

Pxa::PresetDescription *DCRUniversal::presetDescriptionForPti(int presetTypeId) const
{
    const int slot = descriptionSlot(presetTypeId);
    return slot < 0 ? nullptr : m_descriptions[size_t(slot)].get();
}

Pxa::BinaryMapperBase *DCRUniversal::binaryMapperForPti(int presetTypeId) const
{
    // A new mapper per call, owned by the caller; null for a type without a
    // description or without a binary form.
    return Pxa::createPresetImageMapper(presetTypeId, presetDescriptionForPti(presetTypeId));
}

Pxa::AbstractPresetPreprocessor *DCRUniversal::presetPreprocessorForDeviceType(int deviceTypeId) const
{
    const int pti = presetTypeIdForDeviceType(deviceTypeId);
    if (pti == 251 || pti == 252)
        return m_rqPreprocessor.get();
    return m_trivialPreprocessor.get();
}

Pxa::PresetDescription *DCRUniversal::presetDescriptionForDeviceType(int deviceTypeId) const
{
    return presetDescriptionForPti(presetTypeIdForDeviceType(deviceTypeId));
}

Pxa::PresetDescription *DCRUniversal::globalPresetDescriptionForDeviceType(int deviceTypeId) const
{
    return presetDescriptionForPti(globalPresetTypeIdForDeviceType(deviceTypeId));
}

QByteArray DCRUniversal::emptyPresetXml(int presetTypeId) const
{
    std::unique_ptr<Pxa::DPreset> preset(createPreset(presetTypeId, nullptr));
    return Pxa::presetToXmlBytes(preset.get());
}

} // namespace Pxl
