#pragma once

namespace Pxa {

// Registers every Qt meta type of this library by name, with the comparators
// that value types need. Idempotent and cheap after the first call: start-up
// calls it once, and constructors whose work needs a type by name (queued
// signals, the configuration reader) call it themselves.
void registerMetaTypes();

} // namespace Pxa
