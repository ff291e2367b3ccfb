#include "pxa/acoustics/radiatormeasurementballoon.h"

#include <cmath>

namespace Pxa {

RadiatorMeasurementBalloon::RadiatorMeasurementBalloon(MeasurementSymmetry symmetry, const SpkStreamGetter &getter,
                                                       int azimuthStepDeg, int polarStepDeg, double voltage)
    : m_range(AzimuthRange::of(symmetry))
{
    checkMeasurementStep(azimuthStepDeg, m_range.span(), "Azimuth");
    checkMeasurementStep(polarStepDeg, 180, "Polar");
    m_polarStep = float(polarStepDeg) * 0.017453292f;
    m_azimuthStep = float(azimuthStepDeg) * 0.017453292f;
    m_rows = m_range.span() / azimuthStepDeg + 1;
    m_polars = 180 / polarStepDeg + 1;
    const uint64_t files = uint64_t(m_rows) * uint64_t(m_polars);
    const std::string differing = "Expecting the same number of samples in each file!";

    for (int row = 0; row < m_rows; ++row) {
        const int a = m_range.start + row * azimuthStepDeg;
        const int fileAzimuth = a < 0 ? a + 360 : (a >= 360 ? a - 360 : a);
        std::vector<std::vector<float>> rowPhases;
        rowPhases.reserve(size_t(m_polars));
        for (int polar = 0; polar < m_polars; ++polar) {
            MeasuredSpectrum s = readMeasuredSpectrum(getter, fileAzimuth, polar * polarStepDeg, voltage,
                                                      m_points, differing, files);
            if (m_points == 0) {
                m_points = s.points;
                m_angularStep = float(s.sampleRate * M_PI / double(s.points - 1));
            }
            m_magnitudes.insert(m_magnitudes.end(), s.magnitudes.begin(), s.magnitudes.end());
            rowPhases.push_back(std::move(s.phases));
        }
        unwrapAcrossAngles(rowPhases);
        for (const auto &p : rowPhases)
            m_phases.insert(m_phases.end(), p.begin(), p.end());
    }
}

RadiatorMeasurement::Sample RadiatorMeasurementBalloon::sample(float omega, float theta, float phi) const
{
    const GridCell az = GridCell::at(m_range.fold(phi) / m_azimuthStep, m_rows);
    const GridCell po = GridCell::at(theta / m_polarStep, m_polars);
    const GridCell fr = GridCell::at(omega / m_angularStep, int(m_points));
    long nearest = std::lround(omega / m_angularStep);
    nearest = std::max(0L, std::min(nearest, long(m_points) - 1));

    auto magnitudeIn = [&](int row) {
        const float *low = &m_magnitudes[index(row, po.cell, uint32_t(fr.cell))];
        const float *high = &m_magnitudes[index(row, po.cell + 1, uint32_t(fr.cell))];
        const float a = (1.0f - fr.t) * low[0] + fr.t * low[1];
        const float b = (1.0f - fr.t) * high[0] + fr.t * high[1];
        return (1.0f - po.t) * a + po.t * b;
    };
    auto phaseIn = [&](int row) {
        const float a = m_phases[index(row, po.cell, uint32_t(nearest))];
        const float b = m_phases[index(row, po.cell + 1, uint32_t(nearest))];
        return (1.0f - po.t) * a + po.t * b;
    };
    Sample s;
    s.magnitude = (1.0f - az.t) * magnitudeIn(az.cell) + az.t * magnitudeIn(az.cell + 1);
    s.phase = (1.0f - az.t) * phaseIn(az.cell) + az.t * phaseIn(az.cell + 1);
    return s;
}

} // namespace Pxa
