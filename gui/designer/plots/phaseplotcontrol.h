#pragma once

#include "common/containers/plotcontrol.h"

class QCheckBox;
class QDoubleSpinBox;

// The phase offset over the phase plot's canvas: a time in ms typed in, or
// taken from the outputs' latency while "= Latency" is checked.
class PhasePlotControl : public PlotControl
{
    Q_OBJECT
public:
    explicit PhasePlotControl(QWidget *canvas);

    bool isAutoPhase() const;
    void setPhaseOffset(double value);

    QDoubleSpinBox *offsetBox() const { return m_offsetBox; }
    QCheckBox *latencyBox() const { return m_latencyBox; }

signals:
    void phaseOffsetChanged(double offset);
    void autoPhaseChanged(bool automatic);

private:
    QDoubleSpinBox *m_offsetBox;
    QCheckBox *m_latencyBox;
};
