#include "pxa/dsp/crossoverfirlanes.h"

#include "pxa/dsp/doublelanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

// The lane helpers pass vectors by value; the functions that choose the width
// inline all of them (flatten), so no vector crosses a call and the 8-lane
// helpers that need AVX-512 are inlined into AVX-512 code only (the build turns
// GCC's vector ABI note off for this file).

namespace Pxa {

namespace {

using lanes::absLanes;
using lanes::LaneBits;
using lanes::laneCount;
using lanes::Lanes2;
using lanes::Lanes4;
using lanes::Lanes8;
using lanes::lanesOf;
using lanes::widestLanes;

// a / b and sqrt(a) for a >= 0. The 8-lane forms keep the divider free: a
// 14-bit estimate, one Newton step and one correction of the quotient (or two
// Newton steps of the inverse root), to within a unit or two in the last place.
template <typename V>
PXA_LANES_INLINE V divideLanes(V a, V b)
{
    return a / b;
}

template <typename V>
PXA_LANES_INLINE V sqrtLanes(V a)
{
    V r = a;
    for (int j = 0; j < laneCount<V>; ++j)
        r[j] = __builtin_sqrt(a[j]);
    return r;
}

// Under clang the eight lanes divide and take roots in the generic forms: its
// target checks need the AVX-512 builtins in a function of that target, and
// the helpers carry none (the fuzz build is clang's; results agree to the
// last place or two).
#if !defined(__clang__)
__attribute__((target("avx512f"))) inline Lanes8 divideLanes(Lanes8 a, Lanes8 b)
{
    Lanes8 r = (Lanes8)_mm512_maskz_rcp14_pd(0xFF, (__m512d)b);
    r = r + r * (1.0 - b * r);
    const Lanes8 q = a * r;
    return q + r * (a - b * q);
}

__attribute__((target("avx512f"))) inline Lanes8 sqrtLanes(Lanes8 a)
{
    const auto positive = a > 0.0;
    Lanes8 y = (Lanes8)_mm512_maskz_rsqrt14_pd(0xFF, (__m512d)(positive ? a : lanesOf<Lanes8>(1.0)));
    y = y * (1.5 - 0.5 * a * y * y);
    y = y * (1.5 - 0.5 * a * y * y);
    const Lanes8 root = a * y;
    // One correction of the root: r + (a - r^2) y / 2.
    return positive ? root + 0.5 * y * (a - root * root) : lanesOf<Lanes8>(0.0);
}
#endif

// log10(x) for positive normal x: x = m 2^e with m in [sqrt(1/2), sqrt(2)),
// ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172, as its series to
// s^17 (the rest is below 4e-16 of ln m's size).
template <typename V>
PXA_LANES_INLINE V log10Lanes(V x)
{
    using I = LaneBits<V>;
    const I bits = (I)x;
    V m = (V)((bits & 0x000FFFFFFFFFFFFFLL) | 0x3FF0000000000000LL);
    // The biased exponent as the low bits of 2^52's mantissa.
    V e = (V)((bits >> 52) | 0x4330000000000000LL) - lanesOf<V>(4503599627370496.0 + 1023.0);
    const I above = m > lanesOf<V>(M_SQRT2);
    m = above ? m * 0.5 : m;
    e = above ? e + 1.0 : e;
    const V s = divideLanes(m - 1.0, m + 1.0);
    const V z = s * s;
    // 1/3 + z/5 + ... + z^7/17 in Estrin's scheme (short dependency chains).
    const V z2 = z * z, z4 = z2 * z2;
    const V p01 = (1.0 / 5.0) * z + 1.0 / 3.0, p23 = (1.0 / 9.0) * z + 1.0 / 7.0;
    const V p45 = (1.0 / 13.0) * z + 1.0 / 11.0, p67 = (1.0 / 17.0) * z + 1.0 / 15.0;
    const V p = (p01 + z2 * p23) + z4 * (p45 + z2 * p67);
    const V lnM = 2.0 * s + 2.0 * s * z * p;
    return (e * M_LN2 + lnM) * (1.0 / M_LN10);
}

// atan2(y, x) in (-pi, pi] (a negative real x with y = -0 gives pi): the
// smaller over the larger magnitude t in [0, 1], above 0.66 reduced to
// (t - 1) / (t + 1) plus pi/4, and the arctangent of |t| <= 0.66 as a rational
// function of t^2 (the Cephes library's coefficients), then the octant.
template <typename V>
PXA_LANES_INLINE V atan2Lanes(V y, V x)
{
    using I = LaneBits<V>;
    const V ax = absLanes(x), ay = absLanes(y);
    const I yBigger = ay > ax;
    const V mx = yBigger ? ay : ax;
    const V mn = yBigger ? ax : ay;
    // Above 0.66 the ratio is reduced to (t - 1) / (t + 1), in one division.
    const I reduce = mn > 0.66 * mx;
    const V tn = reduce ? mn - mx : mn;
    const V td = reduce ? mn + mx : mx;
    const V t = divideLanes(tn, mx > 0.0 ? td : lanesOf<V>(1.0));
    const V z = t * t;
    const V z2 = z * z, z4 = z2 * z2;
    const V num = (-1.228866684490136173410e2 * z - 6.485021904942025371773e1)
                  + z2 * (-1.615753718733365076637e1 * z - 7.500855792314704667340e1)
                  + z4 * -8.750608600031904122785e-1;
    const V den = (4.853903996359136964868e2 * z + 1.945506571482613964425e2)
                  + z2 * (1.650270098316988542046e2 * z + 4.328810604912902668951e2)
                  + z4 * (z + 2.485846490142306297962e1);
    V r = t + t * divideLanes(z * num, den);
    r = reduce ? r + M_PI_4 : r;
    r = yBigger ? M_PI_2 - r : r;
    r = x < 0.0 ? M_PI - r : r;
    return y < 0.0 ? -r : r;
}

template <typename V>
struct FloatLanesOf;
template <>
struct FloatLanesOf<Lanes2> {
    typedef float type __attribute__((vector_size(8)));
};
template <>
struct FloatLanesOf<Lanes4> {
    typedef float type __attribute__((vector_size(16)));
};
template <>
struct FloatLanesOf<Lanes8> {
    typedef float type __attribute__((vector_size(32)));
};

// count (at most a lane count) floats from p as doubles, zero beyond.
template <typename V>
PXA_LANES_INLINE V loadFloats(const float *p, std::size_t count)
{
    typename FloatLanesOf<V>::type f;
    if (count >= std::size_t(laneCount<V>)) {
        std::memcpy(&f, p, sizeof f);
    } else {
        for (int j = 0; j < laneCount<V>; ++j)
            f[j] = std::size_t(j) < count ? p[j] : 0.0f;
    }
    return __builtin_convertvector(f, V);
}

template <typename V>
PXA_LANES_INLINE V loadDoubles(const double *p, std::size_t count)
{
    V v;
    if (count >= std::size_t(laneCount<V>)) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int j = 0; j < laneCount<V>; ++j)
            v[j] = std::size_t(j) < count ? p[j] : 0.0;
    }
    return v;
}

// Each lane's left neighbour: the last lane of last, then v's lanes but its
// last (__builtin_shufflevector, which GCC and clang both take).
template <typename V>
PXA_LANES_INLINE V previousLanes(const V &last, const V &v)
{
    if constexpr (laneCount<V> == 2)
        return __builtin_shufflevector(last, v, 1, 2);
    else if constexpr (laneCount<V> == 4)
        return __builtin_shufflevector(last, v, 3, 4, 5, 6);
    else
        return __builtin_shufflevector(last, v, 7, 8, 9, 10, 11, 12, 13, 14);
}

template <typename V>
PXA_LANES_INLINE void costSumsIn(const CrossoverFirSpectra &s, const CrossoverFirCostBins &bins, std::size_t n,
                                 double *magnitudeSum, double *delaySum)
{
    constexpr int L = laneCount<V>;
    const double invStep = 1.0 / bins.step;
    // The refinement's terms in registers and locals.
    constexpr int Terms = crossoverFirRefinementTerms;
    using F = typename FloatLanesOf<V>::type;
    const float *re[Terms] = {}, *im[Terms] = {};
    F coefficients[Terms] = {};
    for (int t = 0; t < Terms && t < s.terms; ++t) {
        re[t] = s.re[t];
        im[t] = s.im[t];
        for (int j = 0; j < L; ++j)
            coefficients[t][j] = float(s.coefficients[t]);
    }
    V magnitude = lanesOf<V>(0.0), delaySq = lanesOf<V>(0.0);
    V lastZr = lanesOf<V>(0.0), lastZi = lanesOf<V>(0.0);
    for (std::size_t k = 0; k < n; k += L) {
        // Bins past the end load as zeros: no weight, and no NaN.
        const std::size_t count = std::min(n - k, std::size_t(L));
        V hr = lanesOf<V>(0.0), hi = lanesOf<V>(0.0);
        if (count == std::size_t(L) && s.terms == Terms) {
            // The refinement's sum, unrolled, in single precision as the
            // spectra themselves (the transform of float taps).
            F fr = {}, fi = {};
#pragma GCC unroll 16
            for (int t = 0; t < Terms; ++t) {
                F a, b;
                std::memcpy(&a, re[t] + k, sizeof a);
                std::memcpy(&b, im[t] + k, sizeof b);
                fr += coefficients[t] * a;
                fi += coefficients[t] * b;
            }
            hr = __builtin_convertvector(fr, V);
            hi = __builtin_convertvector(fi, V);
        } else {
            for (int t = 0; t < s.terms; ++t) {
                hr += s.coefficients[t] * loadFloats<V>(s.re[t] + k, count);
                hi += s.coefficients[t] * loadFloats<V>(s.im[t] + k, count);
            }
        }
        const V er = loadDoubles<V>(bins.equaliserRe + k, count), ei = loadDoubles<V>(bins.equaliserIm + k, count);
        const V zr = hr * er - hi * ei, zi = hr * ei + hi * er;
        const V a2 = hr * hr + hi * hi;
        const V h = sqrtLanes(a2);
        const V ta = loadDoubles<V>(bins.targetAbs + k, count);
        const V w = loadDoubles<V>(bins.baseWeight + k, count) * (ta > h ? ta : h);
        const V dm = loadDoubles<V>(bins.targetDb + k, count) - 10.0 * log10Lanes(a2 > 1e-8 ? a2 : lanesOf<V>(1e-8));
        magnitude += w * dm * dm;
        // The phase step from the bin below, already wrapped to (-pi, pi].
        const V zrp = previousLanes(lastZr, zr), zip = previousLanes(lastZi, zi);
        const V d = atan2Lanes(zi * zrp - zr * zip, zr * zrp + zi * zip);
        const V g = -d * invStep - bins.delay;
        V dw = w;
        if (k == 0) {
            // 0 Hz has no step below it: it shares the step to the next point.
            dw[0] = 0.0;
            if (n > 1)
                dw[1] += w[0];
        }
        delaySq += dw * g * g;
        lastZr = zr;
        lastZi = zi;
    }
    double m = 0.0, d = 0.0;
    for (int j = 0; j < L; ++j) {
        m += magnitude[j];
        d += delaySq[j];
    }
    *magnitudeSum = m;
    *delaySum = d;
}

// One value through the lanes (for the tests of the lane forms); no vector
// crosses the width functions' boundary.
template <typename V>
PXA_LANES_INLINE double atan2In(double y, double x)
{
    return atan2Lanes<V>(lanesOf<V>(y), lanesOf<V>(x))[0];
}

template <typename V>
PXA_LANES_INLINE double log10In(double x)
{
    return log10Lanes<V>(lanesOf<V>(x))[0];
}

#define FIR_LANES_WIDTH(name, V, target)                                                                          \
    target void costSums##name(const CrossoverFirSpectra &s, const CrossoverFirCostBins &bins, std::size_t n,     \
                               double *magnitudeSum, double *delaySum)                                            \
    {                                                                                                             \
        costSumsIn<V>(s, bins, n, magnitudeSum, delaySum);                                                        \
    }                                                                                                             \
    target double atan2##name(double y, double x)                                                                \
    {                                                                                                             \
        return atan2In<V>(y, x);                                                                                  \
    }                                                                                                             \
    target double log10##name(double x)                                                                           \
    {                                                                                                             \
        return log10In<V>(x);                                                                                     \
    }

PXA_LANES_EACH_WIDTH(FIR_LANES_WIDTH, __attribute__((flatten)))

#undef FIR_LANES_WIDTH

} // namespace

void crossoverFirCostSums(const CrossoverFirSpectra &spectra, const CrossoverFirCostBins &bins, std::size_t n,
                          double *magnitudeSum, double *delaySum)
{
    crossoverFirCostSumsInLanes(widestLanes(), spectra, bins, n, magnitudeSum, delaySum);
}

int crossoverFirWidestLanes()
{
    return widestLanes();
}

void crossoverFirCostSumsInLanes(int lanes, const CrossoverFirSpectra &spectra, const CrossoverFirCostBins &bins,
                                 std::size_t n, double *magnitudeSum, double *delaySum)
{
    PXA_LANES_IN_WIDTH(std::min(lanes, widestLanes()), costSums)(spectra, bins, n, magnitudeSum, delaySum);
}

double crossoverFirLaneAtan2(double y, double x)
{
    return PXA_LANES_IN_WIDTH(widestLanes(), atan2)(y, x);
}

double crossoverFirLaneLog10(double x)
{
    return PXA_LANES_IN_WIDTH(widestLanes(), log10)(x);
}

} // namespace Pxa
