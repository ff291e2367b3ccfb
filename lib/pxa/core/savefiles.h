#pragma once

class QByteArray;
class QSaveFile;
class QString;

namespace Pxa {

// Commits a save file with its buffer flushed first: a write that the disk
// cuts short fails here rather than leaving a cut-off file behind a commit
// that reports success. False when either step fails; the target then keeps
// what it held, and *error (when given) says why.
bool commitSaveFile(QSaveFile &file, QString *error = nullptr);

// Opens the save file and writes the bytes into it, flushed, without
// committing: every step is checked. On failure the writing is cancelled and
// *error (when given) says why.
bool stageSaveFile(QSaveFile &file, const QByteArray &bytes, QString *error = nullptr);

// Puts a file of the bytes in the place of the target in one step; on
// failure the target keeps what it held, nothing is left beside it and
// *error (when given) says why.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The system's reason why a file cannot be written at the path, found from
// the folder it goes into (the nearest one that exists): its file system is
// read-only, the folder may not be written, or its disk has no room left.
// Empty when the folder shows none of these.
QString folderWriteProblem(const QString &path);

// The text of a failed write of the file at the path: the folder's problem
// (a full or read-only disk, a folder without write permission), which is the
// cause, with the reason the writer gave after it in parentheses; the writer's
// reason alone when it names the problem already or the folder shows none; the
// problem alone when the writer had no reason ("Unknown error").
QString describeWriteFailure(const QString &reason, const QString &path);

} // namespace Pxa
