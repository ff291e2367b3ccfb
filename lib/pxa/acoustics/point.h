#pragma once

namespace Pxa {

// A position or a direction in metres.
struct Point
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline Point operator-(const Point &a, const Point &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point operator+(const Point &a, const Point &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// Exactly the same coordinates.
inline bool operator==(const Point &a, const Point &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const Point &a, const Point &b) { return !(a == b); }

} // namespace Pxa
