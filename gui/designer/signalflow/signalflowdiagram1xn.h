#pragma once

#include <QList>

#include "designer/signalflow/abstractsignalflowdiagram.h"

// The diagram of one input feeding its outputs: the input and its master/room
// EQ on the input line, one row of crossover, channel EQ and delay, limiter
// and speaker per output, centred on that line 75 units apart.
class SignalFlowDiagram1xn : public AbstractSignalFlowDiagram
{
    Q_OBJECT
public:
    using AbstractSignalFlowDiagram::AbstractSignalFlowDiagram;

    // Fills the scene; called once, right after construction.
    void build(int inputNumber, const QList<int> &outputs, const QString &inputName);

    int inputNumber() const { return m_input; }
    const QList<int> &outputs() const { return m_outputs; }

private:
    int m_input = -1;
    QList<int> m_outputs;
};
