#pragma once

#include <QColor>
#include <QIcon>
#include <QLineF>
#include <QRectF>
#include <QSqlRecord>
#include <QStringList>
#include <QVector3D>
#include <QVector>

#include "pxl/scenario/abstractpersistentobject.h"

namespace Pxl {

class ListenerObjectsModel;

// A listener position, audience area or averaging group: one row of
// listener_object. Accessors read the row by position: 0 id, 1 object_type,
// 2 name, 3 pos_x, 4 pos_y, 5 pos_z, 6 dir_phi, 7 colour, 8 is_computed (from
// file version 8 on). In computations an object stands for a list of weighted
// points whose weights add up to 1.
class ListenerObject : public AbstractPersistentObject
{
    Q_OBJECT
public:
    struct WeightedPoint
    {
        QVector3D point;
        double weight = 0.0;
    };

    ListenerObject(ListenerObjectsModel *model, const QSqlRecord &row);
    ~ListenerObject() override;

    // The own row's columns for a file version.
    static QStringList columnsForVersion(int fileVersion);
    // The boolean key the views offer as a checkable action, and its text.
    static QString computedKey() { return QStringLiteral("is_computed"); }
    static QString computedActionText();

    ListenerObjectsModel *listenerModel() const { return m_listenerModel; }
    // Column 2 of the own row.
    QString name() override;
    int objectType();
    QColor colour();
    void setColour(const QColor &colour);
    // False for a row without the column (files before version 8).
    bool isComputed();
    QVector3D position();
    // From (pos_x, pos_y) along (cos phi, -sin phi): the listening direction
    // of a position as the views draw it.
    QLineF directionLine(double length);

    virtual QVector<WeightedPoint> weightedPoints(double density) = 0;
    // The object's rows of listener_object_geometry as cached records.
    virtual QVector<QSqlRecord> geometryRecords() = 0;
    virtual QRectF boundingRect() = 0;
    virtual QIcon icon() = 0;
    virtual bool hasPoints() { return true; }

signals:
    // Averages announce the changes of their members' keys.
    void somethingChangedOnMember(const QString &key);

protected:
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;
    void afterRemoved() override;
    // Positions and the direction kept within PlacementLimits.
    void adjustValue(const QString &key, QVariant &value) override;

private:
    ListenerObjectsModel *m_listenerModel;
};

} // namespace Pxl
