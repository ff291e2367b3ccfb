// The row statements of the persistent scenario objects on an in-memory
// SQLite database: bound values, refused names, failures as exceptions.
#include "pxa/core/exception.h"
#include "pxl/db/dbstatements.h"
#include "support/logcapture.h"
#include "support/testmain.h"

#include <QSqlError>
#include <QSqlField>
#include <QtTest>

using namespace Pxl;

namespace {

QSqlDatabase statementsDatabase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("statements"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        return db;
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE auto_eq (id INTEGER PRIMARY KEY, name TEXT NOT NULL, gain REAL)"));
    q.exec(QStringLiteral("INSERT INTO auto_eq VALUES (1, 'first', 1.5), (2, 'second', NULL)"));
    return db;
}

QString dbStatementFailure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Pxa::DbTransactionFailed &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestDbStatements : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void selectsOneRow();
    void missingRowLogsAndGivesEmptyValues();
    void failedSelectLogs();
    void updatesByKeyWithBoundValues();
    void keyOnlyRecordThrows();
    void failedStatementMessage();
    void refusesNamesThatAreNotPlainIdentifiers_data();
    void refusesNamesThatAreNotPlainIdentifiers();
    void insertsTheGeneratedFields();

private:
    QSqlDatabase m_db;
};

void TestDbStatements::init()
{
    m_db = statementsDatabase();
    QVERIFY(m_db.isOpen());
}

void TestDbStatements::cleanup()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("statements"));
}

void TestDbStatements::selectsOneRow()
{
    const QSqlRecord r = selectRecordById(m_db, "auto_eq", {"id", "name", "gain"}, 1);
    QCOMPARE(r.count(), 3);
    QCOMPARE(r.value("name").toString(), QStringLiteral("first"));
    QCOMPARE(r.value("gain").toDouble(), 1.5);
}

void TestDbStatements::missingRowLogsAndGivesEmptyValues()
{
    LogCapture log;
    const QSqlRecord r = selectRecordById(m_db, "auto_eq", {"id", "name"}, 42);
    QCOMPARE(log.lines(), QStringList{"debug: id 42 not found in auto_eq"});
    QCOMPARE(r.count(), 2);
    QCOMPARE(r.fieldName(1), QStringLiteral("name"));
    QVERIFY(r.value(0).isNull() && r.value(1).isNull());
}

void TestDbStatements::failedSelectLogs()
{
    LogCapture log;
    const QSqlRecord r = selectRecordById(m_db, "missing", {"id"}, 1);
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().startsWith("warning: SELECT id FROM missing WHERE id=?; failed: "), qPrintable(log.lines().first()));
    QVERIFY2(log.lines().first().contains("no such table"), qPrintable(log.lines().first()));
    QVERIFY(r.isEmpty() || r.value(0).isNull());
}

// Values are bound: text that looks like SQL is stored as it is.
void TestDbStatements::updatesByKeyWithBoundValues()
{
    QSqlRecord r = selectRecordById(m_db, "auto_eq", {"id", "name", "gain"}, 2);
    const QString hostile = QStringLiteral("x'); DROP TABLE auto_eq; --");
    r.setValue("name", hostile);
    r.setValue("gain", -3.25);
    updateRecordById(m_db, "auto_eq", r);
    const QSqlRecord back = selectRecordById(m_db, "auto_eq", {"id", "name", "gain"}, 2);
    QCOMPARE(back.value("name").toString(), hostile);
    QCOMPARE(back.value("gain").toDouble(), -3.25);
    QCOMPARE(selectRecordById(m_db, "auto_eq", {"id", "name"}, 1).value("name").toString(), QStringLiteral("first"));
}

void TestDbStatements::keyOnlyRecordThrows()
{
    QSqlRecord r;
    r.append(QSqlField("id", QVariant::Int));
    r.setValue(0, 1);
    const QString message = dbStatementFailure([&] { updateRecordById(m_db, "auto_eq", r); });
    QVERIFY2(message.startsWith("DB transaction failed: UPDATE auto_eq SET  WHERE id=?; -> "), qPrintable(message));
    QVERIFY2(message.contains("syntax error"), qPrintable(message));
}

// "DB transaction failed: " + statement + " -> " + the driver's error text.
void TestDbStatements::failedStatementMessage()
{
    QSqlQuery q(m_db);
    QVERIFY(q.prepare("INSERT INTO auto_eq (id, name) VALUES (?, ?)"));
    q.addBindValue(1);
    q.addBindValue("clash");
    const QString message = dbStatementFailure([&] { execQueryOrThrow(q); });
    QCOMPARE(message, QStringLiteral("DB transaction failed: INSERT INTO auto_eq (id, name) VALUES (?, ?) -> ")
                          + q.lastError().text());
    QVERIFY(message.contains("UNIQUE"));
    QSqlQuery ok(m_db);
    QVERIFY(ok.prepare("SELECT 1"));
    QVERIFY(execQueryOrThrow(ok));
}

void TestDbStatements::refusesNamesThatAreNotPlainIdentifiers_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("statement in the table") << "auto_eq; DROP TABLE auto_eq" << "name";
    QTest::newRow("quote in a column") << "auto_eq" << "name = 'x', gain";
    QTest::newRow("empty column") << "auto_eq" << "";
    QTest::newRow("leading digit") << "1auto_eq" << "name";
}

// A name that is not a plain identifier never reaches the database.
void TestDbStatements::refusesNamesThatAreNotPlainIdentifiers()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    LogCapture log;
    const QSqlRecord selected = selectRecordById(m_db, table, {"id", column}, 1);
    QVERIFY(selected.isEmpty());
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().startsWith("warning: refused to select from"));

    QSqlRecord r;
    r.append(QSqlField("id", QVariant::Int));
    r.append(QSqlField(column, QVariant::String));
    r.setValue(0, 1);
    r.setValue(1, "changed");
    const QString message = dbStatementFailure([&] { updateRecordById(m_db, table, r); });
    QVERIFY2(message.startsWith("DB transaction failed: UPDATE " + table + " refused: "), qPrintable(message));
    QCOMPARE(selectRecordById(m_db, "auto_eq", {"id", "name"}, 1).value("name").toString(), QStringLiteral("first"));
    const QString inserted = dbStatementFailure([&] { insertRecord(m_db, r, table); });
    QVERIFY2(inserted.startsWith("DB transaction failed: INSERT INTO " + table + " refused: "), qPrintable(inserted));
}

// A copied row without its id (not generated) gets a new id; values are bound;
// a failing INSERT throws with the statement.
void TestDbStatements::insertsTheGeneratedFields()
{
    QSqlRecord r = selectRecordById(m_db, "auto_eq", {"id", "name", "gain"}, 1);
    r.setGenerated(0, false);
    const QString hostile = QStringLiteral("copy'); DELETE FROM auto_eq; --");
    r.setValue("name", hostile);
    const QVariant id = insertRecord(m_db, r, "auto_eq");
    QCOMPARE(id.toInt(), 3);
    const QSqlRecord back = selectRecordById(m_db, "auto_eq", {"id", "name", "gain"}, 3);
    QCOMPARE(back.value("name").toString(), hostile);
    QCOMPARE(back.value("gain").toDouble(), 1.5);
    r.setGenerated(0, true);
    const QString message = dbStatementFailure([&] { insertRecord(m_db, r, "auto_eq"); });
    QVERIFY2(message.startsWith("DB transaction failed: INSERT INTO auto_eq(id, name, gain) VALUES(?, ?, ?); -> "),
             qPrintable(message));
    QVERIFY(message.contains("UNIQUE"));
}

HALCYRA_TEST_MAIN(TestDbStatements)
#include "tst_dbstatements.moc"
