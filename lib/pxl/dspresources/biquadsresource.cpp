/*
 * Compares the biquad count of the busiest grouped output with a fixed limit per output.
 */
#include "pxl/dspresources/biquadsresource.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/dspresources/resourcecounts.h"
#include "pxl/rules/inputsources.h"

namespace Pxl {

int BiquadsResource::required() const
{
    const QList<Pxa::TreeItem *> outputs = preset().deviceItem()->children(QStringLiteral("output"));
    // The maximum, not a sum: outputs needing 10 and 20 give 20, no groups give 0.
    int most = 0;
    for (int i : unionOfGroups(outputGroups(preset())))
        most = qMax(most, outputBiquads(outputs.at(i)));
    return most;
}

int BiquadsResource::available() const
{
    return 32;
}

} // namespace Pxl
