#pragma once

#include <QString>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

// What the designer's configuration pages and the preset list read of a
// preset's crossover FIRs and values.

// The text of a FIR's "algorithm-id": 0 invalid, 1 and 2 older versions, 3
// the current version, 254 taps imported from a file, others unknown versions.
QString firAlgorithmText(int algorithmId);

// Whether the preset's active FIRs (of algorithm ids other than 0) were all
// computed by the current version: 0 nothing to recompute, 1 computed with an
// older version, 2 with a newer one, 3 with different versions.
int firAlgorithmState(const Pxa::DPreset &preset);

// Sets every output's "algorithm-id" that is not 254 (imported) to 0, so that
// those FIRs are computed anew.
void invalidateGeneratedFirs(Pxa::DPreset &preset);

// The value at the address as text when the preset exists and has the item;
// otherwise the default.
QString presetValueText(const Pxa::DPreset *preset, const Pxa::TIAddr &address, const QString &defaultText);
