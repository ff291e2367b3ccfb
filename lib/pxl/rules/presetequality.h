#pragma once

namespace Pxa {
class DPreset;
}

namespace Pxl {

// Whether both presets have the same preset type and equal parameter trees
// (containers child by child, leaves by value). Two null presets are equal,
// a null and a preset are not.
bool presetsEqual(const Pxa::DPreset *a, const Pxa::DPreset *b);

} // namespace Pxl
