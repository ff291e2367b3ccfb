#include "image/presetimagemappers.h"

#include "image/zorbinpresetbinaryfilemapper.h"

namespace Pxa {

BinaryMapperBase *createPresetImageMapper(int presetTypeId, PresetDescription *description)
{
    if (!description)
        return nullptr;
    switch (presetTypeId) {
    case 6401:
    case 6500:
        return new ZorBin::PresetBinaryFileMapper(description);
    default:
        return nullptr;
    }
}

} // namespace Pxa
