#include "pxa/acoustics/radiatormeasurement2d.h"

#include <cmath>

namespace Pxa {

RadiatorMeasurement2D::RadiatorMeasurement2D(const SpkStreamGetter &getter, int azimuthDeg, int polarStepDeg,
                                             double voltage)
{
    checkMeasurementStep(polarStepDeg, 180, "Polar");
    m_polarStep = float(polarStepDeg) * 0.017453292f;
    m_polars = 180 / polarStepDeg + 1;
    const std::string differing = "Failed reading spk-files: Expecting the same number of samples in each file!";
    std::vector<std::vector<float>> phases;
    for (int polar = 0; polar < m_polars; ++polar) {
        MeasuredSpectrum s = readMeasuredSpectrum(getter, azimuthDeg, polar * polarStepDeg, voltage, m_points,
                                                  differing, uint64_t(m_polars));
        if (m_points == 0) {
            m_points = s.points;
            m_angularStep = float(s.sampleRate * M_PI / double(s.points - 1));
        }
        m_magnitudes.insert(m_magnitudes.end(), s.magnitudes.begin(), s.magnitudes.end());
        phases.push_back(std::move(s.phases));
    }
    unwrapAcrossAngles(phases);
    m_phases.reserve(m_magnitudes.size());
    for (const auto &p : phases)
        m_phases.insert(m_phases.end(), p.begin(), p.end());
}

RadiatorMeasurement::Sample RadiatorMeasurement2D::sample(float omega, float theta, float) const
{
    const GridCell po = GridCell::at(theta / m_polarStep, m_polars);
    const GridCell fr = GridCell::at(omega / m_angularStep, int(m_points));
    long nearest = std::lround(omega / m_angularStep);
    nearest = std::max(0L, std::min(nearest, long(m_points) - 1));
    const float *low = &m_magnitudes[size_t(po.cell) * m_points + size_t(fr.cell)];
    const float *high = low + m_points;
    const float a = (1.0f - fr.t) * low[0] + fr.t * low[1];
    const float b = (1.0f - fr.t) * high[0] + fr.t * high[1];
    Sample s;
    s.magnitude = (1.0f - po.t) * a + po.t * b;
    s.phase = (1.0f - po.t) * m_phases[size_t(po.cell) * m_points + size_t(nearest)]
              + po.t * m_phases[size_t(po.cell + 1) * m_points + size_t(nearest)];
    return s;
}

} // namespace Pxa
