#pragma once

#include <complex>

namespace Pxa {

// The desired crossover response of a channel.
class CrossoverTarget
{
public:
    virtual ~CrossoverTarget();
    virtual std::complex<double> response(double omega) const = 0;
};

} // namespace Pxa
