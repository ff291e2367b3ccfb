#pragma once

#include <QString>

#include <functional>

namespace Pxl {

// Puts a copy of the source file in the target's place without ever losing
// the target: the bytes go to a hidden temporary file in the target's folder,
// are flushed to disk and the file is then renamed over the target in one
// step. A given check sees the complete copy before the rename; when it
// refuses, nothing is replaced. False (target untouched, temporary file
// removed) on any failure.
bool installFileCopy(const QString &source, const QString &target,
                     const std::function<bool(const QString &copy)> &accept = {});

} // namespace Pxl
