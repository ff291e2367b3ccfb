/*
 * Gives subclasses the means to fill a graphics scene with blocks and curves, and outside code the
 * means to find, enable and activate them by component id. The queries work on lists that only the
 * protected add methods fill, so a block put into the scene directly would be unknown to them.
 * User clicks and calls from code share one path, the slot setActiveComponent().
 */
#pragma once

#include <QGraphicsView>
#include <QList>
#include <QPen>

#include "designer/signalflow/signalflowtypes.h"

class AbstractSignalFlowGroup;
class InvisibleSignalFlowGroup;
class QGraphicsScene;
class QPicture;
class SignalFlowElement;

// A view of one signal-flow scene: its blocks (alone or in groups), the
// curves between them and the active component, which it highlights.
class AbstractSignalFlowDiagram : public QGraphicsView
{
    Q_OBJECT
public:
    explicit AbstractSignalFlowDiagram(QWidget *parent = nullptr);
    ~AbstractSignalFlowDiagram() override;

    bool hasComponent(const SignalFlow::ComponentId &id) const;
    void setComponentPicture(const SignalFlow::ComponentId &id, const QPicture &picture);
    void setComponentTypeEnabled(int type, bool enabled);
    SignalFlow::ComponentId activeComponent() const { return m_activeComponent; }

    const QList<SignalFlowElement *> &allElements() const { return m_allElements; }
    const QList<SignalFlowElement *> &standaloneElements() const { return m_standalone; }
    // The elements that stand for the component, grouped ones included.
    QList<SignalFlowElement *> elementsOf(const SignalFlow::ComponentId &id) const;
    QGraphicsScene *diagramScene() const { return m_scene; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setActiveComponent(const SignalFlow::ComponentId &id);

signals:
    // Emitted on each call of setActiveComponent(), even for the component that is already active.
    void activeComponentChanged(const SignalFlow::ComponentId &id);

protected:
    SignalFlowElement *addElement(const QString &label, const QPointF &position, const SignalFlow::ComponentId &id);
    InvisibleSignalFlowGroup *addGroup(const SignalFlow::ComponentId &id);
    SignalFlowElement *addGroupedElement(const QString &label, const QPointF &position,
                                         AbstractSignalFlowGroup *group, const SignalFlow::ComponentId &id);
    void addConnection(const SignalFlowElement *from, const SignalFlowElement *to, const QPen &pen);

private:
    QGraphicsScene *m_scene;
    QList<AbstractSignalFlowGroup *> m_groups;
    // Blocks outside any group; a grouped block is missing here because its group sets its active
    // state.
    QList<SignalFlowElement *> m_standalone;
    // Standalone and grouped blocks in the order they were added. The scene owns them; the lists
    // only point to them.
    QList<SignalFlowElement *> m_allElements;
    SignalFlow::ComponentId m_activeComponent;
};
