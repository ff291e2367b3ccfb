/*
 * Combines other listener objects of the model into one weighted set of points. The members are
 * cached relation rows of id and weight; edits change these rows, and save() replaces the stored
 * ones with them. Objects are looked up by id when needed, so no member pointer is kept here.
 * Changes that the model announces for a member are passed on as somethingChangedOnMember().
 */
#include "pxl/scenario/listeneraverage.h"

#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerobjectstyle.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <cmath>

namespace Pxl {

namespace {

// setMemberObject() and setMemberWeight() spell this name out inside their keys, so a new name has
// to be put there too.
const QString listenerAverageRelation = QStringLiteral("members");

} // namespace

ListenerAverage::ListenerAverage(ListenerObjectsModel *model, const QSqlRecord &row)
    : ListenerObject(model, row)
{
    // One connection serves the whole group: it hears the model's changes to its objects, and the
    // slot picks out the members. Members can thus come and go without connecting anything.
    if (model)
        connect(model, &AbstractPersistentObjectsModel::objectChanged, this, &ListenerAverage::onModelObjectChanged);
}

ListenerAverage::~ListenerAverage() = default;

// Appends a row with the fields in the order of m2mColumns(), since the readers take the id from
// field 0 and the weight from field 1. A null object adds nothing.
void ListenerAverage::addMember(ListenerObject *object, double weight)
{
    if (!object)
        return;
    QSqlRecord row;
    row.append(QSqlField(QStringLiteral("member_id"), QVariant::Int));
    row.append(QSqlField(QStringLiteral("weight"), QVariant::Double));
    row.setValue(0, object->id());
    row.setValue(1, weight);
    appendM2mRecord(listenerAverageRelation, row);
}

int ListenerAverage::memberCount()
{
    return m2mRecords(listenerAverageRelation).size();
}

QVector<ListenerAverage::Member> ListenerAverage::members()
{
    QVector<Member> result;
    ListenerObjectsModel *model = listenerModel();
    for (const QSqlRecord &row : m2mRecords(listenerAverageRelation)) {
        Member member;
        if (model)
            member.object = model->listenerObjectAt(model->rowOfId(row.value(0).toInt()));
        member.weight = row.value(1).toDouble();
        result.append(member);
    }
    return result;
}

// Builds the whole member list for one entry; in a loop, call members() once instead. An index out
// of range gives a Member with a null object and weight 0.
ListenerAverage::Member ListenerAverage::memberAt(int i)
{
    return members().value(i);
}

QVector<int> ListenerAverage::memberIds()
{
    QVector<int> ids;
    for (const QSqlRecord &row : m2mRecords(listenerAverageRelation))
        ids.append(row.value(0).toInt());
    return ids;
}

void ListenerAverage::removeMemberAt(int i)
{
    removeM2mRecordAt(listenerAverageRelation, i);
}

void ListenerAverage::setMemberObject(int i, ListenerObject *object)
{
    // The key addresses one field of one row: i = 2 gives m2m.members.2.member_id. A null object
    // leaves the row as it is.
    if (object)
        setValue(QStringLiteral("m2m.members.%1.member_id").arg(i), object->id());
}

void ListenerAverage::setMemberWeight(int i, double weight)
{
    setValue(QStringLiteral("m2m.members.%1.weight").arg(i), weight);
}

void ListenerAverage::removeMember(ListenerObject *object)
{
    if (!object)
        return;
    // Only the object's own rows go: members added since the last write-back
    // are not in the database yet and must survive the removal.
    const QVector<int> ids = memberIds();
    // Runs backwards because a removal moves the later rows down. With ids 5, 7, 5 and object 5,
    // rows 2 and 0 go, and the indexes still to be visited stay right.
    for (int i = ids.size() - 1; i >= 0; --i) {
        if (ids.at(i) == object->id())
            removeMemberAt(i);
    }
}

QVector<ListenerObject::WeightedPoint> ListenerAverage::weightedPoints(double density)
{
    QVector<WeightedPoint> result;
    QVector<Member> usable;
    double sum = 0.0;
    for (const Member &member : members()) {
        // An average among the members (only a damaged file has one) would
        // recurse, possibly into itself.
        if (!member.object || qobject_cast<ListenerAverage *>(member.object))
            continue;
        usable.append(member);
        // Only usable members count towards the sum, so the shares of those left still add up to 1
        // when one is skipped.
        sum += member.weight;
    }
    // Also stops weights that cancel out, such as 1 and -1, and a sum that is infinite or not a
    // number, before the division.
    if (!(std::isfinite(sum) && sum != 0.0))
        return result;
    for (const Member &member : qAsConst(usable)) {
        // Weights 1 and 3 give shares of 0.25 and 0.75. As a member's own point weights add up to
        // 1, those of the group do too.
        const double share = member.weight / sum;
        QVector<WeightedPoint> points = member.object->weightedPoints(density);
        for (WeightedPoint &point : points)
            point.weight *= share;
        result += points;
    }
    return result;
}

QRectF ListenerAverage::boundingRect()
{
    QRectF rect;
    for (const Member &member : members()) {
        // Leaves out the same members as weightedPoints(), so the rectangle covers just the
        // objects that can give points.
        if (!member.object || qobject_cast<ListenerAverage *>(member.object))
            continue;
        const QRectF own = member.object->boundingRect();
        rect = rect.isValid() ? rect.united(own) : own;
    }
    return rect;
}

QIcon ListenerAverage::icon()
{
    return ListenerObjectStyle::instance().groupIcon();
}

bool ListenerAverage::hasPoints()
{
    // Looks at the rows only, not at objects or weights, so true is no promise that
    // weightedPoints() returns a point.
    return !memberIds().isEmpty();
}

void ListenerAverage::remove()
{
    // The member rows refer to the average's id and go first. If deleting them throws, the own row
    // is not touched.
    deleteMemberRows();
    ListenerObject::remove();
}

void ListenerAverage::save()
{
    // Rows never read are read before the old ones are deleted.
    const QVector<QSqlRecord> rows = m2mRecords(listenerAverageRelation);
    ListenerObject::save();
    deleteMemberRows();
    // Each row is copied, so average_id is added for the INSERT only and the cached rows keep
    // their two fields.
    for (QSqlRecord row : rows) {
        row.append(QSqlField(QStringLiteral("average_id"), QVariant::Int));
        row.setValue(QStringLiteral("average_id"), id());
        insertRecord(database(), row, QStringLiteral("listener_object_average"));
    }
}

QSqlQuery ListenerAverage::m2mQuery(const QString &relation)
{
    if (relation != listenerAverageRelation)
        return ListenerObject::m2mQuery(relation);
    QSqlQuery query(database());
    // Taking the columns from m2mColumns() keeps the SELECT in the order in which the rows are
    // read by position.
    query.prepare(QStringLiteral("\n\t\t\t\tSELECT %1 FROM listener_object_average WHERE average_id=?;\n\t\t\t")
                      .arg(m2mColumns(relation).join(QStringLiteral(", "))));
    query.addBindValue(id());
    if (!query.exec())
        qCCritical(lcScenario).noquote() << "SELECT average-members failed for id" << id()
                                         << query.lastError().text();
    return query;
}

QStringList ListenerAverage::m2mColumns(const QString &)
{
    return {QStringLiteral("member_id"), QStringLiteral("weight")};
}

void ListenerAverage::deleteMemberRows()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("\n\t\t\tDELETE FROM listener_object_average\n\t\t\tWHERE average_id=?;\n\t"));
    query.addBindValue(id());
    execQueryOrThrow(query);
}

// Members are kept by id, so the model's row is turned into an id before the comparison. The key
// goes out unchanged, without telling which member it belongs to.
void ListenerAverage::onModelObjectChanged(int row, const QString &key)
{
    ListenerObjectsModel *model = listenerModel();
    if (model && memberIds().contains(model->idAt(row)))
        emit somethingChangedOnMember(key);
}

} // namespace Pxl
