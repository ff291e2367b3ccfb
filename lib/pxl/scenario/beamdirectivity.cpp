/*
 * Computes the sound level of a beam-steering array on a vertical circle, for a polar map over
 * angle and frequency. A caller takes the grids from frequencies and angles, places each angle
 * with circlePoint, passes the points to levels and finally subtracts a reference with normalised.
 * Both level tables keep all frequencies of one point together, and normalised relies on that
 * layout.
 */
#include "pxl/scenario/beamdirectivity.h"

#include <QVector>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>

#include "pxa/acoustics/audiosystem.h"
#include "pxl/scenario/beamsteeringarray.h"

namespace Pxl {
namespace BeamDirectivity {

std::vector<double> frequencies()
{
    std::vector<double> f(frequencyCount);
    // Each bin is 19900 / 300 = 66.33 Hz wide, so the first centre is 133.17 Hz and the last
    // 19966.83 Hz.
    for (int i = 0; i < frequencyCount; ++i)
        f[size_t(i)] = 100.0 + (i + 0.5) * 19900.0 / frequencyCount;
    return f;
}

std::vector<double> angles(double step)
{
    int n = int(std::ceil(180.0 / step));
    // A step of 5 gives 36, raised to 37; then j = 18 yields 18.5 * 180 / 37 - 90 = 0, the aiming
    // direction itself.
    if (n % 2 == 0)
        ++n;
    std::vector<double> a(size_t(std::max(n, 0)));
    for (int j = 0; j < n; ++j)
        a[size_t(j)] = (j + 0.5) * 180.0 / n - 90.0;
    return a;
}

Pxa::Point circlePoint(const Pxa::Point &centre, double radius, const Pxa::Point &aim, double angle)
{
    const double t = angle * M_PI / 180.0;
    // aim has to be horizontal with length 1, as its z is not used. At radius 10 and 30 degrees
    // the point lies 8.66 along the aim and 5 up.
    const double h = radius * std::cos(t);
    return Pxa::Point{centre.x + h * aim.x, centre.y + h * aim.y, centre.z + radius * std::sin(t)};
}

std::vector<double> levels(const BeamsteeringArray &array, const std::vector<Pxa::Point> &points,
                           const std::vector<double> &frequencies)
{
    const size_t nf = frequencies.size();
    std::vector<double> omegas(nf);
    for (size_t i = 0; i < nf; ++i)
        omegas[i] = 2.0 * M_PI * frequencies[i];
    const std::vector<std::complex<double>> factors = array.radiatorFactors(omegas);
    std::vector<double> out(points.size() * nf);
    // Blocks of points, so that each task has some work.
    constexpr int block = 8;
    QVector<int> starts;
    // 20 points give the starts 0, 8 and 16; the last block holds only 4 points.
    for (int j = 0; j < int(points.size()); j += block)
        starts.append(j);
    const std::function<void(const int &)> evaluate = [&](const int &start) {
        const int end = std::min(start + block, int(points.size()));
        for (int j = start; j < end; ++j) {
            // Each point owns its own row of out, so the tasks write without a lock. The row first
            // receives mean square pressures and is then turned into levels in place.
            double *row = out.data() + size_t(j) * nf;
            array.meanSquarePressures(omegas, factors, points[size_t(j)], row);
            for (size_t i = 0; i < nf; ++i)
                row[i] = Pxa::AudioSystem::levelOf(row[i]);
        }
    };
    // Blocks until all tasks are done, which keeps the locals captured by reference alive.
    QtConcurrent::blockingMap(starts, evaluate);
    return out;
}

std::vector<double> normalised(const std::vector<double> &levels, const std::vector<double> &axisLevels,
                               int normalisation, int frequencyCount)
{
    std::vector<double> v(levels.size());
    // The result then has the size of levels and is all zeros.
    if (frequencyCount <= 0)
        return v;
    const size_t nf = size_t(frequencyCount);
    const size_t np = levels.size() / nf;
    for (size_t i = 0; i < nf; ++i) {
        double reference = 0.0;
        if (normalisation == 0) {
            reference = i < axisLevels.size() ? axisLevels[i] : 0.0;
        } else {
            double first = -std::numeric_limits<double>::infinity();
            double second = first;
            for (size_t j = 0; j < np; ++j) {
                const double x = levels[j * nf + i];
                // A tie fills both places: 90, 90, 84 gives the reference 90, while 84, 90, 88
                // gives 89.
                if (x > first) {
                    second = first;
                    first = x;
                } else if (x > second) {
                    second = x;
                }
            }
            // With one point second is still minus infinity, and averaging it in would spoil the
            // reference.
            reference = np > 1 ? 0.5 * (first + second) : first;
        }
        for (size_t j = 0; j < np; ++j)
            v[j * nf + i] = levels[j * nf + i] - reference;
    }
    return v;
}

} // namespace BeamDirectivity
} // namespace Pxl
