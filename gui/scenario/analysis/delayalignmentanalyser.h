#pragma once

#include <QDialog>
#include <QPointer>
#include <QVector>

#include "scenario/analysis/alignmentsimulation.h"

class DelayAlignmentControls;
class QLabel;
class QPushButton;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotMarker;

namespace Pxl {
class ScenarioDbManager;
}

// Shows how the arrival time of the source chosen in the delay alignment
// view comes about at the chosen listener position: the energy of the
// source's impulse response there with its chain's latency removed, on a
// time axis starting at that latency, and a marker at the impulse start
// (the first sample within 20 dB of the peak energy). Analyses only when
// "Update" is pressed.
class DelayAlignmentAnalyser : public QDialog
{
    Q_OBJECT
public:
    // What one analysis gives: phases (degrees) on the frequency grid, the
    // squared impulse on the time axis (ms), and the start (ms).
    struct Analysis
    {
        QVector<double> frequencies;
        QVector<double> phases;
        QVector<double> times;
        QVector<double> energies;
        double startMs = 0.0;
    };
    // The analysis of a response on the 8193-point 48 kHz grid whose chain
    // has the latency tau (seconds).
    static Analysis analyse(const AlignmentSimulation::Response &response, double tau);

    DelayAlignmentAnalyser(Pxl::ScenarioDbManager *manager, AlignmentSimulation *simulation,
                           QWidget *parent = nullptr);

    void setControls(DelayAlignmentControls *controls);
    void runAnalysis();

    QwtPlotCurve *impulseCurve() const { return m_impulseCurve; }
    QwtPlotCurve *phaseCurve() const { return m_phaseCurve; }
    QwtPlotMarker *marker() const { return m_marker; }
    // The text that says what an analysis is missing; empty after an analysis.
    QString message() const;

private:
    void hideCurves(const QString &message);

    Pxl::ScenarioDbManager *m_manager;
    QPointer<AlignmentSimulation> m_simulation;
    QPointer<DelayAlignmentControls> m_controls;
    QwtPlot *m_phasePlot;
    QwtPlot *m_timeDomainPlot;
    QPushButton *m_updateButton;
    QLabel *m_message;
    QwtPlotCurve *m_phaseCurve;
    QwtPlotCurve *m_impulseCurve;
    QwtPlotMarker *m_marker;
};
