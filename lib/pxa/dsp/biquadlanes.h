#pragma once

#include <cstddef>

namespace Pxa {

// One biquad section's coefficients, H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 +
// a1 z^-1 + a2 z^-2).
struct BiquadLaneSection
{
    double b0, b1, b2, a1, a2;
};

// Multiplies (re[m] + i im[m]) by the product of the sections' H at the
// unit-circle point z^-1 = c[m] - i s[m] for m < count, in vector lanes (4
// with AVX2, else 2): the product of the numerators over that
// of the denominators, one division per point, within a few units in the last
// place of BiquadFilter::responseAtUnit's product. Where the squared product
// of the denominators is outside 1e-280 .. 1e280, the sections go one by one
// as responseAtUnit takes them (a denominator that is zero or not finite gives
// NaN). count must be a multiple of 4 (the callers pad their blocks).
void multiplyBiquadSectionsInLanes(const BiquadLaneSection *sections, std::size_t sectionCount, const double *c,
                                   const double *s, std::size_t count, double *re, double *im);

} // namespace Pxa
