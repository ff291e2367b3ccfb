#pragma once

#include <QHash>
#include <QPair>
#include <QVector>

#include "designer/plots/plotgroupplot.h"

class PhasePlotControl;

// The phase plot: the phase of the total curves (Total, Total (w/o EQ)) is
// shifted by a time offset, typed in or taken as the smallest latency of the
// outputs concerned ("= Latency"); other curves are drawn as given.
class PhasePlot : public PlotGroupPlot
{
    Q_OBJECT
public:
    explicit PhasePlot(QWidget *parent = nullptr);

    void setCurveData(const Pxl::FullCurveId &id, const QVector<double> &frequencies,
                      const QVector<double> &phases) override;

    double phaseOffset() const { return m_phaseOffset; }
    int outputCount() const { return m_outputCount; }
    PhasePlotControl *control() const { return m_control; }

    // fmod(offset x 0.36 x f + phase + 180, 360) - 180: the phase of a time
    // advance of offsetMs added, fmod keeping the sign of its first operand.
    static double shiftedPhase(double offsetMs, double frequency, double phase);

public slots:
    void setPhaseOffset(double offsetMs);
    void setOutputCount(int count);
    void setOutputLatency(int output, double latencyMs);
    void updateAutoOffset();

protected:
    void curveVisibilityChanged(const Pxl::FullCurveId &id, bool visible) override;

private:
    void updateCurve(const Pxl::FullCurveId &id);

    QHash<Pxl::FullCurveId, QPair<QVector<double>, QVector<double>>> m_storedData;
    double m_phaseOffset = 0.0;
    int m_outputCount = 0;
    QHash<int, double> m_outputLatencies;
    PhasePlotControl *m_control;
};
