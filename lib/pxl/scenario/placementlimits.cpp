/*
 * Brings a coordinate or angle within fixed limits and words the repair notice. kept() sends its
 * value through angle() or coordinate() and compares the result with the input, so the check and
 * the correction follow the same rule.
 */
#include "pxl/scenario/placementlimits.h"

#include <algorithm>
#include <cmath>

namespace Pxl {

std::optional<double> PlacementLimits::coordinate(double metres)
{
    if (!std::isfinite(metres))
        return std::nullopt;
    return std::clamp(metres, -maxMagnitude, maxMagnitude);
}

std::optional<double> PlacementLimits::angle(double degrees)
{
    if (!std::isfinite(degrees))
        return std::nullopt;
    // fmod keeps the sign, so 725 becomes 5 and -725 becomes -5. Exactly 360 stays 360 and does
    // not turn into 0.
    return std::abs(degrees) <= 360.0 ? degrees : std::fmod(degrees, 360.0);
}

PlacementLimits::Kept PlacementLimits::kept(const QVariant &value, bool angle, const QString &what,
                                            const QString &owner)
{
    if (!value.isValid() || value.isNull())
        return {value, QString()};
    const double v = value.toDouble();
    const std::optional<double> within = angle ? PlacementLimits::angle(v) : coordinate(v);
    if (within && *within == v)
        return {value, QString()};
    // A non-finite input has no nearest value, so 0 stands in.
    const double used = within.value_or(0.0);
    const QString reason = !within ? QStringLiteral("is not a finite number")
                           : angle ? QStringLiteral("is more than a turn")
                                   : QStringLiteral("lies beyond %1 m").arg(maxMagnitude);
    return {used, QStringLiteral("%1 %2 of %3 %4; %5 is used").arg(what, value.toString(), owner, reason).arg(used)};
}

} // namespace Pxl
