/*
 * Counts what a preset's outputs and inputs take from the DSP budgets by reading the preset's item
 * tree; nothing is cached or changed. The grouping functions return sets of output indexes, the
 * per-output counts take a single output item, and the delay memory total combines the delay
 * groups with the output list. Both must come from the same preset, because the groups hold only
 * positions in that list.
 */
#include "pxl/dspresources/resourcecounts.h"

#include <QMap>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/inputsources.h"
#include "pxl/rules/outputlayout.h"

namespace Pxl {

namespace {

const QString tagActive = QStringLiteral("active");
const QString tagDelay = QStringLiteral("delay");
const QString tagInput = QStringLiteral("input");
const QString tagInputType = QStringLiteral("inputtype");
const QString tagOutput = QStringLiteral("output");
const QString tagOutputMap = QStringLiteral("output-map");

// Crossover FIRs of this algorithm hold their coefficients in the output's "fir".
constexpr int CoefficientFirAlgorithm = 254;

} // namespace

QList<QSet<int>> outputGroups(const Pxa::DPreset &preset)
{
    // The presence of a single map item switches to the mapped form, even if its index is then
    // rejected. In that form neither the physical nor the off test is applied.
    const Pxa::TreeItem *device = preset.deviceItem();
    const int outputCount = device->childCount(tagOutput);
    QList<QSet<int>> groups;
    if (device->hasChild(tagOutputMap)) {
        for (const Pxa::TreeItem *map : device->children(tagOutputMap)) {
            const int output = map->value().toInt();
            // With 4 outputs, map values 0, 3 and 4 give the groups {0} and {3}. Two items naming
            // the same output give two groups.
            if (output >= 0 && output < outputCount)
                groups.append(QSet<int>{output});
        }
        return groups;
    }
    for (int i = 0; i < outputCount; ++i) {
        if (isPhysicalOutputAt(preset, i) && !isOutputOff(preset, i))
            groups.append(QSet<int>{i});
    }
    return groups;
}

QList<QSet<int>> delayGroups(const Pxa::DPreset &preset)
{
    const QList<Pxa::TreeItem *> outputs = preset.deviceItem()->children(tagOutput);
    // The map is keyed by source, so values() comes out in ascending source order. An output
    // drawing from sources 0 and 1 is entered in both groups.
    QMap<int, QSet<int>> bySource;
    for (int i = 0; i < outputs.size(); ++i) {
        const Pxa::TreeItem *output = outputs.at(i);
        if (!isPhysicalOutput(output) || !output->hasChild(tagInputType))
            continue;
        for (int source : inputSourcesOfInputType(output->childValue(tagInputType).toInt()))
            bySource[source].insert(i);
    }
    return bySource.values();
}

int outputBiquads(const Pxa::TreeItem *output)
{
    int eqs = 0;
    for (const Pxa::TreeItem *eq : output->children(QStringLiteral("eq"))) {
        // An item that is both active and special still counts once.
        if (Pxa::propertyAsBool(eq, tagActive, false) || Pxa::propertyAsBool(eq, QStringLiteral("is-special"), false))
            ++eqs;
    }
    return filterBiquads(output->children(QStringLiteral("filter")), eqs);
}

int outputFirTaps(const Pxa::TreeItem *output)
{
    const Pxa::TreeItem *fir = output->findChild(QStringLiteral("crossover-fir"));
    // An inactive filter ends the count here, whatever its algorithm or stored taps say.
    if (!fir || !Pxa::propertyAsBool(fir, tagActive, false))
        return 0;
    // The coefficients lie beside the "crossover-fir" item, in the output's own "fir" child, and
    // their number is used instead of the "taps" entry.
    if (fir->childValue(QStringLiteral("algorithm-id")).toInt() == CoefficientFirAlgorithm)
        return Pxa::floatVectorOf(output->childValue(QStringLiteral("fir"))).size();
    return fir->childValue(QStringLiteral("taps")).toInt();
}

int requiredDelayMemory(const Pxa::DPreset &preset)
{
    const Pxa::TreeItem *device = preset.deviceItem();
    const QList<Pxa::TreeItem *> outputs = device->children(tagOutput);
    const QList<QSet<int>> groups = delayGroups(preset);
    int sum = Pxa::sumOfGroupMaxima(outputs, groups,
                                    [](const Pxa::TreeItem *o) { return o->childValue(tagDelay).toInt(); });
    // Delays and FIR taps go through the same groups in two separate passes, so they are not added
    // up per output first.
    sum += Pxa::sumOfGroupMaxima(outputs, groups, Pxa::activeFirTaps);
    // The preset's description decides whether inputs have a delay. Without a description, or when
    // it allows no delay child, the inputs add nothing; otherwise each input's delay is added by
    // itself, without grouping.
    const Pxa::TreeItemDescription *input = preset.itemDescription(tagInput);
    if (input && input->allowsChild(tagDelay)) {
        for (const Pxa::TreeItem *i : device->children(tagInput))
            sum += i->childValue(tagDelay).toInt();
    }
    return sum;
}

} // namespace Pxl
