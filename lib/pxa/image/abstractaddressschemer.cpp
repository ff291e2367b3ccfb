/*
 * Supplies zero as the default for the layout values that a family need not override.
 */
#include "pxa/image/abstractaddressschemer.h"

namespace Pxa {

AbstractAddressSchemer::~AbstractAddressSchemer() = default;

quint8 AbstractAddressSchemer::hardwareOutputCount() const
{
    return 0;
}

quint32 AbstractAddressSchemer::inputFirOffset(quint8) const
{
    return 0;
}

quint32 AbstractAddressSchemer::crcLength() const
{
    return 0;
}

} // namespace Pxa
