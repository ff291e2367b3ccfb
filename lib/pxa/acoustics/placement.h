#pragma once

#include "pxa/acoustics/point.h"

namespace Pxa {

// Places a local frame in its parent frame: a position and three angles whose
// sines and cosines are computed once, at construction.
//
// R turns a vector about the parent's fixed axes first about z by phi (x towards
// y), then about y by theta (z towards x), then about x by psi (y towards z);
// M negates z when the placement is mirrored. A parent direction d has the local
// coordinates M R d; a local point p lies at position + R^-1 M p. The local x
// axis therefore points along (cos theta cos phi, -cos theta sin phi, sin theta).
// Radiators, rigging and views all place their frames through these operations.
struct Placement
{
    Placement() = default;
    Placement(double theta, double phi, double psi, const Point &position, bool mirrored);

    // Local coordinates of a direction given in parent coordinates (M R d).
    Point directionToLocal(const Point &d) const;
    // Turns a vector first about z, then about y, then about x (R = Rx Ry Rz),
    // negating z when mirrored: the same M R v as directionToLocal. Views turn
    // their projection axes with it, which places a local point p at R^T p.
    Point rotate(const Point &v) const { return directionToLocal(v); }
    // Local coordinates of a point given in parent coordinates.
    Point toLocal(const Point &p) const { return directionToLocal(p - position); }
    // Parent coordinates of a point given in local coordinates (position + R^-1 M p).
    Point toParent(const Point &p) const;

    Point position;
    double theta = 0.0;
    bool mirrored = false;
    double sinPsi = 0.0;
    double cosPsi = 1.0;
    double sinTheta = 0.0;
    double cosTheta = 1.0;
    double sinPhi = 0.0;
    double cosPhi = 1.0;
};

} // namespace Pxa
