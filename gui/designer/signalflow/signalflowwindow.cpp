/*
 * Shows one diagram per input of the preset in a scroll area and keeps the small pictures in the
 * blocks current. rebuild() throws the diagrams away and makes them anew from the preset and the
 * simulation's routing; the refresh methods draw from curve results. A curve that is not complete
 * yet is requested from the simulation, and onResultCompleted() leads back to the drawing. The
 * active component and the disabled types are kept in the window, because the diagrams that show
 * them do not outlive a rebuild.
 */
#include "designer/signalflow/signalflowwindow.h"

#include <QCloseEvent>
#include <exception>
#include <QCoreApplication>
#include <QFrame>
#include <QLayout>
#include <QScrollArea>
#include <QSize>
#include <QStyle>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include "common/utils/screenfit.h"
#include "designer/signalflow/signalflowdiagram1xn.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/curves/curvesimulation.h"
#include "pxl/rules/outputlayout.h"

namespace {

Q_LOGGING_CATEGORY(lcSignalFlowWindow, "gui.designer.signalflow")

const Pxl::FullCurveId signalFlowMasterEqCurve(int input)
{
    return Pxl::FullCurveId(Pxl::FullCurveId::Iir, Pxl::FullCurveId::InputSide, input);
}

const Pxl::FullCurveId signalFlowCrossoverCurve(int output)
{
    return Pxl::FullCurveId(Pxl::FullCurveId::Crossover, Pxl::FullCurveId::OutputSide, output);
}

} // namespace

SignalFlowWindow::SignalFlowWindow(Pxl::CurveSimulation *simulation, Pxa::DPreset *preset, QWidget *parent)
    : QMainWindow(parent), m_simulation(simulation), m_preset(preset)
{
    SignalFlow::registerMetaTypes();
    setWindowTitle(tr("%1 Designer - Signal Flow").arg(QCoreApplication::applicationName()));
    setObjectName(QStringLiteral("signalFlowWindow"));
    // The diagrams in a scroll area: the window is as large as they are, or
    // as the screen allows.
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("signalFlowScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(new QWidget(m_scrollArea));
    setCentralWidget(m_scrollArea);
    // Either pointer may be null: without a simulation no curve pictures are drawn, without a
    // preset rebuild() makes no diagrams.
    if (simulation) {
        connect(simulation, &Pxl::CurveSimulation::routingChanged, this, &SignalFlowWindow::rebuild);
        connect(simulation, &Pxl::CurveSimulation::resultCompleted, this, &SignalFlowWindow::onResultCompleted);
        connect(simulation, &Pxl::CurveSimulation::resultInvalidated, this, &SignalFlowWindow::onResultInvalidated);
    }
    if (preset)
        connect(preset, &Pxa::DPreset::valueChanged, this, &SignalFlowWindow::onValueChanged);
    // Needs the scroll area and its content widget in place. The window is still hidden here, so
    // no pictures are drawn until showEvent().
    rebuild();
    setWindowFlags(Qt::Tool);
}

SignalFlowWindow::~SignalFlowWindow() = default;

int SignalFlowWindow::outputCount() const
{
    // The count is 0 without a preset, so loops over the outputs do not run and their bodies may
    // dereference m_preset.
    return m_preset ? m_preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output")) : 0;
}

int SignalFlowWindow::crossoverKind(const Pxa::DPreset &preset, int output)
{
    const Pxa::TreeItem *item = preset.findItem(Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), output));
    QList<Pxa::TreeItem *> filters;
    QList<Pxa::TreeItem *> firs;
    if (item) {
        filters = item->children(QStringLiteral("filter"));
        firs = item->children(QStringLiteral("crossover-fir"));
    }
    // Two yes/no answers give the kind: active filters with inactive FIRs return 3, the reverse
    // returns 1, both active return 4. The value 2, which crossoverPicture() also accepts, is not
    // produced here.
    const bool filtersOff = Pxa::allInactive(filters);
    const bool firsOff = Pxa::allInactive(firs);
    if (filtersOff && firsOff)
        return 0;
    if (filtersOff)
        return 1;
    if (firsOff)
        return 3;
    return 4;
}

int SignalFlowWindow::limiterType(const Pxa::DPreset &preset, int output)
{
    const Pxa::TIAddr address =
        Pxa::TIAddr::deviceRoot().child(QStringLiteral("output"), output).child(QStringLiteral("limiter-type"));
    return preset.exists(address) ? preset.value(address).toInt() : 0;
}

void SignalFlowWindow::setActiveComponent(const SignalFlow::ComponentId &id)
{
    if (id == m_activeComponent)
        return;
    m_activeComponent = id;
    // Each diagram reports the change, which the relay passes on.
    const QList<SignalFlowDiagram1xn *> diagrams = m_diagrams;
    for (SignalFlowDiagram1xn *diagram : diagrams)
        diagram->setActiveComponent(id);
}

void SignalFlowWindow::setComponentTypeEnabled(int type, bool enabled)
{
    // The set outlives the diagrams; rebuild() applies it to the new ones.
    if (enabled)
        m_disabledTypes.remove(type);
    else
        m_disabledTypes.insert(type);
    for (SignalFlowDiagram1xn *diagram : qAsConst(m_diagrams))
        diagram->setComponentTypeEnabled(type, enabled);
}

void SignalFlowWindow::rebuild()
{
    qDeleteAll(m_diagrams);
    m_diagrams.clear();
    QWidget *central = m_scrollArea->widget();
    // A widget takes a new layout only after its old one is gone, so the old layout is deleted
    // before the next is made.
    delete central->layout();
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);

    for (int i = 0; m_preset && i < m_preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input")); ++i) {
        const QList<int> outputs = m_simulation ? m_simulation->outputsOfInput(i) : QList<int>();
        auto *diagram = new SignalFlowDiagram1xn(central);
        diagram->build(i, outputs, Pxl::inputChannelLabel(*m_preset, i));
        m_diagrams.append(diagram);
        // Set before the signal is connected, so that restoring the selection is not relayed as a
        // change.
        diagram->setActiveComponent(m_activeComponent);
        layout->addWidget(diagram);
        connect(diagram, &AbstractSignalFlowDiagram::activeComponentChanged, this,
                [this, diagram](const SignalFlow::ComponentId &id) { relayActiveComponent(diagram, id); });
    }

    // onResultInvalidated() requests recomputation for the curves in this set and ignores others.
    // The crossover entries depend on the number of outputs, so the set is filled again with each
    // rebuild.
    m_watched.clear();
    m_watched.insert(signalFlowMasterEqCurve(0));
    for (int o = 0; o < outputCount(); ++o)
        m_watched.insert(signalFlowCrossoverCurve(o));

    if (isVisible())
        refreshAllPictures();
    // New diagrams know nothing of earlier setComponentTypeEnabled() calls, so the disabled types
    // are applied again.
    for (int type : qAsConst(m_disabledTypes)) {
        for (SignalFlowDiagram1xn *diagram : qAsConst(m_diagrams))
            diagram->setComponentTypeEnabled(type, false);
    }
    // Sizing waits for the event loop, when the new diagrams are in the layout and the constructor
    // has finished. With this as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, &SignalFlowWindow::fitToDiagrams);
}

void SignalFlowWindow::fitToDiagrams()
{
    QWidget *content = m_scrollArea->widget();
    QSize wanted = content->sizeHint();
    // Room for a scroll bar where the screen cuts the other direction.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize room = PxaGui::availableWindowSize(this);
    // The order matters, as the second test sees the height already enlarged by the first. With a
    // bar of 16, content of 2000 x 790 and room for 1920 x 800, the width is too large, so the
    // height becomes 806; that now exceeds 800, so the width becomes 2016.
    if (wanted.width() > room.width())
        wanted.rheight() += bar;
    if (wanted.height() > room.height())
        wanted.rwidth() += bar;
    PxaGui::resizeWithinScreen(this, wanted);
}

void SignalFlowWindow::relayActiveComponent(SignalFlowDiagram1xn *source, const SignalFlow::ComponentId &id)
{
    m_activeComponent = id;
    for (SignalFlowDiagram1xn *diagram : qAsConst(m_diagrams)) {
        if (diagram == source)
            continue;
        // The other diagrams follow silently; their own signals would come back here and report
        // the same change again.
        const QSignalBlocker blocker(diagram);
        diagram->setActiveComponent(id);
    }
    emit activeComponentChanged(id);
}

SignalFlowPictures::Curve SignalFlowWindow::curveOf(const Pxl::FullCurveId &id) const
{
    SignalFlowPictures::Curve curve;
    if (!m_simulation)
        return curve;
    // The filter response is preferred and the acoustic response is the fallback. With neither, or
    // without a simulation, the curve stays empty.
    const QList<int> types = m_simulation->curveResultTypes(id);
    if (types.contains(Pxl::CurveSimulation::FilterResponse)) {
        const Pxa::SampledCurve sampled = m_simulation->curveFilterResponse(id);
        curve.frequencies = sampled.frequencies;
        curve.values = sampled.values;
    } else if (types.contains(Pxl::CurveSimulation::AcousticResponse)) {
        const Pxa::SampledResponse response = m_simulation->curveResponse(id);
        // Frequencies and values are appended in pairs, so equal indexes in both vectors belong to
        // the same grid point.
        for (arma::uword i = 0; i < response.values.n_elem; ++i) {
            curve.frequencies.append(response.grid.frequencyAt(uint32_t(i)));
            curve.values.append(std::complex<double>(response.values(i)));
        }
    }
    return curve;
}

void SignalFlowWindow::refreshAllPictures()
{
    // Called from events and signals: a failure is logged, never passed on.
    try {
        refreshEqPictures();
        for (int o = 0; o < outputCount(); ++o) {
            refreshLimiterPicture(o, limiterType(*m_preset, o));
            refreshChannelPictures(o);
        }
    } catch (const std::exception &e) {
        qCWarning(lcSignalFlowWindow).noquote() << "Refreshing the signal-flow pictures failed:" << e.what();
    }
}

void SignalFlowWindow::refreshEqPictures()
{
    if (!m_simulation)
        return;
    // rebuild() appends the diagrams in input order, so the position in the list is also the
    // input's index.
    for (int i = 0; i < m_diagrams.size(); ++i) {
        const Pxl::FullCurveId id = signalFlowMasterEqCurve(i);
        if (m_simulation->isCurveComplete(id))
            m_diagrams[i]->setComponentPicture({SignalFlow::ComponentId::MasterRoomEq, i},
                                               SignalFlowPictures::eqPicture(curveOf(id)));
        else
            m_simulation->requestRecompute(id);
    }
}

void SignalFlowWindow::refreshChannelPictures(int output)
{
    if (!m_simulation || !m_preset)
        return;
    const Pxl::FullCurveId id = signalFlowCrossoverCurve(output);
    // The routing may not contain the output's curve yet. Nothing is requested then; a later
    // routingChanged rebuilds the diagrams and tries again.
    if (!m_simulation->hasCurve(id)) {
        qCDebug(lcSignalFlowWindow) << "Output" << output << "not found, routing incomplete..."
                                    << "expecting further updates.";
        return;
    }
    if (!m_simulation->isCurveComplete(id)) {
        // The picture is not drawn now: the completed result returns here through
        // onResultCompleted().
        m_simulation->requestRecompute(id);
        return;
    }
    const QPicture picture = SignalFlowPictures::crossoverPicture(crossoverKind(*m_preset, output), curveOf(id));
    const SignalFlow::ComponentId component{SignalFlow::ComponentId::Crossover, output};
    // An output can be fed by several inputs and then has a block in several diagrams, which share
    // one picture.
    for (SignalFlowDiagram1xn *diagram : qAsConst(m_diagrams)) {
        if (diagram->hasComponent(component))
            diagram->setComponentPicture(component, picture);
    }
}

void SignalFlowWindow::refreshLimiterPicture(int output, int type)
{
    // Depends on the type alone, so it works without a simulation and needs no completed curve.
    const QPicture picture = SignalFlowPictures::limiterPicture(type);
    const SignalFlow::ComponentId component{SignalFlow::ComponentId::Limiter, output};
    for (SignalFlowDiagram1xn *diagram : qAsConst(m_diagrams)) {
        if (diagram->hasComponent(component))
            diagram->setComponentPicture(component, picture);
    }
}

void SignalFlowWindow::onResultCompleted(const Pxl::FullCurveId &id)
{
    // Runs as a slot, and Qt does not support exceptions that leave a slot, so they end here in
    // the log.
    try {
        if (id == signalFlowMasterEqCurve(0))
            refreshEqPictures();
        else if (id.type() == Pxl::FullCurveId::Crossover && id.side() == Pxl::FullCurveId::OutputSide
                 && id.index() >= 0 && id.index() < outputCount())
            refreshChannelPictures(id.index());
    } catch (const std::exception &e) {
        qCWarning(lcSignalFlowWindow).noquote() << "Drawing the picture of" << id.toString() << "failed:" << e.what();
    }
}

void SignalFlowWindow::onResultInvalidated(const Pxl::FullCurveId &id)
{
    // A hidden window requests nothing, which spares the simulation work for pictures nobody sees.
    // showEvent() catches up, since refreshing requests the curves that are incomplete by then.
    if (isVisible() && m_watched.contains(id) && m_simulation)
        m_simulation->requestRecompute(id);
}

void SignalFlowWindow::onValueChanged(const Pxa::TIAddr &address)
{
    // Limiter types are read straight from the preset; crossover pictures follow the simulation's
    // results instead, so other value changes need no handling here.
    if (address.lastTag() != QLatin1String("limiter-type"))
        return;
    const int output = address.indexOfTag(QStringLiteral("output"));
    if (output < 0)
        return;
    refreshLimiterPicture(output, limiterType(*m_preset, output));
}

void SignalFlowWindow::showEvent(QShowEvent *event)
{
    // Catches up on what was skipped while the window was hidden, before the base class handles
    // the event.
    refreshAllPictures();
    QMainWindow::showEvent(event);
    emit visibilityChanged(true);
}

void SignalFlowWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Sent for a close, not for a plain hide(), so a listener that must know of both cannot rely
    // on this signal alone.
    emit visibilityChanged(false);
}
