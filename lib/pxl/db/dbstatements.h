#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// The statements that every persistent scenario object runs: a prepared
// statement whose failure becomes an exception, and reading and writing one row
// by its id. Table and column names must be the program's own constants (plain
// SQL identifiers; others are refused); every value is bound.
namespace Pxl {

// True after a successful exec(); otherwise throws Pxa::DbTransactionFailed
// with the statement text, " -> " and the driver's error text.
bool execQueryOrThrow(QSqlQuery &query);

// "SELECT <columns> FROM <table> WHERE <first column>=?;" with the id bound.
// Never throws: a failed or empty selection gives a record without values and
// a line in the log.
QSqlRecord selectRecordById(const QSqlDatabase &db, const QString &table, const QStringList &columns, int id);

// "UPDATE <table> SET <field> = ?, ... WHERE <first field>=?;" over every field
// but the first (the key), values bound in record order and the key last.
// Throws Pxa::DbTransactionFailed when the statement fails.
void updateRecordById(const QSqlDatabase &db, const QString &table, const QSqlRecord &record);

// "INSERT INTO <table>(<fields>) VALUES(?, ...);" over the record's generated
// fields, values bound in order; answers the new row's id (lastInsertId).
// Throws Pxa::DbTransactionFailed when the statement fails.
QVariant insertRecord(const QSqlDatabase &db, const QSqlRecord &record, const QString &table);

} // namespace Pxl
