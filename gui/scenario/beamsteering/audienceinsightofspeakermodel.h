#pragma once

#include <QLineF>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <memory>

#include "pxl/geometry/planeprojection.h"

namespace Pxl {
class AbstractPersistentObject;
class AbstractPersistentObjectsModel;
class ListenerObjectsModel;
class LoudspeakerSystemObject;
} // namespace Pxl

class ListenerGeometry;

// The audience areas a loudspeaker system has in sight: those whose top-view
// outline its aiming line (5000 m along ls.dir_phi from its top-view position)
// crosses, nearest first. Height plays no part. Lists nothing until a system is
// set; counts the areas of the scenario the line misses.
class AudienceInSightOfSpeakerModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // Length of the aiming line, metres.
    static constexpr double sightLength = 5000.0;

    // Over the scenario's listener objects model, which is not owned.
    explicit AudienceInSightOfSpeakerModel(Pxl::ListenerObjectsModel *listeners, QObject *parent = nullptr);
    // Over any model of listener objects with the geometry that goes with
    // them; neither is owned.
    AudienceInSightOfSpeakerModel(Pxl::AbstractPersistentObjectsModel *listeners, const ListenerGeometry *geometry,
                                  QObject *parent = nullptr);
    ~AudienceInSightOfSpeakerModel() override;

    void setSpeaker(Pxl::LoudspeakerSystemObject *speaker);
    bool hasSpeaker() const;
    // The aiming line, or a null line without a system.
    QLineF sightLine() const;
    // The vertical plane through the aiming line: the unit horizontal aiming
    // direction and (0, 0, 1).
    Pxl::PlaneProjection sectionPlane() const;
    // The object of every row, in row order.
    QList<Pxl::AbstractPersistentObject *> areas() const;
    int nAreasOutOfSight() const { return m_outOfSight; }

signals:
    void nAreasOutOfSightChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void updateOutOfSightCount();
    bool isInSight(Pxl::AbstractPersistentObject *object, const QLineF &line) const;

    Pxl::AbstractPersistentObjectsModel *m_listeners;
    std::unique_ptr<ListenerGeometry> m_ownGeometry;
    const ListenerGeometry *m_geometry;
    QPointer<Pxl::LoudspeakerSystemObject> m_speaker;
    QList<QMetaObject::Connection> m_speakerConnections;
    int m_outOfSight = 0;
};
