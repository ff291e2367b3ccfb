/*
 * Compares the number of input children in the preset's device item with a fixed limit.
 */
#include "pxl/dspresources/inputsresource.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"

namespace Pxl {

int InputsResource::required() const
{
    return preset().deviceItem()->childCount(QStringLiteral("input"));
}

int InputsResource::available() const
{
    return 4;
}

} // namespace Pxl
