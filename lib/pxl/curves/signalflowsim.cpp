/*
 * Builds the graph of curve calculators for a preset and answers questions about their results by
 * curve id. rebuild() derives from the input types which outputs belong to each input, then
 * buildCalculators() creates a chain per routed output and joins the outputs into a sum and a
 * total per input. Changes of routing, sample rate or bell points replace the whole graph, so
 * calculators must not be kept by callers across a rebuild. Signals from the calculators are
 * passed on under their ids, and FIR calculators are restarted as soon as they are invalidated.
 * The result getters give empty values until the calculator is complete.
 */
#include "pxl/curves/signalflowsim.h"

#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxl/curves/crossovercurvecalculator.h"
#include "pxl/curves/fircurvecalculator.h"
#include "pxl/curves/firsourcecurvecalculator.h"
#include "pxl/curves/iircurvecalculator.h"
#include "pxl/curves/measurementcurvecalculator.h"
#include "pxl/curves/netfiltercurvecalculator.h"
#include "pxl/curves/outputcurvecalculator.h"
#include "pxl/curves/sumcurvecalculator.h"
#include "pxl/curves/totalcurvecalculator.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"

#include <QMap>
#include <QSet>

namespace Pxl {

SignalFlowSim::SignalFlowSim(Pxa::DPreset *preset, MeasurementListModel *measurementModel, QObject *parent)
    : CurveSimulation(parent)
    , m_preset(preset)
    , m_measurementModel(measurementModel)
{
    // Queued connections copy their arguments, which Qt can do only for registered types, so this
    // comes before the connects.
    registerFullCurveIdMetaType();
    qRegisterMetaType<Pxa::TIAddr>();
    qRegisterMetaType<Pxa::ChangeType>("Pxa::ChangeType");
    if (preset) {
        connect(preset, &Pxa::DPreset::presetChanged, this, &SignalFlowSim::rebuild);
        // Queued, so the graph is rebuilt from the event loop and not in the middle of the edit
        // that changes the tree. By then the tree may have changed further; the slot therefore
        // uses the address only to decide what to do.
        connect(preset, &Pxa::DPreset::structureChanged, this, &SignalFlowSim::onStructureChanged,
                Qt::QueuedConnection);
        connect(preset, &Pxa::DPreset::valueChanged, this, &SignalFlowSim::onValueChanged);
    }
    // rebuild() returns early without a preset, so the frequencies are set here for that case too.
    updateFrequencies();
    rebuild();
}

SignalFlowSim::~SignalFlowSim()
{
    dropCalculators();
}

// Safe order for listeners: routingChanged comes last, when the new calculators can already be
// looked up, whereas samplerateChanged comes while the old ones are still registered.
void SignalFlowSim::rebuild()
{
    m_routing.clear();
    if (!m_preset) {
        dropCalculators();
        emit routingChanged();
        return;
    }
    // A preset without input types is treated as having a single input of type 0, with all its
    // outputs of type 0 as well.
    const bool hasInputTypes = m_preset->exists(Pxa::TIAddr{"device", "input", 0, "inputtype"});
    const QVector<int> inputTypes =
        hasInputTypes ? intValuesAt(*m_preset, Pxa::TIBA{Pxa::TIAddr{"device", "input", Pxa::AnyIndex, "inputtype"}})
                      : QVector<int>{0};
    QVector<int> outputTypes;
    if (hasInputTypes)
        outputTypes = intValuesAt(*m_preset, Pxa::TIBA{Pxa::TIAddr{"device", "output", Pxa::AnyIndex, "inputtype"}});
    else
        outputTypes = QVector<int>(m_preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output")), 0);
    // An output belongs to an input when its type is in the input's family, so it may appear under
    // several inputs or none. With output types 1, 2, 1 and a family of just 1, the input gets
    // outputs 0 and 2. An input without a match still gets an entry with an empty list.
    for (int i = 0; i < inputTypes.size(); ++i) {
        const QSet<int> family = userInputIdFamily(inputTypes.at(i));
        QList<int> outputs;
        for (int o = 0; o < outputTypes.size(); ++o)
            if (family.contains(outputTypes.at(o)))
                outputs.append(o);
        m_routing.insert(i, outputs);
    }
    const double fs = Pxa::sampleRateOf(m_preset);
    const bool newRate = fs != m_sampleRate;
    // Stored before updateFrequencies(), which computes the plot points from this member.
    m_sampleRate = fs;
    updateFrequencies();
    if (newRate)
        emit samplerateChanged();
    buildCalculators();
    emit routingChanged();
}

void SignalFlowSim::updateFrequencies()
{
    m_frequencies = plotFrequencies(m_preset.data(), m_sampleRate);
}

void SignalFlowSim::followBellPoints()
{
    // A bell moved, narrowed or switched on needs its points in every curve
    // that holds it: the graph is built again over the new frequencies.
    if (m_preset && plotFrequencies(m_preset.data(), m_sampleRate) != m_frequencies)
        rebuild();
}

void SignalFlowSim::dropCalculators()
{
    // The old calculators say nothing more to this object; their design jobs
    // that have not started are skipped, running ones finish unobserved.
    for (const CurveCalculatorPtr &calculator : qAsConst(m_calculators))
        calculator->retire();
    m_calculators.clear();
}

// Calculators are created from the source onwards, because each takes the ones it depends on in
// its constructor: measurement, FIR source, FIR and output, then the sums and totals of the
// inputs.
void SignalFlowSim::buildCalculators()
{
    dropCalculators();
    QList<int> outputs;
    // An output shared by two inputs must get one chain only; a second would have the same ids and
    // retire the first.
    for (auto it = m_routing.cbegin(); it != m_routing.cend(); ++it)
        for (int o : it.value())
            if (!outputs.contains(o))
                outputs.append(o);
    std::sort(outputs.begin(), outputs.end());

    Pxa::DPreset *preset = m_preset.data();
    MeasurementListModel *measurements = m_measurementModel.data();
    QMap<int, CurveCalculatorPtr> outputCalculators;
    for (int o : qAsConst(outputs)) {
        const Pxa::TIAddr a{"device", "output", o};
        auto m = makeCurveCalculator<MeasurementCurveCalculator>(
            measurements, preset, a.child(QStringLiteral("measurement-id")),
            Pxa::TIAddr{"device", "measurement-mic-distance"});
        auto s = makeCurveCalculator<FirSourceCurveCalculator>(m, m_frequencies, preset, a, measurements);
        auto f = makeCurveCalculator<FirCurveCalculator>(s, m_frequencies, preset, a);
        auto out = makeCurveCalculator<OutputCurveCalculator>(s, f, m_frequencies, preset, a);
        auto iir = makeCurveCalculator<IirCurveCalculator>(m_frequencies, preset, a, int(FullCurveId::Iir));
        // The net filter is taken along the path from input 0 for every output, also for those
        // routed to other inputs.
        auto net = makeCurveCalculator<NetFilterCurveCalculator>(f, preset, a, Pxa::inputAddress(0));
        auto xo = makeCurveCalculator<CrossoverCurveCalculator>(f, preset, a);
        for (const CurveCalculatorPtr &c : {CurveCalculatorPtr(m), CurveCalculatorPtr(s), CurveCalculatorPtr(f),
                                            CurveCalculatorPtr(out), CurveCalculatorPtr(iir), CurveCalculatorPtr(net),
                                            CurveCalculatorPtr(xo)})
            registerCalculator(c);
        // Kept by output index so that the sums below can share these calculators.
        outputCalculators.insert(o, out);
    }
    QList<int> inputs = m_routing.keys();
    std::sort(inputs.begin(), inputs.end());
    for (int i : qAsConst(inputs)) {
        const Pxa::TIAddr b = Pxa::inputAddress(i);
        QList<CurveCalculatorPtr> sources;
        for (int o : m_routing.value(i))
            sources.append(outputCalculators.value(o));
        auto sum = makeCurveCalculator<SumCurveCalculator>(sources, m_frequencies, preset, i);
        auto total = makeCurveCalculator<TotalCurveCalculator>(sum, m_frequencies, preset, b);
        registerCalculator(sum);
        registerCalculator(total);
        // Outputs have an Iir curve too; the side taken from the channel address has to tell the
        // ids apart, since registering an equal id retires the earlier calculator.
        for (int mode : {int(FullCurveId::MasterEq), int(FullCurveId::RoomEq), int(FullCurveId::Iir)})
            registerCalculator(makeCurveCalculator<IirCurveCalculator>(m_frequencies, preset, b, mode));
    }
}

// Keeps one calculator per id. The one it replaces is retired first, as others may still hold it
// as a source after it leaves the map.
void SignalFlowSim::registerCalculator(const CurveCalculatorPtr &calculator)
{
    const FullCurveId id = calculator->id();
    auto old = m_calculators.find(id);
    if (old != m_calculators.end())
        old.value()->retire();
    m_calculators.insert(id, calculator);
    connect(calculator.get(), &CurveCalculator::resultInvalidated, this, &SignalFlowSim::onCalculatorInvalidated);
    connect(calculator.get(), &CurveCalculator::resultCompleted, this, &SignalFlowSim::onCalculatorCompleted);
}

// FIRs are recomputed without being asked, while other curves wait for a request. The flag marks
// that a round of FIR designs is open, to be closed by onCalculatorCompleted().
void SignalFlowSim::onCalculatorInvalidated(const FullCurveId &id)
{
    emit resultInvalidated(id);
    if (id.type() == FullCurveId::Fir) {
        m_firsPending = true;
        const CurveCalculatorPtr calculator = m_calculators.value(id);
        if (calculator)
            calculator->requestRecompute();
    }
}

void SignalFlowSim::onCalculatorCompleted(const FullCurveId &id)
{
    // The flag makes allFirsCompleted fire once per round. It is cleared before the signal, so a
    // listener that invalidates a FIR opens a new round that is not lost. The signal comes ahead
    // of the last FIR's own resultCompleted.
    if (id.type() == FullCurveId::Fir && m_firsPending && allFirsComplete()) {
        m_firsPending = false;
        emit allFirsCompleted();
    }
    emit resultCompleted(id);
}

// Looks only at the outputs of input 0. If these are 0 and 2 and only FIR 0 is complete, the
// answer is false; with no outputs there it is true.
bool SignalFlowSim::allFirsComplete() const
{
    for (int o : m_routing.value(0)) {
        const CurveCalculatorPtr calculator = m_calculators.value(FullCurveId(FullCurveId::Fir, 1, o));
        if (!calculator || calculator->status() != CurveCalculator::Complete)
            return false;
    }
    return true;
}

// Null until the FIR is complete. The plain pointer does not keep the filter alive, so it should
// be used at once and not stored.
const Pxa::FirFilter *SignalFlowSim::outputFir(int output) const
{
    return firFilter(FullCurveId(FullCurveId::Fir, 1, output));
}

void SignalFlowSim::onStructureChanged(const Pxa::TIAddr &address, Pxa::ChangeType, const Pxa::TIAddr &child)
{
    // Nodes added or removed directly below the device can change the routing, so the graph is
    // rebuilt. An EQ band elsewhere matters only if it alters the plot frequencies.
    if (address == Pxa::TIAddr::deviceRoot())
        rebuild();
    else if (child.lastTag() == QLatin1String("eq"))
        followBellPoints();
}

void SignalFlowSim::onValueChanged(const Pxa::TIAddr &address)
{
    const QString last = address.lastTag();
    // The new delay is only announced here; neither routing nor plot points depend on it, so the
    // graph stays.
    if (last == QLatin1String("target-delay") && address.containsTag(QStringLiteral("crossover-fir"))) {
        emit latencyChanged(address.indexOfTag(QStringLiteral("output")), m_preset->value(address).toDouble());
        return;
    }
    if (last == QLatin1String("inputtype") || last == QLatin1String("samplerate")) {
        rebuild();
        return;
    }
    // Of a band's values only these can move the plot points. The address must have the form
    // device, channel, eq, value, such as device, output 1, eq 3, quality; an "active" of another
    // node is passed over.
    const bool bandPoint = last == QLatin1String("frequency") || last == QLatin1String("quality")
                           || last == QLatin1String("eqtype") || last == QLatin1String("active");
    if (bandPoint && address.size() == 4 && address.at(2).tag == QLatin1String("eq"))
        followBellPoints();
}

bool SignalFlowSim::hasCurve(const FullCurveId &id) const
{
    return m_calculators.contains(id);
}

bool SignalFlowSim::isComplete(const FullCurveId &id) const
{
    const CurveCalculatorPtr calculator = m_calculators.value(id);
    return calculator && calculator->status() == CurveCalculator::Complete;
}

void SignalFlowSim::requestRecompute(const FullCurveId &id)
{
    const CurveCalculatorPtr calculator = m_calculators.value(id);
    if (calculator)
        calculator->requestRecompute();
}

QList<CurveResultKind> SignalFlowSim::resultKinds(const FullCurveId &id) const
{
    const CurveCalculatorPtr calculator = m_calculators.value(id);
    return calculator ? calculator->resultKinds() : QList<CurveResultKind>();
}

// Gives null for an unknown id as well as for an unfinished calculator, which the getters below
// turn into an empty result. The shared pointer keeps the calculator alive while it is read, even
// if the graph is replaced meanwhile.
CurveCalculatorPtr SignalFlowSim::completeCalculator(const FullCurveId &id) const
{
    const CurveCalculatorPtr calculator = m_calculators.value(id);
    if (!calculator || calculator->status() != CurveCalculator::Complete)
        return CurveCalculatorPtr();
    return calculator;
}

Pxa::SampledResponse SignalFlowSim::spectrum(const FullCurveId &id) const
{
    const CurveCalculatorPtr calculator = completeCalculator(id);
    return calculator ? calculator->spectrum() : Pxa::SampledResponse();
}

CurvePoints SignalFlowSim::curve(const FullCurveId &id) const
{
    const CurveCalculatorPtr calculator = completeCalculator(id);
    return calculator ? calculator->curve() : CurvePoints();
}

Pxa::SampledResponse SignalFlowSim::responseOnGrid(const FullCurveId &id, const Pxa::FrequencyGrid &grid) const
{
    const CurveCalculatorPtr calculator = completeCalculator(id);
    return calculator ? calculator->responseOnGrid(grid) : Pxa::SampledResponse();
}

const Pxa::FirFilter *SignalFlowSim::firFilter(const FullCurveId &id) const
{
    const CurveCalculatorPtr calculator = completeCalculator(id);
    return calculator ? calculator->firFilter() : nullptr;
}

// Gives -1 when the FIR is not complete or the id belongs to another kind of calculator, so 0
// remains a real latency.
int SignalFlowSim::firLatency(const FullCurveId &id) const
{
    const auto fir = std::dynamic_pointer_cast<FirCurveCalculator>(completeCalculator(id));
    return fir ? fir->latencySamples() : -1;
}

// Read at any status, unlike the results, so that the text can be had from a calculator that is
// not complete.
QString SignalFlowSim::errorText(const FullCurveId &id) const
{
    const CurveCalculatorPtr calculator = m_calculators.value(id);
    return calculator ? calculator->errorText() : QString();
}

DelayInSeconds SignalFlowSim::preFirDelay(int output) const
{
    // Taken from the map directly, so the delay is available before the FIR design is complete.
    const auto fir = std::dynamic_pointer_cast<FirCurveCalculator>(
        m_calculators.value(FullCurveId(FullCurveId::Fir, 1, output)));
    return fir ? fir->preFirDelay() : DelayInSeconds{0.0, 20.0, m_sampleRate};
}

double SignalFlowSim::targetDelay(int output) const
{
    return m_preset->item(Pxa::TIAddr{"device", "output", output, "crossover-fir", "target-delay"})->value().toDouble();
}

bool SignalFlowSim::isOutputMuted(int output) const
{
    if (!m_preset)
        return false;
    const Pxa::TreeItem *item = m_preset->findItem(Pxa::TIAddr{"device", "output", output, "mute"});
    // An output without a mute node, or with a value that is no bool, counts as not muted.
    return item && item->value().canConvert<bool>() && item->value().toBool();
}

// Counts the preset's input nodes, not the routed inputs: without input types the routing holds
// just one, however many nodes there are.
int SignalFlowSim::inputCount() const
{
    return m_preset ? m_preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input")) : 0;
}

QString SignalFlowSim::outputLabel(int output) const
{
    return m_preset ? outputChannelLabel(*m_preset, output) : QString();
}

// Asks what the preset's description allows, so the answer is true even while no input has an EQ
// band.
bool SignalFlowSim::hasInputEq() const
{
    return m_preset && m_preset->description()
           && m_preset->description()->maxChildCount(QStringLiteral("input"), QStringLiteral("eq")) > 0;
}

} // namespace Pxl

namespace Pxl {

Pxa::DPreset *SignalFlowSim::workingPreset() const
{
    return m_preset.data();
}

// Gives 0.0 when the preset or the node is missing, which a caller cannot tell from a delay set to
// 0.
double SignalFlowSim::outputTargetDelay(int output) const
{
    const Pxa::TreeItem *item =
        m_preset ? m_preset->findItem(Pxa::TIAddr{"device", "output", output, "crossover-fir", "target-delay"}) : nullptr;
    return item ? item->value().toDouble() : 0.0;
}

// Works before the curve is complete, since the kinds depend on the calculator and not on its
// result; an unknown id gives an empty list.
QList<int> SignalFlowSim::curveResultTypes(const FullCurveId &id) const
{
    QList<int> types;
    for (CurveResultKind kind : resultKinds(id))
        types.append(int(kind));
    return types;
}

// Goes through curve(), so an unknown or unfinished curve gives an empty one here too.
Pxa::SampledCurve SignalFlowSim::curveFilterResponse(const FullCurveId &id) const
{
    const CurvePoints points = curve(id);
    Pxa::SampledCurve out;
    out.frequencies = points.frequencies;
    out.values = points.response;
    return out;
}

} // namespace Pxl
