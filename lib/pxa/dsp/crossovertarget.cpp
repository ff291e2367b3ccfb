#include "pxa/dsp/crossovertarget.h"

namespace Pxa {

CrossoverTarget::~CrossoverTarget() = default;

void CrossoverTarget::responseOnSteps(double angularStep, std::size_t count, std::complex<double> *out) const
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = response(double(i) * angularStep);
}

} // namespace Pxa
