/*
 * Builds and manages the blocks of a signal-flow scene for its subclasses. The add methods place
 * blocks and wire their clicks, directly or through a group, to setActiveComponent, which moves
 * the highlight and announces the new component. Standalone blocks are addressed one by one and
 * grouped ones through their group, while a second list holds both kinds for lookups and enabling.
 * Connections are plain curves computed from the block positions at the time of the call, so
 * blocks must be placed first.
 */
#include "designer/signalflow/abstractsignalflowdiagram.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSizePolicy>

#include "designer/signalflow/invisiblesignalflowgroup.h"
#include "designer/signalflow/signalflowelement.h"

// The scene is a child of the view and goes with it, taking the blocks and curves along.
AbstractSignalFlowDiagram::AbstractSignalFlowDiagram(QWidget *parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setRenderHint(QPainter::Antialiasing);
    QRadialGradient background(QPointF(0, 0), 350, QPointF(0, -70));
    background.setColorAt(0, QColor::fromHsv(37, 5, 250));
    background.setColorAt(1, QColor::fromHsv(37, 5, 220));
    setBackgroundBrush(background);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

QSize AbstractSignalFlowDiagram::minimumSizeHint() const
{
    // Equal to the size hint, so that a layout does not squeeze the view below the whole diagram,
    // which has no scroll bars of its own.
    return sizeHint();
}

AbstractSignalFlowDiagram::~AbstractSignalFlowDiagram() = default;

// A group answers with its own id only. The id of a block inside it is not found here if it
// differs from the group's, though elementsOf() does find it.
bool AbstractSignalFlowDiagram::hasComponent(const SignalFlow::ComponentId &id) const
{
    for (const SignalFlowElement *element : m_standalone) {
        if (element->componentId() == id)
            return true;
    }
    for (const AbstractSignalFlowGroup *group : m_groups) {
        if (group->componentId() == id)
            return true;
    }
    return false;
}

QList<SignalFlowElement *> AbstractSignalFlowDiagram::elementsOf(const SignalFlow::ComponentId &id) const
{
    QList<SignalFlowElement *> found;
    for (SignalFlowElement *element : m_allElements) {
        if (element->componentId() == id)
            found.append(element);
    }
    return found;
}

void AbstractSignalFlowDiagram::setComponentPicture(const SignalFlow::ComponentId &id, const QPicture &picture)
{
    // Only standalone blocks are searched; a grouped block gets its picture directly through
    // setPicture().
    for (SignalFlowElement *element : qAsConst(m_standalone)) {
        if (element->componentId() == id)
            element->setPicture(picture);
    }
}

void AbstractSignalFlowDiagram::setComponentTypeEnabled(int type, bool enabled)
{
    // Compares each block's own type, not that of its group, so one member of a group can be
    // disabled while the others stay enabled.
    for (SignalFlowElement *element : qAsConst(m_allElements)) {
        if (element->componentId().type == type)
            element->setEnabled(enabled);
    }
}

QSize AbstractSignalFlowDiagram::sizeHint() const
{
    // The whole diagram, however large: the window scrolls what its screen
    // cannot show.
    const int frame = 2 * frameWidth();
    // The frame on both sides plus 15 pixels of margin: with a frame width of 1, a scene of 700 x
    // 300 gives 717 x 317.
    return m_scene->itemsBoundingRect().size().toSize() + QSize(frame + 15, frame + 15);
}

// Every group and standalone block is set, so the former component loses its highlight in the same
// pass. An id that matches nothing clears the highlight but is still stored and announced. The id
// is stored before the signal, so that a slot reading activeComponent() gets the new one; the
// signal also comes when the id has not changed.
void AbstractSignalFlowDiagram::setActiveComponent(const SignalFlow::ComponentId &id)
{
    for (AbstractSignalFlowGroup *group : qAsConst(m_groups))
        group->setActive(group->componentId() == id);
    for (SignalFlowElement *element : qAsConst(m_standalone))
        element->setActive(element->componentId() == id);
    m_activeComponent = id;
    emit activeComponentChanged(id);
}

SignalFlowElement *AbstractSignalFlowDiagram::addElement(const QString &label, const QPointF &position,
                                                         const SignalFlow::ComponentId &id)
{
    auto *element = new SignalFlowElement(label, id);
    element->makeInteractive();
    m_standalone.append(element);
    m_allElements.append(element);
    element->setPos(position);
    m_scene->addItem(element);
    connect(element, &SignalFlowElement::clicked, this, &AbstractSignalFlowDiagram::setActiveComponent);
    return element;
}

// The group is a QObject child of the diagram, which deletes it. It is no graphics item and does
// not enter the scene.
InvisibleSignalFlowGroup *AbstractSignalFlowDiagram::addGroup(const SignalFlow::ComponentId &id)
{
    auto *group = new InvisibleSignalFlowGroup(id, this);
    connect(group, &InvisibleSignalFlowGroup::clicked, this, &AbstractSignalFlowDiagram::setActiveComponent);
    m_groups.append(group);
    return group;
}

// The block stays out of the standalone list and its click is not connected here: the group makes
// it interactive, relays its clicks under the group's id and switches its active state.
SignalFlowElement *AbstractSignalFlowDiagram::addGroupedElement(const QString &label, const QPointF &position,
                                                                AbstractSignalFlowGroup *group,
                                                                const SignalFlow::ComponentId &id)
{
    auto *element = new SignalFlowElement(label, id);
    element->setPos(position);
    m_scene->addItem(element);
    group->addElement(element);
    m_allElements.append(element);
    return element;
}

// Runs from the middle of the right edge of one block to the middle of the left edge of the other.
// With frames 100 wide at x = 0 and x = 120, the bounding rectangles add half a unit, so the curve
// goes from 50.5 to 69.5. The control points lie 7 units out horizontally, which makes it leave
// and arrive level even between different rows.
void AbstractSignalFlowDiagram::addConnection(const SignalFlowElement *from, const SignalFlowElement *to,
                                              const QPen &pen)
{
    const QPointF start(from->pos().x() + from->boundingRect().right(), from->pos().y());
    const QPointF end(to->pos().x() + to->boundingRect().left(), to->pos().y());
    QPainterPath path(start);
    path.cubicTo(start + QPointF(7, 0), end - QPointF(7, 0), end);
    QGraphicsPathItem *item = m_scene->addPath(path, pen, Qt::NoBrush);
    // The curve takes no mouse buttons, so a press on it is left to whatever lies beneath.
    item->setAcceptedMouseButtons(Qt::NoButton);
}
