#pragma once

#include "designer/signalflow/signalflowtypes.h"

class SignalFlowElement;

// Blocks of a diagram that act as one component: they share their state and
// report the group's component when one of them is clicked.
class AbstractSignalFlowGroup
{
public:
    virtual ~AbstractSignalFlowGroup() = default;
    virtual void addElement(SignalFlowElement *element) = 0;
    virtual void setActive(bool active) = 0;
    virtual SignalFlow::ComponentId componentId() const = 0;
};
