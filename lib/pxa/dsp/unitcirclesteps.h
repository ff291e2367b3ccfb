#pragma once

#include <cstddef>

namespace Pxa {

// cos(i a) and sin(i a) for runs of consecutive i without a sine and cosine
// at each: the point of a block's first index (one sine and cosine per block)
// turned by those of the offsets 0 .. blockLength - 1 within it (a table made
// once). Each value lies within a few units in the last place of the sine and
// cosine themselves; no error is carried from block to block.
class UnitCircleSteps
{
public:
    static constexpr std::size_t blockLength = 128;

    explicit UnitCircleSteps(double angle);

    // c[m] = cos((first + m) a), s[m] = sin((first + m) a) for m < blockLength.
    void block(std::size_t first, double *c, double *s) const;

private:
    double m_angle;
    double m_cos[blockLength];
    double m_sin[blockLength];
};

} // namespace Pxa
