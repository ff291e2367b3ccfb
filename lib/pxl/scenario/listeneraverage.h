#pragma once

#include "pxl/scenario/listenerobject.h"

namespace Pxl {

// An averaging group: listener positions and areas of the scenario with
// weights, kept in the relation "members" (rows of listener_object_average:
// member_id, weight). The relation is rewritten whole on every save.
class ListenerAverage : public ListenerObject
{
    Q_OBJECT
public:
    struct Member
    {
        // Null when no object of the model has the member's id.
        ListenerObject *object = nullptr;
        double weight = 0.0;
    };

    ListenerAverage(ListenerObjectsModel *model, const QSqlRecord &row);
    ~ListenerAverage() override;

    void addMember(ListenerObject *object, double weight);
    int memberCount();
    QVector<Member> members();
    // i within 0 to memberCount() - 1.
    Member memberAt(int i);
    QVector<int> memberIds();
    void removeMemberAt(int i);
    void setMemberObject(int i, ListenerObject *object);
    void setMemberWeight(int i, double weight);
    // Takes the object's rows out of the members (the database's cascade has
    // removed them there); other members, saved or not, stay.
    void removeMember(ListenerObject *object);

    // The members' own points, each weight scaled by the member's share of
    // the weights. Members without object, and averages (which are never
    // members), are skipped; weights that add up to 0 give no points.
    QVector<WeightedPoint> weightedPoints(double density) override;
    QVector<QSqlRecord> geometryRecords() override { return {}; }
    QRectF boundingRect() override;
    QIcon icon() override;
    bool hasPoints() override;

protected:
    void remove() override;
    void save() override;
    QSqlQuery m2mQuery(const QString &relation) override;
    QStringList m2mColumns(const QString &relation) override;

private:
    void deleteMemberRows();
    void onModelObjectChanged(int row, const QString &key);
};

} // namespace Pxl
