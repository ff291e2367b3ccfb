#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <array>
#include <cmath>
#include <limits>

namespace Pxa {
namespace JsonValues {

// Whether the value is a number with an exact 32-bit integer value.
inline bool isExactInt(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max())
        && std::trunc(d) == d;
}

// The number as an int when it has an exact 32-bit value, else the default.
inline int toInt(const QJsonValue &v, int defaultValue)
{
    return isExactInt(v) ? int(v.toDouble()) : defaultValue;
}

inline std::array<double, 3> toVector3(const QJsonArray &a)
{
    return {a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble()};
}

} // namespace JsonValues
} // namespace Pxa
