#pragma once

#include <QVector>

#include <complex>
#include <memory>
#include <vector>

#include "pxa/acoustics/point.h"

namespace Pxl {

class BeamsteeringArray;

// The level of a beam-steering array over the frequency points of a band at
// any point: the trapezoidal mean of the squared pressures over the angular
// frequencies (the one value for a single frequency), in dB re 20 uPa and
// floored like every level of the acoustic model. The channels' filters are
// evaluated once, when it is made; afterwards it is read-only and may be
// asked from several threads at once. It keeps the array it was made from
// alive and expects nobody to change that array meanwhile.
class BeamsteeringBandLevel
{
public:
    BeamsteeringBandLevel(std::shared_ptr<const BeamsteeringArray> array, const QVector<double> &frequencies);

    double levelAt(const Pxa::Point &point) const;
    const std::vector<double> &omegas() const { return m_omegas; }

private:
    std::shared_ptr<const BeamsteeringArray> m_array;
    std::vector<double> m_omegas;
    std::vector<std::complex<double>> m_factors;
};

} // namespace Pxl
