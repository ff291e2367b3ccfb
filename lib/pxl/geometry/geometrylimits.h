#pragma once

#include <QString>

#include <array>

namespace Pxl {

// The bounds of the geometry a speaker definition gives in metres (pivots,
// centres of gravity, moves, shifts, anchors, pin points, cluster element
// positions): no rigging part or cluster reaches this far, so a coordinate
// beyond it is a fault of the definition, as is one that is not a number.
struct GeometryLimits
{
    static constexpr double maxMagnitude = 1.0e3;

    // The point unchanged; throws Pxa::ConfigurationErrorJP naming the value's
    // position in the definition when a coordinate is not finite or lies
    // beyond maxMagnitude.
    static std::array<double, 3> checked(const std::array<double, 3> &point, const QString &jsonPath);
};

} // namespace Pxl
