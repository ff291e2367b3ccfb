#include "pxl/rules/amplifierlevels.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

const Pxa::AmplifierCharacteristic *amplifierCharacteristic(const Pxa::DPreset &preset)
{
    return {};
}

int contextDeviceTypeId(const Pxa::DPreset &preset)
{
    return 0;
}

quint64 requiredHardwareFeatures(const Pxa::DPreset &preset)
{
    return 0;
}

int firTapCapacity(const Pxa::DPreset &preset)
{
    return 0;
}

int effectiveOutputCount(const Pxa::DPreset &preset)
{
    return 0;
}

int effectiveOutputCount(const Pxa::PresetDescription &description, const Pxa::AmplifierCharacteristic *characteristic)
{
    return 0;
}

int dacOutputIndex(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    return 0;
}

void updateOutputAmplifierData(Pxa::DPreset &preset)
{
}

void adaptHardwareOutputs(Pxa::DPreset &preset)
{
}

double amplifierMaxLevelDbu(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    return 0;
}

double outputOverallGainDb(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    return 0;
}

void setAmplifierMaxLevelDbu(Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress, double levelDbu)
{
}

} // namespace Pxl
