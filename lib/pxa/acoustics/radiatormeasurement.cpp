#include "pxa/acoustics/radiatormeasurement.h"

#include "pxa/core/exception.h"
#include "pxa/dsp/fractionaloctavebands.h"
#include "pxa/dsp/spkreader.h"

#include <cmath>
#include <cstdio>

namespace Pxa {

AzimuthRange AzimuthRange::of(MeasurementSymmetry symmetry)
{
    switch (symmetry) {
    case MeasurementSymmetry::Quarter:
        return {0, 90};
    case MeasurementSymmetry::RightHalf:
        return {-90, 90};
    case MeasurementSymmetry::Full:
        break;
    }
    return {0, 360};
}

float AzimuthRange::fold(float phi) const
{
    if (start == 0 && end == 90) {
        float folded = std::fabs(phi);
        if (folded > 1.5707964f)
            folded = 3.1415927f - folded;
        return folded;
    }
    if (start == -90) {
        if (phi < -1.5707964f)
            return -1.5707964f - phi;
        if (phi > 1.5707964f)
            return 4.712389f - phi;
        return phi + 1.5707964f;
    }
    return phi < 0.0f ? phi + 6.2831855f : phi;
}

RadiatorMeasurement::~RadiatorMeasurement() = default;

RadiatorMeasurement::BandSamples RadiatorMeasurement::sampleBands(const FractionalOctaveBands &bands, float theta,
                                                                  float phi) const
{
    BandSamples out;
    out.magnitudes.reserve(bands.frequencies.size());
    out.phases.reserve(bands.frequencies.size());
    for (double omega : bands.frequencies) {
        const Sample s = sample(float(omega), theta, phi);
        out.magnitudes.push_back(s.magnitude);
        out.phases.push_back(s.phase);
    }
    return out;
}

std::shared_ptr<const MeasurementBandTable> RadiatorMeasurement::bandTable(const FractionalOctaveBands &) const
{
    return nullptr;
}

MeasurementBandTable::Cell MeasurementBandTable::cellOf(float theta, float phi) const
{
    const GridCell po = GridCell::at(theta / polarStep, polars);
    const GridCell az = GridCell::at(range.fold(phi) / azimuthStep, rows);
    const size_t first = size_t(po.cell) + size_t(polars) * size_t(az.cell);
    return {{first * n, (first + 1) * n, (first + size_t(polars)) * n, (first + size_t(polars) + 1) * n}, po.t, az.t};
}

void MeasurementBandTable::arrangeCells()
{
    cells.assign(size_t(polars) * size_t(rows) * n * 8, 0.0f);
    for (int row = 0; row + 1 < rows; ++row) {
        for (int polar = 0; polar + 1 < polars; ++polar) {
            const size_t first = size_t(polar) + size_t(polars) * size_t(row);
            const size_t node[4] = {first * n, (first + 1) * n, (first + size_t(polars)) * n,
                                    (first + size_t(polars) + 1) * n};
            float *out = &cells[first * n * 8];
            for (size_t k = 0; k < n; ++k) {
                for (int c = 0; c < 4; ++c) {
                    out[8 * k + size_t(c)] = magnitudes[node[c] + k];
                    out[8 * k + 4 + size_t(c)] = phases[node[c] + k];
                }
            }
        }
    }
}

void throwMeasurementInconsistency(const std::string &detail)
{
    throw MeasurementInconsistency("MeasurementInconsistency:" + detail);
}

std::string measurementSpkFileName(int azimuthDeg, int polarDeg)
{
    char name[32];
    std::snprintf(name, sizeof name, "V%03dH%03d.spk", azimuthDeg, polarDeg);
    return name;
}

void unwrapAcrossAngles(std::vector<std::vector<float>> &rows)
{
    if (rows.empty() || rows.front().empty())
        return;
    const size_t points = rows.front().size();
    for (size_t i = 0; i < points; ++i) {
        int k = 0;
        for (size_t j = 1; j < rows.size(); ++j) {
            if (rows[j].size() <= i)
                break;
            const float twoPiK = 6.2831855f * float(k);
            const float d = twoPiK + rows[j][i] - rows[j - 1][i];
            if (d > float(M_PI))
                --k;
            else if (d < -float(M_PI))
                ++k;
            rows[j][i] = 6.2831855f * float(k) + rows[j][i];
        }
    }
}

void checkMeasurementStep(int stepDeg, int rangeDeg, const char *what)
{
    if (stepDeg < 1 || rangeDeg % stepDeg != 0)
        throwMeasurementInconsistency(std::string(what) + " step of " + std::to_string(stepDeg)
                                      + " degrees does not divide " + std::to_string(rangeDeg) + " degrees");
}

void checkMeasurementVoltage(double voltage, const std::string &name)
{
    const float asRead = float(voltage);
    if (!(voltage > 0.0) || !std::isfinite(voltage) || !(asRead > 0.0f) || !std::isfinite(asRead)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", voltage);
        throwMeasurementInconsistency(name + " is measured at " + text + " V (a positive voltage is needed)");
    }
}

void checkMeasurementValues(const float *values, size_t count, const std::string &name)
{
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            throwMeasurementInconsistency(name + " holds values that are not finite numbers");
    }
}

MeasuredSpectrum readMeasuredSpectrum(const SpkStreamGetter &getter, int azimuthDeg, int polarDeg, double voltage,
                                      uint32_t expectedPoints, const std::string &differingCount,
                                      uint64_t fileCount)
{
    const std::string name = measurementSpkFileName(azimuthDeg, polarDeg);
    checkMeasurementVoltage(voltage, name);
    SpkReader reader(getter(azimuthDeg, polarDeg));
    MeasuredSpectrum out;
    out.points = reader.grid().pointCount;
    out.sampleRate = reader.grid().sampleRate;
    if (expectedPoints != 0 && out.points != expectedPoints)
        throwMeasurementInconsistency(differingCount);
    if (out.points < 2 || out.points > RadiatorMeasurement::maxFrequencyPoints)
        throwMeasurementInconsistency(name + " has " + std::to_string(out.points)
                                      + " frequency points (2 to "
                                      + std::to_string(RadiatorMeasurement::maxFrequencyPoints) + " are read)");
    if (fileCount * out.points * 2 * sizeof(float) > RadiatorMeasurement::maxTotalBytes)
        throwMeasurementInconsistency(name + ": " + std::to_string(fileCount) + " files of "
                                      + std::to_string(out.points) + " points exceed the size of one measurement");
    const arma::cx_fvec values = reader.readChannel();
    out.magnitudes.resize(out.points);
    out.phases.resize(out.points);
    for (uint32_t k = 0; k < out.points; ++k) {
        const std::complex<float> x = values[k];
        out.phases[k] = std::atan2(x.imag(), x.real());
        out.magnitudes[k] = std::abs(x) / float(voltage);
    }
    // A finite but huge value overflows the magnitude; both are refused.
    checkMeasurementValues(out.magnitudes.data(), out.magnitudes.size(), name);
    checkMeasurementValues(out.phases.data(), out.phases.size(), name);
    return out;
}

GridCell GridCell::at(float x, int n)
{
    if (!(x > 0.0f))
        return {0, 0.0f};
    if (x >= float(n - 1))
        return {n - 2, 1.0f};
    const int cell = std::min(int(x), n - 2);
    return {cell, std::min(1.0f, x - float(cell))};
}

} // namespace Pxa
