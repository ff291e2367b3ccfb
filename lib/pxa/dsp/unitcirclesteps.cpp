#include "pxa/dsp/unitcirclesteps.h"

#include <cmath>

namespace Pxa {

UnitCircleSteps::UnitCircleSteps(double angle) : m_angle(angle)
{
    for (std::size_t m = 0; m < blockLength; ++m) {
        m_cos[m] = std::cos(double(m) * angle);
        m_sin[m] = std::sin(double(m) * angle);
    }
}

void UnitCircleSteps::block(std::size_t first, double *__restrict c, double *__restrict s) const
{
    const double x = double(first) * m_angle;
    const double anchorCos = std::cos(x), anchorSin = std::sin(x);
    for (std::size_t m = 0; m < blockLength; ++m) {
        c[m] = anchorCos * m_cos[m] - anchorSin * m_sin[m];
        s[m] = anchorSin * m_cos[m] + anchorCos * m_sin[m];
    }
}

} // namespace Pxa
