#pragma once

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/crossoveredge.h"
#include "pxa/dsp/firdesignparameters.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/tree/tiaddr.h"

#include <memory>

// Filters built from the parameter nodes of a preset tree, and the writers that
// store designed filters back into their nodes. The readers must run where the
// tree may be read; the filters they return are independent of it.
namespace Pxa {

class DPreset;
class TreeItem;

// "device"/"samplerate" as a double: 48000 without a preset or such an item, 0
// when the value is not a number.
double sampleRateOf(const DPreset *preset);

// A bypass on the standard grid when the node's "active" is false; otherwise the
// biquad of an "eq" node or the IIR filter of any other filter node.
std::unique_ptr<Filter> filterFromTreeItem(const TreeItem *node, double sampleRate);
// From "eqtype", "frequency", "gain" and "quality"; an "eqtype" outside 0 .. 10
// throws TreeItemDataOutOfRange.
std::unique_ptr<BiquadFilter> biquadFromTreeItem(const TreeItem *node, double sampleRate);
// From "frequency", "filtertype" (0 low-pass, 1 high-pass; others throw
// TreeItemDataOutOfRange), "characteristic" (its value index) and "order".
std::unique_ptr<IirFilter> iirFilterFromTreeItem(const TreeItem *node, double sampleRate);

FirDesignParameters firDesignParametersFromTreeItem(const TreeItem *node);
// Value i of "window-type": 0 cosine, 1 Planck; others throw TreeItemDataOutOfRange.
int windowTypeAt(const TreeItem *node, int i);

// Type, frequency, gain, quality and "active" = true into an "eq" node.
void writeBiquadToItem(const BiquadFilter &biquad, TreeItem *node);
// "order", "filtertype", "characteristic", "frequency" and "active" = true.
void writeIirToItem(const IirFilter &iir, TreeItem *node);

// The filter's taps, last first, as the item's "FloatVector" value; no filter
// or no taps writes an empty vector.
// A FIR filter from the taps the node holds (last tap first) on the grid,
// zeroDelay passed on; a one-tap unit impulse when the node holds none.
FirFilterPtr firFilterFromTreeItem(const TreeItem *node, const SpectrumGrid &grid, bool zeroDelay);
// Throws std::invalid_argument, leaving the node as it was, for taps that are
// not finite.
void writeFirTapsToItem(const FirFilter *fir, TreeItem *node);

// Edge i of a crossover node (0 high-pass, 1 low-pass).
CrossoverEdge crossoverEdgeFromTreeItem(const TreeItem *node, int i);
// High-pass of edge0 then low-pass of edge1, each only when enabled.
std::shared_ptr<SerialFilter> crossoverFilter(const CrossoverEdge &edge0, const CrossoverEdge &edge1,
                                              double sampleRate);
// The high-pass edge of highPassNode with the low-pass edge of lowPassNode.
std::shared_ptr<SerialFilter> crossoverFilterOf(const TreeItem *lowPassNode, const TreeItem *highPassNode,
                                                double sampleRate);
// A channel's crossover (the node at address) followed by its active EQ bands.
std::shared_ptr<SerialFilter> channelFilterOf(const DPreset *preset, const TIAddr &address);

} // namespace Pxa
