#pragma once

#include <QString>

#include <array>

namespace Pxl {

// The bounds of the geometry a speaker definition gives: lengths in metres
// (pivots, centres of gravity, moves, shifts, anchors, pin points, cluster
// and radiator element positions), turns in degrees (rotations and element
// directions) and the weights of parts. No rigging part, cluster or radiator
// reaches this far, turns more than a whole turn or weighs this much, so a
// value beyond is a fault of the definition, as is one that is not a number.
struct GeometryLimits
{
    static constexpr double maxMagnitude = 1.0e3;
    static constexpr double maxTurn = 360.0;
    static constexpr double maxWeight = 1.0e5;

    // The point unchanged; throws Pxa::ConfigurationErrorJP naming the value's
    // position in the definition when a coordinate is not finite or lies
    // beyond maxMagnitude.
    static std::array<double, 3> checked(const std::array<double, 3> &point, const QString &jsonPath);
    // The angles (degrees) unchanged; throws as checked() when one is not
    // finite or lies beyond maxTurn either way.
    static std::array<double, 3> checkedAngles(const std::array<double, 3> &angles, const QString &jsonPath);
    // A length in metres from 0 to maxMagnitude (a radius), unchanged.
    static double checkedLength(double metres, const QString &jsonPath);
    // A weight from 0 to maxWeight, unchanged.
    static double checkedWeight(double weight, const QString &jsonPath);
};

} // namespace Pxl
