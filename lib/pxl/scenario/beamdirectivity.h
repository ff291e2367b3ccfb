#pragma once

#include <vector>

#include "pxa/acoustics/point.h"

namespace Pxl {

class BeamsteeringArray;

// The directivity of a beam-steering array over a vertical circle: the
// evaluation angles and frequencies, the circle's points and the levels of
// the array at them. Plain functions, callable from any thread.
namespace BeamDirectivity {

// Frequencies of the map, Hz: the centres of 300 equal bins of 100..20000 Hz.
constexpr int frequencyCount = 300;
std::vector<double> frequencies();

// Angles in degrees for a nominal step: n = ceil(180 / step), made odd so
// that 0 is one of them; (j + 0.5) 180 / n - 90 for j = 0 .. n - 1.
std::vector<double> angles(double step);

// The point at an angle (degrees, from the horizontal aiming direction aim
// towards +z) on the circle of the radius about the centre, in the venue.
Pxa::Point circlePoint(const Pxa::Point &centre, double radius, const Pxa::Point &aim, double angle);

// The absolute level (dB re 20 uPa, floored like every level) of the array
// at every point and frequency, point-major: levels[j * frequencies.size()
// + i]. Each channel's filters are evaluated once per frequency; the points
// are shared among the global thread pool while the caller waits (and takes
// a share itself).
std::vector<double> levels(const BeamsteeringArray &array, const std::vector<Pxa::Point> &points,
                           const std::vector<double> &frequencies);

// levels minus a reference per frequency, point-major as above. normalisation
// 0 (Axis) subtracts axisLevels[i]; any other value the mean of the two
// highest levels of frequency i (the one level when there is one point).
std::vector<double> normalised(const std::vector<double> &levels, const std::vector<double> &axisLevels,
                               int normalisation, int frequencyCount);

} // namespace BeamDirectivity
} // namespace Pxl
