#pragma once

#include "pxl/db/measurementlistmodel.h"

#include <QMap>
#include <QSqlDatabase>
#include <QUuid>

// A measurement list whose measurements the test sets: id 0 is the built-in
// flat measurement (96 kHz, 16385 points) unless the test replaces it; other
// ids answer what was set, or the empty measurement. The list's own table
// lives in an empty in-memory database.
class FakeMeasurementList : public Pxl::MeasurementListModel
{
public:
    FakeMeasurementList()
        : Pxl::MeasurementListModel(QStringLiteral("measurements"), memoryDatabase())
    {
        Pxa::SampledResponse flat;
        flat.grid = Pxa::FrequencyGrid::withPoints(96000.0, 16385u);
        flat.values.set_size(16385);
        flat.values.fill(std::complex<float>(1.0f, 0.0f));
        m_measurements.insert(0, flat);
    }

    void setMeasurement(int id, const Pxa::SampledResponse &response) { m_measurements.insert(id, response); }
    Pxa::SampledResponse measurement(int id) const override { return m_measurements.value(id); }

private:
    static QSqlDatabase memoryDatabase()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QUuid::createUuid().toString(QUuid::WithoutBraces));
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        return db;
    }

    QMap<int, Pxa::SampledResponse> m_measurements;
};
