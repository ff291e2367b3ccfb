#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QUuid>

#include "pxl/db/measurementlistmodel.h"

// A measurement list of its own in-memory database that holds only the
// built-in flat measurement: every output of a benchmark preset measured flat.
class BenchFlatMeasurements : public Pxl::DefaultFlatMeasurementListModel
{
public:
    BenchFlatMeasurements() : Pxl::DefaultFlatMeasurementListModel(QStringLiteral("measurements"), database()) {}

private:
    static QSqlDatabase database()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QUuid::createUuid().toString(QUuid::WithoutBraces));
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        return db;
    }
};
