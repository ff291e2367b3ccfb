#include "pxl/geometry/geometrylimits.h"

#include "pxa/json/jsonerrors.h"

#include <cmath>

namespace Pxl {

std::array<double, 3> GeometryLimits::checked(const std::array<double, 3> &point, const QString &jsonPath)
{
    for (double coordinate : point) {
        if (!(std::abs(coordinate) <= maxMagnitude))
            throw Pxa::ConfigurationErrorJP(jsonPath, QStringLiteral("Expecting coordinates within %1 m, found %2.")
                                                          .arg(maxMagnitude)
                                                          .arg(coordinate));
    }
    return point;
}

} // namespace Pxl
