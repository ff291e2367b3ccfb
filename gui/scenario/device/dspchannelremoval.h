#pragma once

namespace Pxa {
class DPreset;
class TIAddr;
} // namespace Pxa

// Removes a DSP channel ("device"/"input"[i] or "device"/"output"[i]) from
// the preset's tree. The outputs that the removed input fed are left without
// input ("input-ref" 255); those of the inputs after it follow their input to
// its new index. False when the preset has no such channel.
bool removeDspChannel(Pxa::DPreset &preset, const Pxa::TIAddr &channel);
