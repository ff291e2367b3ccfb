/*
 * Compares two presets by type id first, so the trees are walked only when the types match.
 */
#include "pxl/rules/presetequality.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeutils.h"

namespace Pxl {

bool presetsEqual(const Pxa::DPreset *a, const Pxa::DPreset *b)
{
    if (!a || !b)
        return a == b;
    return a->presetTypeId() == b->presetTypeId() && Pxa::subtreesEqual(a->root(), b->root());
}

} // namespace Pxl
