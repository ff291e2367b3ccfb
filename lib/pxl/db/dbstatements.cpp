/*
 * Builds and runs single-table SELECT, UPDATE and INSERT statements from table names, column names
 * and records. Values are bound to placeholders, but SQL cannot bind names, so these are spliced
 * into the text and first have to pass plainSqlNames(). For select and update the first column or
 * field is the key of the WHERE clause. A failed read is logged and still returns a record, while
 * a failed write throws Pxa::DbTransactionFailed.
 */
#include "pxl/db/dbstatements.h"

#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/preparedstatementscope.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>

namespace Pxl {

namespace {

bool isPlainSqlIdentifier(const QString &name)
{
    // "model_id" passes; "2nd", "src.presets" and an empty name do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// True when the table and every column are plain SQL names; otherwise refused
// holds the first that is not.
bool plainSqlNames(const QString &table, const QStringList &columns, QString *refused)
{
    // The refused pointer must not be null: it is written without a check, and left alone when
    // every name passes.
    if (!isPlainSqlIdentifier(table)) {
        *refused = table;
        return false;
    }
    for (const QString &c : columns) {
        if (!isPlainSqlIdentifier(c)) {
            *refused = c;
            return false;
        }
    }
    return true;
}

} // namespace

// Never returns false; a failure leaves as an exception carrying the statement and the driver's
// error text.
bool execQueryOrThrow(QSqlQuery &query)
{
    if (!query.exec())
        throw Pxa::DbTransactionFailed(query.lastQuery() + QStringLiteral(" -> ") + query.lastError().text());
    return true;
}

// With table "presets" and columns id and name this runs "SELECT id, name FROM presets WHERE
// id=?;".
QSqlRecord selectRecordById(const QSqlDatabase &db, const QString &table, const QStringList &columns, int id)
{
    QString refused;
    if (columns.isEmpty() || !plainSqlNames(table, columns, &refused)) {
        qCWarning(lcDb) << "refused to select from" << table << "columns" << columns
                        << ": names must be plain identifiers";
        return QSqlRecord();
    }
    QSqlQuery query(db);
    const QString statement = QStringLiteral("SELECT %1 FROM %2 WHERE %3=?;")
                                  .arg(columns.join(QStringLiteral(", ")), table, columns.first());
    // A statement that does not prepare reports why (exec would only report
    // the missing placeholder).
    const bool prepared = query.prepare(statement);
    query.addBindValue(id);
    if (!prepared || !query.exec())
        qCWarning(lcDb).noquote() << statement << "failed:" << query.lastError().text();
    else if (!query.next())
        qCDebug(lcDb).noquote() << "id" << id << "not found in" << table;
    // When no row matched, this record still has the field names but no values, so isEmpty() does
    // not tell that the id is missing.
    return query.record();
}

void updateRecordById(const QSqlDatabase &db, const QString &table, const QSqlRecord &record)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    QString refused;
    if (record.isEmpty() || !plainSqlNames(table, names, &refused))
        throw Pxa::DbTransactionFailed(QStringLiteral("UPDATE %1 refused: \"%2\" is not a plain identifier")
                                           .arg(table, record.isEmpty() ? QStringLiteral("(no fields)") : refused));
    // The loop starts at 1 because field 0 is the key: a record of id, name and pos gives "SET
    // name = ?, pos = ? WHERE id=?". A record holding just the key leaves SET empty, fails to
    // prepare and throws.
    QStringList assignments;
    for (int i = 1; i < names.size(); ++i)
        assignments.append(names[i] + QStringLiteral(" = ?"));
    const QString statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3=?;")
                                  .arg(table, assignments.join(QStringLiteral(", ")), names.first());
    // Many rows written at once share one prepared statement.
    PreparedStatementScope *scope = PreparedStatementScope::current();
    QSqlQuery own(db);
    bool prepared = false;
    QSqlQuery &query = scope ? scope->statement(db, statement, &prepared) : own;
    if (!scope)
        prepared = query.prepare(statement);
    if (!prepared)
        throw Pxa::DbTransactionFailed(statement + QStringLiteral(" -> ") + query.lastError().text());
    // Field i goes to placeholder i - 1 and the key to the last one. Binding by position replaces
    // the values a shared statement kept from the previous record.
    for (int i = 1; i < record.count(); ++i)
        query.bindValue(i - 1, record.value(i));
    query.bindValue(record.count() - 1, record.value(0));
    execQueryOrThrow(query);
}

QVariant insertRecord(const QSqlDatabase &db, const QSqlRecord &record, const QString &table)
{
    QStringList names;
    QVariantList values;
    for (int i = 0; i < record.count(); ++i) {
        // Fields marked as not generated are left out, so a caller can leave the id to the
        // database and read it from the return value.
        if (!record.isGenerated(i))
            continue;
        names.append(record.fieldName(i));
        values.append(record.value(i));
    }
    QString refused;
    if (names.isEmpty() || !plainSqlNames(table, names, &refused))
        throw Pxa::DbTransactionFailed(QStringLiteral("INSERT INTO %1 refused: \"%2\" is not a plain identifier")
                                           .arg(table, names.isEmpty() ? QStringLiteral("(no fields)") : refused));
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks.append(QStringLiteral("?"));
    QSqlQuery query(db);
    const QString statement = QStringLiteral("INSERT INTO %1(%2) VALUES(%3);")
                                  .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (!query.prepare(statement))
        throw Pxa::DbTransactionFailed(statement + QStringLiteral(" -> ") + query.lastError().text());
    for (const QVariant &value : qAsConst(values))
        query.addBindValue(value);
    execQueryOrThrow(query);
    return query.lastInsertId();
}

} // namespace Pxl
