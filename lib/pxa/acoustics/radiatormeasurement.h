#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace Pxa {

struct FractionalOctaveBands;

// Opens the SPK file of one measured direction (azimuth and polar angle in
// whole degrees); a missing file is an empty stream.
using SpkStreamGetter = std::function<std::unique_ptr<std::istream>(int azimuthDeg, int polarDeg)>;

// How much of the sphere a balloon or dat measurement covers.
enum class MeasurementSymmetry { Quarter, RightHalf, Full };

// The azimuth rows of a symmetry (in degrees) and the mirror fold that maps
// every azimuth onto them.
struct AzimuthRange
{
    int start = 0;
    int end = 90;

    static AzimuthRange of(MeasurementSymmetry symmetry);
    int span() const { return end - start; }
    // The folded azimuth, measured from the range start, in radians.
    float fold(float phi) const;
};

// A loudspeaker's radiation measured in all directions, read completely when
// constructed and read-only afterwards (any thread may sample it).
//
// Angles: theta is the polar angle from the main axis (+x), phi the azimuth
// around it, atan2(z, y). Magnitudes are per volt at 1 m, phases in radians.
//
// Measurement files come from outside, so the readers check them before they
// allocate: steps of at least 1 degree that divide their range, at most
// maxFrequencyPoints points per spectrum and maxBands bands, and at most
// maxTotalBytes of floats for one measurement. Every failure is a
// MeasurementInconsistency that names the file.
struct MeasurementBandTable;

class RadiatorMeasurement
{
public:
    struct Sample
    {
        float magnitude = 0.0f;
        float phase = 0.0f;
    };
    struct BandSamples
    {
        std::vector<float> magnitudes;
        std::vector<float> phases;
    };

    static constexpr uint32_t maxFrequencyPoints = 65536;
    static constexpr int maxBands = 1000;
    static constexpr uint64_t maxTotalBytes = 256ull * 1024 * 1024;

    virtual ~RadiatorMeasurement();

    virtual Sample sample(float omega, float theta, float phi) const = 0;
    // One sample per band frequency; by default sample() for each in order.
    virtual BandSamples sampleBands(const FractionalOctaveBands &bands, float theta, float phi) const;
    // The measurement at the frequencies of a band scheme on its own grid of
    // directions, for evaluating many directions at those frequencies; null
    // where the kind of measurement has none (then sampleBands serves).
    virtual std::shared_ptr<const MeasurementBandTable> bandTable(const FractionalOctaveBands &bands) const;
};

// A measurement interpolated along frequency once, at the frequencies of a
// band scheme, on every node of its grid of directions (polar angle, azimuth
// row): what sample() interpolates along frequency first, so that a
// direction's values at those frequencies are the bilinear interpolation of
// its cell's four nodes, the same operations in the same order as sample().
// Values of node (polar, row) at frequency k lie at (polar + polars row) n + k.
struct MeasurementBandTable
{
    AzimuthRange range;
    float polarStep = 0.0f;
    float azimuthStep = 0.0f;
    int polars = 0;
    int rows = 0;
    size_t n = 0;
    std::vector<float> magnitudes;
    std::vector<float> phases;

    // The first values of a direction's four nodes and the fractions within
    // its cell: node 0 (polar cell, row cell), 1 the next polar angle, 2 the
    // next row, 3 both.
    struct Cell
    {
        size_t node[4];
        float polarT;
        float rowT;
    };
    Cell cellOf(float theta, float phi) const;

    // The same values cell by cell, for reading a cell's four nodes in one
    // piece: cell (polar cell + polars row cell) holds per frequency k the
    // four nodes' magnitudes then their phases (node order of Cell), eight
    // floats from (cell n + k) 8. Empty until arrangeCells().
    std::vector<float> cells;
    void arrangeCells();
};

using RadiatorMeasurementPtr = std::shared_ptr<const RadiatorMeasurement>;

// Throws MeasurementInconsistency with "MeasurementInconsistency:" and the detail.
[[noreturn]] void throwMeasurementInconsistency(const std::string &detail);

// The SPK file name of a measured direction: "V%1H%2.spk", three digits each.
std::string measurementSpkFileName(int azimuthDeg, int polarDeg);

// Makes the phases of rows taken at neighbouring angles continuous across the
// angles, per frequency point; phases along frequency stay as they are.
void unwrapAcrossAngles(std::vector<std::vector<float>> &rows);

// Checks a step in whole degrees against the range it must divide.
void checkMeasurementStep(int stepDeg, int rangeDeg, const char *what);
// The voltage a measurement was taken at must be a positive finite number
// (also as the float the readers divide by); name is the measurement's file.
void checkMeasurementVoltage(double voltage, const std::string &name);
// Every value of a measurement must be finite: one NaN would silence every
// speaker it is summed with.
void checkMeasurementValues(const float *values, size_t count, const std::string &name);

// One direction's spectrum read through a getter: its first channel as
// magnitudes over the voltage and phases, with the checks of the readers.
struct MeasuredSpectrum
{
    uint32_t points = 0;
    double sampleRate = 0.0;
    std::vector<float> magnitudes;
    std::vector<float> phases;
};

// expectedPoints 0 accepts any count (the first file); a file with another
// count throws differingCount. fileCount is the number of files the
// measurement reads, checked against maxTotalBytes.
MeasuredSpectrum readMeasuredSpectrum(const SpkStreamGetter &getter, int azimuthDeg, int polarDeg, double voltage,
                                      uint32_t expectedPoints, const std::string &differingCount,
                                      uint64_t fileCount);

// A cell of a grid axis of n >= 2 points and the fraction within it: the
// integer part of x limited to 0 .. n - 2 and x - cell limited to 0 .. 1, so
// that beyond either end the end point's value holds.
struct GridCell
{
    int cell = 0;
    float t = 0.0f;

    static GridCell at(float x, int n);
};

} // namespace Pxa
