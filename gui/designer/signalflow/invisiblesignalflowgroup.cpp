/*
 * Ties blocks together by their signals: a state change in one is copied to all, and a click is
 * passed on under the group's id instead of the block's.
 */
#include "designer/signalflow/invisiblesignalflowgroup.h"

#include "designer/signalflow/signalflowelement.h"

InvisibleSignalFlowGroup::InvisibleSignalFlowGroup(const SignalFlow::ComponentId &id, QObject *parent)
    : QObject(parent), m_id(id)
{
}

void InvisibleSignalFlowGroup::addElement(SignalFlowElement *element)
{
    m_elements.append(element);
    element->makeInteractive();
    connect(element, &SignalFlowElement::internalStateChanged, this, [this](SignalFlow::ElementState state) {
        // The silent setter emits nothing, so the copying cannot set off another round.
        for (SignalFlowElement *member : qAsConst(m_elements))
            member->setStateSilently(state);
    });
    connect(element, &SignalFlowElement::clicked, this, [this] { emit clicked(m_id); });
}

void InvisibleSignalFlowGroup::setActive(bool active)
{
    // The first member that changes already updates the rest; their own calls then return early.
    for (SignalFlowElement *member : qAsConst(m_elements))
        member->setActive(active);
}
