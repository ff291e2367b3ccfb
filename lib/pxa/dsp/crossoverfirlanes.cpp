#include "pxa/dsp/crossoverfirlanes.h"

#include <cmath>
#include <cstring>

// The lane helpers pass vectors by value; they are always inlined into the
// functions that choose the width, so no vector crosses a call (the build
// turns GCC's vector ABI note off for this file).

namespace Pxa {

namespace {

typedef double FirLanes2 __attribute__((vector_size(16)));
typedef double FirLanes4 __attribute__((vector_size(32)));
typedef double FirLanes8 __attribute__((vector_size(64)));

#define FIR_LANES_INLINE inline __attribute__((always_inline))

template <typename V>
constexpr int laneCount = int(sizeof(V) / sizeof(double));

template <typename V>
using LaneBits = decltype(V{} < V{});

template <typename V>
FIR_LANES_INLINE V lanesOf(double x)
{
    V v;
    for (int i = 0; i < laneCount<V>; ++i)
        v[i] = x;
    return v;
}

template <typename V>
FIR_LANES_INLINE V load(const double *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
FIR_LANES_INLINE V absLanes(V x)
{
    return (V)((LaneBits<V>)x & 0x7FFFFFFFFFFFFFFFLL);
}

// log10(x) for positive normal x: x = m 2^e with m in [sqrt(1/2), sqrt(2)),
// ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172, as its series to
// s^21 (the rest is below 1e-18).
template <typename V>
FIR_LANES_INLINE V log10Lanes(V x)
{
    using I = LaneBits<V>;
    const I bits = (I)x;
    V m = (V)((bits & 0x000FFFFFFFFFFFFFLL) | 0x3FF0000000000000LL);
    // The biased exponent as the low bits of 2^52's mantissa.
    V e = (V)((bits >> 52) | 0x4330000000000000LL) - lanesOf<V>(4503599627370496.0 + 1023.0);
    const I above = m > lanesOf<V>(M_SQRT2);
    m = above ? m * 0.5 : m;
    e = above ? e + 1.0 : e;
    const V s = (m - 1.0) / (m + 1.0);
    const V z = s * s;
    V p = lanesOf<V>(1.0 / 21.0);
    p = p * z + 1.0 / 19.0;
    p = p * z + 1.0 / 17.0;
    p = p * z + 1.0 / 15.0;
    p = p * z + 1.0 / 13.0;
    p = p * z + 1.0 / 11.0;
    p = p * z + 1.0 / 9.0;
    p = p * z + 1.0 / 7.0;
    p = p * z + 1.0 / 5.0;
    p = p * z + 1.0 / 3.0;
    const V lnM = 2.0 * s + 2.0 * s * z * p;
    return (e * M_LN2 + lnM) * (1.0 / M_LN10);
}

// atan2(y, x) in (-pi, pi] (a negative real x with y = -0 gives pi): the
// smaller over the larger magnitude t in [0, 1], above 0.66 reduced to
// (t - 1) / (t + 1) plus pi/4, and the arctangent of |t| <= 0.66 as a rational
// function of t^2 (the Cephes library's coefficients), then the octant.
template <typename V>
FIR_LANES_INLINE V atan2Lanes(V y, V x)
{
    using I = LaneBits<V>;
    const V ax = absLanes(x), ay = absLanes(y);
    const I yBigger = ay > ax;
    const V mx = yBigger ? ay : ax;
    const V mn = yBigger ? ax : ay;
    const I nonzero = mx > 0.0;
    V t = nonzero ? mn / (nonzero ? mx : lanesOf<V>(1.0)) : lanesOf<V>(0.0);
    const I reduce = t > 0.66;
    t = reduce ? (t - 1.0) / (t + 1.0) : t;
    const V z = t * t;
    V num = lanesOf<V>(-8.750608600031904122785e-1);
    num = num * z - 1.615753718733365076637e1;
    num = num * z - 7.500855792314704667340e1;
    num = num * z - 1.228866684490136173410e2;
    num = num * z - 6.485021904942025371773e1;
    V den = z + 2.485846490142306297962e1;
    den = den * z + 1.650270098316988542046e2;
    den = den * z + 4.328810604912902668951e2;
    den = den * z + 4.853903996359136964868e2;
    den = den * z + 1.945506571482613964425e2;
    V r = t + t * (z * num / den);
    r = reduce ? r + M_PI_4 : r;
    r = yBigger ? M_PI_2 - r : r;
    r = x < 0.0 ? M_PI - r : r;
    return y < 0.0 ? -r : r;
}

template <typename V>
FIR_LANES_INLINE void binSumsIn(const double *zr, const double *zi, const double *a2, const double *targetAbs,
                                const double *targetDb, const double *baseWeight, std::size_t n, double step,
                                double delay, double *magnitudeSum, double *delaySum)
{
    constexpr int L = laneCount<V>;
    V magnitude = lanesOf<V>(0.0), delaySq = lanesOf<V>(0.0);
    const auto block = [&](V r, V i, V rp, V ip, V p2, V ta, V tdb, V bw) __attribute__((always_inline)) {
        V h = p2;
        for (int j = 0; j < L; ++j)
            h[j] = __builtin_sqrt(p2[j]);
        const V w = bw * (ta > h ? ta : h);
        const V dm = tdb - 10.0 * log10Lanes(p2 > 1e-8 ? p2 : lanesOf<V>(1e-8));
        magnitude += w * dm * dm;
        // The phase step from the bin below, already wrapped to (-pi, pi].
        const V d = atan2Lanes(i * rp - r * ip, r * rp + i * ip);
        const V g = -d / step - delay;
        delaySq += w * g * g;
    };
    std::size_t k = 1;
    for (; k + L <= n; k += L)
        block(load<V>(zr + k), load<V>(zi + k), load<V>(zr + k - 1), load<V>(zi + k - 1), load<V>(a2 + k),
              load<V>(targetAbs + k), load<V>(targetDb + k), load<V>(baseWeight + k));
    if (k < n) {
        // The tail, padded with bins of no weight.
        V r = lanesOf<V>(1.0), i = lanesOf<V>(0.0), rp = lanesOf<V>(1.0), ip = lanesOf<V>(0.0),
          p2 = lanesOf<V>(1.0), ta = lanesOf<V>(0.0), tdb = lanesOf<V>(0.0), bw = lanesOf<V>(0.0);
        for (int j = 0; k + std::size_t(j) < n; ++j) {
            const std::size_t b = k + std::size_t(j);
            r[j] = zr[b];
            i[j] = zi[b];
            rp[j] = zr[b - 1];
            ip[j] = zi[b - 1];
            p2[j] = a2[b];
            ta[j] = targetAbs[b];
            tdb[j] = targetDb[b];
            bw[j] = baseWeight[b];
        }
        block(r, i, rp, ip, p2, ta, tdb, bw);
    }
    double m = 0.0, d = 0.0;
    for (int j = 0; j < L; ++j) {
        m += magnitude[j];
        d += delaySq[j];
    }
    *magnitudeSum += m;
    *delaySum += d;
}

#define FIR_LANES_WIDTH(name, V, target)                                                                          \
    target void binSums##name(const double *zr, const double *zi, const double *a2, const double *targetAbs,     \
                              const double *targetDb, const double *baseWeight, std::size_t n, double step,      \
                              double delay, double *magnitudeSum, double *delaySum)                              \
    {                                                                                                             \
        binSumsIn<V>(zr, zi, a2, targetAbs, targetDb, baseWeight, n, step, delay, magnitudeSum, delaySum);      \
    }                                                                                                             \
    target double atan2##name(double y, double x)                                                                \
    {                                                                                                             \
        return atan2Lanes<V>(lanesOf<V>(y), lanesOf<V>(x))[0];                                                    \
    }                                                                                                             \
    target double log10##name(double x)                                                                           \
    {                                                                                                             \
        return log10Lanes<V>(lanesOf<V>(x))[0];                                                                   \
    }

FIR_LANES_WIDTH(2, FirLanes2, )
FIR_LANES_WIDTH(4, FirLanes4, __attribute__((target("avx2,fma"))))
FIR_LANES_WIDTH(8, FirLanes8, __attribute__((target("avx512f,fma"))))

#undef FIR_LANES_WIDTH

int widestLanes()
{
    static const int widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma")  ? 8
                              : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 4
                                                                                                 : 2;
    return widest;
}

} // namespace

void crossoverFirBinSums(const double *zr, const double *zi, const double *a2, const double *targetAbs,
                         const double *targetDb, const double *baseWeight, std::size_t n, double step, double delay,
                         double *magnitudeSum, double *delaySum)
{
    switch (widestLanes()) {
    case 8:
        binSums8(zr, zi, a2, targetAbs, targetDb, baseWeight, n, step, delay, magnitudeSum, delaySum);
        break;
    case 4:
        binSums4(zr, zi, a2, targetAbs, targetDb, baseWeight, n, step, delay, magnitudeSum, delaySum);
        break;
    default:
        binSums2(zr, zi, a2, targetAbs, targetDb, baseWeight, n, step, delay, magnitudeSum, delaySum);
    }
}

double crossoverFirLaneAtan2(double y, double x)
{
    switch (widestLanes()) {
    case 8:
        return atan28(y, x);
    case 4:
        return atan24(y, x);
    default:
        return atan22(y, x);
    }
}

double crossoverFirLaneLog10(double x)
{
    switch (widestLanes()) {
    case 8:
        return log108(x);
    case 4:
        return log104(x);
    default:
        return log102(x);
    }
}

} // namespace Pxa
