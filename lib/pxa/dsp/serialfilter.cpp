/*
 * Evaluates a chain of filters as the product of the members' responses and the sum of their
 * delays. When many equally spaced points are wanted, neighbouring members that can be expressed
 * as biquad sections are gathered into one run and multiplied in together, while other members
 * multiply the values themselves. A chain can hand its own sections to an enclosing chain, so
 * nested chains join the same run.
 */
#include "pxa/dsp/serialfilter.h"

#include "pxa/dsp/biquadfilter.h"

#include <stdexcept>

namespace Pxa {

std::complex<double> SerialFilter::response(double omega) const
{
    std::complex<double> h(1.0, 0.0);
    for (const FilterPtr &f : m_filters)
        h *= f->response(omega);
    return h;
}

void SerialFilter::multiplyByResponseOnSteps(double angularStep, std::size_t count,
                                             std::complex<double> *values) const
{
    std::vector<const BiquadFilter *> sections;
    for (const FilterPtr &f : m_filters) {
        if (f->appendBiquadSections(sections))
            continue;
        // The pending run is applied before the member that interrupts it, then cleared; otherwise
        // the next flush would multiply its sections in again.
        if (!sections.empty()) {
            BiquadFilter::multiplySectionsOnSteps(sections, angularStep, count, values);
            sections.clear();
        }
        f->multiplyByResponseOnSteps(angularStep, count, values);
    }
    // The last run has no interrupting member after it, so it is applied here.
    if (!sections.empty())
        BiquadFilter::multiplySectionsOnSteps(sections, angularStep, count, values);
}

bool SerialFilter::appendBiquadSections(std::vector<const BiquadFilter *> &sections) const
{
    const std::size_t mark = sections.size();
    for (const FilterPtr &f : m_filters) {
        if (!f->appendBiquadSections(sections)) {
            // Takes back what earlier members added but keeps the caller's own entries. The caller
            // then evaluates this chain as a whole, and leftover sections would count twice.
            sections.resize(mark);
            return false;
        }
    }
    // An empty chain also succeeds and adds nothing, which matches its response of 1.
    return true;
}

double SerialFilter::delay() const
{
    double d = 0.0;
    for (const FilterPtr &f : m_filters)
        d += f->delay();
    return d;
}

int SerialFilter::append(FilterPtr filter)
{
    // response and delay dereference the members without a check, so null is refused on entry.
    if (!filter)
        throw std::invalid_argument("SerialFilter::append: null filter");
    m_filters.push_back(std::move(filter));
    return int(m_filters.size()) - 1;
}

void SerialFilter::replace(int index, FilterPtr filter)
{
    if (index < 0 || size_t(index) >= m_filters.size())
        throw std::out_of_range("invalid vector subscript");
    m_filters[size_t(index)] = std::move(filter);
}

} // namespace Pxa
