#pragma once

// Vectors of doubles in GCC's vector extension (clang takes it too) and the
// helpers that the lane code of this area shares. Include it only in sources
// built with -Wno-psabi: the helpers are always inlined into the functions
// that choose the width, so that no vector crosses a call (clang refuses wide
// vectors at the boundary of a function built without their target).

namespace Pxa {
namespace lanes {

typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));

#define PXA_LANES_INLINE inline __attribute__((always_inline))

template <typename V>
constexpr int laneCount = int(sizeof(V) / sizeof(double));

template <typename V>
using LaneBits = decltype(V{} < V{});

template <typename V>
PXA_LANES_INLINE V lanesOf(double x)
{
    V v;
    for (int i = 0; i < laneCount<V>; ++i)
        v[i] = x;
    return v;
}

template <typename V>
PXA_LANES_INLINE V absLanes(V x)
{
    return (V)((LaneBits<V>)x & 0x7FFFFFFFFFFFFFFFLL);
}

} // namespace lanes
} // namespace Pxa
