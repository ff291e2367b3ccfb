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

// The instruction sets of each width: two lanes with the baseline set, four
// with AVX2 and eight with AVX-512, both with fused multiply-add.
#define PXA_LANES_TARGET_2
#define PXA_LANES_TARGET_4 __attribute__((target("avx2,fma")))
#define PXA_LANES_TARGET_8 __attribute__((target("avx512f,fma")))

// Defines the functions of every width: WIDTH(name, V, attributes) for 2, 4
// and 8 lanes, with the attributes given (flatten, or nothing) before the
// width's target.
#define PXA_LANES_EACH_WIDTH(WIDTH, attributes)                                                                   \
    WIDTH(2, ::Pxa::lanes::Lanes2, attributes PXA_LANES_TARGET_2)                                                 \
    WIDTH(4, ::Pxa::lanes::Lanes4, attributes PXA_LANES_TARGET_4)                                                 \
    WIDTH(8, ::Pxa::lanes::Lanes8, attributes PXA_LANES_TARGET_8)

// A width's lanes as a type that a generic lambda takes by value (a vector
// itself must not cross a call): typename decltype(tag)::type.
template <typename V>
struct LanesTag
{
    using type = V;
};

// The lanes of a tag that runIn... passes.
template <typename Tag>
using LanesOfTag = typename Tag::type;

// Run f(LanesTag<V>{}) in a function built for the instruction set of V's
// width; f is a lambda marked always_inline, so that it and all it inlines
// are compiled into that function.
template <typename F>
PXA_LANES_TARGET_2 void runIn2(const F &f)
{
    f(LanesTag<Lanes2>{});
}

template <typename F>
PXA_LANES_TARGET_4 void runIn4(const F &f)
{
    f(LanesTag<Lanes4>{});
}

template <typename F>
PXA_LANES_TARGET_8 void runIn8(const F &f)
{
    f(LanesTag<Lanes8>{});
}

// Runs f in the lanes of the width (2, 4 or 8; another width runs in two),
// which the caller has checked the processor runs.
template <typename F>
void runInWidth(int width, const F &f)
{
    if (width == 8)
        runIn8(f);
    else if (width == 4)
        runIn4(f);
    else
        runIn2(f);
}

// The widest lanes this processor runs (2, 4 or 8), found once.
inline int widestLanes()
{
    static const int widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma")  ? 8
                              : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 4
                                                                                                 : 2;
    return widest;
}

// Of the functions of two, four and eight lanes, the one of the given width.
template <typename F>
F inWidth(int width, F two, F four, F eight)
{
    return width == 8 ? eight : width == 4 ? four : two;
}

// The function name2, name4 or name8 (as PXA_LANES_EACH_WIDTH defines them)
// of the given width.
#define PXA_LANES_IN_WIDTH(width, name) ::Pxa::lanes::inWidth(width, name##2, name##4, name##8)

} // namespace lanes
} // namespace Pxa
