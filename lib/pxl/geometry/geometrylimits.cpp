/*
 * Checks geometry values against fixed bounds and hands them back unchanged, so a check can wrap a
 * value right where it is read. All four checks run through one range template and differ in their
 * bounds and in the wording of the error.
 */
#include "pxl/geometry/geometrylimits.h"

#include "pxa/json/jsonerrors.h"

#include <cmath>

namespace Pxl {

namespace {

// Each value from `lowest` to `highest`; throws naming the first one that is
// not, with `what` saying what the values are.
template<std::size_t N>
void geometryWithin(const std::array<double, N> &values, double lowest, double highest, const QString &what,
                    const QString &jsonPath)
{
    // Both bounds are inclusive: with a limit of 1000, the value 1000 passes and 1000.5 throws.
    // Infinities fail because the bounds are finite.
    for (double value : values) {
        // Written so that NaN fails too.
        if (!(value >= lowest && value <= highest))
            throw Pxa::ConfigurationErrorJP(jsonPath, QStringLiteral("Expecting %1, found %2.").arg(what).arg(value));
    }
}

} // namespace

std::array<double, 3> GeometryLimits::checked(const std::array<double, 3> &point, const QString &jsonPath)
{
    geometryWithin(point, -maxMagnitude, maxMagnitude, QStringLiteral("coordinates within %1 m").arg(maxMagnitude),
                   jsonPath);
    return point;
}

std::array<double, 3> GeometryLimits::checkedAngles(const std::array<double, 3> &angles, const QString &jsonPath)
{
    // Angles are not normalised: -360, 270 and 360 all pass and stay as they are.
    geometryWithin(angles, -maxTurn, maxTurn, QStringLiteral("angles within %1 degrees").arg(maxTurn), jsonPath);
    return angles;
}

double GeometryLimits::checkedLength(double metres, const QString &jsonPath)
{
    // The single value is wrapped in a one-element array to reuse the template. The lower bound is
    // 0, so a negative length throws.
    geometryWithin(std::array<double, 1>{metres}, 0.0, maxMagnitude,
                   QStringLiteral("a length from 0 to %1 m").arg(maxMagnitude), jsonPath);
    return metres;
}

double GeometryLimits::checkedWeight(double weight, const QString &jsonPath)
{
    geometryWithin(std::array<double, 1>{weight}, 0.0, maxWeight, QStringLiteral("a weight from 0 to %1").arg(maxWeight),
                   jsonPath);
    return weight;
}

} // namespace Pxl
