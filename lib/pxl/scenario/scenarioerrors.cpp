#include "pxl/scenario/scenarioerrors.h"

namespace Pxl {

ScenarioDataInconsistency::ScenarioDataInconsistency(const QString &detail)
    : Pxa::Exception(QStringLiteral("Found inconsistent project data: %1").arg(detail))
{
}

} // namespace Pxl

namespace Pxl {

PresetVerificationError::PresetVerificationError(const QString &problem)
    : Pxa::Exception(QStringLiteral("PresetVerificationError: %1").arg(problem))
    , m_problem(problem)
{
}

} // namespace Pxl
