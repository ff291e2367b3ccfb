#include "pxa/dsp/crossovertarget.h"

namespace Pxa {

CrossoverTarget::~CrossoverTarget() = default;

} // namespace Pxa
