#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace Pxl {

// The limits of where things stand in a scenario and how they are turned:
// coordinates (metres) within +/- maxMagnitude, directions (degrees) within
// one turn either way. Audience areas, loudspeaker systems and listeners keep
// what files, editors and setters give them within these, so that no
// position or angle brings infinity or NaN into a map.
struct PlacementLimits
{
    static constexpr double maxMagnitude = 1.0e5;

    // The coordinate within +/- maxMagnitude; none when it is not finite.
    static std::optional<double> coordinate(double metres);
    // The same direction within -360 to 360 degrees (an angle beyond loses
    // its whole turns); none when it is not finite.
    static std::optional<double> angle(double degrees);

    // A value kept within the limits, with the text that says what was
    // changed (empty when the value was within them).
    struct Kept
    {
        QVariant value;
        QString repair;
    };
    // The value of a coordinate (angle false) or direction (angle true)
    // named `what` of `owner`: a number that is not finite becomes 0, one
    // beyond the limits the nearest value within them. A null or invalid
    // value is kept as it is.
    static Kept kept(const QVariant &value, bool angle, const QString &what, const QString &owner);
};

} // namespace Pxl
