#include "pxl/scenario/beamsteeringlanes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include <immintrin.h>

// Every width does the same operations on each element (no multiply and add
// contracted) and keeps the same eight partial sums, so all give the same
// bits. The helpers pass vectors by value and are always inlined (GCC's note
// on the vector ABI is off for this file).

namespace Pxl {
namespace Mom {

namespace {

// A lane set: the vector types of one width.
struct BeamLanes4
{
    typedef double V __attribute__((vector_size(32)));
    typedef unsigned long long U __attribute__((vector_size(32)));
    static constexpr std::size_t width = 4;
};

struct BeamLanes8
{
    typedef double V __attribute__((vector_size(64)));
    typedef unsigned long long U __attribute__((vector_size(64)));
    static constexpr std::size_t width = 8;
};

#define BEAM_LANES_INLINE inline __attribute__((always_inline))
#define BEAM_LANES_LAMBDA __attribute__((always_inline))

// The number of partial sums, whatever the width.
constexpr std::size_t beamPartials = 8;
constexpr double beamTiny = 2.2250738585072014e-308;
// 10 log10(p) = (10 / ln 10) ln(p).
constexpr double beamDbPerNeper = 4.3429448190325175;

template <typename L>
BEAM_LANES_INLINE typename L::V beamLoad(const double *p)
{
    typename L::V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Block b of n values, a short last block padded with pad.
template <typename L>
BEAM_LANES_INLINE typename L::V beamBlock(const double *p, std::size_t b, std::size_t n, double pad)
{
    const std::size_t at = b * L::width;
    if (at + L::width <= n)
        return beamLoad<L>(p + at);
    double copy[L::width];
    for (std::size_t l = 0; l < L::width; ++l)
        copy[l] = pad;
    std::memcpy(copy, p + at, (n - at) * sizeof(double));
    return beamLoad<L>(copy);
}

// The masks are worked out with integer arithmetic, not comparisons: GCC
// splits comparisons of generic 512-bit vectors into scalars.

// All ones in the lanes whose top bit is set, zero elsewhere.
template <typename L>
BEAM_LANES_INLINE typename L::U beamTopBitMask(const typename L::U &v)
{
    return typename L::U{} - (v >> 63);
}

// v where the mask is all ones, +0 where it is zero.
template <typename L>
BEAM_LANES_INLINE typename L::V beamKeep(const typename L::V &v, const typename L::U &mask)
{
    return (typename L::V)((typename L::U)v & mask);
}

// Which lanes of block b hold one of the n values.
template <typename L>
BEAM_LANES_INLINE typename L::U beamValid(std::size_t b, std::size_t n)
{
    typename L::U index;
    for (std::size_t l = 0; l < L::width; ++l)
        index[l] = l;
    // index - left < 0: the top bit of the difference.
    return beamTopBitMask<L>(index - (unsigned long long)(n - b * L::width));
}

template <typename L>
BEAM_LANES_INLINE void beamStoreBlock(double *p, std::size_t b, std::size_t n, const typename L::V &v)
{
    const std::size_t at = b * L::width;
    if (at + L::width <= n) {
        std::memcpy(p + at, &v, sizeof v);
        return;
    }
    double copy[L::width];
    std::memcpy(copy, &v, sizeof v);
    for (std::size_t i = at; i < n; ++i)
        p[i] = copy[i - at];
}

// Whether any lane has its top bit set.
template <typename L>
BEAM_LANES_INLINE bool beamAnyTopBit(const typename L::U &m)
{
    unsigned long long any = 0;
    for (std::size_t l = 0; l < L::width; ++l)
        any |= m[l];
    return (any >> 63) != 0;
}

// The top bit set in the lanes that beamLog leaves to the C library: those
// whose sign and exponent field e is not in [1, 0x7fe] (zero, subnormal,
// negative, infinite, not a number). With u = e - 1 (wrapping), that is
// u >= 0x7fe: u + 2^63 - 0x7fe reaches the top bit, or u itself has it.
template <typename L>
BEAM_LANES_INLINE typename L::U beamUnusual(const typename L::V &x)
{
    const typename L::U u = ((typename L::U)x >> 52) - 1ULL;
    return (u + (0x8000000000000000ULL - 0x7feULL)) | u;
}

// The level of one power, for the lanes beamLog leaves aside.
double beamLevelAside(double p)
{
    return beamDbPerNeper * std::log(p + beamTiny);
}

// The eight partial sums: element i lands in partial sum i mod 8. With
// four lanes the even blocks go into one vector and the odd ones into the
// other; with eight lanes all into one.
template <typename L>
struct BeamPartials
{
    typename L::V even{};
    typename L::V odd{};

    template <int Parity>
    BEAM_LANES_INLINE void add(const typename L::V &v)
    {
        if constexpr (L::width == 4 && Parity == 1)
            odd += v;
        else
            even += v;
    }

    // Joined in a fixed order.
    BEAM_LANES_INLINE double join() const
    {
        double p[beamPartials];
        std::memcpy(p, &even, sizeof even);
        if constexpr (L::width == 4)
            std::memcpy(p + 4, &odd, sizeof odd);
        return ((p[0] + p[4]) + (p[1] + p[5])) + ((p[2] + p[6]) + (p[3] + p[7]));
    }
};

using BeamEven = std::integral_constant<int, 0>;
using BeamOdd = std::integral_constant<int, 1>;

// Runs step(b, parity) over blocks 0 .. blocks-1, with four lanes two at a
// time, so that the partial sums stay in registers.
template <typename L, typename Step>
BEAM_LANES_INLINE void beamBlocks(std::size_t blocks, Step step)
{
    std::size_t b = 0;
    if constexpr (L::width == 4) {
        for (; b + 2 <= blocks; b += 2) {
            step(b, BeamEven());
            step(b + 1, BeamOdd());
        }
    }
    // An even block with four lanes.
    for (; b < blocks; ++b)
        step(b, BeamEven());
}

// The natural logarithm of positive normal numbers: x = 2^k m with m in
// [sqrt(2)/2, sqrt(2)), f = m - 1, s = f / (2 + f) and the minimax series of
// log((1 + s) / (1 - s)) in s^2 (the kernel of the classic fdlibm log, both
// of its forms chosen lane by lane). Lanes that beamUnusual marks are left
// to the caller.
template <typename L>
BEAM_LANES_INLINE typename L::V beamLog(const typename L::V &x)
{
    using V = typename L::V;
    using U = typename L::U;
    constexpr double ln2Hi = 6.93147180369123816490e-01;
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double lg1 = 6.666666666666735130e-01;
    constexpr double lg2 = 3.999999999940941908e-01;
    constexpr double lg3 = 2.857142874366239149e-01;
    constexpr double lg4 = 2.222219843214978396e-01;
    constexpr double lg5 = 1.818357216161805012e-01;
    constexpr double lg6 = 1.531383769920937332e-01;
    constexpr double lg7 = 1.479819860511658591e-01;

    const U bits = (U)x;
    const U high = bits >> 32;
    const U hx = high & 0x000fffffULL;
    const U i = (hx + 0x95f64ULL) & 0x100000ULL;
    // The mantissa as m in [sqrt(2)/2, sqrt(2)), and the exponent to go with it.
    const U mBits = ((hx | (i ^ 0x3ff00000ULL)) << 32) | (bits & 0xffffffffULL);
    const V f = (V)mBits - 1.0;
    // The biased exponent as a double: its integer placed in the mantissa of 2^52.
    const U e = (high >> 20) + (i >> 20);
    const V dk = ((V)(e | 0x4330000000000000ULL) - 4503599627370496.0) - 1023.0;

    const V s = f / (2.0 + f);
    const V z = s * s;
    const V w = z * z;
    const V t1 = w * (lg2 + w * (lg4 + w * lg6));
    const V t2 = z * (lg1 + w * (lg3 + w * (lg5 + w * lg7)));
    const V r = t2 + t1;
    const V hfsq = 0.5 * f * f;
    const V withSquare = dk * ln2Hi - ((hfsq - (s * (hfsq + r) + dk * ln2Lo)) - f);
    const V plain = dk * ln2Hi - ((s * (f - r) - dk * ln2Lo) - f);
    // The form with the square for hx in [0x6147a, 0x6b851]: outside it one
    // of the two differences goes below zero.
    const U outside = beamTopBitMask<L>((hx - 0x6147aULL) | (0x6b851ULL - hx));
    return (V)(((U)plain & outside) | ((U)withSquare & ~outside));
}

template <typename L>
BEAM_LANES_INLINE void beamLevelsIn(const double *powers, std::size_t n, double *levels)
{
    const std::size_t blocks = (n + L::width - 1) / L::width;
    typename L::U unusual = {};
    for (std::size_t b = 0; b < blocks; ++b) {
        const typename L::V x = beamBlock<L>(powers, b, n, 0.0) + beamTiny;
        unusual |= beamUnusual<L>(x);
        beamStoreBlock<L>(levels, b, n, beamDbPerNeper * beamLog<L>(x));
    }
    if (beamAnyTopBit<L>(unusual)) {
        for (std::size_t i = 0; i < n; ++i) {
            const double x = powers[i] + beamTiny;
            if (!(x >= DBL_MIN && x <= DBL_MAX))
                levels[i] = beamLevelAside(powers[i]);
        }
    }
}

template <typename L>
BEAM_LANES_INLINE double beamDotIn(const double *a, const double *c, std::size_t n)
{
    using V = typename L::V;
    BeamPartials<L> sums;
    beamBlocks<L>((n + L::width - 1) / L::width, [&](std::size_t b, auto parity) BEAM_LANES_LAMBDA {
        V x = beamBlock<L>(a, b, n, 0.0);
        if (c)
            x *= beamBlock<L>(c, b, n, 0.0);
        sums.template add<decltype(parity)::value>(x);
    });
    return sums.join();
}

template <typename L>
BEAM_LANES_INLINE BeamSoundSums beamSoundSumsIn(const double *powers, const double *targets, std::size_t n,
                                                double *levels)
{
    using V = typename L::V;
    BeamSoundSums out;
    if (n == 0)
        return out;
    const std::size_t blocks = (n + L::width - 1) / L::width;
    BeamPartials<L> powerSums, levelSums;
    typename L::U unusual = {};
    beamBlocks<L>(blocks, [&](std::size_t b, auto parity) BEAM_LANES_LAMBDA {
        const V p = beamBlock<L>(powers, b, n, 0.0);
        const V x = p + beamTiny;
        const V level = beamDbPerNeper * beamLog<L>(x);
        unusual |= beamUnusual<L>(x);
        beamStoreBlock<L>(levels, b, n, level);
        powerSums.template add<decltype(parity)::value>(p);
        levelSums.template add<decltype(parity)::value>(beamKeep<L>(level, beamValid<L>(b, n)));
    });
    out.powerSum = powerSums.join();
    if (beamAnyTopBit<L>(unusual)) {
        // Powers out of the lanes' range (not finite): their levels from the
        // C library, and the level sum again over the mended levels.
        for (std::size_t i = 0; i < n; ++i) {
            const double x = powers[i] + beamTiny;
            if (!(x >= DBL_MIN && x <= DBL_MAX))
                levels[i] = beamLevelAside(powers[i]);
        }
        levelSums = BeamPartials<L>();
        beamBlocks<L>(blocks, [&](std::size_t b, auto parity) BEAM_LANES_LAMBDA {
            levelSums.template add<decltype(parity)::value>(
                beamKeep<L>(beamBlock<L>(levels, b, n, 0.0), beamValid<L>(b, n)));
        });
    }
    out.levelMean = levelSums.join() / double(n);
    const double mean = out.levelMean;
    BeamPartials<L> squares;
    beamBlocks<L>(blocks, [&](std::size_t b, auto parity) BEAM_LANES_LAMBDA {
        const V d = beamBlock<L>(levels, b, n, 0.0) - mean - beamBlock<L>(targets, b, n, 0.0);
        squares.template add<decltype(parity)::value>(beamKeep<L>(d * d, beamValid<L>(b, n)));
    });
    out.squareMean = squares.join() / double(n);
    return out;
}

// The forms: four lanes in the plain build (pairs of SSE2 registers), four
// with AVX2 and eight with AVX-512.
#define BEAM_LANES_FORMS(suffix, attributes, L)                                                                       \
    attributes void beamLevels##suffix(const double *powers, std::size_t n, double *levels)                          \
    {                                                                                                                \
        beamLevelsIn<L>(powers, n, levels);                                                                          \
    }                                                                                                                \
    attributes double beamDot##suffix(const double *a, const double *c, std::size_t n)                               \
    {                                                                                                                \
        return beamDotIn<L>(a, c, n);                                                                                \
    }                                                                                                                \
    attributes BeamSoundSums beamSoundSums##suffix(const double *powers, const double *targets, std::size_t n,       \
                                                   double *levels)                                                   \
    {                                                                                                                \
        return beamSoundSumsIn<L>(powers, targets, n, levels);                                                       \
    }

BEAM_LANES_FORMS(Plain, , BeamLanes4)
BEAM_LANES_FORMS(Avx2, __attribute__((target("avx2"))), BeamLanes4)
BEAM_LANES_FORMS(Avx512, __attribute__((target("avx512f"))), BeamLanes8)

#undef BEAM_LANES_FORMS

struct BeamLaneForm
{
    int width;
    void (*levels)(const double *, std::size_t, double *);
    double (*dot)(const double *, const double *, std::size_t);
    BeamSoundSums (*soundSums)(const double *, const double *, std::size_t, double *);
};

const BeamLaneForm beamForms[] = {{2, &beamLevelsPlain, &beamDotPlain, &beamSoundSumsPlain},
                                  {4, &beamLevelsAvx2, &beamDotAvx2, &beamSoundSumsAvx2},
                                  {8, &beamLevelsAvx512, &beamDotAvx512, &beamSoundSumsAvx512}};

int beamFormCount()
{
    static const int count = __builtin_cpu_supports("avx512f") ? 3 : __builtin_cpu_supports("avx2") ? 2 : 1;
    return count;
}

// The widest form this processor runs (chosen once), or the one of the
// given width.
const BeamLaneForm &beamForm()
{
    static const BeamLaneForm &widest = beamForms[beamFormCount() - 1];
    return widest;
}

const BeamLaneForm &beamForm(int width)
{
    for (int f = 0; f < beamFormCount(); ++f) {
        if (beamForms[f].width == width)
            return beamForms[f];
    }
    return beamForm();
}

// The steering sums: every point goes through the same wide path wherever
// it sits (the rows are whole panels, no scalar tail).
using ArraySteeringSums = BeamSteeringSums;
constexpr std::size_t arraySteeringBlock = beamSteeringBlock;

// Where channel k's real parts of point j's panel start.
inline std::size_t arrayPanelOffset(std::size_t j, std::size_t k, std::size_t steered)
{
    return ((j / arraySteeringBlock) * steered + k) * 2 * arraySteeringBlock;
}

// Without fused multiply-add: two vectors of points at a time, their sums
// kept in registers over the channels.
template <typename Lanes>
inline __attribute__((always_inline)) void arraySteeringPowersIn(const ArraySteeringSums &s)
{
    constexpr std::size_t w = sizeof(Lanes) / sizeof(double);
    for (std::size_t t = 0; t + 2 * w <= s.rows; t += 2 * w) {
        const std::size_t j = s.backwards ? s.rows - 2 * w - t : t;
        Lanes sr0, si0, sr1, si1;
        std::memcpy(&sr0, s.fixedRe + j, sizeof sr0);
        std::memcpy(&si0, s.fixedIm + j, sizeof si0);
        std::memcpy(&sr1, s.fixedRe + j + w, sizeof sr1);
        std::memcpy(&si1, s.fixedIm + j + w, sizeof si1);
        const double *panel = s.panels + arrayPanelOffset(j, 0, s.steered) + j % arraySteeringBlock;
        for (std::size_t k = 0; k < s.steered; ++k) {
            const double *re = panel + k * 2 * arraySteeringBlock;
            const double *im = re + arraySteeringBlock;
            Lanes ar0, ai0, ar1, ai1;
            std::memcpy(&ar0, re, sizeof ar0);
            std::memcpy(&ai0, im, sizeof ai0);
            std::memcpy(&ar1, re + w, sizeof ar1);
            std::memcpy(&ai1, im + w, sizeof ai1);
            const double wr = s.weights[2 * k];
            const double wi = s.weights[2 * k + 1];
            sr0 += ar0 * wr - ai0 * wi;
            si0 += ar0 * wi + ai0 * wr;
            sr1 += ar1 * wr - ai1 * wi;
            si1 += ar1 * wi + ai1 * wr;
        }
        const Lanes p0 = sr0 * sr0 + si0 * si0;
        const Lanes p1 = sr1 * sr1 + si1 * si1;
        std::memcpy(s.powers + j, &p0, sizeof p0);
        std::memcpy(s.powers + j + w, &p1, sizeof p1);
    }
}

typedef double ArrayLanes2 __attribute__((vector_size(16)));
typedef double ArrayLanes4 __attribute__((vector_size(32)));

void arraySteeringPowersNarrow(const ArraySteeringSums &s)
{
    arraySteeringPowersIn<ArrayLanes2>(s);
}

// AVX without FMA: no contraction, the same results as the narrow form.
__attribute__((target("avx"))) void arraySteeringPowersWide(const ArraySteeringSums &s)
{
    arraySteeringPowersIn<ArrayLanes4>(s);
}

// The same place in the panel processed next (prefetching it never faults,
// even beyond the ends).
inline const char *arrayNeighbourPanel(const double *re, const ArraySteeringSums &s)
{
    const std::uintptr_t step = s.steered * 2 * arraySteeringBlock * sizeof(double);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(re);
    return reinterpret_cast<const char *>(s.backwards ? at - step : at + step);
}

// With fused multiply-add: two vectors of points at a time, the products
// of the weight's real and imaginary parts in sums of their own (eight
// independent chains keep both FMA units busy), joined at the end. Every
// point takes the same steps.
#define ARRAY_STEERING_FMA_BODY(V, w, load, store, set, zero, fmadd, fnmadd, add, mul)                               \
    for (std::size_t t = 0; t + 2 * (w) <= s.rows; t += 2 * (w)) {                                                      \
        const std::size_t j = s.backwards ? s.rows - 2 * (w) - t : t;                                                \
        V sr0 = load(s.fixedRe + j), si0 = load(s.fixedIm + j);                                                      \
        V sr1 = load(s.fixedRe + j + (w)), si1 = load(s.fixedIm + j + (w));                                          \
        V tr0 = zero(), ti0 = zero(), tr1 = zero(), ti1 = zero();                                                    \
        /* The panel after this one is fetched while this one is summed. */                                         \
        const double *panel = s.panels + arrayPanelOffset(j, 0, s.steered) + j % arraySteeringBlock;                 \
        for (std::size_t k = 0; k < s.steered; ++k) {                                                                \
            const double *re = panel + k * 2 * arraySteeringBlock;                                                   \
            const double *im = re + arraySteeringBlock;                                                              \
            const char *next = arrayNeighbourPanel(re, s);                                                           \
            _mm_prefetch(next, _MM_HINT_T0);                                                                         \
            _mm_prefetch(next + 64, _MM_HINT_T0);                                                                    \
            _mm_prefetch(next + 128, _MM_HINT_T0);                                                                   \
            _mm_prefetch(next + 192, _MM_HINT_T0);                                                                   \
            const V ar0 = load(re), ai0 = load(im), ar1 = load(re + (w)), ai1 = load(im + (w));                      \
            const V wr = set(s.weights[2 * k]);                                                                      \
            const V wi = set(s.weights[2 * k + 1]);                                                                  \
            sr0 = fmadd(ar0, wr, sr0);                                                                               \
            tr0 = fnmadd(ai0, wi, tr0);                                                                              \
            si0 = fmadd(ar0, wi, si0);                                                                               \
            ti0 = fmadd(ai0, wr, ti0);                                                                               \
            sr1 = fmadd(ar1, wr, sr1);                                                                               \
            tr1 = fnmadd(ai1, wi, tr1);                                                                              \
            si1 = fmadd(ar1, wi, si1);                                                                               \
            ti1 = fmadd(ai1, wr, ti1);                                                                               \
        }                                                                                                            \
        sr0 = add(sr0, tr0);                                                                                         \
        si0 = add(si0, ti0);                                                                                         \
        sr1 = add(sr1, tr1);                                                                                         \
        si1 = add(si1, ti1);                                                                                         \
        store(s.powers + j, fmadd(sr0, sr0, mul(si0, si0)));                                                         \
        store(s.powers + j + (w), fmadd(sr1, sr1, mul(si1, si1)));                                                   \
    }

__attribute__((target("avx2,fma"))) void arraySteeringPowersFma4(const ArraySteeringSums &s)
{
    ARRAY_STEERING_FMA_BODY(__m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd, _mm256_set1_pd, _mm256_setzero_pd,
                            _mm256_fmadd_pd, _mm256_fnmadd_pd, _mm256_add_pd, _mm256_mul_pd)
}

__attribute__((target("avx512f"))) void arraySteeringPowersFma8(const ArraySteeringSums &s)
{
    ARRAY_STEERING_FMA_BODY(__m512d, 8, _mm512_loadu_pd, _mm512_storeu_pd, _mm512_set1_pd, _mm512_setzero_pd,
                            _mm512_fmadd_pd, _mm512_fnmadd_pd, _mm512_add_pd, _mm512_mul_pd)
}

#undef ARRAY_STEERING_FMA_BODY

struct ArraySteeringForm
{
    const char *name;
    void (*kernel)(const ArraySteeringSums &);
};

// The forms this processor runs, narrowest first.
const std::vector<ArraySteeringForm> &arraySteeringForms()
{
    static const std::vector<ArraySteeringForm> forms = [] {
        std::vector<ArraySteeringForm> f{{"sse2", &arraySteeringPowersNarrow}};
        if (__builtin_cpu_supports("avx"))
            f.push_back({"avx", &arraySteeringPowersWide});
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            f.push_back({"avx2-fma", &arraySteeringPowersFma4});
        if (__builtin_cpu_supports("avx512f"))
            f.push_back({"avx512", &arraySteeringPowersFma8});
        return f;
    }();
    return forms;
}

} // namespace

void beamLevelsDb(const double *powers, std::size_t n, double *levels)
{
    beamForm().levels(powers, n, levels);
}

double beamLaneSum(const double *values, std::size_t n)
{
    return beamForm().dot(values, nullptr, n);
}

double beamLaneDot(const double *a, const double *b, std::size_t n)
{
    return beamForm().dot(a, b, n);
}

BeamSoundSums beamSoundSums(const double *powers, const double *targets, std::size_t n, double *levels)
{
    return beamForm().soundSums(powers, targets, n, levels);
}

std::vector<int> beamLaneWidths()
{
    std::vector<int> widths;
    for (int f = 0; f < beamFormCount(); ++f)
        widths.push_back(beamForms[f].width);
    return widths;
}

BeamSoundSums beamSoundSumsInWidth(int width, const double *powers, const double *targets, std::size_t n,
                                   double *levels)
{
    return beamForm(width).soundSums(powers, targets, n, levels);
}

void beamSteeringPowers(const BeamSteeringSums &sums)
{
    // The widest form, chosen once: every call in a process takes the same path.
    static const ArraySteeringForm widest = arraySteeringForms().back();
    widest.kernel(sums);
}

std::vector<std::string> beamSteeringForms()
{
    std::vector<std::string> names;
    for (const ArraySteeringForm &f : arraySteeringForms())
        names.push_back(f.name);
    return names;
}

void beamSteeringPowersInForm(const std::string &form, const BeamSteeringSums &sums)
{
    for (const ArraySteeringForm &f : arraySteeringForms()) {
        if (form == f.name) {
            f.kernel(sums);
            return;
        }
    }
    beamSteeringPowers(sums);
}

} // namespace Mom
} // namespace Pxl
