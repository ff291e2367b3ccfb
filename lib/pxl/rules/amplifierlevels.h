#pragma once

#include <QtGlobal>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class AmplifierCharacteristic;
class DPreset;
class PresetDescription;
}

namespace Pxl {

// The amplifier characteristic of the preset's context, or null.
const Pxa::AmplifierCharacteristic *amplifierCharacteristic(const Pxa::DPreset &preset);
int contextDeviceTypeId(const Pxa::DPreset &preset);
quint64 requiredHardwareFeatures(const Pxa::DPreset &preset);
int firTapCapacity(const Pxa::DPreset &preset);
int effectiveOutputCount(const Pxa::DPreset &preset);
int effectiveOutputCount(const Pxa::PresetDescription &description,
                         const Pxa::AmplifierCharacteristic *characteristic);
int dacOutputIndex(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress);
void updateOutputAmplifierData(Pxa::DPreset &preset);
void adaptHardwareOutputs(Pxa::DPreset &preset);
double amplifierMaxLevelDbu(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress);
double outputOverallGainDb(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress);
void setAmplifierMaxLevelDbu(Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress, double levelDbu);

} // namespace Pxl
