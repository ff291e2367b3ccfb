/*
 * Anchors the interface's virtual destructor in one translation unit.
 */
#include "pxa/image/abstractpresetpreprocessor.h"

namespace Pxa {

AbstractPresetPreprocessor::~AbstractPresetPreprocessor() = default;

} // namespace Pxa
