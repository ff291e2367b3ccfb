#include "pxa/acoustics/pistonwaves.h"

#include <cmath>
#include <cstring>

// The lane helpers pass vectors by value; they are always inlined into the
// functions that choose the width, so no vector crosses a call (the build
// turns GCC's vector ABI note off for this file).

namespace Pxa {

namespace {
namespace pistonlanes {

typedef double PistonLanes2 __attribute__((vector_size(16)));
typedef double PistonLanes4 __attribute__((vector_size(32)));

#define PISTON_LANES_INLINE inline __attribute__((always_inline))
#define PISTON_LANES_LAMBDA __attribute__((always_inline))

template <typename V>
constexpr int laneCount = int(sizeof(V) / sizeof(double));

template <typename V>
using LaneMask = decltype(V{} < V{});

template <typename V>
PISTON_LANES_INLINE V lanesOf(double x)
{
    V v;
    for (int i = 0; i < laneCount<V>; ++i)
        v[i] = x;
    return v;
}

template <typename V>
PISTON_LANES_INLINE V loadLanes(const double *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
PISTON_LANES_INLINE void storeLanes(double *p, const V &v)
{
    std::memcpy(p, &v, sizeof v);
}

// Whether any lane of a mask is set: the halves folded onto each other in
// registers, then one lane read.
template <typename M>
PISTON_LANES_INLINE bool anyLane(const M &m)
{
    constexpr int n = int(sizeof(M) / sizeof(m[0]));
    M f = m;
    if constexpr (n == 8) {
        f = f | __builtin_shuffle(f, M{4, 5, 6, 7, 0, 1, 2, 3});
        f = f | __builtin_shuffle(f, M{2, 3, 0, 1, 6, 7, 4, 5});
        f = f | __builtin_shuffle(f, M{1, 0, 3, 2, 5, 4, 7, 6});
    } else if constexpr (n == 4) {
        f = f | __builtin_shuffle(f, M{2, 3, 0, 1});
        f = f | __builtin_shuffle(f, M{1, 0, 3, 2});
    } else {
        f = f | __builtin_shuffle(f, M{1, 0});
    }
    return f[0] != 0;
}

template <typename V>
PISTON_LANES_INLINE V sqrtLanes(V x)
{
    for (int i = 0; i < laneCount<V>; ++i)
        x[i] = std::sqrt(x[i]);
    return x;
}

template <typename V, int N>
PISTON_LANES_INLINE V polynomialLanes(const double (&c)[N], const V &x)
{
    V r = lanesOf<V>(c[N - 1]);
    for (int i = N - 2; i >= 0; --i)
        r = r * x + c[i];
    return r;
}

// Sine and cosine: the argument reduced by pi/2 in three parts of 33 bits
// (exact products for |x| up to 2^20 pi/2), then the minimax polynomials of
// the C library's kernels on [-pi/4, pi/4]. Beyond 1e6 or not finite: the C
// library, lane by lane.
template <typename V>
PISTON_LANES_INLINE void sinCosLanes(const V &x, V &sines, V &cosines)
{
    using M = LaneMask<V>;
    constexpr double magic = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer.
    const V t = x * 6.36619772367581382433e-01 + magic;
    const V q = t - magic;
    const V y = ((x - q * 1.57079632673412561417e+00) - q * 6.07710050630396597660e-11) -
                q * 2.02226624871116645580e-21;
    const V z = y * y;
    const V sp =
        y + (z * y) * (-1.66666666666666324348e-01 +
                       z * (8.33333333332248946124e-03 +
                            z * (-1.98412698298579493134e-04 +
                                 z * (2.75573137070700676789e-06 +
                                      z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    const V rc = z * (4.16666666666666019037e-02 +
                      z * (-1.38888888888741095749e-03 +
                           z * (2.48015872894767294178e-05 +
                                z * (-2.75573143513906633035e-07 +
                                     z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    const V hz = 0.5 * z;
    const V w = 1.0 - hz;
    const V cp = w + (((1.0 - w) - hz) + z * rc);
    // The quadrant is the rounded quotient's lowest bits: bit 0 swaps the
    // two, bit 1 is the sine's sign, and bit 1 of n + 1 the cosine's.
    const M n = (M)t;
    const M swap = (n & 1) != 0;
    const M signBit = (M)lanesOf<V>(-0.0);
    const V s0 = swap ? cp : sp;
    const V c0 = swap ? sp : cp;
    sines = (V)((M)s0 ^ ((n << 62) & signBit));
    cosines = (V)((M)c0 ^ (((n + 1) << 62) & signBit));
    const M far = ((x <= 1e6) & (x >= -1e6)) == 0;
    if (anyLane(far)) {
        for (int i = 0; i < laneCount<V>; ++i) {
            if (far[i]) {
                sines[i] = std::sin(x[i]);
                cosines[i] = std::cos(x[i]);
            }
        }
    }
}

// e^x: x = k ln 2 + r with ln 2 in two parts (|r| <= ln 2 / 2), e^r by its
// Taylor polynomial to r^13 (the remainder stays below 1e-17), and 2^k
// applied in two exact halves so that results down to the denormals scale
// correctly. 0 below -745.2, where e^x rounds to 0.
template <typename V>
PISTON_LANES_INLINE V expLanes(const V &x)
{
    using M = LaneMask<V>;
    constexpr double magic = 6755399441055744.0;
    const V low = lanesOf<V>(-745.2);
    const V high = lanesOf<V>(709.7);
    V xc = x < low ? low : x;
    xc = xc > high ? high : xc;
    const V t = xc * 1.44269504088896338700e+00 + magic;
    const V kd = t - magic;
    const V r = (xc - kd * 6.93147180369123816490e-01) - kd * 1.90821492927058770002e-10;
    // The Taylor polynomial in Estrin's form: pairs, then pairs of pairs,
    // for a short chain of dependent operations.
    const V r2 = r * r;
    const V r4 = r2 * r2;
    const V r8 = r4 * r4;
    const V a01 = 1.0 + r;
    const V a23 = 1.0 / 2 + r * (1.0 / 6);
    const V a45 = 1.0 / 24 + r * (1.0 / 120);
    const V a67 = 1.0 / 720 + r * (1.0 / 5040);
    const V a89 = 1.0 / 40320 + r * (1.0 / 362880);
    const V a1011 = 1.0 / 3628800 + r * (1.0 / 39916800);
    const V a1213 = 1.0 / 479001600 + r * (1.0 / 6227020800.0);
    const V y = (a01 + r2 * a23) + r4 * (a45 + r2 * a67) + r8 * ((a89 + r2 * a1011) + r4 * a1213);
    const M k = (M)t - (M)lanesOf<V>(magic);
    const M k1 = k >> 1;
    const M k2 = k - k1;
    const V s1 = (V)((k1 + 1023) << 52);
    const V s2 = (V)((k2 + 1023) << 52);
    const V e = (y * s1) * s2;
    return x < low ? lanesOf<V>(0.0) : e;
}

// 2 J1(w) / w for w > 0 by Hart's rational forms on (0, 4] and (4, 8] and the
// Hankel expansion above 8, with the coefficients Boost uses for J1; the
// division by w is folded into each form. The first form, which nearly every
// lane of a map needs, is always evaluated; the others only when some lane
// needs them, found by one test for the common case that none does.
template <typename V>
PISTON_LANES_INLINE V besselJ1RatioLanes(const V &w)
{
    using M = LaneMask<V>;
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
    const M first = w <= 4.0;
    const M beyondFirst = w > 4.0;
    {
        // J1 = w (w + x1) (w - x1') P/Q around the first zero x1.
        const V y = w * w;
        const V f = (w + 3.8317059702075123156e+00) * ((w - 3.83203125) - -3.2527979248768438556e-04);
        value = first ? (2.0 * f * polynomialLanes(p1, y)) / polynomialLanes(q1, y) : value;
    }
    if (!anyLane(beyondFirst))
        return value;
    const M second = beyondFirst & (w <= 8.0);
    const M third = w > 8.0;
    if (anyLane(second)) {
        const V y = w * w;
        const V f = (w + 7.0155866698156187535e+00) * ((w - 7.015625) - -3.8330184381246462950e-05);
        value = second ? (2.0 * f * polynomialLanes(p2, y)) / polynomialLanes(q2, y) : value;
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
        value = third ? (2.0 * numerator) / denominator : value;
    }
    return value;
}

// 2 J1(v) / v, 1 where v is not above 0.
template <typename V>
PISTON_LANES_INLINE V directivityLanes(const V &v)
{
    const V one = lanesOf<V>(1.0);
    return v > 0.0 ? besselJ1RatioLanes(v) : one;
}

template <typename V>
PISTON_LANES_INLINE void pistonLanes(const V &k, const V &ka, const V &strength, const V *rate, const V &r,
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
PISTON_LANES_INLINE void storeComplex(std::complex<double> *out, const V &re, const V &im, int lanes)
{
    constexpr int w = laneCount<V>;
    if (lanes == w) {
        // Interleaved as (re, im) pairs by two shuffles.
        using M = LaneMask<V>;
        M lowIndex, highIndex;
        for (int i = 0; i < w / 2; ++i) {
            lowIndex[2 * i] = i;
            lowIndex[2 * i + 1] = i + w;
            highIndex[2 * i] = i + w / 2;
            highIndex[2 * i + 1] = i + w / 2 + w;
        }
        double *p = reinterpret_cast<double *>(out);
        storeLanes(p, V(__builtin_shuffle(re, im, lowIndex)));
        storeLanes(p + w, V(__builtin_shuffle(re, im, highIndex)));
        return;
    }
    for (int i = 0; i < lanes; ++i)
        out[i] = {re[i], im[i]};
}

template <typename V>
PISTON_LANES_INLINE void atPointsIn(double k, double ka, double strength, double rate, const double *r,
                                    const double *invR, const double *s, std::size_t n, double nearLimit,
                                    std::complex<double> *out)
{
    constexpr int w = laneCount<V>;
    const V kv = lanesOf<V>(k), kav = lanesOf<V>(ka), strengthv = lanesOf<V>(strength);
    const V ratev = lanesOf<V>(rate), limit = lanesOf<V>(nearLimit), zero = lanesOf<V>(0.0);
    const V *ratep = rate != 0.0 ? &ratev : nullptr;
    auto lanes = [&](const V &rv, const V &iv, const V &sv, std::complex<double> *o, int count) PISTON_LANES_LAMBDA {
        V re, im;
        pistonLanes(kv, kav, strengthv, ratep, rv, iv, sv, re, im);
        const auto near = (rv >= limit) == 0;
        re = near ? zero : re;
        im = near ? zero : im;
        storeComplex(o, re, im, count);
    };
    std::size_t j = 0;
    for (; j + w <= n; j += w)
        lanes(loadLanes<V>(r + j), loadLanes<V>(invR + j), loadLanes<V>(s + j), out + j, w);
    if (j < n) {
        // The tail in full lanes, padded with a point on the axis at 1 m.
        double rt[w], it[w], st[w];
        for (int i = 0; i < w; ++i) {
            rt[i] = j + std::size_t(i) < n ? r[j + std::size_t(i)] : 1.0;
            it[i] = j + std::size_t(i) < n ? invR[j + std::size_t(i)] : 1.0;
            st[i] = j + std::size_t(i) < n ? s[j + std::size_t(i)] : 0.0;
        }
        lanes(loadLanes<V>(rt), loadLanes<V>(it), loadLanes<V>(st), out + j, int(n - j));
    }
}

template <typename V>
PISTON_LANES_INLINE void atFrequenciesIn(const double *k, const double *ka, const double *strength,
                                         const double *rate, std::size_t n, double r, double s,
                                         std::complex<double> *out)
{
    constexpr int w = laneCount<V>;
    const V rv = lanesOf<V>(r), sv = lanesOf<V>(s), iv = lanesOf<V>(1.0 / r);
    std::size_t j = 0;
    for (; j + w <= n; j += w) {
        V re, im;
        const V ratev = rate ? loadLanes<V>(rate + j) : V{};
        pistonLanes(loadLanes<V>(k + j), loadLanes<V>(ka + j), loadLanes<V>(strength + j), rate ? &ratev : nullptr,
                    rv, iv, sv, re, im);
        storeComplex(out + j, re, im, w);
    }
    if (j < n) {
        double kt[w], kat[w], st[w], rt[w];
        for (int i = 0; i < w; ++i) {
            const bool in = j + std::size_t(i) < n;
            kt[i] = in ? k[j + std::size_t(i)] : 0.0;
            kat[i] = in ? ka[j + std::size_t(i)] : 0.0;
            st[i] = in ? strength[j + std::size_t(i)] : 0.0;
            rt[i] = in && rate ? rate[j + std::size_t(i)] : 0.0;
        }
        V re, im;
        const V ratev = loadLanes<V>(rt);
        pistonLanes(loadLanes<V>(kt), loadLanes<V>(kat), loadLanes<V>(st), rate ? &ratev : nullptr, rv, iv, sv, re,
                    im);
        storeComplex(out + j, re, im, int(n - j));
    }
}

// Element by element through full lanes, for the tests of the parts.
template <typename V, typename F>
PISTON_LANES_INLINE void elementwise(const double *x, std::size_t n, F f)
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
PISTON_LANES_INLINE void directivityIn(const double *v, std::size_t n, double *out)
{
    elementwise<V>(v, n, [&](const V &x, std::size_t j, int count) PISTON_LANES_LAMBDA {
        const V d = directivityLanes(x);
        for (int i = 0; i < count; ++i)
            out[j + std::size_t(i)] = d[i];
    });
}

template <typename V>
PISTON_LANES_INLINE void sinCosIn(const double *x, std::size_t n, double *sines, double *cosines)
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

template <typename V>
PISTON_LANES_INLINE void expIn(const double *x, std::size_t n, double *out)
{
    elementwise<V>(x, n, [&](const V &v, std::size_t j, int count) PISTON_LANES_LAMBDA {
        const V e = expLanes(v);
        for (int i = 0; i < count; ++i)
            out[j + std::size_t(i)] = e[i];
    });
}

// Two lanes with the baseline instruction set, four with AVX2 (without FMA;
// the build also compiles this file without contraction of multiply and add),
// so both widths give the same bits. Eight AVX-512 lanes measured slower.
void atPointsNarrow(double k, double ka, double strength, double rate, const double *r, const double *invR,
                    const double *s, std::size_t n, double nearLimit, std::complex<double> *out)
{
    atPointsIn<PistonLanes2>(k, ka, strength, rate, r, invR, s, n, nearLimit, out);
}

__attribute__((target("avx2"))) void atPointsWide(double k, double ka, double strength, double rate,
                                                  const double *r, const double *invR, const double *s,
                                                  std::size_t n, double nearLimit, std::complex<double> *out)
{
    atPointsIn<PistonLanes4>(k, ka, strength, rate, r, invR, s, n, nearLimit, out);
}

void atFrequenciesNarrow(const double *k, const double *ka, const double *strength, const double *rate,
                         std::size_t n, double r, double s, std::complex<double> *out)
{
    atFrequenciesIn<PistonLanes2>(k, ka, strength, rate, n, r, s, out);
}

__attribute__((target("avx2"))) void atFrequenciesWide(const double *k, const double *ka, const double *strength,
                                                      const double *rate, std::size_t n, double r, double s,
                                                      std::complex<double> *out)
{
    atFrequenciesIn<PistonLanes4>(k, ka, strength, rate, n, r, s, out);
}

__attribute__((target("avx2"))) void directivityWide(const double *v, std::size_t n, double *out)
{
    directivityIn<PistonLanes4>(v, n, out);
}

__attribute__((target("avx2"))) void sinCosWide(const double *x, std::size_t n, double *sines, double *cosines)
{
    sinCosIn<PistonLanes4>(x, n, sines, cosines);
}

__attribute__((target("avx2"))) void expWide(const double *x, std::size_t n, double *out)
{
    expIn<PistonLanes4>(x, n, out);
}

bool wideLanes()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

} // namespace pistonlanes
} // namespace

void pistonWavesAtPoints(double k, double ka, double strength, double rate, const double *r, const double *invR,
                         const double *s, std::size_t n, double nearLimit, std::complex<double> *out)
{
    if (pistonlanes::wideLanes())
        pistonlanes::atPointsWide(k, ka, strength, rate, r, invR, s, n, nearLimit, out);
    else
        pistonlanes::atPointsNarrow(k, ka, strength, rate, r, invR, s, n, nearLimit, out);
}

void pistonWavesAtFrequencies(const double *k, const double *ka, const double *strength, const double *rate,
                              std::size_t n, double r, double s, std::complex<double> *out)
{
    if (pistonlanes::wideLanes())
        pistonlanes::atFrequenciesWide(k, ka, strength, rate, n, r, s, out);
    else
        pistonlanes::atFrequenciesNarrow(k, ka, strength, rate, n, r, s, out);
}

std::vector<int> pistonLaneWidths()
{
    if (pistonlanes::wideLanes())
        return {2, 4};
    return {2};
}

void pistonWavesAtPointsInWidth(int width, double k, double ka, double strength, double rate, const double *r,
                                const double *invR, const double *s, std::size_t n, double nearLimit,
                                std::complex<double> *out)
{
    if (width == 4 && pistonlanes::wideLanes())
        pistonlanes::atPointsWide(k, ka, strength, rate, r, invR, s, n, nearLimit, out);
    else
        pistonlanes::atPointsNarrow(k, ka, strength, rate, r, invR, s, n, nearLimit, out);
}

void pistonWavesAtFrequenciesInWidth(int width, const double *k, const double *ka, const double *strength,
                                     const double *rate, std::size_t n, double r, double s,
                                     std::complex<double> *out)
{
    if (width == 4 && pistonlanes::wideLanes())
        pistonlanes::atFrequenciesWide(k, ka, strength, rate, n, r, s, out);
    else
        pistonlanes::atFrequenciesNarrow(k, ka, strength, rate, n, r, s, out);
}

void pistonDirectivityLanes(const double *v, std::size_t n, double *out)
{
    if (pistonlanes::wideLanes())
        pistonlanes::directivityWide(v, n, out);
    else
        pistonlanes::directivityIn<pistonlanes::PistonLanes2>(v, n, out);
}

void pistonSinCosLanes(const double *x, std::size_t n, double *sines, double *cosines)
{
    if (pistonlanes::wideLanes())
        pistonlanes::sinCosWide(x, n, sines, cosines);
    else
        pistonlanes::sinCosIn<pistonlanes::PistonLanes2>(x, n, sines, cosines);
}

void pistonExpLanes(const double *x, std::size_t n, double *out)
{
    if (pistonlanes::wideLanes())
        pistonlanes::expWide(x, n, out);
    else
        pistonlanes::expIn<pistonlanes::PistonLanes2>(x, n, out);
}

} // namespace Pxa

#undef PISTON_LANES_INLINE
#undef PISTON_LANES_LAMBDA
