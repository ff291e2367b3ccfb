/*
 * Computes logarithmically spaced frequencies and builds scale divisions whose ticks are chosen
 * here rather than by a Qwt scale engine. Each division function collects minor, medium and major
 * ticks and passes them to makeDiv, which files them under Qwt's tick types.
 */
#include "common/plots/plotscales.h"

#include <cmath>

std::vector<double> logSpacedFrequencies(int n, double f0, double f1)
{
    std::vector<double> result;
    if (n <= 0)
        return result;
    result.reserve(size_t(n));
    if (n == 1) {
        result.push_back(f0);
        return result;
    }
    // At least two values are wanted here, so the divisor is not zero. For n = 4 from 20 to 20000
    // the step is ln(1000) / 3 = ln(10), giving 20, 200, 2000 and 20000.
    const double step = std::log(f1 / f0) / double(n - 1);
    for (int l = 0; l < n; ++l)
        result.push_back(f0 * std::exp(l * step));
    return result;
}

namespace {

QwtScaleDiv makeDiv(double lo, double hi, const QList<double> &minor, const QList<double> &medium,
                    const QList<double> &major)
{
    QList<double> ticks[QwtScaleDiv::NTickTypes];
    ticks[QwtScaleDiv::MinorTick] = minor;
    ticks[QwtScaleDiv::MediumTick] = medium;
    ticks[QwtScaleDiv::MajorTick] = major;
    return QwtScaleDiv(lo, hi, ticks);
}

} // namespace

QwtScaleDiv phaseScaleDiv()
{
    QList<double> minor;
    for (int v = -180; v <= 180; v += 10)
        minor.append(v);
    return makeDiv(-180, 180, minor, {}, {-180, -90, 0, 90, 180});
}

QwtScaleDiv frequencyScaleDivFrom100Hz()
{
    return makeDiv(100, 20000,
                   {200, 300, 400, 600, 700, 800, 900, 2000, 3000, 4000, 6000, 7000, 8000, 9000, 12000, 18000},
                   {500, 5000, 15000}, {100, 1000, 10000, 20000});
}

QwtScaleDiv audioFrequencyScaleDiv()
{
    return makeDiv(20, 20000,
                   {20, 30, 40, 60, 70, 80, 90, 200, 300, 400, 600, 700, 800, 900, 2000, 3000, 4000, 6000, 7000,
                    8000, 9000, 12000, 18000},
                   {50, 500, 5000, 15000}, {20, 100, 1000, 10000, 20000});
}

QwtScaleDiv frequencyScaleDivUpTo(double fmax)
{
    QList<double> major{20};
    // The strict comparison keeps fmax from appearing twice when it is a decade itself: 1000 gives
    // 20, 100, 1000.
    for (double v = 100; v < fmax; v *= 10)
        major.append(v);
    major.append(fmax);
    QList<double> medium;
    for (double v = 50; v < fmax; v *= 10)
        medium.append(v);
    QList<double> minor;
    double step = 10;
    for (double v = 30; v < fmax;) {
        if (!medium.contains(v) && !major.contains(v))
            minor.append(v);
        v += step;
        // The step grows on reaching ten times itself: after 90 comes 100, the step becomes 100,
        // and 200 follows. The tolerance absorbs rounding.
        if (std::abs(v - 10 * step) <= 1e-12 * 10 * step)
            step *= 10;
    }
    return makeDiv(20, fmax, minor, medium, major);
}
