/*
 * Defines the destructor of the abstract level source out of line.
 */
#include "pxl/scenario/listenerlevelsource.h"

namespace Pxl {

ListenerLevelSource::~ListenerLevelSource() = default;

} // namespace Pxl
