#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include "designer/signalflow/signalflowpictures.h"
#include "designer/signalflow/signalflowtypes.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/fullcurveid.h"

class QScrollArea;
class SignalFlowDiagram1xn;

namespace Pxa {
class DPreset;
}

namespace Pxl {
class CurveSimulation;
}

// The designer's signal-flow tool window: one diagram per input of the working
// preset, rebuilt when the simulation's routing changes, with live pictures of
// the EQs, crossovers and limiters. A click on a block reports its component;
// the designer window reports the component its current page edits.
class SignalFlowWindow : public QMainWindow
{
    Q_OBJECT
public:
    SignalFlowWindow(Pxl::CurveSimulation *simulation, Pxa::DPreset *preset, QWidget *parent = nullptr);
    ~SignalFlowWindow() override;

    void setActiveComponent(const SignalFlow::ComponentId &id);
    void setComponentTypeEnabled(int type, bool enabled);

    SignalFlow::ComponentId activeComponent() const { return m_activeComponent; }
    QSet<int> disabledTypes() const { return m_disabledTypes; }
    const QList<SignalFlowDiagram1xn *> &diagrams() const { return m_diagrams; }
    const QSet<Pxl::FullCurveId> &watchedCurves() const { return m_watched; }

    // The crossover kind of the output: 0 off, 1 FIR, 3 IIR, 4 both.
    static int crossoverKind(const Pxa::DPreset &preset, int output);
    // The output's limiter type, 0 without "limiter-type".
    static int limiterType(const Pxa::DPreset &preset, int output);

signals:
    void visibilityChanged(bool visible);
    void activeComponentChanged(const SignalFlow::ComponentId &id);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void rebuild();
    void relayActiveComponent(SignalFlowDiagram1xn *source, const SignalFlow::ComponentId &id);
    void refreshAllPictures();
    void refreshEqPictures();
    void refreshChannelPictures(int output);
    void refreshLimiterPicture(int output, int type);
    void onResultCompleted(const Pxl::FullCurveId &id);
    void onResultInvalidated(const Pxl::FullCurveId &id);
    void onValueChanged(const Pxa::TIAddr &address);
    SignalFlowPictures::Curve curveOf(const Pxl::FullCurveId &id) const;
    int outputCount() const;

    // Sizes the window to its diagrams, within the screen's available room.
    void fitToDiagrams();

    QScrollArea *m_scrollArea = nullptr;
    QPointer<Pxl::CurveSimulation> m_simulation;
    Pxa::DPreset *m_preset;
    QList<SignalFlowDiagram1xn *> m_diagrams;
    SignalFlow::ComponentId m_activeComponent{SignalFlow::ComponentId::Speaker, 0};
    QSet<int> m_disabledTypes;
    QSet<Pxl::FullCurveId> m_watched;
};
