#pragma once

#include <functional>

#include "pxa/image/biquadblock.h"

namespace Pxa {

class IirFilter;
class PresetDescription;
class TreeItem;

// Stores a filter's design in count slots slot(0), slot(1), ...: slot i
// holds section i of the design, marked valid and active (no EQ mark) with
// the section's type, frequency and quality in their binary forms; a slot
// beyond the design's sections, and every slot when there is no design
// (null), is marked valid and inactive.
void writeDesignedSections(const IirFilter *design, int count, const PresetDescription &description,
                           const std::function<BiquadBlock(int)> &slot);

// Stores one crossover "filter" item as designed second-order sections in the
// EQ slots slot(0), slot(1), ... of its output: an inactive filter takes no
// slot; an active one takes (order + 1) / 2 slots, each marked valid and
// active (no EQ mark) with the section's type, frequency and quality in
// their binary forms, or valid and inactive where the design has no section.
// Returns the number of slots taken. A design that the filter code refuses
// fails with TreeExportFailure.
int writeCrossoverSections(const TreeItem *filter, const PresetDescription &description, double sampleRate,
                           const std::function<BiquadBlock(int)> &slot);

} // namespace Pxa
