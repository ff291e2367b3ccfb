/*
 * Turns the side view's mouse events into hovering, panning and dragging. Event positions arrive
 * in widget coordinates and pass through the canvas to plot coordinates (d, z). The default mode
 * shifts the view centre from event to event; the move mode creates a mover on press, feeds it on
 * each move and ends it with finish() on release or restore() on cancel.
 */
#include "scenario/venue/sideviewmodes.h"

#include <QMouseEvent>

#include <qwt_plot_canvas.h>

#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/venue/sideviewwidget.h"

void AbstractSideViewMode::updateHover(QMouseEvent *event)
{
    const QPoint inCanvas = m_view->canvas()->mapFrom(m_view, event->pos());
    m_view->setHoveredItem(m_view->itemAt(m_view->canvasToPlot(inCanvas)));
}

SideViewModeDefault::SideViewModeDefault(SideViewWidget *view)
    : AbstractSideViewMode(view)
{
    // Replaces the hand cursor that the move mode leaves on the canvas.
    view->canvas()->setCursor(view->savedCanvasCursor());
}

void SideViewModeDefault::mousePress(QMouseEvent *event)
{
    m_panning = true;
    m_last = event->pos();
}

void SideViewModeDefault::mouseMove(QMouseEvent *event)
{
    if (m_panning) {
        const QPointF before = view()->canvasToPlot(view()->canvas()->mapFrom(view(), m_last));
        const QPointF after = view()->canvasToPlot(view()->canvas()->mapFrom(view(), event->pos()));
        // Kept in widget pixels, because the plot coordinates of a pixel change with each pan
        // step.
        m_last = event->pos();
        // The centre moves against the mouse, so the grabbed point stays under it: dragging from d
        // = 5 to d = 7 shifts the centre by -2. Both points are converted before the shift, with
        // the same maps.
        view()->setViewCentre(view()->viewCentre() + (before - after));
        view()->applyAxes();
        return;
    }
    updateHover(event);
    view()->canvas()->setCursor(view()->hoveredItem() ? QCursor(Qt::ArrowCursor) : view()->savedCanvasCursor());
}

void SideViewModeDefault::mouseRelease(QMouseEvent *)
{
    m_panning = false;
}

SideViewModeMove::SideViewModeMove(SideViewWidget *view)
    : AbstractSideViewMode(view)
{
    view->canvas()->setCursor(Qt::OpenHandCursor);
}

void SideViewModeMove::mouseMove(QMouseEvent *event)
{
    // Hovering rests during a drag, so the hovered object does not change under the mouse.
    if (m_mover) {
        m_mover->moveTo(view()->canvasToPlot(view()->canvas()->mapFrom(view(), event->pos())));
        return;
    }
    updateHover(event);
}

void SideViewModeMove::mousePress(QMouseEvent *event)
{
    // The object comes from the last hover update; the press makes no hit test of its own.
    QObject *object = view()->hoveredObject();
    if (!object)
        return;
    const QPointF p = view()->canvasToPlot(view()->canvas()->mapFrom(view(), event->pos()));
    view()->canvas()->setCursor(Qt::ClosedHandCursor);
    // The grab point is lifted into venue coordinates, the space of the object's own position.
    const QVector3D start = view()->plane().fromPlane(p);
    // An object of neither class leaves the mover null, and the release then only restores the
    // cursor.
    if (auto *listener = qobject_cast<Pxl::ListenerObject *>(object))
        m_mover = std::make_unique<ListenerObjectSideMover>(view(), listener, start, listener->position());
    else if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(object))
        m_mover = std::make_unique<SpeakerSideMover>(view(), system, start, system->position());
}

void SideViewModeMove::mouseRelease(QMouseEvent *)
{
    view()->canvas()->setCursor(Qt::OpenHandCursor);
    if (!m_mover)
        return;
    m_mover->finish();
    m_mover.reset();
    // updatePlane() returns at once while the mode is busy, so the mover must be gone before this
    // call.
    view()->updatePlane();
}

void SideViewModeMove::cancel()
{
    view()->canvas()->setCursor(Qt::OpenHandCursor);
    if (!m_mover)
        return;
    m_mover->restore();
    m_mover.reset();
}
