/*
 * Queries and edits for the physical and virtual outputs of a preset, with labels for its
 * channels. Functions that only read a preset take it as const, while the edits take it by mutable
 * reference and change it in place. The repair code uses both sides: a count to turn an output
 * index into an amplifier output number, and edits to fit the preset to the amplifier.
 */
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
class TreeItem;
}

namespace Pxl {

// Counts and tests.
bool isPhysicalOutput(const Pxa::TreeItem *output);
bool isPhysicalOutputAt(const Pxa::DPreset &preset, int i);
bool isOutputOff(const Pxa::DPreset &preset, int i);
int physicalOutputCount(const Pxa::DPreset &preset);
// With 2 leading virtual outputs, the repair code treats output[3] as amplifier output 1.
int leadingVirtualOutputCount(const Pxa::DPreset &preset);
int trailingVirtualOutputCount(const Pxa::DPreset &preset);
QSet<int> userInputIdFamily(int inputType);
QSet<int> inputSourceSet(int inputType);
bool inputTypesCompatible(const Pxa::DPreset &preset, const Pxa::TIAddr &a, const Pxa::TIAddr &b);
QList<Pxa::TIAddr> crossoverFirAddressPair(const QString &tag, int a, int b);

// Labels.
QString channelLabel(const Pxa::DPreset &preset, const Pxa::TIAddr &channel);
QString inputChannelLabel(const Pxa::DPreset &preset, int i);
QString outputChannelLabel(const Pxa::DPreset &preset, int i);
QString shortOutputChannelLabel(const Pxa::DPreset &preset, int i);

// Edits.
void addPhysicalOutput(Pxa::DPreset &preset);
void appendVirtualOutput(Pxa::DPreset &preset);
void prependVirtualOutput(Pxa::DPreset &preset);
void removePhysicalOutput(Pxa::DPreset &preset);
void removeLastOutput(Pxa::DPreset &preset);
void removeFirstOutput(Pxa::DPreset &preset);
void setPhysicalOutputCount(Pxa::DPreset &preset, int n);
void resetOutputMap(Pxa::DPreset &preset);
void reapplyOutputRules(Pxa::DPreset &preset);
void reapplyPresetRules(Pxa::DPreset &preset);

} // namespace Pxl
