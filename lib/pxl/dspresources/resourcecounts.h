#pragma once

#include <QList>
#include <QSet>

namespace Pxa {
class DPreset;
class TreeItem;
}

namespace Pxl {

// What the outputs of a preset need of the DSP budgets. Groups are sets of
// indexes into the preset's "output" items.

// With device/output-map items one group per item, holding the output it
// names (an index outside the outputs gives none); without, one group per
// physical output that is not off.
QList<QSet<int>> outputGroups(const Pxa::DPreset &preset);
// One group per input source, in ascending source order, of the physical
// outputs whose input type draws from it. An output without an input type
// draws from none.
QList<QSet<int>> delayGroups(const Pxa::DPreset &preset);

// The EQ items that are active or special, plus the biquads of the filters.
int outputBiquads(const Pxa::TreeItem *output);
// The taps of the output's first "crossover-fir" when it is active: the
// number of "fir" values for algorithm 254, else its "taps". An output
// without one needs none.
int outputFirTaps(const Pxa::TreeItem *output);

// The delay memory the preset needs: the group sums of the output delays and
// of the active FIR taps over the delay groups, plus the delays of the inputs
// when inputs have a delay.
int requiredDelayMemory(const Pxa::DPreset &preset);

} // namespace Pxl
