#pragma once

#include <QtGlobal>

#include "pxa/tree/tiaddr.h"

namespace Pxa {

// A hash of an address that combines the hashes of its tags and its indexes,
// part by part in order.
uint qHashTIAddr(const TIAddr &address, uint seed = 0);

inline uint qHash(const TIAddr &address, uint seed = 0)
{
    return qHashTIAddr(address, seed);
}

} // namespace Pxa
