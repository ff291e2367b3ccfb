#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <array>
#include <memory>

#include "pxa/repo/deviceconfigrepo.h"

namespace Pxa {
class ModelLimits;
}

namespace Pxa {
class BinaryConverter;
}

namespace Pxl {

// The application's device-type registry: owns the preset description of every
// preset type, read once from the embedded configuration files, and the model
// limits; maps device types to preset types. Built once at start-up and only
// read afterwards.
class DCRUniversal : public Pxa::DeviceConfigRepo
{
    Q_OBJECT
public:
    // Configuration files, relative to the configuration folder.
    struct ConfigFiles
    {
        QString base = QStringLiteral("system_base.fax");
        QString zor = QStringLiteral("dsp.fax");               // 6500
        QString mv7 = QStringLiteral("dsp1.fax");              // 2000
        QString norb2 = QStringLiteral("dsp2.fax");            // 6401
        QString zorUser = QStringLiteral("dsp_user.fax");      // 6501
        QString virtualMatrix = QStringLiteral("virtual_matrix.fax"); // 6502, 6504
        QString rq = QStringLiteral("rq.fax");                 // 250, 251, 360
        QString gesk = QStringLiteral("gesk.fax");             // 252
        QString daXover = QStringLiteral("dsp_amp_xover.fax"); // 4000
        QString daGlobal = QStringLiteral("dsp_amp_global.fax"); // 4001, 4003
        QString modelLimits = QStringLiteral("model_config.json");
    };

    // A configuration error ends the program with a fatal log of its text; an
    // error in the model limits file is thrown to the caller.
    DCRUniversal(const ConfigFiles &files, const QDir &directory, QObject *parent = nullptr);
    ~DCRUniversal() override;

    Pxa::PresetDescription *presetDescriptionForPti(int presetTypeId) const override;
    Pxa::BinaryMapperBase *binaryMapperForPti(int presetTypeId) const override;
    Pxa::AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int deviceTypeId) const override;

    Pxa::PresetDescription *presetDescriptionForDeviceType(int deviceTypeId) const;
    Pxa::PresetDescription *globalPresetDescriptionForDeviceType(int deviceTypeId) const;

    const Pxa::ModelLimits *modelLimits() const { return m_modelLimits.get(); }
    // The converter between presets and device images of every family.
    Pxa::BinaryConverter *binaryConverter() const { return m_converter; }

    // A default preset document of the type.
    QByteArray emptyPresetXml(int presetTypeId) const;

private:
    enum { DescriptionCount = 9 };
    static int descriptionSlot(int presetTypeId);

    std::unique_ptr<Pxa::ModelLimits> m_modelLimits;
    std::array<std::unique_ptr<Pxa::PresetDescription>, DescriptionCount> m_descriptions;
    std::unique_ptr<Pxa::AbstractPresetPreprocessor> m_trivialPreprocessor;
    std::unique_ptr<Pxa::AbstractPresetPreprocessor> m_rqPreprocessor;
    Pxa::BinaryConverter *m_converter = nullptr;
};

} // namespace Pxl
