/*
 * Hashes the same tags and indexes that address equality compares, so equal addresses get equal
 * hashes under one seed.
 */
#include "pxa/tree/tiaddrhash.h"

#include <QHashFunctions>

namespace Pxa {

uint qHashTIAddr(const TIAddr &address, uint seed)
{
    QtPrivate::QHashCombine combine;
    uint hash = seed;
    for (const TIAddr::Part &part : address.parts()) {
        hash = combine(hash, ::qHash(part.tag, seed));
        hash = combine(hash, ::qHash(part.index, seed));
    }
    return hash;
}

} // namespace Pxa
