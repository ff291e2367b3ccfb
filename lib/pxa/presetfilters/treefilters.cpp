/*
 * Reads preset tree nodes into filters and design parameters, and writes designed filters back
 * into nodes. The readers check for a null node, take child values by tag and position, and pass
 * plain numbers to the filter constructors. A channel's filter is a serial chain: the crossover
 * edges come first, then the active EQ bands, with all sections on a grid made from one sample
 * rate. FIR taps are reversed both when read and when written, so a round trip keeps their order.
 */
#include "pxa/presetfilters/treefilters.h"

#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"
#include "pxa/dsp/bypassfilter.h"
#include "pxa/dsp/spectrumhelpers.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/tree/treeutils.h"

#include <QDebug>

namespace Pxa {

namespace {

// Throws before the caller dereferences the node; the text in what names the calling reader in the
// message.
const TreeItem *requireNode(const TreeItem *node, const char *what)
{
    if (!node)
        throw std::invalid_argument(std::string(what) + ": no tree item");
    return node;
}

// The index of a child's value within its value list.
int valueIndexOf(const TreeItem *node, const QString &tag, int n)
{
    const TreeItem *child = node->child(tag, n);
    const QVariant value = child->value();
    // With a description, the value is translated to its number there; otherwise it is taken as an
    // integer directly.
    if (const TreeItemDescription *d = child->description())
        return d->binaryValueFromVariant(value);
    return value.toInt();
}

// Both bounds are inclusive. A value that does not convert to an integer reads as 0, so a lower
// bound of 1, as for "taps", refuses it, while a range of 0 to 1 accepts it as 0.
int checkedInt(const TreeItem *node, const QString &tag, int n, int lo, int hi)
{
    const int v = node->childValue(tag, n).toInt();
    if (v < lo || v > hi)
        throw TreeItemDataOutOfRange(v, tag);
    return v;
}

// A FIR length as the binary formats hold it (16 bits); the tree item itself has
// no range, and a window of that many taps is allocated from it.
int checkedTaps(const TreeItem *node)
{
    return checkedInt(node, QStringLiteral("taps"), 0, 1, 65535);
}

} // namespace

double sampleRateOf(const DPreset *preset)
{
    if (!preset)
        return 48000.0;
    const TreeItem *item = preset->findItem(TIAddr{"device", "samplerate"});
    if (!item)
        return 48000.0;
    const QVariant v = item->value();
    // A stored double is returned as it is; other types are converted below, so the text "96000"
    // gives 96000.0.
    if (v.userType() == QMetaType::Double)
        return v.toDouble();
    bool ok = false;
    const double fs = v.toDouble(&ok);
    return ok ? fs : 0.0;
}

std::unique_ptr<Filter> filterFromTreeItem(const TreeItem *node, double fs)
{
    requireNode(node, "filterFromTreeItem");
    // Decided before any parameter is read, so an inactive node with an out-of-range type gives a
    // bypass instead of an exception.
    if (!node->childValue("active", 0).toBool())
        return std::make_unique<BypassFilter>(FrequencyGrid::standard());
    if (node->xmlTag() == QLatin1String("eq"))
        return biquadFromTreeItem(node, fs);
    return iirFilterFromTreeItem(node, fs);
}

std::unique_ptr<BiquadFilter> biquadFromTreeItem(const TreeItem *node, double fs)
{
    requireNode(node, "biquadFromTreeItem");
    // The type is the one parameter that is range-checked on this path; frequency, gain and
    // quality go to the filter as stored.
    const int type = eqTypeOf(node);
    const double frequency = node->childValue("frequency", 0).toDouble();
    const double gain = node->childValue("gain", 0).toDouble();
    const double q = node->childValue("quality", 0).toDouble();
    return std::make_unique<BiquadFilter>(frequency, type, q, gain, FrequencyGrid::forSampleRate(fs));
}

std::unique_ptr<IirFilter> iirFilterFromTreeItem(const TreeItem *node, double fs)
{
    requireNode(node, "iirFilterFromTreeItem");
    const double frequency = node->childValue("frequency", 0).toDouble();
    const int highPass = checkedInt(node, "filtertype", 0, 0, 1);
    // The index is passed on unchecked here, whereas crossoverEdgeFromTreeItem replaces one
    // outside 0 to 3.
    const int characteristic = valueIndexOf(node, "characteristic", 0);
    const int order = node->childValue("order", 0).toInt();
    return std::make_unique<IirFilter>(frequency, highPass, characteristic, order,
                                       FrequencyGrid::forSampleRate(fs));
}

int windowTypeAt(const TreeItem *node, int i)
{
    requireNode(node, "windowTypeAt");
    const int v = node->childValue("window-type", i).toInt();
    if (v < 0 || v > 1)
        throw TreeItemDataOutOfRange(v, "window-type");
    return v;
}

FirDesignParameters firDesignParametersFromTreeItem(const TreeItem *node)
{
    requireNode(node, "firDesignParametersFromTreeItem");
    // Each field is overwritten only when its child exists, so an absent child leaves the default
    // of FirDesignParameters in place.
    FirDesignParameters p;
    if (node->hasChild("smoothing-oct-fraction"))
        p.smoothingOctFraction = node->childValue("smoothing-oct-fraction", 0).toDouble();
    // The node holds a thousand times the parameter's value: a stored 5 becomes 0.005.
    if (node->hasChild("target-delay"))
        p.targetDelay = node->childValue("target-delay", 0).toDouble() / 1000.0;
    if (node->hasChild("taps"))
        p.taps = checkedTaps(node);
    if (node->hasChild("equalize-measurement"))
        p.equalizeMeasurement = node->childValue("equalize-measurement", 0).toBool();
    if (node->hasChild("target-spl"))
        p.targetSpl = node->childValue("target-spl", 0).toDouble();
    if (node->hasChild("low-pass-only"))
        p.lowPassOnly = node->childValue("low-pass-only", 0).toBool();
    if (node->hasChild("ir-windowing")) {
        // Mode 0 switches windowing off, mode 1 switches it on and leaves p.window at its default,
        // and mode 2 also builds the window from the node.
        const int mode = node->childValue("ir-windowing", 0).toInt();
        switch (mode) {
        case 0:
            p.irWindowing = false;
            break;
        case 1:
            p.irWindowing = true;
            break;
        case 2: {
            p.irWindowing = true;
            // The window length comes from "taps", the same child that sets p.taps, so window and
            // filter have the same length.
            const arma::uword n = arma::uword(checkedTaps(node));
            const float rise = node->childValue("window-parameter", 0).toFloat();
            const float fall = node->childValue("window-parameter", 1).toFloat();
            // Value 0 of "window-type" and "window-parameter" shapes the rise, value 1 the fall.
            p.window = taperWindow(n, windowTypeAt(node, 0), rise, windowTypeAt(node, 1), fall);
            break;
        }
        default:
            throw TreeItemDataOutOfRange(mode, "ir-windowing");
        }
    }
    if (node->hasChild("use-optimizer"))
        p.useOptimizer = node->childValue("use-optimizer", 0).toBool();
    return p;
}

void writeBiquadToItem(const BiquadFilter &biquad, TreeItem *node)
{
    if (!node)
        throw std::invalid_argument("writeBiquadToItem: no tree item");
    // The band is marked active whatever the node held before. The sample rate is not stored, so
    // biquadFromTreeItem needs it again to rebuild the filter.
    EqBand band;
    band.frequency = biquad.frequency();
    band.eqType = biquad.type();
    band.quality = biquad.q();
    band.gain = biquad.gain();
    band.active = true;
    writeEqToItem(band, node);
}

void writeIirToItem(const IirFilter &iir, TreeItem *node)
{
    if (!node)
        throw std::invalid_argument("writeIirToItem: no tree item");
    // Only the design parameters are stored, not coefficients or the grid; iirFilterFromTreeItem
    // designs the filter anew from these tags.
    node->setChildValue("order", iir.order());
    node->setChildValue("filtertype", iir.highPass());
    node->setChildValue("characteristic", iir.characteristic());
    node->setChildValue("frequency", iir.frequency());
    node->setChildValue("active", true);
}

FirFilterPtr firFilterFromTreeItem(const TreeItem *node, const SpectrumGrid &grid, bool zeroDelay)
{
    requireNode(node, "firFilterFromTreeItem");
    const FloatVector stored = floatVectorOf(node->value());
    if (stored.isEmpty())
        return makeUnitImpulseFir(1, grid);
    arma::fvec taps(arma::uword(stored.size()));
    // Reverses the order: with three stored values, stored[0] goes to taps[2] and stored[2] to
    // taps[0].
    for (int i = 0; i < stored.size(); ++i)
        taps[arma::uword(stored.size() - 1 - i)] = stored[i];
    return makeFirFilter(taps, grid, zeroDelay);
}

void writeFirTapsToItem(const FirFilter *fir, TreeItem *node)
{
    if (!node)
        throw std::invalid_argument("writeFirTapsToItem: no tree item");
    // Stays empty for a null filter or one with fewer than two taps, and is still written below,
    // which clears taps the node held before.
    FloatVector taps;
    // A one-tap filter is the unit impulse an empty node reads as.
    if (fir && fir->taps().n_elem > 1) {
        const arma::fvec &t = fir->taps();
        // A tap that is not a number would reach the device as noise.
        if (!t.is_finite())
            throw std::invalid_argument("writeFirTapsToItem: the FIR holds taps that are not finite");
        taps.reserve(int(t.n_elem));
        // The counter is unsigned, so it runs from the tap count down to 1 and is reduced by one
        // on use; a test for i >= 0 would never end the loop.
        for (arma::uword i = t.n_elem; i > 0; --i)
            taps.append(t[i - 1]);
    }
    node->setValue(QVariant::fromValue(taps));
}

CrossoverEdge crossoverEdgeFromTreeItem(const TreeItem *node, int i)
{
    requireNode(node, "crossoverEdgeFromTreeItem");
    CrossoverEdge e;
    e.characteristic = valueIndexOf(node, "characteristic", i);
    // An unknown characteristic is logged and replaced by 2, so one bad value does not stop the
    // whole crossover from being built.
    if (e.characteristic < 0 || e.characteristic > 3) {
        qCWarning(lcDsp) << "Unknown filter type encountered:" << e.characteristic;
        e.characteristic = 2;
    }
    e.frequency = node->childValue("frequency", i).toDouble();
    e.order = node->childValue("order", i).toInt();
    // Only the high-pass edge can be switched off, by "low-pass-only"; edge 1 is enabled in every
    // case.
    e.enabled = i == 0 ? !node->childValue("low-pass-only", 0).toBool() : true;
    return e;
}

std::shared_ptr<SerialFilter> crossoverFilter(const CrossoverEdge &edge0, const CrossoverEdge &edge1, double fs)
{
    auto chain = std::make_shared<SerialFilter>(FrequencyGrid::standard());
    const FrequencyGrid grid = FrequencyGrid::forSampleRate(fs);
    // The second constructor argument selects high-pass (1) or low-pass (0). With both edges
    // disabled the chain is returned without sections.
    if (edge0.enabled)
        chain->append(std::make_shared<IirFilter>(edge0.frequency, 1, edge0.characteristic, edge0.order, grid));
    if (edge1.enabled)
        chain->append(std::make_shared<IirFilter>(edge1.frequency, 0, edge1.characteristic, edge1.order, grid));
    return chain;
}

std::shared_ptr<SerialFilter> crossoverFilterOf(const TreeItem *lowPassNode, const TreeItem *highPassNode,
                                                double fs)
{
    // The argument order swaps here: this function takes the low-pass node first, crossoverFilter
    // the high-pass edge first. The edge numbers must follow the swap, 0 for the high-pass node
    // and 1 for the low-pass node.
    return crossoverFilter(crossoverEdgeFromTreeItem(highPassNode, 0),
                           crossoverEdgeFromTreeItem(lowPassNode, 1), fs);
}

std::shared_ptr<SerialFilter> channelFilterOf(const DPreset *preset, const TIAddr &address)
{
    if (!preset)
        throw std::invalid_argument("channelFilterOf: no preset");
    const TreeItem *node = preset->item(address);
    const double fs = sampleRateOf(preset);
    // The same node supplies both edges, and the same rate is used for the EQ bands below.
    std::shared_ptr<SerialFilter> filter = crossoverFilterOf(node, node, fs);
    for (const TreeItem *eq : preset->itemsMatching(TIBA{QVector<TIAddr>{address.child("eq", -1)}})) {
        // Inactive bands are left out here; filterFromTreeItem would otherwise add a bypass
        // section for each of them.
        if (eq->childValue("active", 0).toBool())
            filter->append(filterFromTreeItem(eq, fs));
    }
    return filter;
}

} // namespace Pxa
