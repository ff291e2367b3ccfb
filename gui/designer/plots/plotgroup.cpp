/*
 * Joins the curve simulation to the four plots: the chosen input and curves become a set of shown
 * ids, incomplete ones are requested from the simulation, and finished results are converted to
 * levels, phases, group delays or FIR taps for drawing. updateShowState sets m_shownCurves, and
 * the refresh, the simulation's handlers, the error texts and the completeness check all work from
 * that set. A request turns the busy state on; finishIfComplete turns it off once no shown curve
 * is outstanding and announces the end. After a change of input or routing the curve list must be
 * rebuilt before the show state is applied.
 */
#include "designer/plots/plotgroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QMargins>
#include <QMultiMap>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "common/containers/accordeonwidget.h"
#include "common/containers/extendedbusyanimation.h"
#include "common/tables/windowstylesheets.h"
#include "common/utils/uiscaler.h"
#include "designer/plots/eqplot.h"
#include "designer/plots/extracurvepicker.h"
#include "designer/plots/fircoeffplot.h"
#include "designer/plots/groupdelayplot.h"
#include "designer/plots/phaseplot.h"
#include "designer/plots/plotgroupcontrol.h"
#include "designer/plots/plotlogcategories.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/dsp/responsecurves.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/curves/curvesimulation.h"
#include "pxl/db/dbmanager.h"

#include <qwt_plot.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <tuple>

using Pxl::FullCurveId;

namespace {

// Spectra come on a linear grid of thousands of points, most of them crowded
// into the top decade of the logarithmic frequency axis. For drawing, a point
// is kept only when its frequency lies at least 0.2 % above the last one kept
// (a third of a pixel across 20 Hz .. 20 kHz on a plot 1200 pixels wide), and
// the last point always; each kept group delay comes from its two
// neighbouring points of the whole spectrum.
constexpr double kPlotGroupThinningRatio = 1.002;

// Walks the ascending frequencies once and returns the indexes to draw. Each point is compared
// with the last one kept, not with its direct neighbour, so small steps add up until the ratio is
// reached: after 1000 Hz, 1001 Hz is dropped and 1003 Hz is kept. Empty input gives an empty list.
QVector<int> plotGroupThinnedIndexes(const QVector<double> &frequencies)
{
    QVector<int> kept;
    kept.reserve(frequencies.size());
    // The negative start value lets the first point through. A kept point at 0 Hz, from which no
    // ratio can be taken, lets the next one through as well.
    double last = -1.0;
    for (int k = 0; k < frequencies.size(); ++k) {
        const double f = frequencies[k];
        if (last <= 0.0 || f >= last * kPlotGroupThinningRatio || k == frequencies.size() - 1) {
            kept.append(k);
            last = f;
        }
    }
    return kept;
}

} // namespace

// Simulation and database may both be null: the settings, preset and model handed on are then null
// too, and no simulation signals are connected. The widgets are made before the connections, and
// the curves before anything is selected.
PlotGroup::PlotGroup(Pxl::CurveSimulation *simulation, Pxl::DbManager *database, SelectedInputSource *designerWindow,
                     QWidget *parent)
    : QWidget(parent), m_simulation(simulation)
{
    // Qt can carry a type through queued signals only once it is registered, so this comes before
    // the connections that pass curve ids.
    Pxl::registerFullCurveIdMetaType();
    setObjectName(QStringLiteral("plotGroup"));
    Pxl::ProjectSettings *settings = database ? database->projectSettings() : nullptr;
    m_control = new PlotGroupControl(simulation ? simulation->workingPreset() : nullptr, designerWindow, this);
    m_picker = new ExtraCurvePicker(database ? database->extraMeasurementModel() : nullptr, simulation, this);
    m_eqPlot = new EqPlot(settings);
    m_eqPlot->setObjectName(QStringLiteral("amplitudePlot"));
    m_phasePlot = new PhasePlot;
    m_phasePlot->setObjectName(QStringLiteral("phasePlot"));
    m_groupDelayPlot = new GroupDelayPlot(settings);
    m_groupDelayPlot->setObjectName(QStringLiteral("groupDelayPlot"));
    m_firPlot = new FirCoeffPlot;
    m_firPlot->setObjectName(QStringLiteral("firPlot"));

    m_busy = new ExtendedBusyAnimation(QStringLiteral("://resources/busy.gif"), this);
    m_busy->setObjectName(QStringLiteral("busyOverlay"));
    m_busy->setExplanation(tr("Recomputing Graphs..."));
    m_busy->setAutoFillBackground(true);
    m_busy->setStyleSheet(PxaGui::WindowStyleSheets::overlay());
    m_busy->hide();
    // setBusy starts this timer and stops it when the work ends. The test of m_busyState in the
    // handler keeps a timeout from raising the overlay when nothing is running any more.
    m_busyDelay = new QTimer(this);
    m_busyDelay->setSingleShot(true);
    m_busyDelay->setInterval(busyOverlayDelayMs);
    connect(m_busyDelay, &QTimer::timeout, this, [this]() {
        if (m_busyState)
            showBusy(true);
    });

    m_accordion = new AccordeonWidget;
    m_accordion->addItem(m_eqPlot, tr("Amplitude"), 1);
    m_accordion->addItem(m_phasePlot, tr("Phase"), 0);
    m_accordion->addItem(m_groupDelayPlot, tr("Group Delay"), 0);
    m_accordion->addItem(m_firPlot, tr("FIR Coeffs"), 0);
    m_accordion->setItemExpanded(m_phasePlot, false);
    m_accordion->setItemExpanded(m_firPlot, false);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(9, 0, 0, 0);
    grid->addWidget(m_control, 0, 0);
    grid->addWidget(m_picker, 1, 0);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("curveErrorLabel"));
    // Error texts come from files and computations: never rich text.
    m_errorLabel->setTextFormat(Qt::PlainText);
    // One line per failed curve, all of them shown in full height; a line
    // wider than the plots is cut, and whole in the tool tip.
    m_errorLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    m_errorLabel->setStyleSheet(QStringLiteral("QLabel {color: rgb(200, 40, 30);}"));
    m_errorLabel->hide();
    m_curvePanelButton = new QPushButton(tr("Curves"), this);
    m_curvePanelButton->setObjectName(QStringLiteral("curvePanelButton"));
    m_curvePanelButton->setCheckable(true);
    m_curvePanelButton->setToolTip(tr("Shows or hides the curve panel beside the plots"));
    m_curvePanelButton->hide();
    auto *plots = new QVBoxLayout;
    plots->setContentsMargins(0, 0, 0, 0);
    plots->addWidget(m_curvePanelButton, 0, Qt::AlignLeft);
    plots->addWidget(m_accordion);
    plots->addWidget(m_errorLabel);
    // The row span of -1 stretches the plots to the bottom edge of the grid, beside both the
    // control and the picker.
    grid->addLayout(plots, 0, 1, -1, 1);
    // The curve panel keeps its own width; the plots take the rest.
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);

    // The three frequency plots get the same minimum distances at the two ends of their bottom
    // axis. The FIR plot is not among them; its x values are times.
    for (QwtPlot *plot : {static_cast<QwtPlot *>(m_eqPlot), static_cast<QwtPlot *>(m_phasePlot),
                          static_cast<QwtPlot *>(m_groupDelayPlot)})
        plot->axisWidget(QwtPlot::xBottom)->setMinBorderDist(60, 50);
    for (QwtPlot *plot : {static_cast<QwtPlot *>(m_eqPlot), static_cast<QwtPlot *>(m_phasePlot),
                          static_cast<QwtPlot *>(m_groupDelayPlot), static_cast<QwtPlot *>(m_firPlot)})
        if (QwtScaleWidget *right = plot->axisWidget(QwtPlot::yRight))
            right->setMargin(1);

    if (simulation) {
        connect(simulation, &Pxl::CurveSimulation::resultInvalidated, this, &PlotGroup::onCurveInvalidated);
        connect(simulation, &Pxl::CurveSimulation::resultCompleted, this, &PlotGroup::onCurveCompleted);
        connect(simulation, &Pxl::CurveSimulation::routingChanged, this, &PlotGroup::onRoutingChanged);
        connect(simulation, &Pxl::CurveSimulation::samplerateChanged, this, &PlotGroup::applyFrequencyRange);
        // Latency changes go straight to the phase plot and redraw nothing here. The values to
        // start from are supplied by rebuildCurveList.
        connect(simulation, &Pxl::CurveSimulation::latencyChanged, m_phasePlot, &PhasePlot::setOutputLatency);
    }
    connect(m_curvePanelButton, &QPushButton::toggled, this, &PlotGroup::placeCurvePanel);
    connect(m_control, &PlotGroupControl::stateChanged, this, &PlotGroup::updateShowState);
    connect(m_control, &PlotGroupControl::currentInputChanged, this, &PlotGroup::onCurrentInputChanged);
    connect(m_control, &PlotGroupControl::currentFreqRangeChanged, this, &PlotGroup::applyFrequencyRange);
    connect(m_picker, &ExtraCurvePicker::curveChanged, this, &PlotGroup::onExtraCurveChanged);

    // The plots need a curve for each id before one can be shown, and the panel needs its list
    // before a selection is made from it.
    createCurves();
    rebuildCurveList();
    // The first selection is the net curve of the current input, provided the plots hold curves
    // for that input.
    const int input = m_control->currentInput();
    if (input >= 0 && input < maxInputs)
        m_control->setShowState({FullCurveId(FullCurveId::Net, FullCurveId::InputSide, input)});
    m_eqPlot->loadRange();
    m_groupDelayPlot->loadRange();
    refreshCurves();
}

void PlotGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCurvePanel();
}

// Decides whether panel and plots fit side by side, on each resize and each click of the button.
// The widths come from size hints rather than current sizes, so hiding the panel does not alter
// the outcome and the layout cannot flip back and forth. If px leaves values unchanged, two axes
// of 50, a panel of 200 with spacing and a left margin of 9 need 220 + 100 + 20 = 340 for the
// plots, so the panel folds below a width of 549.
void PlotGroup::placeCurvePanel()
{
    // QGridLayout::spacing gives -1 when horizontal and vertical spacing differ; the lower limit
    // of 0 keeps that from making the panel count as narrower than it is.
    const int spacing = layout() ? std::max(0, layout()->spacing()) : 0;
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int panel = std::max(m_control->sizeHint().width(), m_picker->sizeHint().width()) + spacing;
    int axes = 0;
    for (const int axis : {int(QwtPlot::yLeft), int(QwtPlot::yRight)}) {
        if (m_eqPlot->axisEnabled(axis))
            axes += m_eqPlot->axisWidget(axis)->sizeHint().width();
    }
    const int needed = PxaGui::px(usableCanvasWidth) + axes + PxaGui::px(20);
    const bool fold = width() - margins.left() - margins.right() - panel < needed;
    m_curvePanelButton->setVisible(fold);
    const bool shown = !fold || m_curvePanelButton->isChecked();
    m_control->setVisible(shown);
    m_picker->setVisible(shown);
    // Where there is no room for both, the unfolded panel takes the plots'
    // place until it is folded again: beside them it would push the group
    // over the pages and squeeze the plots to a strip.
    m_accordion->setVisible(!fold || !m_curvePanelButton->isChecked());
}

// Makes all curves once, in all four plots, so that later changes only show, hide or fill them.
// Eight inputs with four types, six outputs with five types and the extra curve give 32 + 30 + 1 =
// 63 ids.
void PlotGroup::createCurves()
{
    m_allIds.clear();
    for (int i = 0; i < maxInputs; ++i)
        for (int type : {FullCurveId::Sum, FullCurveId::MasterEq, FullCurveId::RoomEq, FullCurveId::Net})
            m_allIds.append(FullCurveId(type, FullCurveId::InputSide, i));
    for (int o = 0; o < maxOutputs; ++o)
        for (int type : {FullCurveId::Measurement, FullCurveId::Iir, FullCurveId::Fir, FullCurveId::NetFilter,
                         FullCurveId::Net})
            m_allIds.append(FullCurveId(type, FullCurveId::OutputSide, o));
    m_allIds.append(ExtraCurvePicker::curveId());
    for (PlotGroupPlot *plot : {static_cast<PlotGroupPlot *>(m_eqPlot), static_cast<PlotGroupPlot *>(m_phasePlot),
                                static_cast<PlotGroupPlot *>(m_groupDelayPlot),
                                static_cast<PlotGroupPlot *>(m_firPlot)})
        plot->createCurves(m_allIds);
}

QList<int> PlotGroup::plottedOutputsOf(int input) const
{
    QList<int> outputs;
    if (!m_simulation)
        return outputs;
    // The simulation may route an input to outputs for which createCurves made no ids; index 6,
    // for example, is left out here so that no caller builds an id the plots do not know.
    for (int o : m_simulation->outputsOfInput(input)) {
        if (o >= 0 && o < maxOutputs)
            outputs.append(o);
        else
            qCDebug(lcDesignerPlots) << "Output" << o << "of input" << input << "is beyond the plots; not offered.";
    }
    return outputs;
}

// Works out which curves the current input can offer, gives them to the panel and carries the
// selection over. With no input selected or no simulation, everything stays as it is. Only the
// panel's selection is changed here; callers run updateShowState afterwards to bring it to the
// plots.
void PlotGroup::rebuildCurveList()
{
    const int input = m_control->currentInput();
    if (input < 0 || !m_simulation)
        return;
    const QList<int> outputs = input < maxInputs ? plottedOutputsOf(input) : QList<int>();
    const bool eq = m_simulation->hasInputEq();
    const bool acoustic = m_simulation->acousticCurvesEnabled();

    // Key -1 groups the input's own curves, and the other keys are output indexes. Acoustic curves
    // are offered only while the simulation has them enabled, EQ curves only with an input EQ; the
    // FIR curve of an output is offered in either case.
    QMultiMap<int, FullCurveId> curves;
    if (input < maxInputs) {
        if (eq) {
            if (acoustic)
                curves.insert(-1, FullCurveId(FullCurveId::Sum, FullCurveId::InputSide, input));
            curves.insert(-1, FullCurveId(FullCurveId::MasterEq, FullCurveId::InputSide, input));
            curves.insert(-1, FullCurveId(FullCurveId::RoomEq, FullCurveId::InputSide, input));
        }
        if (acoustic)
            curves.insert(-1, FullCurveId(FullCurveId::Net, FullCurveId::InputSide, input));
    } else {
        qCDebug(lcDesignerPlots) << "Input" << input << "is beyond the plots; no curves offered.";
    }
    for (int o : outputs) {
        if (acoustic)
            curves.insert(o, FullCurveId(FullCurveId::Measurement, FullCurveId::OutputSide, o));
        if (eq)
            curves.insert(o, FullCurveId(FullCurveId::Iir, FullCurveId::OutputSide, o));
        curves.insert(o, FullCurveId(FullCurveId::Fir, FullCurveId::OutputSide, o));
        if (eq)
            curves.insert(o, FullCurveId(FullCurveId::NetFilter, FullCurveId::OutputSide, o));
        if (acoustic)
            curves.insert(o, FullCurveId(FullCurveId::Net, FullCurveId::OutputSide, o));
    }

    // The old selection has to be read before setCurves hands over the new list. What the panel
    // reports afterwards is the base to which the carried curves are added.
    const QSet<FullCurveId> previous = m_control->showState();
    m_control->setCurves(curves, m_eqPlot);
    QSet<FullCurveId> next = m_control->showState();

    m_phasePlot->setOutputCount(outputs.size());
    for (int o : outputs)
        m_phasePlot->setOutputLatency(o, m_simulation->outputTargetDelay(o));
    updateOutputHeaders();

    // Input curves shown for the previous input stay shown for this one.
    for (const FullCurveId &id : previous) {
        // An output's id does not name an input, so for outputs the state left by setCurves
        // stands.
        if (id.side() != FullCurveId::InputSide)
            continue;
        // The type is kept and the index replaced: with Sum of input 0 shown, a switch to input 2
        // shows Sum of input 2. A type that is not offered now, such as Sum without an input EQ,
        // is dropped.
        const FullCurveId carried(id.type(), FullCurveId::InputSide, input);
        if (curves.values(-1).contains(carried))
            next.insert(carried);
    }
    m_control->setShowState(next);
}

void PlotGroup::updateOutputHeaders()
{
    QList<PlotGroupControl::OutputInfo> info;
    if (m_simulation) {
        const int input = m_control->currentInput();
        if (input >= 0 && input < maxInputs)
            for (int o : plottedOutputsOf(input))
                info.append({m_simulation->outputName(o), m_simulation->isOutputMuted(o)});
    }
    // The list is passed on even when empty, as it is without a simulation or for an input outside
    // 0 to 7, so the panel is told that there are no outputs.
    m_control->setOutputInfo(info);
}

// Makes the panel's selection, with the extra curve added if the picker shows it, the current set.
// The set must be stored before refreshCurves runs, because that is what it walks.
void PlotGroup::updateShowState()
{
    qCDebug(lcDesignerPlots) << "Updating show state...";
    QSet<FullCurveId> shown = m_control->showState();
    if (m_picker->isCurveShown())
        shown.insert(ExtraCurvePicker::curveId());
    for (PlotGroupPlot *plot : {static_cast<PlotGroupPlot *>(m_eqPlot), static_cast<PlotGroupPlot *>(m_phasePlot),
                                static_cast<PlotGroupPlot *>(m_groupDelayPlot),
                                static_cast<PlotGroupPlot *>(m_firPlot)})
        plot->applyShowState(shown);
    m_shownCurves = shown;
    refreshCurves();
}

// Hands the data of all shown curves to the plots again, the extra one from the picker and the
// rest from the simulation. Incomplete curves are requested on the way, which sets the busy state;
// the closing check then ends it only if nothing is outstanding.
void PlotGroup::refreshCurves()
{
    // The loop runs over a copy, so it stays valid even if m_shownCurves is replaced while results
    // are being requested or drawn.
    const QSet<FullCurveId> shown = m_shownCurves;
    for (const FullCurveId &id : shown) {
        if (id.type() == FullCurveId::Extra) {
            showResponse(ExtraCurvePicker::curveId(), m_picker->curve());
            continue;
        }
        if (!m_simulation)
            continue;
        for (int type : m_simulation->curveResultTypes(id))
            showCurveResult(id, type);
    }
    finishIfComplete();
}

// Draws one result of a curve, or asks for a recomputation if it is not finished. Responses fill
// the amplitude, phase and group delay plots, coefficients only the FIR plot. The simulation must
// exist; both callers check that first.
void PlotGroup::showCurveResult(const FullCurveId &id, int type)
{
    if (type == Pxl::CurveSimulation::NotReady || !m_simulation->isCurveComplete(id)) {
        qCDebug(lcDesignerPlots).noquote() << id.toString() << "is not complete. Trigger recomputation.";
        m_simulation->requestRecompute(id);
        setBusy(true);
        return;
    }
    switch (type) {
    case Pxl::CurveSimulation::AcousticResponse:
        showResponse(id, m_simulation->curveResponse(id));
        break;
    case Pxl::CurveSimulation::FilterResponse: {
        const Pxa::SampledCurve response = m_simulation->curveFilterResponse(id);
        // Filter curves and all others use different level conversions. The points go to the plots
        // as they come, without the thinning done in showResponse.
        const Pxa::LevelPhaseCurves curves =
            id.isFilterCurve() ? Pxa::curveToLevelCurves(response) : Pxa::curveToSplCurves(response);
        m_eqPlot->setCurveData(id, curves.frequencies, curves.levels);
        m_phasePlot->setCurveData(id, curves.frequencies, curves.phases);
        // The delay is derived from the unshifted phases made here, so the time offset of the
        // phase plot has no effect on the group delay plot.
        const Pxa::GroupDelayCurve delay = Pxa::groupDelayCurve(curves.frequencies, curves.phases);
        m_groupDelayPlot->setCurveData(id, delay.frequencies, delay.delaysMs);
        break;
    }
    case Pxl::CurveSimulation::FirCoefficients:
        showFirCoefficients(id, m_simulation->curveFirFilter(id), m_simulation->firTiming(id.index()));
        break;
    default:
        break;
    }
}

// Draws a response given on a regular grid. Two separate selections are made, one for levels and
// phases and one for group delays, and the conversion then runs once over the union of the points
// both need.
void PlotGroup::showResponse(const FullCurveId &id, const Pxa::SampledResponse &response)
{
    // The points the thinned curves keep are chosen from the frequencies
    // alone; levels and phases are worked out at those points only (and at
    // the neighbours of the kept group delays), to the same values as over
    // the whole spectrum.
    const int n = int(response.values.n_elem);
    QVector<double> all(n);
    for (int k = 0; k < n; ++k)
        all[k] = Pxa::responseFrequency(k, n, response.grid);
    // A group delay belongs to the gap between two points and is drawn at its middle: 100 and 102
    // Hz give 101 Hz. There are n - 1 gaps, and the lower limit of 0 covers an empty response.
    QVector<double> mids(std::max(n - 1, 0));
    for (int k = 0; k + 1 < n; ++k)
        mids[k] = (all[k] + all[k + 1]) / 2.0;
    const QVector<int> kept = plotGroupThinnedIndexes(all);
    const QVector<int> keptDelays = plotGroupThinnedIndexes(mids);
    QVector<char> wanted(n, 0);
    for (int k : kept)
        wanted[k] = 1;
    // A delay needs the phase at both ends of its gap. Index k + 1 is always in range, since mids
    // is one shorter than the spectrum.
    for (int k : keptDelays)
        wanted[k] = wanted[k + 1] = 1;
    // slot maps a spectrum index to its place among the converted points, -1 meaning not
    // converted. With kept points 0 and 5 and a kept delay at 4, the points are 0, 4, 5 and
    // slot[5] is 2.
    QVector<int> points, slot(n, -1);
    for (int k = 0; k < n; ++k) {
        if (wanted[k]) {
            slot[k] = points.size();
            points.append(k);
        }
    }
    const Pxa::LevelPhaseCurves curves = Pxa::responseToCurvesAt(response.values, response.grid, points);
    QVector<double> frequencies, levels, phases;
    frequencies.reserve(kept.size());
    levels.reserve(kept.size());
    phases.reserve(kept.size());
    for (int k : kept) {
        frequencies.append(all[k]);
        levels.append(curves.levels[slot[k]]);
        phases.append(curves.phases[slot[k]]);
    }
    // Bell points join only the level and phase curves. The delays below still come from grid
    // neighbours, found through slot, which these insertions do not touch.
    addBellPoints(id, response.grid, &frequencies, &levels, &phases);
    m_eqPlot->setCurveData(id, frequencies, levels);
    m_phasePlot->setCurveData(id, frequencies, phases);
    QVector<double> delayFrequencies, delays;
    delayFrequencies.reserve(keptDelays.size());
    delays.reserve(keptDelays.size());
    for (int k : keptDelays) {
        delayFrequencies.append(mids[k]);
        delays.append(Pxa::groupDelayMs(all[k], all[k + 1], curves.phases[slot[k]], curves.phases[slot[k + 1]]));
    }
    m_groupDelayPlot->setCurveData(id, delayFrequencies, delays);
}

void PlotGroup::addBellPoints(const FullCurveId &id, const Pxa::FrequencyGrid &grid, QVector<double> *frequencies,
                              QVector<double> *levels, QVector<double> *phases) const
{
    // A narrow bell lies between the grid's points: its centre and band edges
    // come from the curve the simulation works out at the plot frequencies,
    // which hold them, with the phase advanced by the grid's delay as above.
    const Pxa::DPreset *preset = m_simulation->workingPreset();
    if (!preset || frequencies->isEmpty())
        return;
    const QVector<double> bells = Pxl::bellPlotPoints(*preset, m_simulation->samplerate());
    if (bells.isEmpty())
        return;
    const Pxa::SampledCurve exact = m_simulation->curveFilterResponse(id);
    Pxa::SampledCurve points;
    for (double f : bells) {
        // Only an exact match in the ascending frequencies counts. A bell point that the
        // simulation did not compute, or that lies above the last drawn frequency, is skipped, as
        // are all of them if values and frequencies differ in number.
        const auto at = std::lower_bound(exact.frequencies.cbegin(), exact.frequencies.cend(), f);
        if (at == exact.frequencies.cend() || *at != f || f > frequencies->last()
            || exact.values.size() != exact.frequencies.size())
            continue;
        points.frequencies.append(f);
        // The factor has length 1 and only turns the phase, by 2 pi f t: with a grid delay of 1
        // ms, a point at 250 Hz is advanced by a quarter turn.
        points.values.append(exact.values.at(int(at - exact.frequencies.cbegin()))
                             * std::polar(1.0, 2.0 * M_PI * f * grid.delayMs / 1000.0));
    }
    const Pxa::LevelPhaseCurves bellCurves = Pxa::curveToSplCurves(points);
    for (int k = 0; k < bellCurves.frequencies.size(); ++k) {
        const double f = bellCurves.frequencies.at(k);
        // The point goes in at its sorted place, at the same index in all three lists, so they
        // stay ascending and parallel: 150 Hz between 100 and 200 Hz lands at 1. A frequency
        // already drawn is not added twice.
        const int slot = int(std::lower_bound(frequencies->cbegin(), frequencies->cend(), f) - frequencies->cbegin());
        if (slot < frequencies->size() && frequencies->at(slot) == f)
            continue;
        frequencies->insert(slot, f);
        levels->insert(slot, bellCurves.levels.at(k));
        phases->insert(slot, bellCurves.phases.at(k));
    }
}

// Draws the taps and the window of a filter over time in ms. A null filter empties both curves, so
// the coefficients of an earlier filter do not stay on the plot.
void PlotGroup::showFirCoefficients(const FullCurveId &id, const Pxa::FirFilter *filter,
                                    const Pxl::DelayInSeconds &timing)
{
    if (!filter) {
        m_firPlot->setCurveData(id, {}, {});
        m_firPlot->setWindowCurve(id, {}, {});
        return;
    }
    const arma::fvec &taps = filter->taps();
    const arma::fvec &window = filter->window();
    qCDebug(lcDesignerPlots).noquote() << "Show FIR coeffs" << id.toString() << ", coeffs:" << taps.n_elem
                                       << ", window:" << window.n_elem
                                       << ", delay:" << timing.seconds * timing.sampleRate << "samples";
    const double rate = filter->grid().sampleRate;
    QVector<double> x(int(taps.n_elem));
    QVector<double> y(int(taps.n_elem));
    for (int k = 0; k < x.size(); ++k) {
        // Tap k lies k sample periods after the curve's delay, with the period taken from the
        // filter's own grid: for a delay of 0.002 s and 48000 Hz, tap 48 is drawn at 2 + 1 = 3 ms.
        x[k] = timing.seconds * 1000.0 + k * 1000.0 / rate;
        y[k] = double(taps[arma::uword(k)]);
    }
    QVector<double> w(int(window.n_elem));
    for (int k = 0; k < w.size(); ++k)
        w[k] = double(window[arma::uword(k)]);
    m_firPlot->setCurveData(id, x, y);
    m_firPlot->setWindowCurve(id, x, w);
}

// Index 0 ends the axis at 20 kHz, index 1 at half the sample rate, so 96000 Hz gives 48000 Hz;
// without a simulation it is 24 kHz. Because of index 1 this also runs when the sample rate
// changes. Another index leaves the range alone.
void PlotGroup::applyFrequencyRange()
{
    double upper = 0.0;
    switch (m_control->frequencyRangeIndex()) {
    case 0:
        upper = 20000.0;
        break;
    case 1:
        upper = m_simulation ? m_simulation->samplerate() / 2.0 : 24000.0;
        break;
    default:
        return;
    }
    for (PlotGroupPlot *plot : {static_cast<PlotGroupPlot *>(m_eqPlot), static_cast<PlotGroupPlot *>(m_phasePlot),
                                static_cast<PlotGroupPlot *>(m_groupDelayPlot)})
        plot->setFrequencyRange(upper);
}

// A hidden curve costs no computation: it is passed over here and requested by showCurveResult if
// it is still incomplete when it is shown.
void PlotGroup::onCurveInvalidated(const FullCurveId &id)
{
    if (!m_shownCurves.contains(id) || !m_simulation)
        return;
    qCDebug(lcDesignerPlots).noquote() << "Triggering recomputation of" << id.toString();
    m_simulation->requestRecompute(id);
    setBusy(true);
}

// Draws all results of a curve that has just finished, if it is shown. The Result step tells
// finishIfComplete that an arrival asks, so the last one can end the busy state and announce it
// directly.
void PlotGroup::onCurveCompleted(const FullCurveId &id)
{
    if (!m_shownCurves.contains(id) || !m_simulation)
        return;
    for (int type : m_simulation->curveResultTypes(id))
        showCurveResult(id, type);
    finishIfComplete(FinishStep::Result);
}

bool PlotGroup::allShownCurvesComplete() const
{
    // The extra curve comes from the picker and is never waited for, so a set holding nothing else
    // counts as complete even without a simulation.
    for (const FullCurveId &id : m_shownCurves) {
        if (id.type() == FullCurveId::Extra)
            continue;
        // A result of type 4 counts as not complete.
        if (!m_simulation || !m_simulation->hasCurve(id) || !m_simulation->isCurveComplete(id)
            || m_simulation->curveResultTypes(id).contains(Pxl::CurveSimulation::NotReady))
            return false;
    }
    return true;
}

// The three signs do not change together: m_busyState is set at once, while the overlay and the
// disabling follow only after the delay. A group disabled from elsewhere also counts as busy.
bool PlotGroup::isBusy() const
{
    return m_busyState || m_busy->isVisible() || !isEnabled();
}

// Starts or ends a busy phase. The state and the held replots change at once, the overlay only
// after the timer. Further requests do not restart a running timer, so a stream of them cannot put
// the overlay off. A phase that ends after 100 ms stops the timer before its 150 ms are over, and
// no overlay appears.
void PlotGroup::setBusy(bool busy)
{
    m_busyState = busy;
    // Results that arrive while busy are taken at once but drawn together
    // when the last shown curve is complete, and a burst of results draws
    // each plot once.
    for (PlotGroupPlot *plot : {static_cast<PlotGroupPlot *>(m_eqPlot), static_cast<PlotGroupPlot *>(m_phasePlot),
                                static_cast<PlotGroupPlot *>(m_groupDelayPlot),
                                static_cast<PlotGroupPlot *>(m_firPlot)})
        plot->holdReplots(busy);
    if (busy) {
        if (!m_busy->isBusy() && !m_busyDelay->isActive())
            m_busyDelay->start();
        return;
    }
    m_busyDelay->stop();
    showBusy(false);
}

// Brings overlay and enabled state to the wanted value and touches each only where it differs.
// isVisible is also false while the group itself is not on screen, so setBusy(true) may then be
// passed on more than once.
void PlotGroup::showBusy(bool shown)
{
    if (m_busy->isBusy() != shown || m_busy->isVisible() != shown)
        m_busy->setBusy(shown);
    if (isEnabled() == shown)
        setEnabled(!shown);
}

// Builds the text anew from the shown, complete curves, so a line goes away when its curve is
// hidden, is being recomputed or succeeds.
void PlotGroup::updateErrorTexts()
{
    QStringList lines;
    // A QSet has no dependable order; sorting by side, index and type keeps the lines in the same
    // places from one call to the next.
    QList<FullCurveId> shown = m_shownCurves.values();
    std::sort(shown.begin(), shown.end(), [](const FullCurveId &a, const FullCurveId &b) {
        return std::make_tuple(a.side(), a.index(), a.type()) < std::make_tuple(b.side(), b.index(), b.type());
    });
    for (const FullCurveId &id : qAsConst(shown)) {
        if (id.type() == FullCurveId::Extra || !m_simulation || !m_simulation->hasCurve(id)
            || !m_simulation->isCurveComplete(id))
            continue;
        const QString error = m_simulation->curveErrorText(id);
        if (error.isEmpty())
            continue;
        // Channels are counted from 1 in the text, so output index 0 reads "Out 1".
        const QString channel = id.side() == FullCurveId::OutputSide ? tr("Out %1").arg(id.index() + 1)
                                                                      : tr("In %1").arg(id.index() + 1);
        lines << tr("%1 of %2 cannot be drawn: %3").arg(id.displayName(), channel, error);
    }
    m_errorLabel->setText(lines.join(QLatin1Char('\n')));
    m_errorLabel->setToolTip(m_errorLabel->text());
    m_errorLabel->setVisible(!lines.isEmpty());
}

// The error texts are renewed even while curves are outstanding, so one curve's failure shows
// before the others finish. Once all are complete, the busy state ends and the announcement
// follows, directly or queued.
void PlotGroup::finishIfComplete(FinishStep step)
{
    updateErrorTexts();
    if (!allShownCurvesComplete())
        return;
    // Must be read before setBusy clears it: only a result that ends a running recomputation is
    // announced directly. If an announcement is already queued, that one serves instead, and the
    // end is not announced twice.
    const bool wasBusy = m_busyState;
    setBusy(false);
    // The result that completes a recomputation ends it at once: the group is
    // enabled and the end announced in the same turn, so the repaint that
    // follows comes after the announcement, as any widget update does.
    if (step == FinishStep::Result && wasBusy && !m_completionQueued) {
        emit curveComputationCompleted();
        return;
    }
    // The steps of one change (a rebuild, its show state, the completeness
    // check) announce the end once, in the next turn, if it still holds.
    if (m_completionQueued)
        return;
    // The flag folds repeated calls into one announcement: an input change gets here through
    // refreshCurves and again from its own handler, yet queues one call. Since the group is the
    // context object, Qt drops the call if the group is destroyed first.
    m_completionQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // Cleared before the signal, so that a receiver which changes the shown curves can
            // queue a new announcement. Completeness is tested again because a curve may have been
            // invalidated in the meantime.
            m_completionQueued = false;
            if (allShownCurvesComplete())
                emit curveComputationCompleted();
        },
        Qt::QueuedConnection);
}

// The order counts: updateShowState reads the selection that rebuildCurveList has just made for
// the new input.
void PlotGroup::onCurrentInputChanged()
{
    m_picker->setInputIndex(m_control->currentInput());
    rebuildCurveList();
    updateShowState();
    finishIfComplete();
}

// The input stays the same here, so the picker needs no update, and the input curves that were
// shown remain so if they are still offered.
void PlotGroup::onRoutingChanged()
{
    rebuildCurveList();
    updateShowState();
    finishIfComplete();
}

// The data reaches the plots whether or not the curve is shown; the set of shown curves is left to
// updateShowState.
void PlotGroup::onExtraCurveChanged()
{
    showResponse(ExtraCurvePicker::curveId(), m_picker->curve());
}

// Only the amplitude and group delay plots were given the project settings, so only these two load
// their range again before the curves are redrawn.
void PlotGroup::reloadSettings()
{
    m_eqPlot->loadRange();
    m_groupDelayPlot->loadRange();
    refreshCurves();
}
