#pragma once

#include <QBrush>
#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QVector>

class QDoubleSpinBox;
class QSpinBox;
class QwtPlot;
class QwtPlotBarChart;
class QwtPlotCurve;
class QwtPlotGrid;
class QwtPlotIntervalCurve;
class QwtPlotLegendItem;

namespace Pxl {
class BeamsteeringAlgoMom;
}

// "MOM 2 Analyser": lays open the beam-steering optimiser's last result: the
// delay of every element's filter of the chosen beam over frequency, the
// array's amplitude profile, the four rating components of the FIR result
// and of the optimiser's own trace, their C-weighted means with the global
// score, and the FIR taps of the chosen element. Computes nothing of the
// optimisation. Follows the optimiser while shown; holds it by a guarded
// pointer and shows nothing more once it is gone.
class Mom2Analyser : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)

public:
    Mom2Analyser(Pxl::BeamsteeringAlgoMom *optimizer, QWidget *parent = nullptr);
    ~Mom2Analyser() override;

    QColor gridColor() const;
    void setGridColor(const QColor &colour);
    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);

    // (sum of v_k C(f_k)) / N over the plot frequency grid (values beyond
    // the grid are ignored), C the C-weighting magnitude without its 1 kHz
    // normalisation.
    static double cWeightedMean(const QVector<double> &values);

    // The full updates run so far.
    int updateCount() const { return m_updates; }
    // The delay curves of the last update, in element order.
    const QList<QwtPlotCurve *> &delayCurves() const { return m_delayCurves; }
    QwtPlotBarChart *firChart() const { return m_firChart; }
    QwtPlotIntervalCurve *amplitudeBand() const { return m_amplitudeBand; }
    // Solid loudness, regularity, silence, total, then the dashed trace.
    const QList<QwtPlotCurve *> &ratingCurves() const { return m_ratingCurves; }

    void updateFirPlot();
    void updateAnalysis();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addGrid(QwtPlot *plot);
    // Empties every plot and value (the optimiser is gone).
    void clearAnalysis();
    bool hasResult() const;

    QPointer<Pxl::BeamsteeringAlgoMom> m_optimizer;
    QList<QwtPlotGrid *> m_grids;
    QwtPlotLegendItem *m_legend = nullptr;
    QList<QwtPlotCurve *> m_delayCurves;
    QwtPlotBarChart *m_firChart = nullptr;
    QwtPlotIntervalCurve *m_amplitudeBand = nullptr;
    QList<QwtPlotCurve *> m_ratingCurves;

    QwtPlot *m_ratingPlot = nullptr;
    QwtPlot *m_gaussAmpliPlot = nullptr;
    QwtPlot *m_phaseShiftPlot = nullptr;
    QwtPlot *m_firCoeffPlot = nullptr;
    QSpinBox *m_elementSelector = nullptr;
    QSpinBox *m_beamSelector = nullptr;
    QDoubleSpinBox *m_volume = nullptr;
    QDoubleSpinBox *m_difference = nullptr;
    QDoubleSpinBox *m_silence = nullptr;
    QDoubleSpinBox *m_goScore = nullptr;
    QDoubleSpinBox *m_total = nullptr;
    int m_updates = 0;
};
