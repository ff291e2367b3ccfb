#pragma once

#include "pxa/dsp/excitationspectrum.h"
#include "pxa/dsp/filter.h"

#include <memory>

namespace Pxa {

// Weights a response with an excitation spectrum, normalised so that with equal
// grids the weighted spectrum has a total power of the user gain squared.
class ExcitationSpectrumFilter : public Filter
{
public:
    explicit ExcitationSpectrumFilter(const FrequencyGrid &grid = FrequencyGrid::standard())
        : Filter(grid) {}

    // Without a spectrum: 1. Otherwise the spectrum value nearest to omega times
    // the gain; an omega beyond the spectrum throws std::out_of_range.
    std::complex<double> response(double omega) const override;

    void setSpectrum(std::shared_ptr<const ExcitationSpectrum> spectrum);
    const std::shared_ptr<const ExcitationSpectrum> &spectrum() const { return m_spectrum; }

    double gain() const { return m_gain; }
    // Sets the applied gain; the user gain is this gain over the normalisation.
    void setGain(double gain) { m_gain = gain; }
    double normalisation() const { return m_normalisation; }

private:
    std::shared_ptr<const ExcitationSpectrum> m_spectrum;
    double m_gain = 1.0;
    double m_normalisation = 1.0;
};

} // namespace Pxa
