#include <QtTest>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "pxl/db/measurementlistmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/rules/vendornames.h"
#include "support/testmain.h"

using namespace Pxl;

namespace {

// A project database in memory; "old" files lack the model and feature columns.
QSqlDatabase projectDatabase(const QString &connection, bool old, int vendor = 4)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(":memory:");
    if (!db.open())
        return db;
    QSqlQuery q(db);
    if (old) {
        q.exec("CREATE TABLE project_settings (id INTEGER PRIMARY KEY, file_version INTEGER NOT NULL, "
               "device_type_id INTEGER NOT NULL)");
        q.exec("INSERT INTO project_settings VALUES (1, 2, 130)");
    } else {
        q.exec("CREATE TABLE project_settings (id INTEGER PRIMARY KEY, file_version INTEGER NOT NULL, "
               "device_type_id INTEGER NOT NULL, model_id INTEGER NOT NULL DEFAULT 1, "
               "vendor_id INTEGER NOT NULL DEFAULT 255, required_hw_features INTEGER NOT NULL DEFAULT 0)");
        q.prepare("INSERT INTO project_settings VALUES (1, 8, 176, 1, ?, 5)");
        q.addBindValue(vendor);
        q.exec();
    }
    q.exec("CREATE TABLE measurements (id INTEGER PRIMARY KEY, name TEXT NOT NULL, spk BLOB NOT NULL, "
           "offset_ms REAL NOT NULL, measurement_voltage REAL NOT NULL DEFAULT 2.83)");
    q.exec("INSERT INTO measurements(id, name, spk, offset_ms) VALUES (3, 'Woofer', x'00', 1.25)");
    q.exec("INSERT INTO measurements VALUES (7, 'Horn', x'00', -0.5, 4.0)");
    return db;
}

} // namespace

class TestProjectDb : public QObject
{
    Q_OBJECT
private slots:
    void settingsOfNewFile();
    void settingsOfOldFile();
    void columnNamesAreChecked();
    void measurements();
    void vendorNames();
};

void TestProjectDb::settingsOfNewFile()
{
    {
        QSqlDatabase db = projectDatabase("new", false);
        ProjectSettings settings(db);
        QVERIFY(settings.hasModelColumns());
        QCOMPARE(settings.deviceTypeId(), 176);
        QCOMPARE(settings.vendorId(), 4);
        QCOMPARE(settings.requiredHwFeatures(), 5u);
        QCOMPARE(settings.value("model_id").toInt(), 1);
    }
    QSqlDatabase::removeDatabase("new");
}

void TestProjectDb::settingsOfOldFile()
{
    {
        QSqlDatabase db = projectDatabase("old", true);
        ProjectSettings settings(db);
        QVERIFY(!settings.hasModelColumns());
        QCOMPARE(settings.deviceTypeId(), 130);
        QCOMPARE(settings.requiredHwFeatures(), 0u);
        QVERIFY(!settings.value("vendor_id").isValid());
    }
    QSqlDatabase::removeDatabase("old");
}

void TestProjectDb::columnNamesAreChecked()
{
    {
        QSqlDatabase db = projectDatabase("names", false);
        ProjectSettings settings(db);
        QVERIFY(!settings.value("id FROM project_settings; DROP TABLE measurements; --").isValid());
        QVERIFY(db.tables().contains("measurements"));
    }
    QSqlDatabase::removeDatabase("names");
}

void TestProjectDb::measurements()
{
    {
        QSqlDatabase db = projectDatabase("meas", false);
        MeasurementListModel model("measurements", db);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowOfId(3), 0);
        QCOMPARE(model.rowOfId(7), 1);
        QCOMPARE(model.rowOfId(5), -1);
        QCOMPARE(model.offsetMs(3), 1.25);
        QCOMPARE(model.voltage(3), 2.83);
        QCOMPARE(model.offsetMs(7), -0.5);
        QCOMPARE(model.voltage(7), 4.0);
        QTest::ignoreMessage(QtWarningMsg, "Unknown measurement table \"measurements; DROP TABLE x\"");
        MeasurementListModel refused("measurements; DROP TABLE x", db);
        QCOMPARE(refused.rowCount(), 0);
    }
    QSqlDatabase::removeDatabase("meas");
}

void TestProjectDb::vendorNames()
{
    const VendorNameMap names{{4, "Kelvorn"}, {49, "Partner"}};
    QCOMPARE(lookupVendorName(&names, 49), QString("Partner"));
    QVERIFY(lookupVendorName(&names, 5).isEmpty());
    QVERIFY(lookupVendorName(nullptr, 4).isEmpty());
}

HALCYRA_TEST_MAIN(TestProjectDb)
#include "tst_projectdb.moc"
