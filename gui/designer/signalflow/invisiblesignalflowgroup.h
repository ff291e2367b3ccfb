#pragma once

#include <QList>
#include <QObject>

#include "designer/signalflow/abstractsignalflowgroup.h"

// A group that draws nothing of its own: its members mirror each other's
// state, and a click on any of them reports the group's component.
class InvisibleSignalFlowGroup : public QObject, public AbstractSignalFlowGroup
{
    Q_OBJECT
public:
    InvisibleSignalFlowGroup(const SignalFlow::ComponentId &id, QObject *parent);

    void addElement(SignalFlowElement *element) override;
    void setActive(bool active) override;
    SignalFlow::ComponentId componentId() const override { return m_id; }
    const QList<SignalFlowElement *> &elements() const { return m_elements; }

signals:
    void clicked(const SignalFlow::ComponentId &id);

private:
    SignalFlow::ComponentId m_id;
    QList<SignalFlowElement *> m_elements;
};
