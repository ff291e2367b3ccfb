#pragma once

#include <QPointF>
#include <QPointer>
#include <QVariant>
#include <QVector3D>

namespace Pxl {
class AbstractPersistentObject;
class ListenerAreaObject;
class ListenerObject;
class ListenerPosition;
class LoudspeakerSystemObject;
} // namespace Pxl

class SideViewWidget;

// A drag in a venue view: made on the mouse press, it writes the dragged
// object's keys on every move so that every view and editor follows live;
// restore() writes back what the object had when the drag began. A mover
// whose object is destroyed during the drag writes nothing more.
class AbstractMover
{
public:
    virtual ~AbstractMover() = default;
    // The mouse is at p (plot coordinates).
    virtual void moveTo(const QPointF &p) = 0;
    virtual void finish() {}
    virtual void restore() = 0;
};

// Moves a listener position or audience area in the top view by the mouse's
// offset from the press point ("pos_x", "pos_y").
class ListenerObjectMover : public AbstractMover
{
public:
    ListenerObjectMover(Pxl::ListenerObject *object, const QPointF &start);
    void moveTo(const QPointF &p) override;
    void restore() override;

private:
    QPointer<Pxl::ListenerObject> m_object;
    QPointF m_start;
    QPointF m_origin;
};

// Moves a loudspeaker system in the top view ("ls.pos_x", "ls.pos_y").
class SpeakerMover : public AbstractMover
{
public:
    SpeakerMover(Pxl::LoudspeakerSystemObject *system, const QPointF &start);
    void moveTo(const QPointF &p) override;
    void restore() override;

private:
    QPointer<Pxl::LoudspeakerSystemObject> m_system;
    QPointF m_start;
    QPointF m_origin;
};

// The direction angle of a drag: the angle of p seen from c, in degrees
// clockwise from the x axis (the view's y axis points up), within [0, 360).
double dragDirection(const QPointF &c, const QPointF &p);

// Turns a listener position towards the mouse ("dir_phi").
class ListenerPositionRotator : public AbstractMover
{
public:
    explicit ListenerPositionRotator(Pxl::ListenerPosition *position);
    void moveTo(const QPointF &p) override;
    void restore() override;

private:
    QPointer<Pxl::ListenerPosition> m_position;
    QVariant m_phi0;
};

// Turns a loudspeaker system towards the mouse ("ls.dir_phi").
class SpeakerRotator : public AbstractMover
{
public:
    explicit SpeakerRotator(Pxl::LoudspeakerSystemObject *system);
    void moveTo(const QPointF &p) override;
    void restore() override;

private:
    QPointer<Pxl::LoudspeakerSystemObject> m_system;
    double m_phi0;
};

// Drags one handle of an audience area.
class HandleMover : public AbstractMover
{
public:
    HandleMover(Pxl::ListenerAreaObject *area, int handle);
    void moveTo(const QPointF &p) override;
    void restore() override;

private:
    QPointer<Pxl::ListenerAreaObject> m_area;
    int m_handle;
    QPointF m_h0;
};

// Moves a listener object (keys "pos_x", "pos_y", "pos_z") or a loudspeaker
// system ("ls.pos_x", ...) within the side plane: along the plane line and
// in height, keeping its offset from the plane.
class SideMover : public AbstractMover
{
public:
    SideMover(SideViewWidget *view, Pxl::AbstractPersistentObject *object, const QString &keyPrefix,
              const QVector3D &start, const QVector3D &initial);
    void moveTo(const QPointF &p) override;
    void restore() override;

private:
    void write(const QVector3D &position);

    SideViewWidget *m_view;
    QPointer<Pxl::AbstractPersistentObject> m_object;
    QString m_prefix;
    QVector3D m_start;
    QVector3D m_initial;
};

// The side movers of listener objects and loudspeaker systems.
class ListenerObjectSideMover : public SideMover
{
public:
    ListenerObjectSideMover(SideViewWidget *view, Pxl::ListenerObject *object, const QVector3D &start,
                            const QVector3D &initial);
};

class SpeakerSideMover : public SideMover
{
public:
    SpeakerSideMover(SideViewWidget *view, Pxl::LoudspeakerSystemObject *system, const QVector3D &start,
                     const QVector3D &initial);
};
