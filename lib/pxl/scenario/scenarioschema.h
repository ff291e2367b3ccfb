#pragma once

#include "pxl/scenario/filestate.h"

#include <QByteArray>
#include <QColor>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlQuery;

namespace Pxl {

class Scenario;

// The layout of the scenario database (fifteen tables, the default rows), the
// upgrade of an older working database to the current file version, the
// column sets of every file version and the static check of a file. The
// scenario database manager calls these on its own connection.
//
// Table and column names used in statements come only from the fixed lists
// here; nothing read from a file is ever put into SQL text.
namespace ScenarioSchema {

// The file version this program writes.
constexpr int currentFileVersion = 17;
// The preset type of the virtual matrix preset (its XML is a new default
// preset of this type, DCRUniversal::emptyPresetXml).
constexpr int virtualMatrixPresetType = 6502;

// The fifteen tables in the order in which they are created.
const QStringList &tableNames();
// The first file version that has the table: 0 for most; 11
// device_group_devices; 12 preset_device_spec and
// preset_device_spec_component; 14 auto_eq_biquad; 16
// listener_object_average. -1 for a name that is not a table of the schema.
int firstFileVersionOf(const QString &table);
// The columns of the table in a file of the given version, in table order
// (the columns that later versions added stand last). Empty when the table
// does not exist at that version or is not a table of the schema.
QStringList columnsForVersion(const QString &table, int fileVersion);

// The four connection PRAGMAs of the working database (foreign keys on,
// exclusive locking, write-ahead log, synchronous NORMAL: commits do not wait
// for the disk); results ignored. Read-only connections run none.
void applyPragmas(QSqlDatabase &database);

// Creates the fifteen tables (CREATE TABLE IF NOT EXISTS; outcomes not
// checked), drops the old auto_eq_speakers table, checks that scenario has
// id and the eight basic columns and inserts the default scenario row when
// the table is empty. Throws ScenarioDataInconsistency ("scenario table misses
// basic column") when the check fails, Pxa::DbTransactionFailed when the
// insert fails and Pxa::DbSelectFailed when the table cannot be counted.
void createTables(QSqlDatabase &database);

// INSERT OR IGNORE of the virtual-matrix device (id 1, category 2) and the
// virtual-matrix preset (id 1, the XML bound as bytes). Throws
// Pxa::DbTransactionFailed when a statement fails.
void insertVirtualMatrixRows(QSqlDatabase &database, const QByteArray &virtualMatrixPresetXml);

// insertVirtualMatrixRows, then the main auto-EQ ("Main System", translated;
// no listener object; the colour's name) when auto_eq is empty. The colour is
// the style's primary curve colour, handed in by the caller. Throws
// Pxa::DbTransactionFailed or Pxa::DbSelectFailed.
void ensureDefaultRows(QSqlDatabase &database, const QByteArray &virtualMatrixPresetXml,
                       const QColor &mainAutoEqColour);

// Upgrades the working database to the current file version. Call after
// createTables, with the scenario row object of the same connection, which
// reads the version and writes the new one (announcing the change).
// - At the current version or above: nothing happens.
// - Below 0: logs a warning and leaves the database unchanged.
// - Otherwise the steps of the version and every later one run in one
//   transaction. When a step that must succeed fails, or the commit fails,
//   the transaction is rolled back (version and schema stay as they were,
//   the row object's cache is emptied) and Pxa::DbTransactionFailed is thrown:
//   the caller treats the database as not loaded. When the transaction cannot
//   even begin, the same exception is thrown with nothing changed.
void migrate(QSqlDatabase &database, Scenario &scenario);
// The file version of a stored value: an integer value read as 64 bits,
// clamped to the range of int (a version beyond it is too new or negative
// either way); -1 when the value is not an integer (text such as "18abc", a
// fraction, NULL), which no version of the program can read.
int fileVersionOf(const QVariant &stored);

// True when the table has every named column (more are allowed). Runs
// "PRAGMA table_info" on the caller's query. Logs the missing names at debug
// level. The table name must be a table of the schema; any other name is
// refused (false, with a warning).
bool hasColumns(QSqlQuery &query, const QString &table, const QStringList &columns);

// Decides from the file alone whether a scenario database can be read; works
// on read-only connections too. Never throws; logs its reasons at debug level.
// Answers NotOpen, Unreadable, TooNew, Inconsistent, Legacy or Ok. For any other
// answer than Ok and Legacy, *problem (when given) says which check failed.
FileState checkFile(const QSqlDatabase &database, QString *problem = nullptr);

} // namespace ScenarioSchema
} // namespace Pxl
