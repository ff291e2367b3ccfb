/*
 * Filters a listener model down to the areas crossed by the aiming line of a loudspeaker system,
 * sorts them by distance and counts the areas the line misses. The row filter and the count share
 * isInSight, so both follow the same test. setSpeaker moves the connections to the new system,
 * then filters, counts and sorts. Later changes of the system's position or of the listeners bring
 * the count up to date.
 */
#include "scenario/beamsteering/audienceinsightofspeakermodel.h"

#include <QVector3D>

#include "pxl/geometry/scenariogeometry.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/beamsteering/listenergeometry.h"
#include "scenario/beamsteering/listenerobjectsgeometry.h"

AudienceInSightOfSpeakerModel::AudienceInSightOfSpeakerModel(Pxl::ListenerObjectsModel *listeners, QObject *parent)
    : AudienceInSightOfSpeakerModel(listeners, nullptr, parent)
{
}

AudienceInSightOfSpeakerModel::AudienceInSightOfSpeakerModel(Pxl::AbstractPersistentObjectsModel *listeners,
                                                             const ListenerGeometry *geometry, QObject *parent)
    : QSortFilterProxyModel(parent), m_listeners(listeners), m_geometry(geometry)
{
    // After this m_geometry is never null, whichever constructor was used, and the methods below
    // rely on that. Geometry handed in by the caller must outlive the model.
    if (!m_geometry) {
        m_ownGeometry = std::make_unique<ListenerObjectsGeometry>();
        m_geometry = m_ownGeometry.get();
    }
    setSourceModel(listeners);
    // The count is taken from the listeners themselves, not from this model's rows, so it has to
    // follow their changes separately.
    connect(listeners, &QAbstractItemModel::modelReset, this, &AudienceInSightOfSpeakerModel::updateOutOfSightCount);
    connect(listeners, &QAbstractItemModel::rowsInserted, this, &AudienceInSightOfSpeakerModel::updateOutOfSightCount);
    connect(listeners, &QAbstractItemModel::rowsRemoved, this, &AudienceInSightOfSpeakerModel::updateOutOfSightCount);
    connect(listeners, &Pxl::AbstractPersistentObjectsModel::objectChanged, this,
            &AudienceInSightOfSpeakerModel::updateOutOfSightCount);
}

AudienceInSightOfSpeakerModel::~AudienceInSightOfSpeakerModel() = default;

void AudienceInSightOfSpeakerModel::setSpeaker(Pxl::LoudspeakerSystemObject *speaker)
{
    // A destroyed system already reads as null here. Setting the same system again returns early
    // and so adds no second set of connections.
    if (speaker == m_speaker.data())
        return;
    // Without this the previous system would go on refreshing the model whenever it moved.
    for (const QMetaObject::Connection &connection : qAsConst(m_speakerConnections))
        disconnect(connection);
    m_speakerConnections.clear();
    m_speaker = speaker;
    invalidateFilter();
    updateOutOfSightCount();
    // lessThan ignores the column, so column 0 merely switches sorting on; ascending order puts
    // the nearest area first.
    sort(0, Qt::AscendingOrder);
    if (!speaker)
        return;
    m_speakerConnections << connect(speaker, &Pxl::AbstractPersistentObject::somethingChanged, this,
                                    [this](const QString &key) {
                                        if (!Pxl::LoudspeakerSystemObject::isPositionKey(key)
                                            || key == QLatin1String("ls.pos_z"))
                                            return;
                                        // invalidate() sorts again as well as filtering, because a
                                        // move can change the order of areas that stay in sight.
                                        invalidate();
                                        updateOutOfSightCount();
                                    });
    // A system that goes away counts as none.
    m_speakerConnections << connect(speaker, &QObject::destroyed, this, [this] {
        // QPointer is cleared before destroyed is emitted, so the filter already finds no system:
        // the rows go and the count becomes 0.
        invalidateFilter();
        updateOutOfSightCount();
    });
}

bool AudienceInSightOfSpeakerModel::hasSpeaker() const
{
    return !m_speaker.isNull();
}

QLineF AudienceInSightOfSpeakerModel::sightLine() const
{
    return m_speaker ? m_speaker->directionLine(sightLength) : QLineF();
}

Pxl::PlaneProjection AudienceInSightOfSpeakerModel::sectionPlane() const
{
    // With length 1 the line's dx and dy are the direction itself: dx 1 and dy 0 give (1, 0, 0).
    // Without a system the vector is (0, 0, 0).
    const QLineF unit = m_speaker ? m_speaker->directionLine(1.0) : QLineF();
    return Pxl::PlaneProjection(QVector3D(float(unit.dx()), float(unit.dy()), 0.0f), QVector3D(0.0f, 0.0f, 1.0f));
}

QList<Pxl::AbstractPersistentObject *> AudienceInSightOfSpeakerModel::areas() const
{
    QList<Pxl::AbstractPersistentObject *> result;
    for (int row = 0; row < rowCount(); ++row)
        result << index(row, 0).data(Pxl::AbstractPersistentObjectsModel::ObjectRole)
                      .value<Pxl::AbstractPersistentObject *>();
    return result;
}

bool AudienceInSightOfSpeakerModel::isInSight(Pxl::AbstractPersistentObject *object, const QLineF &line) const
{
    // The type is tested first, so an outline is requested only for listener areas.
    return m_geometry->isListenerArea(object) && Pxl::lineCrossesPolyline(line, m_geometry->areaOutline(object));
}

bool AudienceInSightOfSpeakerModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_speaker || sourceParent.isValid())
        return false;
    return isInSight(m_listeners->objectAt(sourceRow), sightLine());
}

bool AudienceInSightOfSpeakerModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Answering false for both orders of a pair makes the rows equal.
    if (!m_speaker)
        return false;
    const QVector3D origin = m_speaker->position();
    // Squared distances sort like distances and save the root: 3 m and 4 m compare as 9 and 16.
    const float leftDistance = (m_geometry->position(m_listeners->objectAt(left.row())) - origin).lengthSquared();
    const float rightDistance = (m_geometry->position(m_listeners->objectAt(right.row())) - origin).lengthSquared();
    return leftDistance < rightDistance;
}

void AudienceInSightOfSpeakerModel::updateOutOfSightCount()
{
    int count = 0;
    if (m_speaker) {
        const QLineF line = sightLine();
        for (int row = 0; row < m_listeners->rowCount(); ++row) {
            Pxl::AbstractPersistentObject *object = m_listeners->objectAt(row);
            // Listener objects that are not areas are left out: of five areas with two in sight
            // and one other object, the count is 3.
            if (m_geometry->isListenerArea(object) && !isInSight(object, line))
                ++count;
        }
    }
    if (count == m_outOfSight)
        return;
    m_outOfSight = count;
    emit nAreasOutOfSightChanged();
}
