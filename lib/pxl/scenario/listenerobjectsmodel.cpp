/*
 * Holds the scenario's listener objects as a flat table and is where they are created, cloned and
 * looked up. The number in object_type decides which class stands for a row, and the same number
 * selects names and starting geometry. New and cloned objects are first written as database rows
 * by a callback given to addObject(); createObject() is what turns a row into an object. When an
 * object goes, the model clears it out of the averages and then informs its owner.
 */
#include "pxl/scenario/listenerobjectsmodel.h"

#include "pxl/db/dbstatements.h"
#include "pxl/scenario/listenerareaannularsector.h"
#include "pxl/scenario/listenerarearect.h"
#include "pxl/scenario/listenerarearighttrapezium.h"
#include "pxl/scenario/listenerareasector.h"
#include "pxl/scenario/listenerareatrapezium.h"
#include "pxl/scenario/listeneraverage.h"
#include "pxl/scenario/listenerlevelsource.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerobjectstyle.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariorow.h"

#include "pxa/core/exception.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QSqlField>
#include <QStringList>

#include <algorithm>

namespace Pxl {

namespace {

// The default geometry rows of a new object: vertex, pos_x, pos_y, pos_z.
struct ListenerDefaultVertex
{
    int vertex;
    double x;
    double y;
    double z;
};

// Types 1 and 4 start with one vertex row, types 2, 3 and 5 with two; a position (0) and an
// averaging group (6) have none. Vertices are numbered from 0 without gaps, the numbering that
// insertClone() produces as well.
QVector<ListenerDefaultVertex> listenerDefaultGeometry(int type)
{
    switch (type) {
    case 1:
        return {{0, 10, 10, 0}};
    case 2:
    case 3:
        return {{0, 10, 7, 0}, {1, 0, 11, 0}};
    case 4:
        return {{0, 7, 90, 0}};
    case 5:
        return {{0, 5, 90, 0}, {1, 10, 0, 0}};
    default:
        return {};
    }
}

} // namespace

ListenerObjectsModel::ListenerObjectsModel(Scenario *scenario, ScenarioDbManager *manager)
    : ScenarioListenerModel(manager)
    , m_scenario(scenario)
{
}

ListenerObjectsModel::~ListenerObjectsModel() = default;

int ListenerObjectsModel::columnCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no columns. The 8 has to match the number of names
    // from columns().
    return parent.isValid() ? 0 : 8;
}

QString ListenerObjectsModel::tableName() const
{
    return QStringLiteral("listener_object");
}

QStringList ListenerObjectsModel::columns() const
{
    // Version 0 leaves out is_computed whatever the file's version, so the rows of the model have
    // the same eight columns for old and new files. ListenerObject::load() fetches the ninth.
    return ListenerObject::columnsForVersion(0);
}

QString ListenerObjectsModel::typeName(int type)
{
    switch (type) {
    case 0:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Position");
    case 1:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Rectangular Area");
    case 2:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Trapezoidal Area");
    case 3:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Right Trapezoidal Area");
    case 4:
    // Both sector types share one text here, while defaultName() tells them apart.
    case 5:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Circular Sector Area");
    case 6:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Averaging Group");
    default:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "-- unknown --");
    }
}

// The result is stored as the object's name on creation, so it stays in the language of that
// moment, unlike typeName(), which is translated on each call. An unknown type gives an empty
// name.
QString ListenerObjectsModel::defaultName(int type)
{
    switch (type) {
    case 0:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Position");
    case 1:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Rectangle");
    case 2:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Trapezium");
    case 3:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Right Trapezium");
    case 4:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Circular Sector");
    case 5:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Annular Sector");
    case 6:
        return QCoreApplication::translate("Pxl::ListenerObjectsModel", "Averaging Group");
    default:
        return QString();
    }
}

QVariant ListenerObjectsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return AbstractPersistentObjectsModel::data(index, role);
    ListenerObject *object = listenerObjectAt(index.row());
    // Answered before the column is looked at, so views can ask any cell of a row for its object.
    if (role == ListenerObjectRole)
        return QVariant::fromValue(object);
    // Column 2 is the name, the one column with an icon and a tooltip of its own; other roles go
    // on to the base class.
    if (index.column() == 2 && object) {
        if (role == Qt::DecorationRole) {
            // The icon at most 18 x 18, centred on a transparent 18 x 18 pixmap.
            const QSize size(18, 18);
            const QPixmap icon = object->icon().pixmap(size, QIcon::Normal, QIcon::Off);
            QPixmap centred(size);
            centred.fill(Qt::transparent);
            if (!icon.isNull()) {
                QPainter painter(&centred);
                // Fits the icon into the square but never enlarges it: a 12 x 8 icon would scale
                // to 18 x 12, is held at 12 x 8 and is drawn at (3, 5).
                const QSize drawn = icon.size().scaled(size, Qt::KeepAspectRatio).boundedTo(icon.size());
                const QRect target(QPoint((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2),
                                   drawn);
                painter.drawPixmap(target, icon);
            }
            return centred;
        }
        if (role == Qt::ToolTipRole) {
            const QString type = typeName(object->valueAt(1).toInt());
            // A lone type name is returned as it is. With repairs the lines are joined by a break
            // tag, which makes the tooltip rich text, so each inserted text has to be escaped.
            if (object->placementRepairs().isEmpty())
                return type;
            // A position or direction the file or a setter gave beyond the
            // limits is marked here with what was used instead.
            QStringList lines{type.toHtmlEscaped(),
                              QCoreApplication::translate("Pxl::ListenerObjectsModel",
                                                          "Position or direction out of range:")};
            for (const QString &repair : object->placementRepairs())
                lines << repair.toHtmlEscaped();
            return lines.join(QStringLiteral("<br/>"));
        }
    }
    return AbstractPersistentObjectsModel::data(index, role);
}

ListenerObject *ListenerObjectsModel::listenerObjectAt(int row) const
{
    // The cast gives null for an object of another class as well as for a null one, so callers
    // have to check the result.
    return qobject_cast<ListenerObject *>(objectAt(row));
}

// Collected afresh in row order on each call; nothing has to be kept up to date when objects are
// added or removed.
QVector<ListenerAreaObject *> ListenerObjectsModel::listenerAreas() const
{
    QVector<ListenerAreaObject *> areas;
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *area = qobject_cast<ListenerAreaObject *>(objectAt(row)))
            areas.append(area);
    }
    return areas;
}

QVector<ListenerPosition *> ListenerObjectsModel::listenerPositions() const
{
    QVector<ListenerPosition *> positions;
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *position = qobject_cast<ListenerPosition *>(objectAt(row)))
            positions.append(position);
    }
    return positions;
}

bool ListenerObjectsModel::areAllAreasComplete() const
{
    const QVector<ListenerAreaObject *> areas = listenerAreas();
    // With no areas at all this is true, as all_of() is for an empty range. Ask
    // listenerAreaCount() where at least one area is needed.
    return std::all_of(areas.begin(), areas.end(), [](ListenerAreaObject *area) { return area->isGeometryComplete(); });
}

int ListenerObjectsModel::listenerAreaCount()
{
    return listenerAreas().size();
}

bool ListenerObjectsModel::areListenerAreasValid()
{
    return areAllAreasComplete();
}

bool ListenerObjectsModel::isListenerArea(AbstractPersistentObject *object)
{
    return qobject_cast<ListenerAreaObject *>(object) != nullptr;
}

// Called from ListenerObject::afterRemoved(). The averages drop their rows first, so whoever the
// owner informs already finds them without the object.
void ListenerObjectsModel::removeFromAverages(ListenerObject *object)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (auto *average = qobject_cast<ListenerAverage *>(objectAt(row)))
            average->removeMember(object);
    }
    if (owner())
        owner()->listenerObjectRemoved(object);
}

ListenerLevelSource *ListenerObjectsModel::simulation() const
{
    // Null without an owner, and also when the owner's simulation is missing or is no
    // ListenerLevelSource, so callers have to allow for both.
    return owner() ? qobject_cast<ListenerLevelSource *>(owner()->simulation()) : nullptr;
}

// Reads the type from column 1, the place that columnsForVersion() gives it. A new type needs a
// case here, in both name functions and, if it has vertices, in listenerDefaultGeometry(), and the
// upper bound in addListenerObject() has to rise with it.
AbstractPersistentObject *ListenerObjectsModel::createObject(const QSqlRecord &row)
{
    const int type = row.value(1).toInt();
    switch (type) {
    case 0:
        return new ListenerPosition(this, row);
    case 1:
        return new ListenerAreaRect(this, row);
    case 2:
        return new ListenerAreaTrapezium(this, row);
    case 3:
        return new ListenerAreaRightTrapezium(this, row);
    case 4:
        return new ListenerAreaSector(this, row);
    case 5:
        return new ListenerAreaAnnularSector(this, row);
    case 6:
        return new ListenerAverage(this, row);
    default:
        // An unknown number cannot be given a class, so it ends in an exception instead of a null
        // object.
        throw ScenarioDataInconsistency(QStringLiteral("Unknown ListenerObject type %1").arg(type));
    }
}

int ListenerObjectsModel::addListenerObject(int type)
{
    // Refused before the database is touched; a type beyond 6 would otherwise be inserted as a row
    // that createObject() cannot turn into an object.
    if (type < 0 || type > 6)
        return -1;
    // The insertion runs as a callback inside addObject(). The two empty callbacks mean that
    // nothing more is to be done for a new object.
    const int id = addObject([this, type](QSqlQuery &query) { return insertNewObject(query, type); },
                             [](AbstractPersistentObject *) {}, [](int) {});
    // A refused addition took its colour index back with it.
    if (id < 0 && m_scenario)
        m_scenario->clearCache();
    return id;
}

int ListenerObjectsModel::insertNewObject(QSqlQuery &query, int type)
{
    query.prepare(QStringLiteral("INSERT INTO listener_object(object_type, name, pos_x, pos_y, pos_z, dir_phi, colour) "
                                 "VALUES (?, ?, 0.0, 0.0, ?, 0.0, ?);"));
    query.addBindValue(type);
    query.addBindValue(defaultName(type));
    query.addBindValue(1.6);
    const int index = m_scenario ? m_scenario->value(QStringLiteral("listener_colour_index")).toInt() : 0;
    // The index moves on for the next object while this one uses the old value: from 3 the
    // scenario goes to 4 and the colour is that of 3. If it cannot be stored, the exception stops
    // the addition before the object's row is inserted.
    if (m_scenario && !m_scenario->setValue(QStringLiteral("listener_colour_index"), index + 1))
        throw Pxa::DbTransactionFailed(QStringLiteral("UPDATE scenario SET listener_colour_index failed"));
    query.addBindValue(ListenerObjectStyle::instance().colourCycleColour(index).name());
    execQueryOrThrow(query);
    // Read before the vertex rows are inserted, since a driver may report the latest insert of the
    // whole connection, which would then be a vertex.
    const int id = query.lastInsertId().toInt();
    for (const ListenerDefaultVertex &v : listenerDefaultGeometry(type)) {
        QSqlQuery geometry(database());
        // The numbers are constants from the table above and go straight into the text; only the
        // new id is bound. A rectangle gives VALUES (?, 0, 10, 10, 0).
        geometry.prepare(QStringLiteral("INSERT INTO listener_object_geometry(listener_object_id, vertex_no, pos_x, "
                                        "pos_y, pos_z) VALUES (?, %1, %2, %3, %4);")
                             .arg(v.vertex)
                             .arg(v.x)
                             .arg(v.y)
                             .arg(v.z));
        geometry.addBindValue(id);
        execQueryOrThrow(geometry);
    }
    return id;
}

int ListenerObjectsModel::cloneObject(ListenerObject *source)
{
    // The order matters: isAlive() comes first because the other two tests use the object. The
    // source must belong to this model and still have a row in it, otherwise the result is -1.
    if (!AbstractPersistentObject::isAlive(source) || source->model() != this || rowOfId(source->id()) < 0)
        return -1;
    return addObject([this, source](QSqlQuery &query) { return insertClone(query, source); },
                     [](AbstractPersistentObject *) {}, [](int) {});
}

int ListenerObjectsModel::insertClone(QSqlQuery &query, ListenerObject *source)
{
    Q_UNUSED(query)
    const QSqlDatabase db = database();
    // Copies the object's cached values instead of selecting the stored row, so changes not yet
    // written are part of the clone.
    QSqlRecord row = source->record(QString());
    // Marks the id as not generated, Qt's flag for a field to be left out of a statement, because
    // the clone needs an id of its own.
    row.setGenerated(0, false);
    row.setValue(QStringLiteral("name"), QStringLiteral("Clone of \"%1\"").arg(source->name()));
    const int id = insertRecord(db, row, tableName()).toInt();
    const QVector<QSqlRecord> geometry = source->geometryRecords();
    for (int i = 0; i < geometry.size(); ++i) {
        QSqlRecord vertex = geometry[i];
        vertex.append(QSqlField(QStringLiteral("vertex_no"), QVariant::Int));
        // Vertices are numbered by their place in the list, so geometryRecords() has to return
        // them in vertex order.
        vertex.setValue(QStringLiteral("vertex_no"), i);
        vertex.append(QSqlField(QStringLiteral("listener_object_id"), QVariant::Int));
        vertex.setValue(QStringLiteral("listener_object_id"), id);
        for (const QString &column : {QStringLiteral("pos_x"), QStringLiteral("pos_y"), QStringLiteral("pos_z")}) {
            // A cached vertex may carry only some of the coordinates. The others are filled with
            // 0, so each stored row has all three.
            if (!vertex.contains(column)) {
                vertex.append(QSqlField(column, QVariant::Double));
                vertex.setValue(column, 0.0);
            }
        }
        insertRecord(db, vertex, QStringLiteral("listener_object_geometry"));
    }
    // The clone lists the same member ids as its source: a group of 4 and 9 gives another group of
    // 4 and 9, and the members themselves are not cloned. Each row is a copy, so average_id does
    // not reach the cached rows of the source.
    if (auto *average = qobject_cast<ListenerAverage *>(source)) {
        for (QSqlRecord member : average->m2mRecords(QStringLiteral("members"))) {
            member.append(QSqlField(QStringLiteral("average_id"), QVariant::Int));
            member.setValue(QStringLiteral("average_id"), id);
            insertRecord(db, member, QStringLiteral("listener_object_average"));
        }
    }
    return id;
}

} // namespace Pxl
