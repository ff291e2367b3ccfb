#pragma once

namespace Pxa {

class BinaryMapperBase;
class PresetDescription;

// A new image mapper for the preset type, built with its description and
// owned by the caller; null for a type that this library has no image family
// for. The configuration repository hands these out.
BinaryMapperBase *createPresetImageMapper(int presetTypeId, PresetDescription *description);

} // namespace Pxa
