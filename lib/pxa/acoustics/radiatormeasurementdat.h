#pragma once

#include "pxa/acoustics/radiatormeasurement.h"
#include "pxa/dsp/fractionaloctavebands.h"

namespace Pxa {

// A measurement in one binary file of little-endian floats: a block of
// magnitudes, then one of phases, each for every azimuth row (the 360 degree
// row of a full measurement is not stored: it repeats row 0), every polar
// angle 0..180 degrees and every band of a fractional-octave scheme. The file
// must have exactly the size its description implies. Magnitudes and phases
// are both interpolated over band, polar angle and azimuth.
class RadiatorMeasurementDat : public RadiatorMeasurement
{
public:
    // Reads the whole stream, then releases it. fileName names the file in
    // error texts.
    RadiatorMeasurementDat(MeasurementSymmetry symmetry, std::unique_ptr<std::istream> stream, int azimuthStepDeg,
                           int polarStepDeg, double voltage, const FractionalOctaveBands &bands,
                           double delayOffset, const std::string &fileName = std::string());

    Sample sample(float omega, float theta, float phi) const override;
    // A sub-range of the file's bands takes their rows exactly; other bands
    // are sampled one by one.
    BandSamples sampleBands(const FractionalOctaveBands &bands, float theta, float phi) const override;
    std::shared_ptr<const MeasurementBandTable> bandTable(const FractionalOctaveBands &bands) const override;

    // The size in bytes a file of this description has.
    static uint64_t expectedFileSize(MeasurementSymmetry symmetry, int azimuthStepDeg, int polarStepDeg,
                                     int bandCount);

    const FractionalOctaveBands &bands() const { return m_bands; }
    float polarStep() const { return m_polarStep; }
    float azimuthStep() const { return m_azimuthStep; }
    int rowCount() const { return m_rows; }
    int polarCount() const { return m_polars; }
    // Band, polar angle, row.
    float magnitudeAt(int band, int polar, int row) const { return m_magnitudes[index(band, polar, row)]; }
    float phaseAt(int band, int polar, int row) const { return m_phases[index(band, polar, row)]; }

private:
    size_t index(int band, int polar, int row) const
    {
        return size_t(band) + m_bandCount * (size_t(polar) + size_t(m_polars) * size_t(row));
    }

    AzimuthRange m_range;
    float m_polarStep = 0.0f;
    float m_azimuthStep = 0.0f;
    FractionalOctaveBands m_bands;
    size_t m_bandCount = 0;
    int m_polars = 0;
    int m_rows = 0;
    std::vector<float> m_phases;
    std::vector<float> m_magnitudes;
};

} // namespace Pxa
