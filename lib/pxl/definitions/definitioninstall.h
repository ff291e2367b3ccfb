#pragma once

#include <QDir>
#include <QString>

#include <functional>

namespace Pxl {

// Puts a copy of the source file in the target's place without ever losing
// the target: the bytes go to a hidden temporary file in the target's folder,
// are flushed to disk and the file is then renamed over the target in one
// step. While the install runs it holds an advisory lock (flock) on its
// temporary file, which tells scans in every instance of the program that the
// file is in use. A given check sees the complete copy before the rename;
// when it refuses, nothing is replaced. False (target untouched, temporary
// file removed) on any failure.
bool installFileCopy(const QString &source, const QString &target,
                     const std::function<bool(const QString &copy)> &accept = {});

// Removes the temporary files of installs into the folder (".install-" and
// six characters) that no running install holds: those of installs that were
// killed before their rename, whatever their age. Scans of a definition
// folder call it.
void removeStaleInstallFiles(const QDir &folder);

} // namespace Pxl
