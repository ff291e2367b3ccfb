#include "pxa/dsp/biquadlanes.h"

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/doublelanes.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

// Built like the crossover FIR refinement's lanes: the width functions inline
// every helper (flatten), so no vector crosses a call.

namespace Pxa {

namespace {

using lanes::laneCount;
using lanes::lanesOf;

template <typename V>
PXA_LANES_INLINE void sectionsIn(const BiquadLaneSection *sections, std::size_t sectionCount, const double *c1,
                                    const double *s1, std::size_t count, double *re, double *im)
{
    constexpr int L = laneCount<V>;
    for (std::size_t m = 0; m + L <= count; m += L) {
        V c, s, vr, vi;
        std::memcpy(&c, c1 + m, sizeof c);
        std::memcpy(&s, s1 + m, sizeof s);
        std::memcpy(&vr, re + m, sizeof vr);
        std::memcpy(&vi, im + m, sizeof vi);
        // z^-2 from z^-1 by the double-angle formulas.
        const V c2 = c * c - s * s, s2 = 2.0 * s * c;
        // The cascade as one quotient: the products of the sections'
        // numerators and denominators, divided once.
        V pnr = lanesOf<V>(1.0), pni = lanesOf<V>(0.0);
        V pdr = lanesOf<V>(1.0), pdi = lanesOf<V>(0.0);
        for (std::size_t i = 0; i < sectionCount; ++i) {
            const BiquadLaneSection &k = sections[i];
            const V nr = k.b0 + k.b1 * c + k.b2 * c2;
            const V ni = -(k.b1 * s + k.b2 * s2);
            const V dr = 1.0 + k.a1 * c + k.a2 * c2;
            const V di = -(k.a1 * s + k.a2 * s2);
            const V tnr = pnr * nr - pni * ni;
            pni = pnr * ni + pni * nr;
            pnr = tnr;
            const V tdr = pdr * dr - pdi * di;
            pdi = pdr * di + pdi * dr;
            pdr = tdr;
        }
        const V den = pdr * pdr + pdi * pdi;
        // Where the squared denominator leaves the range in which its
        // reciprocal is safe (a section's denominator zero or not finite
        // among them), the lane takes the sections one by one.
        const auto safe = (den >= 1e-280) & (den <= 1e280);
        bool allSafe = true;
        for (int j = 0; j < L; ++j)
            allSafe = allSafe && safe[j] != 0;
        V hr, hi;
        if (allSafe) {
            const V inverse = 1.0 / den;
            hr = (pnr * pdr + pni * pdi) * inverse;
            hi = (pni * pdr - pnr * pdi) * inverse;
        } else {
            for (int j = 0; j < L; ++j) {
                std::complex<double> h(1.0, 0.0);
                for (std::size_t i = 0; i < sectionCount; ++i) {
                    const BiquadLaneSection &k = sections[i];
                    h *= BiquadFilter::responseAtUnit({k.a1, k.a2, k.b0, k.b1, k.b2}, c[j], s[j]);
                }
                hr[j] = h.real();
                hi[j] = h.imag();
            }
        }
        const V tr = vr * hr - vi * hi;
        vi = vr * hi + vi * hr;
        vr = tr;
        std::memcpy(re + m, &vr, sizeof vr);
        std::memcpy(im + m, &vi, sizeof vi);
    }
}

#define BIQUAD_LANES_WIDTH(name, V, target)                                                                        \
    target void sections##name(const BiquadLaneSection *sections, std::size_t sectionCount, const double *c,      \
                               const double *s, std::size_t count, double *re, double *im)                        \
    {                                                                                                             \
        sectionsIn<V>(sections, sectionCount, c, s, count, re, im);                                               \
    }

// Four lanes at most: the cascades run between scalar code and the transforms'
// 256-bit codelets, where 512-bit lanes measured slower (their division and
// the processor's change of width).
BIQUAD_LANES_WIDTH(2, lanes::Lanes2, __attribute__((flatten)) PXA_LANES_TARGET_2)
BIQUAD_LANES_WIDTH(4, lanes::Lanes4, __attribute__((flatten)) PXA_LANES_TARGET_4)

#undef BIQUAD_LANES_WIDTH

} // namespace

void multiplyBiquadSectionsInLanes(const BiquadLaneSection *sections, std::size_t sectionCount, const double *c,
                                   const double *s, std::size_t count, double *re, double *im)
{
    if (lanes::widestLanes() >= 4)
        sections4(sections, sectionCount, c, s, count, re, im);
    else
        sections2(sections, sectionCount, c, s, count, re, im);
}

} // namespace Pxa
