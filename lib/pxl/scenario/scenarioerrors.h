#pragma once

#include "pxa/core/exception.h"

namespace Pxl {

// The scenario database holds data that its objects cannot work with.
// Message: "Found inconsistent project data: <detail>".
class ScenarioDataInconsistency : public Pxa::Exception
{
public:
    explicit ScenarioDataInconsistency(const QString &detail);
};

} // namespace Pxl

namespace Pxl {

// A preset that does not fit the device it was meant for.
// Message: "PresetVerificationError: <problem>".
class PresetVerificationError : public Pxa::Exception
{
public:
    explicit PresetVerificationError(const QString &problem);
    QString problem() const { return m_problem; }

private:
    QString m_problem;
};

} // namespace Pxl
