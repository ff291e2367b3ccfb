#include "pxa/acoustics/pistonwaves.h"

#include "pxa/acoustics/radiatormeasurement.h"
#include "pxa/dsp/doublelanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

// The lane helpers pass vectors by value; they are always inlined into the
// functions that choose the width, so no vector crosses a call (the build
// turns GCC's vector ABI note off for this file).
//
// The file builds with GCC and clang with the same operations, so the same
// bits. The helpers carry no target of their own: GCC checks a target
// builtin in the function it is finally inlined into, clang in the function
// that names it. Under clang the eight lanes therefore use the generic
// vector forms (which clang keeps in mask registers itself) and a mask's
// lanes are tested without the AVX builtins.

namespace Pxa {

namespace {
namespace pistonlanes {

using lanes::absLanes;
using lanes::LaneBits;
using lanes::laneCount;
using lanes::Lanes2;
using lanes::Lanes4;
using lanes::Lanes8;
using lanes::lanesOf;
using lanes::widestLanes;

#define PISTON_LANES_LAMBDA __attribute__((always_inline))

template <typename V>
PXA_LANES_INLINE V loadLanes(const double *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
PXA_LANES_INLINE void storeLanes(double *p, const V &v)
{
    std::memcpy(p, &v, sizeof v);
}

// Which lanes hold for a comparison. Two and four lanes keep a vector of
// all-ones or zero per lane; under GCC eight AVX-512 lanes keep one bit per
// lane in a mask register (GCC would otherwise take a vector of such masks
// apart lane by lane; clang does that itself). Comparisons with a
// not-a-number are false.
#if defined(__clang__)
template <typename V>
using Lanes = LaneBits<V>;
#else
template <typename V>
using Lanes = std::conditional_t<laneCount<V> == 8, unsigned char, LaneBits<V>>;
#endif

// NotAtMost: above, or not a number.
enum class Compare { Below, AtMost, AtLeast, Above, NotAtMost };

template <Compare c, typename V>
PXA_LANES_INLINE Lanes<V> lanesWhere(const V &a, const V &b)
{
#if !defined(__clang__)
    if constexpr (laneCount<V> == 8) {
        constexpr int predicate = c == Compare::Below     ? _CMP_LT_OQ
                                  : c == Compare::AtMost  ? _CMP_LE_OQ
                                  : c == Compare::AtLeast ? _CMP_GE_OQ
                                  : c == Compare::Above   ? _CMP_GT_OQ
                                                          : _CMP_NLE_UQ;
        return __builtin_ia32_cmppd512_mask(a, b, predicate, 0xff, _MM_FROUND_CUR_DIRECTION);
    } else
#endif
    if constexpr (c == Compare::Below) {
        return a < b;
    } else if constexpr (c == Compare::AtMost) {
        return a <= b;
    } else if constexpr (c == Compare::AtLeast) {
        return a >= b;
    } else if constexpr (c == Compare::Above) {
        return a > b;
    } else {
        return ~(a <= b);
    }
}

template <Compare c, typename V>
PXA_LANES_INLINE Lanes<V> lanesWhere(const V &a, double b)
{
    return lanesWhere<c>(a, lanesOf<V>(b));
}

template <typename M>
PXA_LANES_INLINE M lanesAnd(const M &a, const M &b)
{
    return static_cast<M>(a & b);
}

template <typename M>
PXA_LANES_INLINE bool laneSet(const M &m, int i)
{
    if constexpr (std::is_same_v<M, unsigned char>)
        return (m >> i) & 1;
    else
        return m[i] != 0;
}

// a where the mask is set, b elsewhere.
template <typename V>
PXA_LANES_INLINE V selectLanes(const Lanes<V> &m, const V &a, const V &b)
{
#if !defined(__clang__)
    if constexpr (laneCount<V> == 8)
        return __builtin_ia32_blendmpd_512_mask(b, a, m);
    else
#endif
        return m ? a : b;
}

// Whether any lane of a mask is set: the lanes' sign bits gathered into
// one integer.
template <typename M>
PXA_LANES_INLINE bool anyLane(const M &m)
{
    if constexpr (std::is_same_v<M, unsigned char>) {
        return m != 0;
    } else if constexpr (sizeof(M) == 16) {
        return __builtin_ia32_movmskpd((Lanes2)m) != 0;
    } else {
#if defined(__clang__)
        // The halves or-ed together down to two lanes.
        if constexpr (sizeof(M) == 64)
            return anyLane(__builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7));
        else
            return anyLane(__builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3));
#else
        return __builtin_ia32_movmskpd256((Lanes4)m) != 0;
#endif
    }
}

// The square root, correctly rounded as std::sqrt's: under GCC the lanes'
// own instruction (the C library's form lane by lane is kept apart by the
// error number it may set); under clang lane by lane.
template <typename V>
PXA_LANES_INLINE V sqrtLanes(V x)
{
#if !defined(__clang__)
    if constexpr (laneCount<V> == 8)
        return __builtin_ia32_sqrtpd512_mask(x, x, 0xff, _MM_FROUND_CUR_DIRECTION);
    else if constexpr (laneCount<V> == 4)
        return __builtin_ia32_sqrtpd256(x);
    else
        return __builtin_ia32_sqrtpd(x);
#else
    for (int i = 0; i < laneCount<V>; ++i)
        x[i] = std::sqrt(x[i]);
    return x;
#endif
}

// a b + c. The wide lanes run on processors with fused multiply-add and
// round it once; two lanes (the baseline instruction set) round the product
// and the sum. Each lane's fused operation is exactly rounded, so its result
// does not depend on how the compiler packs the lanes.
template <typename V>
PXA_LANES_INLINE V mulAdd(const V &a, const V &b, const V &c)
{
    if constexpr (laneCount<V> > 2) {
        V r;
        for (int i = 0; i < laneCount<V>; ++i)
            r[i] = __builtin_fma(a[i], b[i], c[i]);
        return r;
    } else {
        return a * b + c;
    }
}

template <typename V>
PXA_LANES_INLINE V mulAdd(const V &a, double b, double c)
{
    return mulAdd(a, lanesOf<V>(b), lanesOf<V>(c));
}

template <typename V>
PXA_LANES_INLINE V mulAdd(const V &a, double b, const V &c)
{
    return mulAdd(a, lanesOf<V>(b), c);
}

template <typename V, int N>
PXA_LANES_INLINE V polynomialLanes(const double (&c)[N], const V &x)
{
    V r = lanesOf<V>(c[N - 1]);
#pragma GCC unroll 16
    for (int i = N - 2; i >= 0; --i)
        r = mulAdd(r, x, lanesOf<V>(c[i]));
    return r;
}

// Sine and cosine: the argument reduced by pi/2 in three parts of 33 bits
// (exact products for |x| up to 2^20 pi/2), then the minimax polynomials of
// the C library's kernels on [-pi/4, pi/4]. Beyond 1e6 or not finite: the C
// library, lane by lane.
template <typename V>
PXA_LANES_INLINE void sinCosLanes(const V &x, V &sines, V &cosines)
{
    using M = LaneBits<V>;
    constexpr double magic = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer.
    const V t = mulAdd(x, 6.36619772367581382433e-01, magic);
    const V q = t - magic;
    const V y = mulAdd(-q, 2.02226624871116645580e-21,
                       mulAdd(-q, 6.07710050630396597660e-11, mulAdd(-q, 1.57079632673412561417e+00, x)));
    const V z = y * y;
    static constexpr double sinPolynomial[] = {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                                               -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                                               -2.50507602534068634195e-08, 1.58969099521155010221e-10};
    static constexpr double cosPolynomial[] = {4.16666666666666019037e-02,  -1.38888888888741095749e-03,
                                               2.48015872894767294178e-05,  -2.75573143513906633035e-07,
                                               2.08757232129817482790e-09,  -1.13596475577881948265e-11};
    const V sp = mulAdd(z * y, polynomialLanes(sinPolynomial, z), y);
    const V rc = z * polynomialLanes(cosPolynomial, z);
    const V hz = 0.5 * z;
    const V w = 1.0 - hz;
    const V cp = w + mulAdd(z, rc, ((1.0 - w) - hz));
    // The quadrant is the rounded quotient's lowest bits: bit 0 swaps the
    // two, bit 1 is the sine's sign, and bit 1 of n + 1 the cosine's.
    const M n = (M)t;
    const M swap = -(n & 1);
    const M signBit = (M)lanesOf<V>(-0.0);
    const V s0 = (V)(((M)cp & swap) | ((M)sp & ~swap));
    const V c0 = (V)(((M)sp & swap) | ((M)cp & ~swap));
    sines = (V)((M)s0 ^ ((n << 62) & signBit));
    cosines = (V)((M)c0 ^ (((n + 1) << 62) & signBit));
    const auto far = lanesWhere<Compare::NotAtMost>((V)((M)x & ~signBit), 1e6);
    if (anyLane(far)) {
        for (int i = 0; i < laneCount<V>; ++i) {
            if (laneSet(far, i)) {
                sines[i] = std::sin(x[i]);
                cosines[i] = std::cos(x[i]);
            }
        }
    }
}

// e^x = y 2^k for x within the range expLanes keeps it to: y (returned)
// and t, whose bits hold k as an integer plus the bits of magic.
template <typename V>
PXA_LANES_INLINE V expPolynomialLanes(const V &xc, V &t)
{
    constexpr double magic = 6755399441055744.0;
    t = mulAdd(xc, 1.44269504088896338700e+00, magic);
    const V kd = t - magic;
    const V r = mulAdd(-kd, 1.90821492927058770002e-10, mulAdd(-kd, 6.93147180369123816490e-01, xc));
    // The Taylor polynomial in Estrin's form: pairs, then pairs of pairs,
    // for a short chain of dependent operations.
    const V r2 = r * r;
    const V r4 = r2 * r2;
    const V r8 = r4 * r4;
    const V a01 = 1.0 + r;
    const V a23 = mulAdd(r, 1.0 / 6, 1.0 / 2);
    const V a45 = mulAdd(r, 1.0 / 120, 1.0 / 24);
    const V a67 = mulAdd(r, 1.0 / 5040, 1.0 / 720);
    const V a89 = mulAdd(r, 1.0 / 362880, 1.0 / 40320);
    const V a1011 = mulAdd(r, 1.0 / 39916800, 1.0 / 3628800);
    const V a1213 = mulAdd(r, 1.0 / 6227020800.0, 1.0 / 479001600);
    return mulAdd(r8, mulAdd(r4, a1213, mulAdd(r2, a1011, a89)),
                  mulAdd(r4, mulAdd(r2, a67, a45), mulAdd(r2, a23, a01)));
}

// e^x: x = k ln 2 + r with ln 2 in two parts (|r| <= ln 2 / 2), e^r by its
// Taylor polynomial to r^13 (the remainder stays below 1e-17), and 2^k
// applied in two exact halves so that results down to the denormals scale
// correctly. 0 below -745.2, where e^x rounds to 0.
template <typename V>
PXA_LANES_INLINE V expLanes(const V &x)
{
    using M = LaneBits<V>;
    constexpr double magic = 6755399441055744.0;
    const V low = lanesOf<V>(-745.2);
    const V high = lanesOf<V>(709.7);
    V xc = x < low ? low : x;
    xc = xc > high ? high : xc;
    V t;
    const V y = expPolynomialLanes(xc, t);
    const M k = (M)t - (M)lanesOf<V>(magic);
    const M k1 = k >> 1;
    const M k2 = k - k1;
    const V s1 = (V)((k1 + 1023) << 52);
    const V s2 = (V)((k2 + 1023) << 52);
    const V e = (y * s1) * s2;
    return x < low ? lanesOf<V>(0.0) : e;
}

// expLanes where every lane lies within [-700, 700], as the air's
// attenuation over a venue's distances does: there y 2^k is a normal
// number, so one multiplication by 2^k gives expLanes' bits and neither
// the clamps nor the two halves are needed; otherwise expLanes itself.
template <typename V>
PXA_LANES_INLINE V expInRangeLanes(const V &x)
{
    using M = LaneBits<V>;
    if (anyLane(lanesWhere<Compare::NotAtMost>(absLanes(x), 700.0)))
        return expLanes(x);
    constexpr double magic = 6755399441055744.0;
    V t;
    const V y = expPolynomialLanes(x, t);
    const M k = (M)t - (M)lanesOf<V>(magic);
    return y * (V)((k + 1023) << 52);
}

// 2 J1(w) / w for w > 0 by Hart's rational forms on (0, 4] and (4, 8] and the
// Hankel expansion above 8, with the coefficients Boost uses for J1; the
// division by w is folded into each form. The first form, which nearly every
// lane of a map needs, is always evaluated; the others only when some lane
// needs them, found by one test for the common case that none does.
template <typename V>
PXA_LANES_INLINE V besselJ1RatioLanes(const V &w)
{
    static constexpr double p1[] = {-1.4258509801366645672e+11, 6.6781041261492395835e+09,
                                    -1.1548696764841276794e+08, 9.8062904098958257677e+05,
                                    -4.4615792982775076130e+03, 1.0650724020080236441e+01,
                                    -1.0767857011487300348e-02};
    static constexpr double q1[] = {4.1868604460820175290e+12, 4.2091902282580133541e+10,
                                    2.0228375140097033958e+08, 5.9117614494174794095e+05,
                                    1.0742272239517380498e+03, 1.0};
    static constexpr double p2[] = {-1.7527881995806511112e+16, 1.6608531731299018674e+15,
                                    -3.6658018905416665164e+13, 3.5580665670910619166e+11,
                                    -1.8113931269860667829e+09, 5.0793266148011179143e+06,
                                    -7.5023342220781607561e+03, 4.6179191852758252278e+00};
    static constexpr double q2[] = {1.7253905888447681194e+18, 1.7128800897135812012e+16,
                                    8.4899346165481429307e+13, 2.7622777286244082666e+11,
                                    6.4872502899596389593e+08, 1.1267125065029138050e+06,
                                    1.3886978985861357615e+03, 1.0};
    static constexpr double pc[] = {-4.4357578167941278571e+06, -9.9422465050776411957e+06,
                                    -6.6033732483649391093e+06, -1.5235293511811373833e+06,
                                    -1.0982405543459346727e+05, -1.6116166443246101165e+03};
    static constexpr double qc[] = {-4.4357578167941278568e+06, -9.9341243899345856590e+06,
                                    -6.5853394797230870728e+06, -1.5118095066341608816e+06,
                                    -1.0726385991103820119e+05, -1.4550094401904961825e+03, 1.0};
    static constexpr double ps[] = {3.3220913409857223519e+04, 8.5145160675335701966e+04,
                                    6.6178836581270835179e+04, 1.8494262873223866797e+04,
                                    1.7063754290207680021e+03, 3.5265133846636032186e+01};
    static constexpr double qs[] = {7.0871281941028743574e+05, 1.8194580422439972989e+06,
                                    1.4194606696037208929e+06, 4.0029443582266975117e+05,
                                    3.7890229745772202641e+04, 8.6383677696049909675e+02, 1.0};
    V value = lanesOf<V>(0.0);
    const auto first = lanesWhere<Compare::AtMost>(w, 4.0);
    const auto beyondFirst = lanesWhere<Compare::Above>(w, 4.0);
    {
        // J1 = w (w + x1) (w - x1') P/Q around the first zero x1.
        const V y = w * w;
        const V f = (w + 3.8317059702075123156e+00) * ((w - 3.83203125) - -3.2527979248768438556e-04);
        value = selectLanes(first, (2.0 * f * polynomialLanes(p1, y)) / polynomialLanes(q1, y), value);
    }
    if (!anyLane(beyondFirst))
        return value;
    const auto second = lanesAnd(beyondFirst, lanesWhere<Compare::AtMost>(w, 8.0));
    const auto third = lanesWhere<Compare::Above>(w, 8.0);
    if (anyLane(second)) {
        const V y = w * w;
        const V f = (w + 7.0155866698156187535e+00) * ((w - 7.015625) - -3.8330184381246462950e-05);
        value = selectLanes(second, (2.0 * f * polynomialLanes(p2, y)) / polynomialLanes(q2, y), value);
    }
    if (anyLane(third)) {
        // J1 = (rc (sin w - cos w) + y rs (sin w + cos w)) / sqrt(pi w),
        // rc = PC/QC and rs = PS/QS in y^2, y = 8 / w: one division for both.
        const V y = 8.0 / w;
        const V y2 = y * y;
        const V qcv = polynomialLanes(qc, y2);
        const V qsv = polynomialLanes(qs, y2);
        V sx, cx;
        sinCosLanes(w, sx, cx);
        const V numerator = polynomialLanes(pc, y2) * qsv * (sx - cx) + y * polynomialLanes(ps, y2) * qcv * (sx + cx);
        const V denominator = qcv * qsv * (w * sqrtLanes(w)) * 1.7724538509055160273;
        value = selectLanes(third, (2.0 * numerator) / denominator, value);
    }
    return value;
}

// 2 J1(v) / v, 1 where v is not above 0.
template <typename V>
PXA_LANES_INLINE V directivityLanes(const V &v)
{
    const V one = lanesOf<V>(1.0);
    return selectLanes(lanesWhere<Compare::Above>(v, 0.0), besselJ1RatioLanes(v), one);
}

template <typename V>
PXA_LANES_INLINE void pistonLanes(const V &k, const V &ka, const V &strength, const V *rate, const V &r,
                                     const V &invR, const V &s, V &re, V &im)
{
    const V d = directivityLanes(ka * s);
    V u = lanesOf<V>(0.05);
    if (rate)
        u = 0.05 * expLanes(-*rate * r);
    u = ((u * strength) * d) * invR;
    V sines, cosines;
    sinCosLanes(1.5707963267948966 - k * r, sines, cosines);
    re = u * cosines;
    im = u * sines;
}

template <typename V>
PXA_LANES_INLINE void storeComplex(std::complex<double> *out, const V &re, const V &im, int lanes)
{
    constexpr int w = laneCount<V>;
    if (lanes == w) {
        // Interleaved as (re, im) pairs by two shuffles.
        double *p = reinterpret_cast<double *>(out);
        if constexpr (w == 8) {
            storeLanes(p, V(__builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11)));
            storeLanes(p + w, V(__builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15)));
        } else if constexpr (w == 4) {
            storeLanes(p, V(__builtin_shufflevector(re, im, 0, 4, 1, 5)));
            storeLanes(p + w, V(__builtin_shufflevector(re, im, 2, 6, 3, 7)));
        } else {
            storeLanes(p, V(__builtin_shufflevector(re, im, 0, 2)));
            storeLanes(p + w, V(__builtin_shufflevector(re, im, 1, 3)));
        }
        return;
    }
    for (int i = 0; i < lanes; ++i)
        out[i] = {re[i], im[i]};
}

// Every value goes through the same lanes: a tail shorter than the vector is
// padded and evaluated like the rest, and the file is built without
// contraction of multiply and add, so each inlined copy of the lanes does
// the same operations and a value's bits do not depend on where it falls in
// a batch.
template <typename V>
PXA_LANES_INLINE void atPointsIn(double k, double ka, double strength, double rate, const double *r,
                                    const double *invR, const double *s, std::size_t n, double nearLimit,
                                    std::complex<double> *out)
{
    constexpr int w = laneCount<V>;
    const V kv = lanesOf<V>(k), kav = lanesOf<V>(ka), strengthv = lanesOf<V>(strength);
    const V ratev = lanesOf<V>(rate), limit = lanesOf<V>(nearLimit), zero = lanesOf<V>(0.0);
    const V *ratep = rate != 0.0 ? &ratev : nullptr;
    for (std::size_t j = 0; j < n; j += w) {
        const double *rp = r + j, *ip = invR + j, *sp = s + j;
        const int count = n - j < std::size_t(w) ? int(n - j) : w;
        // The tail's padding: a point on the axis at 1 m.
        double rt[w], it[w], st[w];
        if (count < w) {
            for (int i = 0; i < w; ++i) {
                rt[i] = i < count ? rp[i] : 1.0;
                it[i] = i < count ? ip[i] : 1.0;
                st[i] = i < count ? sp[i] : 0.0;
            }
            rp = rt;
            ip = it;
            sp = st;
        }
        const V rv = loadLanes<V>(rp);
        V re, im;
        pistonLanes(kv, kav, strengthv, ratep, rv, loadLanes<V>(ip), loadLanes<V>(sp), re, im);
        const auto beyond = lanesWhere<Compare::AtLeast>(rv, limit);
        re = selectLanes(beyond, re, zero);
        im = selectLanes(beyond, im, zero);
        storeComplex(out + j, re, im, count);
    }
}

template <typename V>
PXA_LANES_INLINE void atFrequenciesIn(const double *k, const double *ka, const double *strength,
                                         const double *rate, std::size_t n, double r, double s,
                                         std::complex<double> *out)
{
    constexpr int w = laneCount<V>;
    const V rv = lanesOf<V>(r), sv = lanesOf<V>(s), iv = lanesOf<V>(1.0 / r);
    // Two vectors at a time while there are, so that the processor overlaps
    // their long chains; the same operations as one at a time.
    std::size_t j = 0;
    for (; j + 2 * w <= n; j += 2 * w) {
        V re0, im0, re1, im1;
        const V rate0 = rate ? loadLanes<V>(rate + j) : V{};
        const V rate1 = rate ? loadLanes<V>(rate + j + w) : V{};
        pistonLanes(loadLanes<V>(k + j), loadLanes<V>(ka + j), loadLanes<V>(strength + j), rate ? &rate0 : nullptr,
                    rv, iv, sv, re0, im0);
        pistonLanes(loadLanes<V>(k + j + w), loadLanes<V>(ka + j + w), loadLanes<V>(strength + j + w),
                    rate ? &rate1 : nullptr, rv, iv, sv, re1, im1);
        storeComplex(out + j, re0, im0, w);
        storeComplex(out + j + w, re1, im1, w);
    }
    for (; j < n; j += w) {
        const double *kp = k + j, *kap = ka + j, *stp = strength + j, *rtp = rate ? rate + j : nullptr;
        const int count = n - j < std::size_t(w) ? int(n - j) : w;
        // The tail's padding: zero frequency.
        double kt[w], kat[w], st[w], rt[w];
        if (count < w) {
            for (int i = 0; i < w; ++i) {
                kt[i] = i < count ? kp[i] : 0.0;
                kat[i] = i < count ? kap[i] : 0.0;
                st[i] = i < count ? stp[i] : 0.0;
                rt[i] = i < count && rtp ? rtp[i] : 0.0;
            }
            kp = kt;
            kap = kat;
            stp = st;
            rtp = rtp ? rt : nullptr;
        }
        V re, im;
        const V ratev = rtp ? loadLanes<V>(rtp) : V{};
        pistonLanes(loadLanes<V>(kp), loadLanes<V>(kap), loadLanes<V>(stp), rtp ? &ratev : nullptr, rv, iv, sv, re,
                    im);
        storeComplex(out + j, re, im, count);
    }
}

// Element by element through full lanes, for the tests of the parts.
template <typename V, typename F>
PXA_LANES_INLINE void elementwise(const double *x, std::size_t n, F f)
{
    constexpr int w = laneCount<V>;
    for (std::size_t j = 0; j < n; j += w) {
        double in[w];
        for (int i = 0; i < w; ++i)
            in[i] = j + std::size_t(i) < n ? x[j + std::size_t(i)] : 0.0;
        f(loadLanes<V>(in), j, int(std::min<std::size_t>(w, n - j)));
    }
}

template <typename V>
PXA_LANES_INLINE void directivityIn(const double *v, std::size_t n, double *out)
{
    elementwise<V>(v, n, [&](const V &x, std::size_t j, int count) PISTON_LANES_LAMBDA {
        const V d = directivityLanes(x);
        for (int i = 0; i < count; ++i)
            out[j + std::size_t(i)] = d[i];
    });
}

template <typename V>
PXA_LANES_INLINE void sinCosIn(const double *x, std::size_t n, double *sines, double *cosines)
{
    elementwise<V>(x, n, [&](const V &v, std::size_t j, int count) PISTON_LANES_LAMBDA {
        V sn, cs;
        sinCosLanes(v, sn, cs);
        for (int i = 0; i < count; ++i) {
            sines[j + std::size_t(i)] = sn[i];
            cosines[j + std::size_t(i)] = cs[i];
        }
    });
}

template <typename V, bool inRange = false>
PXA_LANES_INLINE void expIn(const double *x, std::size_t n, double *out)
{
    elementwise<V>(x, n, [&](const V &v, std::size_t j, int count) PISTON_LANES_LAMBDA {
        const V e = inRange ? expInRangeLanes(v) : expLanes(v);
        for (int i = 0; i < count; ++i)
            out[j + std::size_t(i)] = e[i];
    });
}

// Each pair's lane Part (0 the real, 1 the imaginary) in both of its lanes.
template <int Part, typename V>
PXA_LANES_INLINE V pairLanes(const V &v)
{
    if constexpr (laneCount<V> == 8)
        return __builtin_shufflevector(v, v, Part, Part, 2 + Part, 2 + Part, 4 + Part, 4 + Part, 6 + Part, 6 + Part);
    else if constexpr (laneCount<V> == 4)
        return __builtin_shufflevector(v, v, Part, Part, 2 + Part, 2 + Part);
    else
        return __builtin_shufflevector(v, v, Part, Part);
}

// Each pair's two lanes swapped.
template <typename V>
PXA_LANES_INLINE V swapPairs(const V &v)
{
    if constexpr (laneCount<V> == 8)
        return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    else if constexpr (laneCount<V> == 4)
        return __builtin_shufflevector(v, v, 1, 0, 3, 2);
    else
        return __builtin_shufflevector(v, v, 1, 0);
}

// sum += factor value (value first taken as (0 + value) scale when a scale
// is given), complex, written out as std::complex computes it for finite
// values; each element's operations are the same in every width and in the
// tail, so the bits are too. Two complex values per four lanes: the real and
// imaginary parts of the factor spread over both of a value's lanes, the
// value's parts swapped, the imaginary product's real lane negated.
template <typename V>
PXA_LANES_INLINE void accumulateIn(const std::complex<double> *factors, const std::complex<double> *values,
                                      const double *scale, std::size_t n, std::complex<double> *sum)
{
    constexpr int w = laneCount<V>;
    using M = LaneBits<V>;
    constexpr long sign = -0x7fffffffffffffffL - 1;
    M negateReal;
    if constexpr (w == 8)
        negateReal = M{sign, 0, sign, 0, sign, 0, sign, 0};
    else if constexpr (w == 4)
        negateReal = M{sign, 0, sign, 0};
    else
        negateReal = M{sign, 0};
    const double *f = reinterpret_cast<const double *>(factors);
    const double *p = reinterpret_cast<const double *>(values);
    double *out = reinterpret_cast<double *>(sum);
    const V c = lanesOf<V>(scale ? *scale : 1.0);
    std::size_t k = 0;
    for (; k + w / 2 <= n; k += w / 2) {
        const V fv = loadLanes<V>(f + 2 * k);
        V pv = loadLanes<V>(p + 2 * k);
        if (scale)
            pv = (0.0 + pv) * c;
        const V a = pairLanes<0>(fv) * pv;
        const V b = (V)((M)(pairLanes<1>(fv) * swapPairs(pv)) ^ negateReal);
        storeLanes(out + 2 * k, loadLanes<V>(out + 2 * k) + (a + b));
    }
    for (; k < n; ++k) {
        const double fr = f[2 * k], fi = f[2 * k + 1];
        const double pr = scale ? (0.0 + p[2 * k]) * *scale : p[2 * k];
        const double pi = scale ? (0.0 + p[2 * k + 1]) * *scale : p[2 * k + 1];
        out[2 * k] += fr * pr - fi * pi;
        out[2 * k + 1] += fr * pi + fi * pr;
    }
}

// One wave of a measured radiator per lane: the value (magnitude
// e^(-rate r) / r) e^(j (phase - omegaOverC r)) as (re, im), the division
// by r taken as the product with invR = 1 / r; rate may be null (still
// air). The one form of the waves over frequencies at a point and over
// points at a frequency.
template <typename V>
PXA_LANES_INLINE void measuredWaveLanes(const V &magnitude, const V &phase, const V &omegaOverC, const V *rate,
                                        const V &r, const V &invR, V &re, V &im)
{
    const V angle = phase - omegaOverC * r;
    const V scaled = rate ? (magnitude * expInRangeLanes(-*rate * r)) * invR : magnitude * invR;
    V sines, cosines;
    sinCosLanes(angle, sines, cosines);
    re = scaled * cosines;
    im = scaled * sines;
}

// A measured radiator's waves at one point (distance r) over n frequencies,
// added to sum weighted by the factors (measuredWaveLanes per frequency,
// then the complex accumulation). A tail shorter than the vector is padded
// (zero magnitude, phase and rate) and evaluated like the rest; the values
// are accumulated a vector at a time while they are in registers.
template <typename V>
PXA_LANES_INLINE void measuredWavesIn(const double *magnitudes, const double *phases, const double *omegaOverC,
                                      const double *rates, double r, const std::complex<double> *factors,
                                      std::size_t n, std::complex<double> *sum)
{
    constexpr int w = laneCount<V>;
    const V rv = lanesOf<V>(r), iv = lanesOf<V>(1.0 / r);
    std::complex<double> values[w];
    for (std::size_t j = 0; j < n; j += w) {
        const double *mp = magnitudes + j, *pp = phases + j, *op = omegaOverC + j, *ap = rates ? rates + j : nullptr;
        const int count = n - j < std::size_t(w) ? int(n - j) : w;
        double mt[w], pt[w], ot[w], at[w];
        if (count < w) {
            for (int i = 0; i < w; ++i) {
                mt[i] = i < count ? mp[i] : 0.0;
                pt[i] = i < count ? pp[i] : 0.0;
                ot[i] = i < count ? op[i] : 0.0;
                at[i] = i < count && ap ? ap[i] : 0.0;
            }
            mp = mt;
            pp = pt;
            op = ot;
            ap = ap ? at : nullptr;
        }
        const V rate = ap ? loadLanes<V>(ap) : V{};
        V re, im;
        measuredWaveLanes(loadLanes<V>(mp), loadLanes<V>(pp), loadLanes<V>(op), ap ? &rate : nullptr, rv, iv, re, im);
        storeComplex(values, re, im, w);
        accumulateIn<V>(factors + j, values, nullptr, std::size_t(count), sum + j);
    }
}

// The polynomials of polynomialLanes at N arguments at once, coefficient
// after coefficient over all of them, so that their chains of dependent
// operations overlap; each the same operations as polynomialLanes.
template <int N, typename V, int C>
PXA_LANES_INLINE void polynomialLanesEach(const double (&c)[C], const V (&x)[N], V (&out)[N])
{
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j)
        out[j] = lanesOf<V>(c[C - 1]);
#pragma GCC unroll 16
    for (int i = C - 2; i >= 0; --i) {
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j)
            out[j] = mulAdd(out[j], x[j], lanesOf<V>(c[i]));
    }
}

// atan2(y, x) as the C library defines it for finite values and zeros of
// either sign. The angle of |y| / |x| by Cephes' reduction to |u| <= 0.66
// (a ratio above tan(3 pi / 8) through -|x| / |y| and pi / 2, above 0.66
// through (|y| - |x|) / (|y| + |x|) and pi / 4, each with the bits pi's
// double leaves out; the reduced ratio formed from |y| and |x| in one
// division) and its rational form in u^2; 0 where both are zero. Mirrored
// to pi minus it where x's sign is set, with y's sign. Within about one
// unit in the last place. N pairs at once, step after step over all of
// them (each pair's operations the same as alone), so that their divisions
// and polynomials overlap.
template <int N, typename V>
PXA_LANES_INLINE void atan2LanesEach(const V (&y)[N], const V (&x)[N], V (&out)[N])
{
    static constexpr double p[] = {-6.485021904942025371773e+01, -1.228866684490136173410e+02,
                                   -7.500855792314704667340e+01, -1.615753718733365076637e+01,
                                   -8.750608600031904122785e-01};
    static constexpr double q[] = {1.945506571482613964425e+02, 4.853903996359136964868e+02,
                                   4.328810604912902668951e+02, 1.650270098316988542046e+02,
                                   2.485846490142306297962e+01, 1.0};
    constexpr double moreBits = 6.123233995736765886130e-17;
    using M = LaneBits<V>;
    const M signBit = (M)lanesOf<V>(-0.0);
    const V zero = lanesOf<V>(0.0), one = lanesOf<V>(1.0);
    V reduced[N], base[N], extra[N], z[N];
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
        const V ax = absLanes(x[j]), ay = absLanes(y[j]);
        const auto bothZero = lanesAnd(lanesWhere<Compare::AtMost>(ax, 0.0), lanesWhere<Compare::AtMost>(ay, 0.0));
        const auto far = lanesWhere<Compare::Above>(ay, 2.41421356237309504880 * ax);
        const auto middle = lanesWhere<Compare::Above>(ay, 0.66 * ax);
        const V numerator = selectLanes(far, -ax, selectLanes(middle, ay - ax, selectLanes(bothZero, zero, ay)));
        const V denominator = selectLanes(far, ay, selectLanes(middle, ay + ax, selectLanes(bothZero, one, ax)));
        reduced[j] = numerator / denominator;
        base[j] = selectLanes(far, lanesOf<V>(1.57079632679489661923),
                              selectLanes(middle, lanesOf<V>(0.78539816339744830962), zero));
        extra[j] = selectLanes(far, lanesOf<V>(moreBits), selectLanes(middle, lanesOf<V>(0.5 * moreBits), zero));
        z[j] = reduced[j] * reduced[j];
    }
    V pz[N], qz[N];
    polynomialLanesEach(p, z, pz);
    polynomialLanesEach(q, z, qz);
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
        const V ratio = (z[j] * pz[j]) / qz[j];
        const V a = base[j] + (mulAdd(reduced[j], ratio, reduced[j]) + extra[j]);
        const M negative = ((M)x[j] & signBit) != 0;
        const M mirrored = (negative & (M)(3.14159265358979323846 - a)) | (~negative & (M)a);
        out[j] = (V)(mirrored | ((M)y[j] & signBit));
    }
}

template <typename V>
PXA_LANES_INLINE V atan2Lanes(const V &y, const V &x)
{
    const V ys[1] = {y}, xs[1] = {x};
    V out[1];
    atan2LanesEach<1>(ys, xs, out);
    return out[0];
}

// The float and 32-bit integer lanes beside each width of doubles (the
// measurement's values and its grid's cells).
template <typename V>
struct SmallLanes;
template <>
struct SmallLanes<Lanes2>
{
    typedef float Floats __attribute__((vector_size(8)));
    typedef int Ints __attribute__((vector_size(8)));
};
template <>
struct SmallLanes<Lanes4>
{
    typedef float Floats __attribute__((vector_size(16)));
    typedef int Ints __attribute__((vector_size(16)));
};
template <>
struct SmallLanes<Lanes8>
{
    typedef float Floats __attribute__((vector_size(32)));
    typedef int Ints __attribute__((vector_size(32)));
};

// The four nodes' magnitudes and phases of w cells (eight floats from each
// of rows[i], MeasurementBandTable::cells) into lanes: mv[c] holds node c's
// magnitude of every lane, pv[c] its phase. Eight and four lanes transpose
// the loaded rows by shuffles; two take the floats one by one.
template <typename F>
PXA_LANES_INLINE void cellNodeLanes(const float *const *rows, F (&mv)[4], F (&pv)[4])
{
    constexpr int w = int(sizeof(F) / sizeof(float));
    if constexpr (w == 8) {
        F r[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            std::memcpy(&r[i], rows[i], sizeof(F));
        F t[8], u[8];
#pragma GCC unroll 8
        for (int i = 0; i < 4; ++i) {
            t[2 * i] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[2 * i + 1] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
#pragma GCC unroll 8
        for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 8
            for (int i = 0; i < 2; ++i) {
                u[4 * h + 2 * i] = __builtin_shufflevector(t[4 * h + i], t[4 * h + i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
                u[4 * h + 2 * i + 1] =
                    __builtin_shufflevector(t[4 * h + i], t[4 * h + i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            }
        }
#pragma GCC unroll 8
        for (int c = 0; c < 4; ++c) {
            mv[c] = __builtin_shufflevector(u[c], u[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            pv[c] = __builtin_shufflevector(u[c], u[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    } else if constexpr (w == 4) {
#pragma GCC unroll 8
        for (int half = 0; half < 2; ++half) {
            F r[4];
#pragma GCC unroll 8
            for (int i = 0; i < 4; ++i)
                std::memcpy(&r[i], rows[i] + 4 * half, sizeof(F));
            const F t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
            const F t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
            const F t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
            const F t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
            F(&v)[4] = half == 0 ? mv : pv;
            v[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
            v[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
            v[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
            v[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
        }
    } else {
#pragma GCC unroll 8
        for (int c = 0; c < 4; ++c) {
#pragma GCC unroll 8
            for (int i = 0; i < w; ++i) {
                mv[c][i] = rows[i][c];
                pv[c][i] = rows[i][4 + c];
            }
        }
    }
}

// Up to w points from p into coordinate lanes; lanes beyond count repeat the
// last point (evaluated like the rest, their values unused).
template <typename V>
PXA_LANES_INLINE void loadPointLanes(const Point *p, int count, V &x, V &y, V &z)
{
    static_assert(sizeof(Point) == 3 * sizeof(double), "points are three packed doubles");
    constexpr int w = laneCount<V>;
    if (count == w) {
        // Three vectors of coordinates x0 y0 z0 x1 ... taken apart by shuffles.
        const double *d = &p->x;
        const V a = loadLanes<V>(d), b = loadLanes<V>(d + w), c = loadLanes<V>(d + 2 * w);
        if constexpr (w == 8) {
            const V xab = __builtin_shufflevector(a, b, 0, 3, 6, 9, 12, 15, 0, 0);
            const V yab = __builtin_shufflevector(a, b, 1, 4, 7, 10, 13, 0, 0, 0);
            const V zab = __builtin_shufflevector(a, b, 2, 5, 8, 11, 14, 0, 0, 0);
            x = __builtin_shufflevector(xab, c, 0, 1, 2, 3, 4, 5, 10, 13);
            y = __builtin_shufflevector(yab, c, 0, 1, 2, 3, 4, 8, 11, 14);
            z = __builtin_shufflevector(zab, c, 0, 1, 2, 3, 4, 9, 12, 15);
        } else if constexpr (w == 4) {
            const V xab = __builtin_shufflevector(a, b, 0, 3, 6, 0);
            const V yab = __builtin_shufflevector(a, b, 1, 4, 7, 0);
            const V zab = __builtin_shufflevector(a, b, 2, 5, 0, 0);
            x = __builtin_shufflevector(xab, c, 0, 1, 2, 5);
            y = __builtin_shufflevector(yab, c, 0, 1, 2, 6);
            z = __builtin_shufflevector(zab, c, 0, 1, 4, 7);
        } else {
            x = __builtin_shufflevector(a, b, 0, 3);
            y = __builtin_shufflevector(a, c, 1, 2);
            z = __builtin_shufflevector(b, c, 0, 3);
        }
        return;
    }
    for (int i = 0; i < w; ++i) {
        const Point &q = p[i < count ? i : count - 1];
        x[i] = q.x;
        y[i] = q.y;
        z[i] = q.z;
    }
}

// The direction of points (x, y, z) in a member's frame (local = matrix p +
// offset): distance, polar angle from +x (atan2 of the distance from the
// axis and x) and azimuth atan2(z, y). N vectors of points at once, their
// four angles' steps interleaved; each vector's values the same as alone.
template <int N, typename V>
PXA_LANES_INLINE void directionLanesEach(const double (&m)[3][3], const Point &offset, const V (&x)[N],
                                         const V (&y)[N], const V (&z)[N], V (&distance)[N], V (&polar)[N],
                                         V (&azimuth)[N])
{
    V ys[2 * N], xs[2 * N], angles[2 * N];
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
        const V lx = m[0][0] * x[j] + m[0][1] * y[j] + m[0][2] * z[j] + offset.x;
        const V ly = m[1][0] * x[j] + m[1][1] * y[j] + m[1][2] * z[j] + offset.y;
        const V lz = m[2][0] * x[j] + m[2][1] * y[j] + m[2][2] * z[j] + offset.z;
        const V yz = ly * ly + lz * lz;
        distance[j] = sqrtLanes(lx * lx + yz);
        ys[j] = sqrtLanes(yz);
        xs[j] = lx;
        ys[N + j] = lz;
        xs[N + j] = ly;
    }
    atan2LanesEach(ys, xs, angles);
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) {
        polar[j] = angles[j];
        azimuth[j] = angles[N + j];
    }
}

template <typename V>
PXA_LANES_INLINE void directionLanes(const double (&m)[3][3], const Point &offset, const V &x, const V &y,
                                     const V &z, V &distance, V &polar, V &azimuth)
{
    const V xs[1] = {x}, ys[1] = {y}, zs[1] = {z};
    V d[1], p[1], a[1];
    directionLanesEach(m, offset, xs, ys, zs, d, p, a);
    distance = d[0];
    polar = p[0];
    azimuth = a[0];
}

// The directions of n points in a member's frame, the angles as floats.
template <typename V>
PXA_LANES_INLINE void directionsIn(const double (&m)[3][3], const Point &offset, const Point *points,
                                   std::size_t n, double *r, float *theta, float *phi)
{
    constexpr int w = laneCount<V>;
    for (std::size_t j = 0; j < n; j += w) {
        const int count = n - j < std::size_t(w) ? int(n - j) : w;
        V x, y, z, distance, polar, azimuth;
        loadPointLanes(points + j, count, x, y, z);
        directionLanes(m, offset, x, y, z, distance, polar, azimuth);
        for (int i = 0; i < count; ++i) {
            r[j + std::size_t(i)] = distance[i];
            theta[j + std::size_t(i)] = float(polar[i]);
            phi[j + std::size_t(i)] = float(azimuth[i]);
        }
    }
}

// GridCell::at in lanes: the cell of x on an axis of n >= 2 points and the
// fraction within it, the same float operations.
template <typename F, typename I>
PXA_LANES_INLINE void gridCellLanes(const F &x, int n, I &cell, F &t)
{
    const I inside = x > 0.0f;
    const I beyond = x >= float(n - 1);
    // Only inside and short of the end is x converted (no lane overflows).
    const I converted = __builtin_convertvector((inside & ~beyond) ? x : F{}, I);
    const I last = I{} + (n - 2);
    const I lower = converted < last ? converted : last;
    const F fraction = x - __builtin_convertvector(lower, F);
    const F limited = fraction < 1.0f ? fraction : F{} + 1.0f;
    cell = inside ? (beyond ? last : lower) : I{};
    t = inside ? (beyond ? F{} + 1.0f : limited) : F{};
}

// AzimuthRange::fold in lanes, the same float operations.
template <typename F>
PXA_LANES_INLINE F foldLanes(const AzimuthRange &range, const F &phi)
{
    using I = decltype(phi < phi);
    if (range.start == 0 && range.end == 90) {
        const F folded = (F)((I)phi & 0x7fffffff);
        return folded > 1.5707964f ? 3.1415927f - folded : folded;
    }
    if (range.start == -90)
        return phi < -1.5707964f ? -1.5707964f - phi : (phi > 1.5707964f ? 4.712389f - phi : phi + 1.5707964f);
    return phi < 0.0f ? phi + 6.2831855f : phi;
}

// Float lanes widened to doubles: under GCC the eight lanes by the one
// instruction that does it (GCC would take them in two halves); the same
// values either way (widening is exact).
template <typename V, typename F>
PXA_LANES_INLINE V widenLanes(const F &f)
{
#if !defined(__clang__)
    if constexpr (laneCount<V> == 8)
        return __builtin_ia32_cvtps2pd512_mask(f, V{}, 0xff, _MM_FROUND_CUR_DIRECTION);
    else
#endif
        return __builtin_convertvector(f, V);
}

// Whether every lane of 32-bit integers holds the same value: the lanes
// that differ from the first, taken as the 64-bit lanes of doubles' masks
// (set where either half differs) for anyLane, or as one integer.
template <typename I>
PXA_LANES_INLINE bool allLanesEqual(const I &v)
{
    const I differ = v != (I{} + v[0]);
    if constexpr (sizeof(I) == 32) {
        return !anyLane((LaneBits<Lanes4>)differ != 0);
    } else if constexpr (sizeof(I) == 16) {
        return !anyLane((LaneBits<Lanes2>)differ != 0);
    } else {
        long long bits;
        std::memcpy(&bits, &differ, sizeof bits);
        return bits == 0;
    }
}

// A measured member at n points (in lanes across the points), frequency
// after frequency added to the points' sums: per point its direction, the
// band table's cell and bilinear interpolation (the operations of cellOf and
// the scalar interpolation), and per frequency its wave (measuredWaveLanes)
// times the factor. Lanes whose points share a cell take the cell's values
// once; others load them lane by lane. Closer than 1 mm a member gives
// nothing (its waves are taken at 1 m and weighted by zero). A point's
// values do not depend on n or its neighbours.
//
// The points go in blocks of a few vectors: first each vector's direction,
// distance and cell (a long chain of dependent operations per vector, the
// vectors independent of each other), then frequency after frequency the
// waves of every vector of the block, so that the processor finds many
// independent operations at once in either part.
template <typename V>
PXA_LANES_INLINE void measuredMemberAtPointsIn(const double (&m)[3][3], const Point &offset,
                                               const MeasurementBandTable &t, const std::complex<double> *factors,
                                               const double *omegaOverC, const double *rates, const Point *points,
                                               std::size_t n, double *sumRe, double *sumIm)
{
    using F = typename SmallLanes<V>::Floats;
    using I = typename SmallLanes<V>::Ints;
    constexpr int w = laneCount<V>;
    constexpr int kVectors = 8;
    const std::size_t frequencies = t.n;
    const float *cells = t.cells.data();
    const int polars = t.polars, stride = int(frequencies);
    // Per vector of a block: the distance (1 m where nearer than 1 mm), the
    // weight of its waves (its inverse, 0 where nearer), the fractions
    // within the cell and where each lane's cell starts.
    V distances[kVectors + 1], weights[kVectors + 1];
    F polarT[kVectors + 1], rowT[kVectors + 1];
    I cellStart[kVectors + 1];
    bool shared[kVectors + 1];
    for (std::size_t first = 0; first < n; first += std::size_t(kVectors) * w) {
        const std::size_t inBlock = std::min<std::size_t>(std::size_t(kVectors) * w, n - first);
        const int vectors = int((inBlock + w - 1) / w);
        // Two vectors at a time (a lone last one with a copy of its last
        // point beside it).
        for (int v = 0; v < vectors; v += 2) {
            V x[2]{}, y[2]{}, z[2]{}, distance[2], polar[2], azimuth[2];
#pragma GCC unroll 2
            for (int h = 0; h < 2; ++h) {
                const std::size_t j = first + std::size_t(std::min(v + h, vectors - 1)) * w;
                const int count = n - j < std::size_t(w) ? int(n - j) : w;
                loadPointLanes(points + j, count, x[h], y[h], z[h]);
            }
            directionLanesEach(m, offset, x, y, z, distance, polar, azimuth);
#pragma GCC unroll 2
            for (int h = 0; h < 2; ++h) {
                const int u = v + h;
                const auto near = lanesWhere<Compare::Below>(distance[h], 0.001);
                const V r = selectLanes(near, lanesOf<V>(1.0), distance[h]);
                distances[u] = r;
                weights[u] = selectLanes(near, lanesOf<V>(0.0), 1.0 / r);
                I polarCell, rowCell;
                gridCellLanes(__builtin_convertvector(polar[h], F) / t.polarStep, t.polars, polarCell, polarT[u]);
                gridCellLanes(foldLanes(t.range, __builtin_convertvector(azimuth[h], F)) / t.azimuthStep, t.rows,
                              rowCell, rowT[u]);
                // Where each lane's cell starts (eight floats per frequency).
                cellStart[u] = (polarCell + polars * rowCell) * (8 * stride);
                shared[u] = allLanesEqual(cellStart[u]);
            }
        }
        for (std::size_t k = 0; k < frequencies; ++k) {
            const V zero = lanesOf<V>(0.0);
            const V rate = rates ? lanesOf<V>(rates[k]) : zero;
            const V wave = lanesOf<V>(omegaOverC[k]);
            const V fr = lanesOf<V>(factors[k].real()), fi = lanesOf<V>(factors[k].imag());
            for (int v = 0; v < vectors; ++v) {
                const std::size_t j = first + std::size_t(v) * w;
                const int count = n - j < std::size_t(w) ? int(n - j) : w;
                // The four nodes' values: 0 the cell, 1 the next polar
                // angle, 2 the next row, 3 both.
                F mv[4]{}, pv[4]{};
                if (shared[v]) {
                    const float *values = cells + std::size_t(cellStart[v][0]) + 8 * k;
#pragma GCC unroll 4
                    for (int c = 0; c < 4; ++c) {
                        mv[c] = F{} + values[c];
                        pv[c] = F{} + values[4 + c];
                    }
                } else {
                    const float *rows[w];
#pragma GCC unroll 8
                    for (int i = 0; i < w; ++i)
                        rows[i] = cells + std::size_t(cellStart[v][i]) + 8 * k;
                    cellNodeLanes(rows, mv, pv);
                }
                const F pt = polarT[v], at = rowT[v];
                const F pt1 = 1.0f - pt, at1 = 1.0f - at;
                const F magnitude = at1 * (pt1 * mv[0] + pt * mv[1]) + at * (pt1 * mv[2] + pt * mv[3]);
                const F phase = at1 * (pt1 * pv[0] + pt * pv[1]) + at * (pt1 * pv[2] + pt * pv[3]);
                V vr, vi;
                measuredWaveLanes(widenLanes<V>(magnitude), widenLanes<V>(phase), wave,
                                  rates ? &rate : nullptr, distances[v], weights[v], vr, vi);
                const V addRe = fr * vr - fi * vi, addIm = fr * vi + fi * vr;
                double *re = sumRe + k * n + j, *im = sumIm + k * n + j;
                if (count == w) {
                    storeLanes(re, loadLanes<V>(re) + addRe);
                    storeLanes(im, loadLanes<V>(im) + addIm);
                } else {
                    for (int i = 0; i < count; ++i) {
                        re[i] += addRe[i];
                        im[i] += addIm[i];
                    }
                }
            }
        }
    }
}

template <typename V>
PXA_LANES_INLINE void atan2In(const double *y, const double *x, std::size_t n, double *out)
{
    constexpr int w = laneCount<V>;
    for (std::size_t j = 0; j < n; j += w) {
        V yv, xv;
        for (int i = 0; i < w; ++i) {
            yv[i] = j + std::size_t(i) < n ? y[j + std::size_t(i)] : 0.0;
            xv[i] = j + std::size_t(i) < n ? x[j + std::size_t(i)] : 1.0;
        }
        const V a = atan2Lanes(yv, xv);
        for (int i = 0; i < w && j + std::size_t(i) < n; ++i)
            out[j + std::size_t(i)] = a[i];
    }
}

// A width the processor runs: the one asked for if it does, else the widest.
int runnableWidth(int width)
{
    return width == 2 || width == 4 || width == 8 ? std::min(width, widestLanes()) : widestLanes();
}

} // namespace pistonlanes
} // namespace

// Each function below runs its kernel in the lanes of a width: two with the
// baseline instruction set, four with AVX2 and eight with AVX-512, both with
// fused multiply-add (lanes::runInWidth). The build compiles this file without
// contraction of multiply and add, so only the fused operations written out as
// such are fused, the same ones in four and eight lanes.

void pistonWavesAtPoints(double k, double ka, double strength, double rate, const double *r, const double *invR,
                         const double *s, std::size_t n, double nearLimit, std::complex<double> *out)
{
    pistonWavesAtPointsInWidth(pistonlanes::widestLanes(), k, ka, strength, rate, r, invR, s, n, nearLimit, out);
}

void pistonWavesAtFrequencies(const double *k, const double *ka, const double *strength, const double *rate,
                              std::size_t n, double r, double s, std::complex<double> *out)
{
    pistonWavesAtFrequenciesInWidth(pistonlanes::widestLanes(), k, ka, strength, rate, n, r, s, out);
}

std::vector<int> pistonLaneWidths()
{
    std::vector<int> widths;
    for (int width : {2, 4, 8}) {
        if (width <= pistonlanes::widestLanes())
            widths.push_back(width);
    }
    return widths;
}

void pistonWavesAtPointsInWidth(int width, double k, double ka, double strength, double rate, const double *r,
                                const double *invR, const double *s, std::size_t n, double nearLimit,
                                std::complex<double> *out)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::atPointsIn<V>(k, ka, strength, rate, r, invR, s, n, nearLimit, out);
    });
}

void pistonWavesAtFrequenciesInWidth(int width, const double *k, const double *ka, const double *strength,
                                     const double *rate, std::size_t n, double r, double s,
                                     std::complex<double> *out)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::atFrequenciesIn<V>(k, ka, strength, rate, n, r, s, out);
    });
}

void accumulateComplexProducts(const std::complex<double> *factors, const std::complex<double> *values,
                               const double *scale, std::size_t n, std::complex<double> *sum)
{
    accumulateComplexProductsInWidth(pistonlanes::widestLanes(), factors, values, scale, n, sum);
}

void accumulateComplexProductsInWidth(int width, const std::complex<double> *factors,
                                      const std::complex<double> *values, const double *scale, std::size_t n,
                                      std::complex<double> *sum)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::accumulateIn<V>(factors, values, scale, n, sum);
    });
}

void accumulateMeasuredWaves(const double *magnitudes, const double *phases, const double *omegaOverC,
                             const double *rates, double r, const std::complex<double> *factors, std::size_t n,
                             std::complex<double> *sum)
{
    accumulateMeasuredWavesInWidth(pistonlanes::widestLanes(), magnitudes, phases, omegaOverC, rates, r, factors, n,
                                   sum);
}

void accumulateMeasuredWavesInWidth(int width, const double *magnitudes, const double *phases,
                                    const double *omegaOverC, const double *rates, double r,
                                    const std::complex<double> *factors, std::size_t n, std::complex<double> *sum)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::measuredWavesIn<V>(magnitudes, phases, omegaOverC, rates, r, factors, n, sum);
    });
}

void measuredDirections(const double (&matrix)[3][3], const Point &offset, const Point *points, std::size_t n,
                        double *r, float *theta, float *phi)
{
    lanes::runInWidth(pistonlanes::widestLanes(), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::directionsIn<V>(matrix, offset, points, n, r, theta, phi);
    });
}

void accumulateMeasuredMemberAtPoints(const double (&matrix)[3][3], const Point &offset,
                                      const MeasurementBandTable &table, const std::complex<double> *factors,
                                      const double *omegaOverC, const double *rates, const Point *points,
                                      std::size_t n, double *sumRe, double *sumIm)
{
    accumulateMeasuredMemberAtPointsInWidth(pistonlanes::widestLanes(), matrix, offset, table, factors, omegaOverC,
                                            rates, points, n, sumRe, sumIm);
}

void accumulateMeasuredMemberAtPointsInWidth(int width, const double (&matrix)[3][3], const Point &offset,
                                             const MeasurementBandTable &table, const std::complex<double> *factors,
                                             const double *omegaOverC, const double *rates, const Point *points,
                                             std::size_t n, double *sumRe, double *sumIm)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::measuredMemberAtPointsIn<V>(matrix, offset, table, factors, omegaOverC, rates, points, n, sumRe,
                                                 sumIm);
    });
}

void pistonAtan2Lanes(int width, const double *y, const double *x, std::size_t n, double *out)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::atan2In<V>(y, x, n, out);
    });
}

void pistonDirectivityLanes(int width, const double *v, std::size_t n, double *out)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::directivityIn<V>(v, n, out);
    });
}

void pistonSinCosLanes(int width, const double *x, std::size_t n, double *sines, double *cosines)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::sinCosIn<V>(x, n, sines, cosines);
    });
}

void pistonExpInRangeLanes(int width, const double *x, std::size_t n, double *out)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::expIn<V, true>(x, n, out);
    });
}

void pistonExpLanes(int width, const double *x, std::size_t n, double *out)
{
    lanes::runInWidth(pistonlanes::runnableWidth(width), [&](auto tag) PISTON_LANES_LAMBDA {
        using V = lanes::LanesOfTag<decltype(tag)>;
        pistonlanes::expIn<V>(x, n, out);
    });
}

} // namespace Pxa

#undef PISTON_LANES_LAMBDA
