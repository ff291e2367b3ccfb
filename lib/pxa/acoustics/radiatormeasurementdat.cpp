#include "pxa/acoustics/radiatormeasurementdat.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <string>

namespace Pxa {

namespace {

// Rows in the file: a row 360 degrees from the start is not stored.
int datStoredRows(const AzimuthRange &range, int rows)
{
    return range.span() == 360 ? rows - 1 : rows;
}

} // namespace

uint64_t RadiatorMeasurementDat::expectedFileSize(MeasurementSymmetry symmetry, int azimuthStepDeg,
                                                  int polarStepDeg, int bandCount)
{
    const AzimuthRange range = AzimuthRange::of(symmetry);
    const int rows = range.span() / azimuthStepDeg + 1;
    return uint64_t(datStoredRows(range, rows)) * uint64_t(180 / polarStepDeg + 1) * uint64_t(bandCount) * 2
           * sizeof(float);
}

RadiatorMeasurementDat::RadiatorMeasurementDat(MeasurementSymmetry symmetry, std::unique_ptr<std::istream> stream,
                                               int azimuthStepDeg, int polarStepDeg, double voltage,
                                               const FractionalOctaveBands &bands, double delayOffset,
                                               const std::string &fileName)
    : m_range(AzimuthRange::of(symmetry)), m_bands(bands)
{
    const std::string name = fileName.empty() ? std::string("dat file") : fileName;
    checkMeasurementStep(azimuthStepDeg, m_range.span(), "Azimuth");
    checkMeasurementStep(polarStepDeg, 180, "Polar");
    checkMeasurementVoltage(voltage, name);
    if (!std::isfinite(delayOffset))
        throwMeasurementInconsistency(name + " has a delay offset that is not a finite number");
    m_bandCount = m_bands.frequencies.size();
    if (m_bandCount < 2 || m_bandCount > size_t(maxBands))
        throwMeasurementInconsistency(name + " has " + std::to_string(m_bandCount) + " bands (2 to "
                                      + std::to_string(maxBands) + " are read)");
    m_polarStep = float(polarStepDeg) * 0.017453292f;
    m_azimuthStep = float(azimuthStepDeg) * 0.017453292f;
    m_polars = 180 / polarStepDeg + 1;
    m_rows = m_range.span() / azimuthStepDeg + 1;
    const uint64_t expected = expectedFileSize(symmetry, azimuthStepDeg, polarStepDeg, int(m_bandCount));
    const uint64_t cubeValues = m_bandCount * uint64_t(m_polars) * uint64_t(m_rows);
    if (cubeValues * 2 * sizeof(float) > maxTotalBytes)
        throwMeasurementInconsistency(name + " is larger than one measurement may be");

    if (!stream)
        throwMeasurementInconsistency("Could not read dat file");
    // The file's size, where the stream can tell it, is checked before
    // anything is allocated for it.
    const std::streampos here = stream->tellg();
    int64_t available = -1;
    if (here != std::streampos(-1) && stream->seekg(0, std::ios::end)) {
        const std::streampos last = stream->tellg();
        if (last != std::streampos(-1) && stream->seekg(here))
            available = int64_t(last - here);
    }
    stream->clear();
    if (available >= 0 && uint64_t(available) < expected)
        throwMeasurementInconsistency("Could not read dat file");
    if (available >= 0 && uint64_t(available) > expected)
        throwMeasurementInconsistency(name + " is longer than its description implies (" + std::to_string(expected)
                                      + " bytes)");

    // Each block is read straight into its cube: the file's order (row, polar
    // angle, band with the band fastest) is the cube's.
    const size_t storedValues = m_bandCount * size_t(m_polars) * size_t(datStoredRows(m_range, m_rows));
    m_magnitudes.resize(size_t(cubeValues));
    m_phases.resize(size_t(cubeValues));
    const std::streamsize blockBytes = std::streamsize(storedValues * sizeof(float));
    stream->read(reinterpret_cast<char *>(m_magnitudes.data()), blockBytes);
    if (stream->gcount() == blockBytes)
        stream->read(reinterpret_cast<char *>(m_phases.data()), blockBytes);
    if (stream->gcount() != blockBytes)
        throwMeasurementInconsistency("Could not read dat file");
    if (available < 0 && stream->peek() != std::char_traits<char>::eof())
        throwMeasurementInconsistency(name + " is longer than its description implies (" + std::to_string(expected)
                                      + " bytes)");
    stream.reset();

#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    for (size_t i = 0; i < storedValues; ++i) {
        m_magnitudes[i] = qFromLittleEndian(m_magnitudes[i]);
        m_phases[i] = qFromLittleEndian(m_phases[i]);
    }
#endif
    checkMeasurementValues(m_magnitudes.data(), storedValues, name);
    checkMeasurementValues(m_phases.data(), storedValues, name);
    const float fileVoltage = float(voltage);
    for (size_t i = 0; i < storedValues; ++i)
        m_magnitudes[i] /= fileVoltage;
    // A tiny voltage can still overflow a magnitude.
    checkMeasurementValues(m_magnitudes.data(), storedValues, name);
    if (delayOffset != 0.0) {
        std::vector<double> shift(m_bandCount);
        for (size_t b = 0; b < m_bandCount; ++b)
            shift[b] = delayOffset * m_bands.frequencies[b];
        for (size_t i = 0; i < storedValues; i += m_bandCount)
            for (size_t b = 0; b < m_bandCount; ++b)
                m_phases[i + b] = float(double(m_phases[i + b]) + shift[b]);
    }
    if (storedValues < cubeValues) {
        // The 360 degree row repeats row 0.
        const size_t rowValues = m_bandCount * size_t(m_polars);
        std::copy(m_magnitudes.begin(), m_magnitudes.begin() + rowValues, m_magnitudes.begin() + storedValues);
        std::copy(m_phases.begin(), m_phases.begin() + rowValues, m_phases.begin() + storedValues);
    }
}

RadiatorMeasurement::Sample RadiatorMeasurementDat::sample(float omega, float theta, float phi) const
{
    const GridCell ba = GridCell::at(float(m_bands.bandPosition(omega)), int(m_bandCount));
    const GridCell po = GridCell::at(theta / m_polarStep, m_polars);
    const GridCell az = GridCell::at(m_range.fold(phi) / m_azimuthStep, m_rows);
    auto trilinear = [&](const std::vector<float> &cube) {
        auto bandLerp = [&](int polar, int row) {
            const float *p = &cube[index(ba.cell, polar, row)];
            return (1.0f - ba.t) * p[0] + ba.t * p[1];
        };
        auto polarLerp = [&](int row) {
            return (1.0f - po.t) * bandLerp(po.cell, row) + po.t * bandLerp(po.cell + 1, row);
        };
        return (1.0f - az.t) * polarLerp(az.cell) + az.t * polarLerp(az.cell + 1);
    };
    return {trilinear(m_magnitudes), trilinear(m_phases)};
}

std::shared_ptr<const MeasurementBandTable> RadiatorMeasurementDat::bandTable(const FractionalOctaveBands &bands) const
{
    auto table = std::make_shared<MeasurementBandTable>();
    table->range = m_range;
    table->polarStep = m_polarStep;
    table->azimuthStep = m_azimuthStep;
    table->polars = m_polars;
    table->rows = m_rows;
    const size_t n = bands.frequencies.size();
    table->n = n;
    const size_t nodes = size_t(m_polars) * size_t(m_rows);
    table->magnitudes.resize(nodes * n);
    table->phases.resize(nodes * n);
    for (size_t k = 0; k < n; ++k) {
        // As sample() finds the frequency's cell.
        const GridCell ba = GridCell::at(float(m_bands.bandPosition(float(bands.frequencies[k]))), int(m_bandCount));
        for (int row = 0; row < m_rows; ++row) {
            for (int polar = 0; polar < m_polars; ++polar) {
                const size_t at = (size_t(polar) + size_t(m_polars) * size_t(row)) * n + k;
                const float *m = &m_magnitudes[index(ba.cell, polar, row)];
                const float *p = &m_phases[index(ba.cell, polar, row)];
                table->magnitudes[at] = (1.0f - ba.t) * m[0] + ba.t * m[1];
                table->phases[at] = (1.0f - ba.t) * p[0] + ba.t * p[1];
            }
        }
    }
    // Maps are made in lanes across points, which read a cell's nodes in one
    // piece.
    table->arrangeCells();
    return table;
}

RadiatorMeasurement::BandSamples RadiatorMeasurementDat::sampleBands(const FractionalOctaveBands &bands, float theta,
                                                                     float phi) const
{
    const FractionalOctaveBands::SubRange sub = m_bands.subRange(bands);
    if (!sub.valid)
        return RadiatorMeasurement::sampleBands(bands, theta, phi);
    const GridCell po = GridCell::at(theta / m_polarStep, m_polars);
    const GridCell az = GridCell::at(m_range.fold(phi) / m_azimuthStep, m_rows);
    const float w00 = (1.0f - az.t) * (1.0f - po.t);
    const float w01 = (1.0f - az.t) * po.t;
    const float w10 = az.t * (1.0f - po.t);
    const float w11 = az.t * po.t;
    BandSamples out;
    const size_t n = size_t(sub.last - sub.first + 1);
    out.magnitudes.resize(n);
    out.phases.resize(n);
    const size_t i00 = index(sub.first, po.cell, az.cell);
    const size_t i01 = index(sub.first, po.cell + 1, az.cell);
    const size_t i10 = index(sub.first, po.cell, az.cell + 1);
    const size_t i11 = index(sub.first, po.cell + 1, az.cell + 1);
    for (size_t b = 0; b < n; ++b) {
        out.magnitudes[b] = w00 * m_magnitudes[i00 + b] + w01 * m_magnitudes[i01 + b] + w10 * m_magnitudes[i10 + b]
                            + w11 * m_magnitudes[i11 + b];
        out.phases[b] = w00 * m_phases[i00 + b] + w01 * m_phases[i01 + b] + w10 * m_phases[i10 + b]
                        + w11 * m_phases[i11 + b];
    }
    return out;
}

} // namespace Pxa
