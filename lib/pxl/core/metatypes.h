#pragma once

namespace Pxl {

// Registers every Qt meta type of this library and of the library below it.
// Idempotent; start-up calls it once, and constructors that need a type by
// name call it themselves.
void registerMetaTypes();

} // namespace Pxl
