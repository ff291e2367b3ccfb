#pragma once

#include <QList>
#include <QPair>
#include <QVector>
#include <QtGlobal>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class AmplifierCharacteristic;
class DPreset;
class PresetDescription;
}

namespace Pxl {

// One entry per hardware output: the amplifier channel (-1 for none) and its
// phase inversion.
using HardwareOutputMap = QList<QPair<int, bool>>;

// The amplifier characteristic of the preset's context, or null when the context
// holds none.
const Pxa::AmplifierCharacteristic *amplifierCharacteristic(const Pxa::DPreset &preset);
int contextDeviceTypeId(const Pxa::DPreset &preset);
quint64 requiredHardwareFeatures(const Pxa::DPreset &preset);
// The number of FIR taps the preset may use.
int firTapCapacity(const Pxa::DPreset &preset);
// The largest number of outputs the preset may have: the schema's maximum,
// limited by the amplifier (no amplifier, no limit beyond the schema).
int effectiveOutputCount(const Pxa::DPreset &preset);
int effectiveOutputCount(const Pxa::PresetDescription &description,
                         const Pxa::AmplifierCharacteristic *characteristic);
// The amplifier output that the output at outputAddress drives.
int dacOutputIndex(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress);
// The amplifier gain in dB that the channel's sound passes through, the one
// the prediction and the FIR design apply: for a physical output, the gain its
// limiter page shows and edits (its extgain, which follows the amplifier's
// channel where the amplifier has a table of them); for any other channel,
// the gain of the amplifier channel its position names, 0 without one; 0 for
// a preset whose context has no amplifier.
double appliedAmplifierGainDb(const Pxa::DPreset &preset, const Pxa::TIAddr &channelAddress);
// appliedAmplifierGainDb of every output, in output order.
QVector<double> appliedOutputGainsDb(const Pxa::DPreset &preset);
// Marks for a new design the stored FIR (computed, algorithm id 3) of every
// output whose applied gain is no longer the one in gainsBefore (taken by
// appliedOutputGainsDb before a change): a stored FIR holds the gain it was
// designed for. Outputs beyond gainsBefore are left alone. Returns whether
// any FIR was marked.
bool resetFirsOfChangedGains(Pxa::DPreset &preset, const QVector<double> &gainsBefore);
// Writes impedance (raised to the amplifier's minimum), maxw, extgain and maxv of
// every output that an amplifier output drives, on the items. Changes nothing
// (and logs why) without an amplifier or when an output is missing.
void updateOutputAmplifierData(Pxa::DPreset &preset);
// Writes one amplifier value (impedance, maxw, extgain, maxv) of the output
// on its item, without the preset's rules; a changed gain or maximum voltage,
// which the output's FIR design reaches its target through, marks a stored
// FIR of that output for a new design, as a write through the preset does.
// Returns whether the value changed.
bool setOutputAmplifierValue(Pxa::DPreset &preset, const Pxa::TIAddr &output, const QString &tag, const QVariant &value);
// Shapes device/hardwareoutput after the amplifier.
void adaptHardwareOutputs(Pxa::DPreset &preset);
// Sets the number of hardware outputs to the map's length and writes each pair,
// through the preset. Changes nothing (and logs why) when the schema cannot hold
// the map.
void applyHardwareOutputMap(Pxa::DPreset &preset, const HardwareOutputMap &map);
// The output's maximum level in dBu: from its maxv when it has one, else the
// amplifier's DAC level.
double amplifierMaxLevelDbu(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress);
// extgain - the amplifier's ADC full scale + the maximum level, in dB.
double outputOverallGainDb(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress);
// Writes the maxv that gives the level, through the preset; the inverse of the
// first case of amplifierMaxLevelDbu.
void setAmplifierMaxLevelDbu(Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress, double levelDbu);

} // namespace Pxl
