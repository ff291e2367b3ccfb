/*
 * Weighs the FIR taps needed by the preset's output groups against a capacity that depends on the
 * preset.
 */
#include "pxl/dspresources/firtapsresource.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/dspresources/resourcecounts.h"
#include "pxl/rules/amplifierlevels.h"

namespace Pxl {

int FirTapsResource::required() const
{
    const QList<Pxa::TreeItem *> outputs = preset().deviceItem()->children(QStringLiteral("output"));
    // Groups with maxima of 300 and 200 taps need 500.
    return Pxa::sumOfGroupMaxima(outputs, outputGroups(preset()), outputFirTaps);
}

int FirTapsResource::available() const
{
    return firTapCapacity(preset());
}

} // namespace Pxl
