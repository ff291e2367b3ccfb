#include "pxl/beam/beamerrors.h"

namespace Pxl {

BeamBlobUnreadable::BeamBlobUnreadable(const QString &reason) : Pxa::Exception(reason) {}

} // namespace Pxl
