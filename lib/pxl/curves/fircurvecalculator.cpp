/*
 * Produces an output's FIR and its curve including the pre-FIR delay. compute picks one of three
 * ways: bypass and stored taps install a filter directly and go on to curveStep, while a design
 * runs as a pool job and reaches curveStep through onDesignFinished. Filters carry a serial
 * number, and curveStep compares it with that of the last curve to skip work that would give the
 * same result. The job shares no members with the calculator except the dropped flag, so it can
 * outlive it.
 */
#include "pxl/curves/fircurvecalculator.h"

#include "pxa/dsp/crossoverfirdesign.h"
#include "pxa/dsp/firfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/channelcrossovertarget.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/logcategories.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/rules/delayrules.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <cmath>

namespace Pxl {

FirCurveCalculator::FirCurveCalculator(const CurveCalculatorPtr &source, const QVector<double> &frequencies,
                                       Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress)
    : CurveCalculatorBase(FullCurveId::Fir, channelAddress.isEmpty() ? 0 : sideOf(channelAddress),
                          lastIndexOf(channelAddress), preset)
    , m_preset(preset)
    , m_channelAddress(channelAddress)
    , m_source(source)
    , m_frequencies(frequencies)
    , m_watcher(new QFutureWatcher<FirDesignOutcome>(this))
    , m_dropped(std::make_shared<std::atomic<bool>>(false))
{
    // The channel can take part in two locks, once as each map entry. Both the lock and the
    // partner's FIR are watched, since either one shapes this channel's target. The addresses are
    // those found at construction.
    const int channel = lastIndexOf(channelAddress);
    for (int d = 0; d <= 1; ++d) {
        const Pxa::TIAddr lock = lockEntryFor(preset, channel, d);
        if (!lock.isEmpty()) {
            watchedAddresses.append(lock);
            watchedAddresses.append(partnerFirAddress(preset, lock, d));
        }
    }
    watchedAddresses.append(channelAddress);
    addDependency(source);
    // Connected before a future is set, so that even a job that ends immediately is reported.
    connect(m_watcher, &QFutureWatcherBase::finished, this, &FirCurveCalculator::onDesignFinished);
}

FirCurveCalculator::~FirCurveCalculator()
{
    m_dropped->store(true);
    // The job holds its own copies; it finishes unobserved.
    m_watcher->disconnect(this);
}

// Does the destructor's work early, while others may still hold the calculator. Nothing sets the
// flag back, so a retired calculator starts no further design.
void FirCurveCalculator::retire()
{
    m_dropped->store(true);
    m_watcher->disconnect(this);
    CurveCalculatorBase::retire();
}

// Takes the position of a match as the lock's index, which relies on the locks all having this map
// entry and being returned in index order. If lock 0 maps to outputs 2 and 5, channel 5 finds it
// with d = 0 and channel 2 with d = 1. The first match wins.
Pxa::TIAddr FirCurveCalculator::lockEntryFor(const Pxa::DPreset *preset, int channel, int d)
{
    if (!preset)
        return Pxa::TIAddr();
    const QVariantList values =
        Pxa::valuesMatching(preset, Pxa::TIBA{Pxa::TIAddr{"device", "xover-lock", Pxa::AnyIndex, "output-map", 1 - d}});
    for (int k = 0; k < values.size(); ++k)
        if (values.at(k).toInt() == channel)
            return Pxa::TIAddr{"device", "xover-lock", k};
    return Pxa::TIAddr();
}

// lock must not be empty and preset must not be null; callers check the result of lockEntryFor
// first.
Pxa::TIAddr FirCurveCalculator::partnerFirAddress(const Pxa::DPreset *preset, const Pxa::TIAddr &lock, int d)
{
    const int b = preset->value(Pxa::TIAddr{lock, "output-map", d}).toInt();
    return Pxa::TIAddr{"device", "output", b, "crossover-fir"};
}

std::shared_ptr<Pxa::ChannelCrossoverTarget> FirCurveCalculator::crossoverTargetFor(Pxa::DPreset *preset, int channel)
{
    auto target = std::make_shared<Pxa::ChannelCrossoverTarget>(
        preset, Pxa::TIAddr{"device", "output", channel, "crossover-fir"});
    // With d = 0 the channel is the lock's second entry and its partner lies below; with d = 1 it
    // is the other way round. The two sides share one ratio: for outputs 2 and 5 and a ratio of
    // 0.3, channel 5 gets 0.3 towards its lower partner and channel 2 gets 0.7 towards its upper
    // one.
    for (int d = 0; d <= 1; ++d) {
        const Pxa::TIAddr lock = lockEntryFor(preset, channel, d);
        if (lock.isEmpty() || !preset->value(lock.child(QStringLiteral("overlap-active"))).toBool())
            continue;
        const Pxa::TIAddr partner = partnerFirAddress(preset, lock, d);
        if (!preset->exists(partner))
            continue;
        const double r = preset->value(lock.child(QStringLiteral("overlap-ratio"))).toDouble();
        if (d == 0)
            target->setLowerPartner(partner, r);
        else
            target->setUpperPartner(partner, 1.0 - r);
    }
    return target;
}

bool FirCurveCalculator::isRelevantChange(const Pxa::TIAddr &changedAddress) const
{
    const QString last = changedAddress.lastTag();
    const QString parentLast = changedAddress.parent().lastTag();
    return (changedAddress.containsTag(QStringLiteral("crossover-fir")) && last != QLatin1String("algorithm-id"))
           || (last == QLatin1String("pre-fir-delay") && parentLast == QLatin1String("output"))
           || last == QLatin1String("overlap-active") || last == QLatin1String("overlap-ratio");
}

// Raising the serial makes the next curveStep differ from m_curveSerial, so the emptied curve
// cannot pass as current. Origin None likewise keeps compute from reusing a filter.
void FirCurveCalculator::clearResult()
{
    m_filter.reset();
    m_origin = FilterOrigin::None;
    ++m_filterSerial;
    m_curve = CurvePoints();
    m_latencySamples = -1;
}

void FirCurveCalculator::compute()
{
    const Pxa::TreeItem *node = m_preset->item(m_channelAddress);
    const Pxa::TreeItem *firNode = node->child(QStringLiteral("crossover-fir"));
    const double fs = Pxa::sampleRateOf(m_preset);
    const Pxa::TIAddr preFirAddress = m_channelAddress.child(QStringLiteral("pre-fir-delay"));
    // Stands when the channel has no pre-FIR delay entry: no delay, at the current rate.
    m_preFirDelay = DelayInSeconds{0.0, 20.0, fs};
    if (m_preset->exists(preFirAddress))
        m_preFirDelay = delayInSeconds(*m_preset, preFirAddress, DelaySamples);

    // The input type is looked at only when the FIR is active, so an out-of-range type throws
    // there but goes unnoticed on an inactive FIR.
    bool bypass = !firNode->childValue(QStringLiteral("active")).toBool();
    if (!bypass && node->hasChild(QStringLiteral("inputtype"))) {
        const int t = node->childValue(QStringLiteral("inputtype")).toInt();
        if (t < 0 || t > 25)
            throw Pxa::TreeItemDataOutOfRange(t, QStringLiteral("inputtype"));
        bypass = (t == 16);
    }
    if (bypass) {
        // The rate is part of the test because the filter is built on a grid for that rate.
        if (!(m_filter && m_origin == FilterOrigin::Bypass && m_originRate == fs)) {
            m_filter = Pxa::makeUnitImpulseFir(1, Pxa::FrequencyGrid::withPoints(fs, 8193u));
            ++m_filterSerial;
            m_origin = FilterOrigin::Bypass;
            m_originRate = fs;
        }
        curveStep();
        return;
    }
    const Pxa::FrequencyGrid grid = Pxa::FrequencyGrid::withPoints(fs, 32769u);
    const int algorithmId = firNode->childValue(QStringLiteral("algorithm-id")).toInt();
    if (algorithmId != 0) {
        qCDebug(lcCurves) << "FIR has AlgorithmId:" << algorithmId;
        const Pxa::TreeItem *tapsNode = node->child(QStringLiteral("fir"));
        // An edit elsewhere in the channel leaves the stored taps as they were:
        // their filter (and its response) stays.
        const QVector<float> taps = tapsNode ? Pxa::floatVectorOf(tapsNode->value()) : QVector<float>();
        // Without a taps node nothing is reused, and the filter is requested anew on each
        // computation.
        if (!(tapsNode && m_filter && m_origin == FilterOrigin::StoredTaps && m_originRate == fs
              && m_originTaps == taps)) {
            // Assigned before its origin, rate and taps: if building it throws, the previous
            // filter still matches its description.
            m_filter = Pxa::firFilterFromTreeItem(tapsNode, grid, true);
            ++m_filterSerial;
            m_origin = FilterOrigin::StoredTaps;
            m_originRate = fs;
            m_originTaps = taps;
        }
        curveStep();
        return;
    }

    Pxa::FirDesignParameters params = Pxa::firDesignParametersFromTreeItem(firNode);
    // The measured spectrum's values are worked out by the design job, on the
    // pool, so that the designs of a rebuild do not wait for one another here.
    const DeferredSpectrumPtr measured = m_source->deferredSpectrum();
    // The speaker's own delay beyond the flight time: the pre-FIR delay already
    // gives it back (it is worked out from the same measured delay), so the
    // FIR's own latency is what the target leaves after both; the design's
    // target adds the whole delay of the measurement it equalises.
    const double compensation = m_channelAddress.lastTag() == QLatin1String("output")
                                    ? measuredCompensationMs(*m_preset, lastIndexOf(m_channelAddress)) / 1000.0
                                    : 0.0;
    // Limited to the span from zero to the filter's length. With 1024 taps at 48 kHz the limit is
    // 21.33 ms: a target of 10 ms less 2 ms pre-FIR delay and 0.5 ms compensation gives 7.5 ms,
    // while a target of 30 ms is cut from 27.5 to 21.33 ms.
    params.targetDelay = std::max(
        0.0, std::min(double(params.taps) / fs, params.targetDelay - m_preFirDelay.seconds - compensation));
    // Added after the limit, so the sum may exceed the filter's length. The 7.5 ms above become 11
    // ms with 0.5 ms compensation and a measurement delay of 3 ms.
    if (params.equalizeMeasurement)
        params.targetDelay += compensation + measured->grid().delayMs / 1000.0;
    std::shared_ptr<const Pxa::ChannelCrossoverTarget> target = crossoverTargetFor(m_preset, lastIndexOf(m_channelAddress));
    std::shared_ptr<std::atomic<bool>> dropped = m_dropped;
    // Captures copies and shared pointers but not this, because the calculator may be gone before
    // the job ends. compute returns without a result; completion is reported from
    // onDesignFinished.
    m_watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [measured, params, target, grid, dropped]() {
        FirDesignOutcome outcome;
        // A calculator dropped before its job started wants no design.
        if (dropped->load()) {
            outcome.error = QStringLiteral("The design was dropped");
            return outcome;
        }
        try {
            // A standard exception while working out the measurement is caught inside record, so
            // the design then receives a spectrum without values.
            const Pxa::SampledResponse &spectrum = measured->record();
            outcome.filter = std::shared_ptr<Pxa::FirFilter>(
                Pxa::designCrossoverFir(spectrum.values, spectrum.grid, params, *target, grid).release());
        } catch (const Pxa::Exception &e) {
            outcome.error = e.message();
        } catch (const std::exception &e) {
            outcome.error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            outcome.error = QStringLiteral("Unknown error in the FIR design");
        }
        return outcome;
    }));
}

// A null filter is what marks a failure. Origin Designed matches neither reuse test in compute, so
// a later computation designs again.
void FirCurveCalculator::onDesignFinished()
{
    const FirDesignOutcome outcome = m_watcher->future().result();
    if (!outcome.filter) {
        failComputation(outcome.error);
        return;
    }
    m_filter = outcome.filter;
    ++m_filterSerial;
    m_origin = FilterOrigin::Designed;
    curveStep();
}

void FirCurveCalculator::curveStep()
{
    // The filter, the delay and the frequencies are all the curve depends on. Completion is still
    // announced, since a computation was started and has to end.
    if (m_curveSerial == m_filterSerial && m_curveDelay == m_preFirDelay.seconds
        && m_curve.frequencies == m_frequencies) {
        notifyCompleted();
        return;
    }
    // Describes the filter alone, without the pre-FIR delay; a centroid of 511.6 gives 512.
    m_latencySamples = int(std::lround(m_filter->energyCentroid()));
    CurvePoints points;
    points.frequencies = m_frequencies;
    points.response.resize(m_frequencies.size());
    for (int k = 0; k < m_frequencies.size(); ++k) {
        const double f = m_frequencies[k];
        // The delay enters as a phase turn: at 250 Hz, 1 ms is a quarter period, so the response
        // is multiplied by -i.
        points.response[k] = m_filter->responseAt(2.0 * M_PI * f)
                             * std::exp(std::complex<double>(0.0, -2.0 * M_PI * f * m_preFirDelay.seconds));
    }
    m_curve = points;
    m_curveSerial = m_filterSerial;
    m_curveDelay = m_preFirDelay.seconds;
    notifyCompleted();
}

// Evaluates the filter directly at the grid's frequencies instead of interpolating m_curve.
// Without a filter the result has no values, which callers have to expect.
Pxa::SampledResponse FirCurveCalculator::responseOnGrid(const Pxa::FrequencyGrid &grid) const
{
    Pxa::SampledResponse out;
    if (!m_filter)
        return out;
    out.grid = grid;
    const QVector<double> frequencies = gridFrequencies(grid);
    out.values.set_size(arma::uword(frequencies.size()));
    for (int i = 0; i < frequencies.size(); ++i) {
        const double f = frequencies[i];
        out.values[i] = std::complex<float>(m_filter->responseAt(2.0 * M_PI * f)
                                            * std::exp(std::complex<double>(0.0, -2.0 * M_PI * f * m_preFirDelay.seconds)));
    }
    return out;
}

} // namespace Pxl
