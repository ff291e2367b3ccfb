#include "pxa/dsp/parallelfilter.h"

#include <limits>
#include <stdexcept>

namespace Pxa {

std::complex<double> ParallelFilter::response(double omega) const
{
    std::complex<double> h(0.0, 0.0);
    for (const FilterPtr &f : m_filters)
        h += f->response(omega);
    return h;
}

double ParallelFilter::delay() const
{
    double d = std::numeric_limits<double>::max();
    for (const FilterPtr &f : m_filters)
        d = std::min(d, f->delay());
    return d;
}

void ParallelFilter::append(FilterPtr filter)
{
    if (!filter)
        throw std::invalid_argument("ParallelFilter::append: null filter");
    m_filters.push_back(std::move(filter));
}

} // namespace Pxa
