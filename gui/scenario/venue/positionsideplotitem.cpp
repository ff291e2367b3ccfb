/*
 * Projects the listener position into the view's current side plane and takes the pin's opacity
 * from its distance to that plane. The context menu joins the object's own actions with two that
 * this item keeps for its whole life.
 */
#include "scenario/venue/positionsideplotitem.h"

#include "pxl/scenario/listenerposition.h"
#include "scenario/venue/sideviewwidget.h"

PositionSidePlotItem::PositionSidePlotItem(QObject *position, SideViewWidget *view)
    : PositionPlotItem(position, false, view)
    , m_view(view)
    , m_separator(new QAction(nullptr))
    , m_moveToPlane(new QAction(SideViewWidget::tr("Move to current plane"), nullptr))
{
    m_separator->setSeparator(true);
    QObject::connect(m_moveToPlane, &QAction::triggered, m_moveToPlane, [this] { moveToCurrentPlane(); });
}

PositionSidePlotItem::~PositionSidePlotItem()
{
    // deleteLater() leaves the action alive until the event loop runs, so the connection is cut
    // first; its lambda would otherwise call into a destroyed item.
    QObject::disconnect(m_moveToPlane, nullptr, nullptr, nullptr);
    m_separator->deleteLater();
    m_moveToPlane->deleteLater();
}

PositionPlotItem::Geometry PositionSidePlotItem::geometry()
{
    Geometry g;
    Pxl::ListenerPosition *p = position();
    if (!p)
        return g;
    const QVector3D at = p->position();
    const SidePlane &plane = m_view->plane();
    g.opacity = double(plane.fade(QPointF(double(at.x()), double(at.y()))));
    g.position = plane.toPlane(at);
    return g;
}

QList<QAction *> PositionSidePlotItem::contextActions()
{
    if (!position())
        return {};
    QList<QAction *> actions = actionHolder().actionsFor(position());
    // These two are not held by the action holder, so its release on the next call leaves them
    // intact.
    actions << m_separator << m_moveToPlane;
    return actions;
}

void PositionSidePlotItem::moveToCurrentPlane()
{
    Pxl::ListenerPosition *p = position();
    if (!p)
        return;
    const SidePlane &plane = m_view->plane();
    // Going to plane coordinates and back loses the offset across the plane. Height is not
    // written, so it stays as it was.
    const QVector3D dropped = plane.fromPlane(plane.toPlane(p->position()));
    p->setValue(QStringLiteral("pos_x"), dropped.x());
    p->setValue(QStringLiteral("pos_y"), dropped.y());
}
