#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

class QSqlQuery;

namespace Pxl {

// True when the table has no row; runs on the caller's query object. Throws
// Pxa::DbSelectFailed when the count cannot be read. The table name comes from
// the program.
bool isTableEmpty(QSqlQuery &query, const QString &table);

// A stored value that must be an integer (a file version): the value read
// as 64 bits; empty for text (even "18abc"), a fraction, NULL or a blob.
std::optional<qint64> storedInteger(const QVariant &value);

// The connect option that lets a connection ATTACH a file by a "file:" URI
// (readOnlyDatabaseUri); set on connections that load other files.
QString uriConnectOption();
// The "file:" URI that opens the file read-only (mode=ro): attached by it, a
// file that does not exist is an error instead of a new empty file, and the
// load never writes at its source. Every character of the path stays part of
// the name (percent-encoded). Bind it as a value.
QString readOnlyDatabaseUri(const QString &path);

// The first of path+suffix, path+numberedSuffix(1), path+numberedSuffix(2), …
// that names no existing file.
QString uniqueSiblingName(const QString &path, const QString &suffix, const QString &numberedSuffix);

// Makes a finished file durable: its bytes, then its folder's entry.
bool syncFileToDisk(const QString &path);

// Puts a complete file in the place of the target in one step (the old target,
// if any, is replaced atomically) and makes the change durable. False when the
// rename failed; the file then keeps its name.
bool replaceFileAtomically(const QString &file, const QString &target);

// Removes the leftovers of earlier writes of the target that ended before
// their rename (a killed program): the files named target+suffix, optionally
// followed by digits, with their journals. The target itself is never touched.
void removeStaleSiblings(const QString &target, const QString &suffix);

// Removes the copies that saves of the target by saveDatabaseAs left beside it
// when they were killed before their rename. Call it only while no save of
// the target runs (when the file is opened, or at start).
void removeAbandonedSaves(const QString &target);

// Writes the whole database into the target file without ever leaving a
// half-written target: the copy goes to a free sibling ("~new", "~new1", …),
// is flushed to disk and then renamed over the target in one step. The
// sibling is removed when the save fails; after a successful replace the
// siblings that earlier saves of the target left behind (killed before their
// rename) are removed too. The database stays open and unchanged. On failure
// *reason (when given) says why, as the user may be told.
bool saveDatabaseAs(const QSqlDatabase &database, const QString &target, QString *reason = nullptr);

// Why the file is no sound SQLite database, in SQLite's words ("file is not
// a database", "database disk image is malformed", ...), judged read-only on a
// connection of its own; empty when its pages check out (an empty file, too),
// or when it cannot be opened at all (the caller's open names that cause).
QString databaseDamage(const QString &path);

// Copies the commits that a write-ahead log beside the file holds (a program
// that ended without closing it) into the file and removes the log, so that
// the file can be moved alone. The file must not be open elsewhere. True when
// no log is left beside it.
bool foldWriteAheadLog(const QString &path);

} // namespace Pxl
