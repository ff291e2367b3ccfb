/*
 * Gives typed access to one row of listener_object and carries its changes back to the database.
 * The row starts with the model's columns and load() completes it later, keeping cached changes.
 * Placement values are brought within limits twice: on construction for those read, and in
 * adjustValue() for those being set.
 */
#include "pxl/scenario/listenerobject.h"

#include "pxl/db/dbstatements.h"
#include "pxl/scenario/listenerobjectsmodel.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <cmath>

namespace Pxl {

namespace {

const QStringList &listenerCoordinateColumns()
{
    static const QStringList columns{QStringLiteral("pos_x"), QStringLiteral("pos_y"), QStringLiteral("pos_z")};
    return columns;
}

} // namespace

ListenerObject::ListenerObject(ListenerObjectsModel *model, const QSqlRecord &row)
    : AbstractPersistentObject(model, row)
    , m_listenerModel(model)
{
    // Values from the file do not pass through adjustValue(), so the own row, which has the empty
    // table name, is checked here.
    keepPlacementWithinLimits(record(QString()), listenerCoordinateColumns(), {QStringLiteral("dir_phi")});
}

ListenerObject::~ListenerObject() = default;

// The order is binding, as the accessors read by position. New columns belong at the end: one put
// in the middle would shift what colour() or isComputed() reads.
QStringList ListenerObject::columnsForVersion(int fileVersion)
{
    QStringList columns{QStringLiteral("id"),    QStringLiteral("object_type"), QStringLiteral("name"),
                        QStringLiteral("pos_x"), QStringLiteral("pos_y"),       QStringLiteral("pos_z"),
                        QStringLiteral("dir_phi"), QStringLiteral("colour")};
    if (fileVersion >= 8)
        columns << QStringLiteral("is_computed");
    return columns;
}

QString ListenerObject::computedActionText()
{
    return QCoreApplication::translate("Pxl::ListenerObject", "Compute Field in Simulation");
}

QString ListenerObject::name()
{
    return valueAt(2).toString();
}

int ListenerObject::objectType()
{
    return valueAt(1).toInt();
}

QColor ListenerObject::colour()
{
    return QColor(valueAt(7).toString());
}

void ListenerObject::setColour(const QColor &colour)
{
    setValue(QStringLiteral("colour"), colour.name());
}

bool ListenerObject::isComputed()
{
    return valueAt(8).toBool();
}

QVector3D ListenerObject::position()
{
    return QVector3D(valueAt(3).toFloat(), valueAt(4).toFloat(), valueAt(5).toFloat());
}

QLineF ListenerObject::directionLine(double length)
{
    const double x = valueAt(3).toDouble();
    const double y = valueAt(4).toDouble();
    const double phi = valueAt(6).toDouble() * 0.017453292519943295;
    // y is subtracted, so a positive angle turns towards smaller y: from (1, 5) with 90 degrees
    // and length 2 the line ends at (1, 3).
    return QLineF(x, y, x + length * std::cos(phi), y - length * std::sin(phi));
}

void ListenerObject::remove()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE id=?;").arg(model()->tableName()));
    query.addBindValue(id());
    execQueryOrThrow(query);
}

void ListenerObject::save()
{
    updateRecordById(database(), model()->tableName(), record(QString()));
}

QSqlRecord ListenerObject::load(const QString &table)
{
    if (!table.isEmpty())
        return QSqlRecord();
    // The model's row lacks is_computed: the full row is read on its first
    // use. Values changed since then stay as they are (they wait to be written).
    const QSqlRecord cached = record(QString());
    QSqlRecord row = selectRecordById(database(), model()->tableName(), columnsForVersion(model()->fileVersion()),
                                      cached.value(0).toInt());
    // Without a stored row the cached one is returned, so the object keeps its values.
    if (row.isEmpty() || row.isNull(0))
        return cached;
    // Starts after the id, by which the row was found. With a version 8 file the seven cached
    // fields replace those just read, and only is_computed comes from the database.
    for (int i = 1; i < cached.count(); ++i) {
        const int index = row.indexOf(cached.fieldName(i));
        if (index >= 0)
            row.setValue(index, cached.value(i));
    }
    return row;
}

QStringList ListenerObject::dependentKeys(const QString &)
{
    return {};
}

// Changes the value in place. The last argument is true for the direction and false for a
// coordinate; other keys pass unchanged.
void ListenerObject::adjustValue(const QString &key, QVariant &value)
{
    if (listenerCoordinateColumns().contains(key))
        keepPlacementWithinLimits(key, value, false);
    else if (key == QLatin1String("dir_phi"))
        keepPlacementWithinLimits(key, value, true);
}

void ListenerObject::afterRemoved()
{
    // Averages may still hold cached rows with this id. Left there, they would be written again by
    // the next save of the average.
    if (m_listenerModel)
        m_listenerModel->removeFromAverages(this);
}

} // namespace Pxl
