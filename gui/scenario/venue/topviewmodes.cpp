/*
 * Turns mouse input on the top view into panning, selecting, moving, turning and grouping, with
 * one class per mode. Constructors set the canvas cursor and prepare the view, and the modify and
 * select modes undo their preparation on destruction. Presses mostly act on the hovered item or
 * handle that earlier mouse moves recorded, so moves must keep that state current. In the move and
 * modify modes a press creates a mover, moves feed it, and it ends either finished by the release
 * or restored by a cancel.
 */
#include "scenario/venue/topviewmodes.h"

#include <QMouseEvent>
#include <QPointer>

#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>

#include "common/plots/stylableplotpicker.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/venue/scenarioplotitem.h"
#include "scenario/venue/speakergrouphook.h"
#include "scenario/venue/topviewwidget.h"
#include "scenario/venue/venuepixmaps.h"

QPointF AbstractTopViewMode::plotPoint(QMouseEvent *event) const
{
    return m_view->plotPointOf(event->pos());
}

void AbstractTopViewMode::updateHover(QMouseEvent *event)
{
    m_view->setHoveredItem(m_view->itemAt(plotPoint(event)));
}

TopViewModeDefault::TopViewModeDefault(TopViewWidget *view)
    : AbstractTopViewMode(view)
{
    view->canvas()->setCursor(view->savedCanvasCursor());
}

void TopViewModeDefault::mousePressEvent(QMouseEvent *event)
{
    m_panning = true;
    m_last = event->pos();
}

void TopViewModeDefault::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        // Both pixel positions are converted with the axes as they are now, which is why the last
        // position is kept in pixels: plot coordinates shift with each applied pan. Going from
        // plot x 2 to x 3 lowers the centre's x by 1, so the point under the cursor stays there.
        const QPointF a = view()->plotPointOf(m_last);
        const QPointF b = view()->plotPointOf(event->pos());
        m_last = event->pos();
        view()->setViewCentre(view()->viewCentre() - (b - a));
        view()->applyAxes();
        return;
    }
    updateHover(event);
    view()->canvas()->setCursor(view()->hoveredItem() ? QCursor(Qt::ArrowCursor) : view()->savedCanvasCursor());
}

void TopViewModeDefault::mouseReleaseEvent(QMouseEvent *)
{
    m_panning = false;
}

void TopViewModeDefault::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Hover is refreshed at the click itself, so the object read next is the one under the cursor.
    updateHover(event);
    QObject *object = view()->hoveredObject();
    if (auto *listener = qobject_cast<Pxl::ListenerObject *>(object))
        emit view()->listenerSelected(listener);
    else if (auto *device = qobject_cast<Pxl::DeviceObject *>(object))
        emit view()->deviceSelected(device);
}

TopViewModeMove::TopViewModeMove(TopViewWidget *view)
    : AbstractTopViewMode(view)
{
    view->canvas()->setCursor(Qt::OpenHandCursor);
}

void TopViewModeMove::mouseMoveEvent(QMouseEvent *event)
{
    // Hover stays frozen during a drag.
    if (m_mover)
        m_mover->moveTo(plotPoint(event));
    else
        updateHover(event);
}

void TopViewModeMove::mousePressEvent(QMouseEvent *event)
{
    QObject *object = view()->hoveredObject();
    if (!object)
        return;
    view()->canvas()->setCursor(Qt::ClosedHandCursor);
    const QPointF p = plotPoint(event);
    // The mover gets the grab point along with the object. Objects of other types get no mover, so
    // the moves that follow only update hover.
    if (auto *listener = qobject_cast<Pxl::ListenerObject *>(object))
        m_mover = std::make_unique<ListenerObjectMover>(listener, p);
    else if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(object))
        m_mover = std::make_unique<SpeakerMover>(system, p);
    else
        m_mover.reset();
}

void TopViewModeMove::mouseReleaseEvent(QMouseEvent *)
{
    view()->canvas()->setCursor(Qt::OpenHandCursor);
    if (m_mover) {
        m_mover->finish();
        m_mover.reset();
    }
}

void TopViewModeMove::cancel()
{
    view()->canvas()->setCursor(Qt::OpenHandCursor);
    if (m_mover) {
        // Dropping the mover after restoring it also means that the button release still to come
        // finds nothing to finish.
        m_mover->restore();
        m_mover.reset();
    }
}

TopViewModeModify::TopViewModeModify(TopViewWidget *view)
    : AbstractTopViewMode(view)
{
    view->canvas()->setCursor(
        VenuePixmaps::cursor(QStringLiteral("://resources/mono/cursor_modify32_bicolor.png"), 4, 4, Qt::CrossCursor));
    for (ScenarioPlotItem *item : view->allItems())
        item->setHandlesVisible(true);
    // This mode tracks handles instead of hovered items, so an item left hovered by the previous
    // mode would stay so.
    view->setHoveredItem(nullptr);
    view->replot();
}

TopViewModeModify::~TopViewModeModify()
{
    // The item is held weakly, as it may have been removed since its handle was hovered.
    if (auto item = m_handleItem.lock())
        item->setHoveredHandle(-1);
    for (ScenarioPlotItem *item : view()->allItems())
        item->setHandlesVisible(false);
    view()->replot();
}

void TopViewModeModify::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = plotPoint(event);
    if (m_mover) {
        m_mover->moveTo(p);
        return;
    }
    ScenarioPlotItem *best = nullptr;
    ScenarioPlotItem::Handle bestHandle;
    for (ScenarioPlotItem *item : view()->allItems()) {
        const ScenarioPlotItem::Handle handle = item->handleAt(p);
        // The comparison is strict, so among equal priorities the first item in the list wins:
        // with 1, 2 and 2, the second item is taken. A handle that does not exceed the default
        // handle's priority is ignored.
        if (handle.priority > bestHandle.priority) {
            best = item;
            bestHandle = handle;
        }
    }
    // Locked before the member is overwritten, as the old item is still needed to clear its
    // handle.
    std::shared_ptr<ScenarioPlotItem> previous = m_handleItem.lock();
    std::shared_ptr<ScenarioPlotItem> current = best ? view()->sharedItem(best) : nullptr;
    m_handleItem = current;
    if (current)
        current->setHoveredHandle(bestHandle.index);
    // Skipped when the item is unchanged, since clearing would wipe the index just set on it.
    if (previous && previous != current)
        previous->setHoveredHandle(-1);
}

void TopViewModeModify::mousePressEvent(QMouseEvent *event)
{
    std::shared_ptr<ScenarioPlotItem> item = m_handleItem.lock();
    if (!item)
        return;
    // Looked up again at the press position, because only the item is remembered and not its
    // handle index.
    const ScenarioPlotItem::Handle handle = item->handleAt(plotPoint(event));
    if (handle.index == -1)
        return;
    QObject *object = item->object();
    // Only a listener area uses the handle index, to know which handle is dragged. A system or a
    // listener position is rotated whichever handle was pressed.
    if (auto *area = qobject_cast<Pxl::ListenerAreaObject *>(object))
        m_mover = std::make_unique<HandleMover>(area, handle.index);
    else if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(object))
        m_mover = std::make_unique<SpeakerRotator>(system);
    else if (auto *position = qobject_cast<Pxl::ListenerPosition *>(object))
        m_mover = std::make_unique<ListenerPositionRotator>(position);
    else
        m_mover.reset();
}

void TopViewModeModify::mouseReleaseEvent(QMouseEvent *)
{
    if (m_mover) {
        m_mover->finish();
        m_mover.reset();
    }
}

void TopViewModeModify::cancel()
{
    if (m_mover) {
        m_mover->restore();
        m_mover.reset();
    }
}

TopViewModeSelect::TopViewModeSelect(TopViewWidget *view)
    : AbstractTopViewMode(view)
{
    view->canvas()->setCursor(VenuePixmaps::cursor(QStringLiteral("://resources/mono/cursor_arrowplus_bicolor.png"),
                                                   10, 3, Qt::PointingHandCursor));
    if (StylablePlotPicker *picker = view->picker()) {
        // The picker takes ownership of the state machine and deletes it when another, or null, is
        // set, as the destructor does.
        picker->setStateMachine(new QwtPickerDragRectMachine);
        picker->setRubberBand(QwtPicker::RectRubberBand);
    }
}

TopViewModeSelect::~TopViewModeSelect()
{
    if (StylablePlotPicker *picker = view()->picker()) {
        picker->setStateMachine(nullptr);
        picker->setRubberBand(QwtPicker::NoRubberBand);
    }
}

void TopViewModeSelect::mouseMoveEvent(QMouseEvent *event)
{
    updateHover(event);
}

void TopViewModeSelect::mousePressEvent(QMouseEvent *)
{
    // Anything but a loudspeaker system gives null here, and the release then does nothing.
    m_pressed = qobject_cast<Pxl::LoudspeakerSystemObject *>(view()->hoveredObject());
}

void TopViewModeSelect::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_pressed)
        return;
    auto *released = qobject_cast<Pxl::LoudspeakerSystemObject *>(view()->hoveredObject());
    QObject *pressed = m_pressed.data();
    m_pressed = nullptr;
    // Only a press and release on the same system count as a click.
    if (released != pressed)
        return;
    SpeakerGroupHook *hook = view()->speakerGroupHook();
    if (!hook)
        return;
    // The system being edited is read before the group is made: the window's
    // editor shows a newly made group at once, which then becomes the edited
    // object.
    const QPointer<Pxl::LoudspeakerSystemObject> edited =
        qobject_cast<Pxl::LoudspeakerSystemObject *>(view()->editedObject());
    Pxl::DeviceObject *group = hook->selectionGroup(true);
    if (!group)
        return;
    // A click toggles the system's membership in the group.
    if (hook->members(group).contains(released))
        hook->removeMember(group, released);
    else
        hook->addMember(group, released);
    // The edited system joins the group as well. It therefore stays a member even when it is the
    // one clicked, as it is added back here.
    if (edited && !hook->members(group).contains(edited))
        hook->addMember(group, edited);
    if (!hook->members(group).isEmpty())
        emit view()->deviceSelected(group);
}

void TopViewModeSelect::rectSelected(const QRectF &rect)
{
    // Returns before the pressed system is forgotten, so an empty rectangle leaves a click to be
    // handled by the release.
    if (rect.isEmpty())
        return;
    // Keeps a release that follows from also toggling the system the drag began on.
    m_pressed = nullptr;
    SpeakerGroupHook *hook = view()->speakerGroupHook();
    if (!hook)
        return;
    Pxl::DeviceObject *group = hook->selectionGroup(true);
    if (!group || !view()->devicesModel())
        return;
    const QRectF area = rect.normalized();
    for (Pxl::LoudspeakerSystemObject *system : view()->devicesModel()->loudspeakerSystems()) {
        const QVector3D p = system->position();
        // A system is picked by its position point, not its outline, and its height is ignored. In
        // a rectangle from (0, 0) to (4, 2), a system at (3, 1) is added and one at (5, 1) is not.
        // Existing members are kept, inside or outside, so a rectangle only ever adds.
        if (area.contains(QPointF(double(p.x()), double(p.y()))) && !hook->members(group).contains(system))
            hook->addMember(group, system);
    }
    // The group is also selected when the rectangle added nothing, provided it already had
    // members.
    if (!hook->members(group).isEmpty())
        emit view()->deviceSelected(group);
}
