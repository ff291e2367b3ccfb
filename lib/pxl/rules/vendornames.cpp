/*
 * Resolves vendor ids to names, treating a null map as empty.
 */
#include "pxl/rules/vendornames.h"

namespace Pxl {

QString lookupVendorName(const VendorNameMap *map, quint8 vendorId)
{
    return map ? map->value(vendorId) : QString();
}

} // namespace Pxl
