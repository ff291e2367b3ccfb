#pragma once

#include <QMap>
#include <QString>

namespace Pxl {

// Vendor names by vendor id.
using VendorNameMap = QMap<quint8, QString>;
// Id prefixes by vendor id.
using VendorPrefixMap = QMap<quint8, QString>;

// The vendor's name; empty when the map has none (or there is no map).
QString lookupVendorName(const VendorNameMap *map, quint8 vendorId);

} // namespace Pxl
