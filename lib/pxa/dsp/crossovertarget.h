#pragma once

#include <complex>
#include <cstddef>

namespace Pxa {

// The desired crossover response of a channel.
class CrossoverTarget
{
public:
    virtual ~CrossoverTarget();
    virtual std::complex<double> response(double omega) const = 0;
    // The response at i * angularStep into out[i] for every i < count, as
    // response() gives it to within rounding. The default asks response()
    // point by point; targets built of filters evaluate them on the steps.
    virtual void responseOnSteps(double angularStep, std::size_t count, std::complex<double> *out) const;
};

} // namespace Pxa
