#pragma once

#include <memory>

#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/presetdescription.h"

// A repository over two small hand-built preset types:
//   100 "amp": configuration/device with name, samplerate, inputs (1..4, each
//       a gain, a mute and 0..10 eq bands) and outputs (1..4, each a gain and
//       2..10 eq bands, two by default); with routing matrix.
//   101 "tiny": configuration/device with a name and one input holding a gain;
//       without routing matrix.
class TestRepository : public Pxa::DeviceConfigRepo
{
public:
    enum { AmpPti = 100, TinyPti = 101 };

    TestRepository();
    ~TestRepository() override;

    Pxa::PresetDescription *presetDescriptionForPti(int presetTypeId) const override;
    Pxa::BinaryMapperBase *binaryMapperForPti(int) const override { return nullptr; }
    Pxa::AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int) const override { return nullptr; }

private:
    std::unique_ptr<Pxa::PresetDescription> m_amp;
    std::unique_ptr<Pxa::PresetDescription> m_tiny;
};
