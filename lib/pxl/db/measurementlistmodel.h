#pragma once

#include <QSqlDatabase>
#include <QSqlQueryModel>

namespace Pxl {

// The measurements of a designer project stored in one of its two
// measurement tables: ids and names, with each measurement's delay offset and
// drive voltage at hand.
class MeasurementListModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    // The table is "measurements" or "extra_measurements".
    MeasurementListModel(const QString &table, const QSqlDatabase &database, QObject *parent = nullptr);
    ~MeasurementListModel() override;

    void refresh();
    virtual double offsetMs(int id) const;
    virtual double voltage(int id) const;
    // First row whose id equals the given one; -1 when none.
    int rowOfId(int id) const;

private:
    double columnOfId(const char *column, int id) const;

    QString m_table;
    QSqlDatabase m_database;
};

} // namespace Pxl
