/*
 * Designs an active crossover filter from its tree item and stores the second-order sections in
 * biquad slots. writeCrossoverSections derives the slot count from the order, builds the design
 * and hands both to writeDesignedSections, which also accepts a ready design. The slot callback
 * alone decides where each section lands.
 */
#include "pxa/image/crossoversections.h"

#include <memory>

#include "pxa/core/exception.h"
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace Pxa {

int writeCrossoverSections(const TreeItem *filter, const PresetDescription &description, double sampleRate,
                           const std::function<BiquadBlock(int)> &slot)
{
    if (!filter->childValue(QStringLiteral("active")).toBool())
        return 0;
    // One section covers two orders, so an odd order is rounded up: order 4 gives 2 slots and
    // order 3 also gives 2.
    const int n = (filter->childValue(QStringLiteral("order")).toInt() + 1) / 2;
    std::unique_ptr<IirFilter> design;
    try {
        design = iirFilterFromTreeItem(filter, sampleRate);
    } catch (const Exception &) {
        // This handler has to stay ahead of the std::exception one, so that an Exception keeps its
        // own type and text instead of being wrapped.
        throw;
    } catch (const std::exception &error) {
        // The filter code refuses some combinations (odd Linkwitz-Riley orders).
        throw TreeExportFailure(
            QStringLiteral("Crossover filter cannot be designed: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    writeDesignedSections(design.get(), n, description, slot);
    return n;
}

void writeDesignedSections(const IirFilter *design, int count, const PresetDescription &description,
                           const std::function<BiquadBlock(int)> &slot)
{
    const TreeItemDescription *frequency = description.itemDescription(QStringLiteral("frequency"));
    const TreeItemDescription *quality = description.itemDescription(QStringLiteral("quality"));
    // A null design counts as 0 sections, which sends every slot to the else branch and never
    // dereferences the pointer.
    const int designed = design ? int(design->sections().size()) : 0;
    for (int i = 0; i < count; ++i) {
        BiquadBlock b = slot(i);
        if (i < designed) {
            const BiquadFilter &s = design->sections().at(size_t(i));
            b.setFlags(quint16(b.flags() | BiquadBlock::Valid | BiquadBlock::Active));
            // The mask confines the type to four bits, so a wider number cannot spill into
            // neighbouring bits.
            b.orEqType(quint32(s.type()) & 0xFu);
            b.setFrequency(frequency->binaryValueFromVariant(s.frequency()));
            b.setQuality(quality->binaryValueFromVariant(s.q()));
        } else {
            // Valid is added before Active is cleared, and the other flags, the type, frequency
            // and quality stay as the slot had them.
            b.setFlags(quint16((b.flags() | BiquadBlock::Valid) & ~BiquadBlock::Active));
        }
    }
}

} // namespace Pxa
