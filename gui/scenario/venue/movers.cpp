/*
 * Each mover reads the object's starting values in its constructor, and moveTo() then derives new
 * values from the mouse position and writes them through setValue(). The shifting movers add the
 * mouse's offset to the remembered origin, so repeated moves do not accumulate error. The rotators
 * store the angle from dragDirection(), and HandleMover leaves the geometry to the area's
 * dragHandle(). restore() writes the remembered values back by the same route. Objects are held in
 * QPointers and checked before writing.
 */
#include "scenario/venue/movers.h"

#include <QtMath>

#include <cmath>

#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/venue/sideviewwidget.h"

// The object must not be null here, as its position is read at once; only later calls check it.
ListenerObjectMover::ListenerObjectMover(Pxl::ListenerObject *object, const QPointF &start)
    : m_object(object)
    , m_start(start)
{
    const QVector3D p = object->position();
    m_origin = QPointF(double(p.x()), double(p.y()));
}

void ListenerObjectMover::moveTo(const QPointF &p)
{
    if (!m_object)
        return;
    // With an origin of (2, 3), a press at (2.5, 3) and the mouse at (4, 1), the object goes to
    // (3.5, 1): it keeps its distance from the cursor instead of jumping to it.
    m_object->setValue(QStringLiteral("pos_x"), m_origin.x() + (p.x() - m_start.x()));
    m_object->setValue(QStringLiteral("pos_y"), m_origin.y() + (p.y() - m_start.y()));
}

void ListenerObjectMover::restore()
{
    if (!m_object)
        return;
    m_object->setValue(QStringLiteral("pos_x"), m_origin.x());
    m_object->setValue(QStringLiteral("pos_y"), m_origin.y());
}

SpeakerMover::SpeakerMover(Pxl::LoudspeakerSystemObject *system, const QPointF &start)
    : m_system(system)
    , m_start(start)
{
    const QVector3D p = system->position();
    m_origin = QPointF(double(p.x()), double(p.y()));
}

void SpeakerMover::moveTo(const QPointF &p)
{
    if (!m_system)
        return;
    m_system->setValue(QStringLiteral("ls.pos_x"), m_origin.x() + (p.x() - m_start.x()));
    m_system->setValue(QStringLiteral("ls.pos_y"), m_origin.y() + (p.y() - m_start.y()));
}

void SpeakerMover::restore()
{
    if (!m_system)
        return;
    m_system->setValue(QStringLiteral("ls.pos_x"), m_origin.x());
    m_system->setValue(QStringLiteral("ls.pos_y"), m_origin.y());
}

double dragDirection(const QPointF &c, const QPointF &p)
{
    // The y difference is negated because angles grow clockwise while y points up. For p straight
    // above c, atan2(-1, 0) gives -90, which becomes 270; straight below gives 90.
    double angle = std::atan2(-(p.y() - c.y()), p.x() - c.x()) / (M_PI / 180.0);
    if (angle < 0.0)
        angle += 360.0;
    return angle;
}

ListenerPositionRotator::ListenerPositionRotator(Pxl::ListenerPosition *position)
    : m_position(position)
    , m_phi0(position->value(QStringLiteral("dir_phi")))
{
}

void ListenerPositionRotator::moveTo(const QPointF &p)
{
    if (!m_position)
        return;
    // The centre is read anew on each move, so the angle fits the position the object has now.
    const QPointF c(m_position->value(QStringLiteral("pos_x")).toDouble(),
                    m_position->value(QStringLiteral("pos_y")).toDouble());
    m_position->setValue(QStringLiteral("dir_phi"), dragDirection(c, p));
}

void ListenerPositionRotator::restore()
{
    if (m_position)
        m_position->setValue(QStringLiteral("dir_phi"), m_phi0);
}

SpeakerRotator::SpeakerRotator(Pxl::LoudspeakerSystemObject *system)
    : m_system(system)
    , m_phi0(system->dirPhi())
{
}

void SpeakerRotator::moveTo(const QPointF &p)
{
    if (!m_system)
        return;
    const QPointF c(m_system->value(QStringLiteral("ls.pos_x")).toDouble(),
                    m_system->value(QStringLiteral("ls.pos_y")).toDouble());
    m_system->setValue(QStringLiteral("ls.dir_phi"), dragDirection(c, p));
}

void SpeakerRotator::restore()
{
    if (m_system)
        m_system->setValue(QStringLiteral("ls.dir_phi"), m_phi0);
}

HandleMover::HandleMover(Pxl::ListenerAreaObject *area, int handle)
    : m_area(area)
    , m_handle(handle)
{
    const QVector<QPointF> points = area->handlePoints();
    // The range check keeps at() within the list; for an index outside it m_h0 stays (0, 0).
    if (handle >= 0 && handle < points.size())
        m_h0 = points.at(handle);
}

void HandleMover::moveTo(const QPointF &p)
{
    if (m_area)
        m_area->dragHandle(m_handle, p);
}

void HandleMover::restore()
{
    if (m_area)
        m_area->dragHandle(m_handle, m_h0);
}

// The view is kept as a plain pointer and must outlive the mover, since moveTo() asks it for the
// plane.
SideMover::SideMover(SideViewWidget *view, Pxl::AbstractPersistentObject *object, const QString &keyPrefix,
                     const QVector3D &start, const QVector3D &initial)
    : m_view(view)
    , m_object(object)
    , m_prefix(keyPrefix)
    , m_start(start)
    , m_initial(initial)
{
}

void SideMover::moveTo(const QPointF &p)
{
    const QVector3D q = m_view->plane().fromPlane(p);
    // Adding the difference keeps the offset from the plane. On a plane along y = 4, an initial
    // (1, 5, 1.2), start (1, 4, 1.2) and q (3, 4, 1.7) give (3, 5, 1.7).
    write(m_initial + (q - m_start));
}

void SideMover::restore()
{
    write(m_initial);
}

void SideMover::write(const QVector3D &position)
{
    if (!m_object)
        return;
    m_object->setValue(m_prefix + QStringLiteral("pos_x"), position.x());
    // The pointer is tested again before each key, because handling the previous write may have
    // destroyed the object.
    if (!m_object)
        return;
    m_object->setValue(m_prefix + QStringLiteral("pos_y"), position.y());
    if (!m_object)
        return;
    m_object->setValue(m_prefix + QStringLiteral("pos_z"), position.z());
}

ListenerObjectSideMover::ListenerObjectSideMover(SideViewWidget *view, Pxl::ListenerObject *object,
                                                 const QVector3D &start, const QVector3D &initial)
    : SideMover(view, object, QString(), start, initial)
{
}

SpeakerSideMover::SpeakerSideMover(SideViewWidget *view, Pxl::LoudspeakerSystemObject *system,
                                   const QVector3D &start, const QVector3D &initial)
    : SideMover(view, system, QStringLiteral("ls."), start, initial)
{
}
