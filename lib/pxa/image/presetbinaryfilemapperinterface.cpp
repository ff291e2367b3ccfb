#include "pxa/image/presetbinaryfilemapperinterface.h"

namespace Pxa {

PresetBinaryFileMapperInterface::~PresetBinaryFileMapperInterface() = default;

} // namespace Pxa
