/*
 * Defines the abstract simulation interface's destructor outside its class, using the default.
 */
#include "pxl/curves/curvesimulation.h"

namespace Pxl {

CurveSimulation::~CurveSimulation() = default;

} // namespace Pxl
