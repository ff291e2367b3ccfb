#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace Pxa {

// A uniform frequency grid from 0 Hz: point i lies at i * angularStep rad/s.
struct FrequencyGrid
{
    double sampleRate = 48000.0;
    uint32_t pointCount = 8193;
    double angularStep = 18.407769454627694;
    double delayMs = 0.0;

    // The standard grid of the acoustic model: 48 kHz, 8193 points from 0 to 24 kHz.
    static FrequencyGrid standard() { return forSampleRate(48000.0); }

    // 8193 points from 0 Hz to half of fs.
    static FrequencyGrid forSampleRate(double fs)
    {
        return FrequencyGrid{fs, 8193u, fs * M_PI / 8192.0, 0.0};
    }

    // pointCount points from 0 Hz to half of fs. A grid has at least two
    // points (its step divides by pointCount - 1): fewer throw
    // std::invalid_argument, so readers refuse such files before they get here.
    static FrequencyGrid withPoints(double fs, uint32_t pointCount)
    {
        if (pointCount < 2u)
            throw std::invalid_argument("A frequency grid needs at least two points");
        const uint32_t intervals = pointCount - 1u;
        return FrequencyGrid{fs, pointCount, fs * M_PI / double(intervals), 0.0};
    }

    // Frequency of point i in Hz.
    double frequencyAt(uint32_t i) const { return i * angularStep * 0.5 / M_PI; }
};

// The grid of the measurement and designer parts is the same record.
using SpectrumGrid = FrequencyGrid;

// Linear gain of a level in dB: e^(dB * ln(10) / 20).
inline double dbToGain(double dB)
{
    return std::exp(dB * 0.1151292546497023);
}

} // namespace Pxa
