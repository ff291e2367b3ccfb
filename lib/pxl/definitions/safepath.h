#pragma once

#include <QString>

namespace Pxl {

// Whether path lies strictly inside folder once both are made canonical (the
// folder must exist; the path's last component need not). A path through a
// symbolic link out of the folder is outside.
bool isPathInsideFolder(const QString &folder, const QString &path);

} // namespace Pxl
