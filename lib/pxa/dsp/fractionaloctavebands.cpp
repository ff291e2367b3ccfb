#include "pxa/dsp/fractionaloctavebands.h"

#include <cmath>
#include <stdexcept>

namespace Pxa {

FractionalOctaveBands::FractionalOctaveBands(int count, int firstBand_, int bandsPerOctave_)
    : firstBand(firstBand_), bandsPerOctave(bandsPerOctave_)
{
    if (bandsPerOctave <= 0)
        throw std::invalid_argument("FractionalOctaveBands: bands per octave must be positive");
    const double n = bandsPerOctave;
    frequencies.reserve(count > 0 ? size_t(count) : 0u);
    for (int i = 0; i < count; ++i) {
        const double x = firstBand + i - 0.5;
        const double e = (bandsPerOctave % 2) ? 0.3 * x / n : 0.3 * (2.0 * x + 1.0) / (2.0 * n);
        frequencies.push_back(2.0 * M_PI * 1000.0 * std::pow(10.0, e));
    }
}

double FractionalOctaveBands::bandPosition(double omega) const
{
    double p = std::log10(omega / (2.0 * M_PI * 1000.0)) * bandsPerOctave / 0.3 - firstBand;
    if (bandsPerOctave % 2)
        p += 0.5;
    return p;
}

FractionalOctaveBands::SubRange FractionalOctaveBands::subRange(const FractionalOctaveBands &other) const
{
    if (other.bandsPerOctave != bandsPerOctave)
        return {};
    const int d = other.firstBand - firstBand;
    const int e = d + int(other.frequencies.size());
    if (d >= 0 && int(frequencies.size()) >= e)
        return {d, e - 1, true};
    return {};
}

} // namespace Pxa
