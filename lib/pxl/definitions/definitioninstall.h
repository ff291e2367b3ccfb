#pragma once

#include <QString>

namespace Pxl {

// Puts a copy of the source file in the target's place without ever losing
// the target: the bytes go to a hidden temporary file in the target's folder,
// are flushed to disk and the file is then renamed over the target in one
// step. False (target untouched, temporary file removed) on any failure.
bool installFileCopy(const QString &source, const QString &target);

} // namespace Pxl
