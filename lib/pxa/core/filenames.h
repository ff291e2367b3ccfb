#pragma once

#include <QString>

#include <string>

namespace Pxa {

// The text simplified, with every character that file systems refuse
// (> < : / \ | ? * and the double quote) and every control character
// replaced by "_".
QString toSafeFileName(const QString &text);

// The path a save dialog proposes: in the location when it is an existing
// folder, else in the folder that holds it, the safe name of base name + "." + suffix.
QString suggestedFilePath(const QString &location, const QString &baseName, const QString &suffix);

// The path in the platform's local 8-bit file-name encoding, for the
// standard library's file streams.
std::string toStdFileName(const QString &path);

// Why the path names no file that can be read, in the system's words ("No such
// file or directory", "Is a directory", "Too many levels of symbolic links",
// "Permission denied", ...); empty when it names a readable regular file.
QString unreadableFileReason(const QString &path);

} // namespace Pxa
