#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "pxa/dsp/sampledresponse.h"
#include "pxl/core/fullcurveid.h"
#include "pxl/deviceinfo/delayunits.h"

class AccordeonWidget;
class QLabel;
class EqPlot;
class ExtendedBusyAnimation;
class ExtraCurvePicker;
class FirCoeffPlot;
class GroupDelayPlot;
class PhasePlot;
class PlotGroupControl;
class QPushButton;
class QResizeEvent;
class QTimer;
class SelectedInputSource;

namespace Pxa {
class FirFilter;
} // namespace Pxa

namespace Pxl {
class CurveSimulation;
class DbManager;
} // namespace Pxl

// The designer's response panel: amplitude, phase, group delay and FIR
// coefficients of the curves of the selected input and of every output it
// feeds, with the curve panel, the extra measured curve and a busy overlay.
// It asks the simulation to recompute only the shown curves, draws every
// completed result, and announces when all shown curves are complete.
//
// The plots hold curves for inputs 0 to 7 and outputs 0 to 5; channels beyond
// are not offered, and data for them is dropped with a debug line.
class PlotGroup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxInputs = 8;
    static constexpr int maxOutputs = 6;
    // A recomputation greys the group out and shows the busy overlay only
    // when it is still running after this long: one that ends sooner leaves
    // the group as it is and only redraws the plots.
    static constexpr int busyOverlayDelayMs = 150;

    PlotGroup(Pxl::CurveSimulation *simulation, Pxl::DbManager *database, SelectedInputSource *designerWindow,
              QWidget *parent = nullptr);

    // Every shown curve but the extra one exists and is complete (true for none).
    bool allShownCurvesComplete() const;
    // Names and mute states of the outputs the current input feeds, to the panel.
    void updateOutputHeaders();

    QSet<Pxl::FullCurveId> shownCurves() const { return m_shownCurves; }
    // A recomputation of shown curves is running (whether or not the overlay
    // shows yet).
    bool isBusy() const;
    // Every id the plots can show, in the order their curves were made.
    const QList<Pxl::FullCurveId> &allCurveIds() const { return m_allIds; }

    PlotGroupControl *control() const { return m_control; }
    ExtraCurvePicker *extraCurvePicker() const { return m_picker; }
    EqPlot *amplitudePlot() const { return m_eqPlot; }
    PhasePlot *phasePlot() const { return m_phasePlot; }
    GroupDelayPlot *groupDelayPlot() const { return m_groupDelayPlot; }
    FirCoeffPlot *firPlot() const { return m_firPlot; }
    ExtendedBusyAnimation *busyOverlay() const { return m_busy; }
    AccordeonWidget *accordion() const { return m_accordion; }
    // Shown where the plots beside the curve panel would be too narrow to
    // read: the panel then folds away, and the button shows it while checked.
    QPushButton *curvePanelButton() const { return m_curvePanelButton; }
    // Why shown curves could not be drawn, one line per failed curve; hidden
    // while none failed.
    QLabel *errorLabel() const { return m_errorLabel; }

public slots:
    void reloadSettings();
    void onCurveInvalidated(const Pxl::FullCurveId &id);
    void onCurveCompleted(const Pxl::FullCurveId &id);

signals:
    void curveComputationCompleted();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The width the plots need beside the curve panel to be read: a canvas
    // of usableCanvasWidth scaled pixels and the level axes on both sides.
    static constexpr int usableCanvasWidth = 220;
    void placeCurvePanel();
    void createCurves();
    void rebuildCurveList();
    void updateShowState();
    void refreshCurves();
    void showCurveResult(const Pxl::FullCurveId &id, int type);
    void showResponse(const Pxl::FullCurveId &id, const Pxa::SampledResponse &response);
    // Merges the points of the working preset's bells into a grid curve's
    // plotted points (ascending frequencies, SPL levels, phases).
    void addBellPoints(const Pxl::FullCurveId &id, const Pxa::FrequencyGrid &grid, QVector<double> *frequencies,
                       QVector<double> *levels, QVector<double> *phases) const;
    void showFirCoefficients(const Pxl::FullCurveId &id, const Pxa::FirFilter *filter,
                             const Pxl::DelayInSeconds &timing);
    void applyFrequencyRange();
    void onRoutingChanged();
    void onCurrentInputChanged();
    void onExtraCurveChanged();
    void setBusy(bool busy);
    void showBusy(bool shown);
    // What asks whether the shown curves are complete: a result that arrived,
    // or a step of a change of the shown set (rebuild, show state, refresh).
    enum class FinishStep { Result, Change };
    void finishIfComplete(FinishStep step = FinishStep::Change);
    void updateErrorTexts();
    // The outputs of the input that the plots can show, in routing order.
    QList<int> plottedOutputsOf(int input) const;

    QPointer<Pxl::CurveSimulation> m_simulation;
    PlotGroupControl *m_control;
    ExtraCurvePicker *m_picker;
    EqPlot *m_eqPlot;
    PhasePlot *m_phasePlot;
    GroupDelayPlot *m_groupDelayPlot;
    FirCoeffPlot *m_firPlot;
    ExtendedBusyAnimation *m_busy;
    AccordeonWidget *m_accordion;
    QLabel *m_errorLabel;
    QPushButton *m_curvePanelButton;
    QList<Pxl::FullCurveId> m_allIds;
    QSet<Pxl::FullCurveId> m_shownCurves;
    bool m_busyState = false;
    QTimer *m_busyDelay;
    bool m_completionQueued = false;
};
