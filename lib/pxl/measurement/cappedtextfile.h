#pragma once

#include <QByteArray>
#include <QString>

namespace Pxl {

// How reading a text file for import ended.
enum class CappedRead { Read, OpenFailed, ReadFailed };

// Reads the whole file opened as text, refusing one larger than maxSize bytes
// (also one that grew past it while being read) or one that fails to read.
CappedRead readCappedTextFile(const QString &path, qint64 maxSize, QByteArray &bytes);

} // namespace Pxl
