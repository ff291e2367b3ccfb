#pragma once

#include "pxa/image/abstractpresetpreprocessor.h"

namespace Pxa {
class DeviceConfigRepo;
}

namespace RqBin {

// Splits the preset of a multi-component device by its out-division into one
// part per component and joins the parts read back from the components.
class PresetPreprocessor : public Pxa::AbstractPresetPreprocessor
{
public:
    explicit PresetPreprocessor(const Pxa::DeviceConfigRepo *repository);
    ~PresetPreprocessor() override;

    QList<Pxa::DPreset *> preprocess(const Pxa::DPreset &preset, const Pxa::DeviceData &deviceData) const override;
    Pxa::DPreset *unprocess(const QList<Pxa::DPreset *> &parts, const Pxa::DeviceData &deviceData) const override;

    // The parts of the preset by its /context/out-division, without testing
    // their number.
    static QList<Pxa::DPreset *> split(const Pxa::DPreset &preset);

private:
    const Pxa::DeviceConfigRepo *m_repository;
};

} // namespace RqBin
