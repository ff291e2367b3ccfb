/*
 * Computes level curves in dB, per band or per single frequency, at one point or as a weighted sum
 * over many points. The two averaged functions return a future at once: they copy their inputs
 * into a shared run and queue one task per band, or per block of points, on the global thread
 * pool. The task that counts the run down to zero puts the curve together and finishes the future.
 * Parts of the sound already evaluated for an earlier curve are taken from the kept parts where a
 * speaker still evaluates the same. Tasks of a cancelled run skip the work but still count down.
 */
#include "pxl/soundfield/bandlevels.h"

#include <QDebug>
#include <QFutureInterface>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <complex>
#include <exception>
#include <mutex>
#include <memory>
#include <utility>
#include <vector>

#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxa/acoustics/splmap.h"

#include "pxl/acoustics/channeldspmodel.h"
#include "pxl/core/logcategories.h"
#include "pxl/soundfield/curvebandforms.h"
#include "pxl/soundfield/keptspectrumparts.h"

namespace Pxl {

// Works in the calling thread, band after band from 0, until a band reaches 20000 Hz or the band
// type has no more frequencies.
QVector<QPointF> bandLevelsAt(const Pxa::AudioSystem &audioSystem, const Pxa::Point &point,
                              Pxa::Din::BandType bandType)
{
    QVector<QPointF> levels;
    for (int band = 0;; ++band) {
        const QVector<double> frequencies = Pxa::Din::bandFrequencies(bandType, band);
        // Past the last band of the system: done (the first band always counts).
        if (frequencies.isEmpty() && band > 0)
            break;
        const std::vector<double> omegas = toAngular(std::vector<double>(frequencies.begin(), frequencies.end()));
        // An empty band 0 still adds its point, so the result holds at least one.
        levels.append(
            QPointF(Pxa::Din::bandCentreFrequency(bandType, band), audioSystem.splAt(omegas, point)));
        // The band that reaches 20000 Hz is already in the curve when this ends the loop. The
        // empty test has to come first, as last() needs a non-empty list; it is true only for band
        // 0.
        if (frequencies.isEmpty() || frequencies.last() >= 20000.0)
            break;
    }
    return levels;
}

namespace {

// What the band tasks of one curve share.
struct BandCurveRun
{
    QFutureInterface<QVector<QPointF>> result;
    std::shared_ptr<CurveBandForms> forms;
    // Null when nothing is to be reused or kept; the bands then go through Pxa::splMap.
    std::shared_ptr<KeptSpectrumParts> kept;
    QVector<CurveBand> bands;
    std::vector<Pxa::Point> points;
    // One per point. The weighted levels are summed without dividing, so an average needs weights
    // that sum to 1: levels 80 and 84 with weights 0.5 and 0.5 give 82.
    std::vector<double> weights;
    // One slot per band, sized before the tasks start. A task writes only its own slot, so no lock
    // is needed.
    std::vector<double> levels;
    // Tasks still to end. The atomic countdown also makes the slots written by the other tasks
    // visible to the last one.
    std::atomic<int> remaining{0};
    std::atomic<int> done{0};
};

// The points' levels in the band, as Pxa::splMap gives them (the speakers'
// parts summed in the same groups: the same numbers), each speaker's parts
// taken from those kept of the points in the band where the speaker
// evaluates as the kept one, and kept for the next curve (within the kept
// parts' memory).
std::vector<double> keptBandLevels(const Pxa::PrecomputedBandAudioSystem &form,
                                   const std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> &shared,
                                   quint64 model, const std::vector<Pxa::Point> &points, KeptSpectrumParts &kept)
{
    const std::vector<double> &omegas = form.bands().frequencies;
    const std::size_t speakers = form.system().speakers().size();
    const std::size_t count = points.size();
    const std::size_t c = form.coherentCount();
    // Holding the pointer keeps the earlier parts alive here even if the store drops them
    // meanwhile.
    const std::shared_ptr<const SpectrumCurveParts> before = kept.find(points, omegas);
    // Band parts have one entry per speaker, while those of a spectrum curve have one per group of
    // speakers. The flag and the two counts make sure that index s means a single speaker in both
    // forms.
    const bool comparable = before && before->band && before->form && before->groups.size() == speakers
                            && before->form->system().speakers().size() == speakers;
    // Per speaker and point one incoherent value, and a real and an imaginary one per coherent
    // frequency. With 10 speakers, 100 points and 3 coherent frequencies: 10 * 100 * 7 * 8 = 56000
    // bytes.
    const std::size_t bytes = speakers * count * (1 + 2 * c) * sizeof(double);
    // Stays null when the parts would exceed the limit for one curve; the levels are then computed
    // all the same, and nothing is kept.
    std::shared_ptr<SpectrumCurveParts> after;
    if (bytes <= kept.maxCurveBytes()) {
        after = std::make_shared<SpectrumCurveParts>();
        after->form = shared;
        after->model = model;
        after->band = true;
    }
    std::vector<double> incoherent(count, 0.0), groupIncoherent(count), part(count);
    std::vector<std::complex<double>> sums(count * c), groupSums(count * c), coherent(count * c);
    std::size_t reused = 0;
    for (std::size_t s = 0; s < speakers; ++s) {
        // The parts summed in groups, as Pxa::splMap sums them.
        using Form = Pxa::PrecomputedBandAudioSystem;
        const std::size_t group = s / Form::kSpeakerGroupSize;
        // The first speaker of a group starts it from zero, as the buffers still hold the previous
        // group's sums.
        if (s == Form::firstSpeakerOfGroup(group, speakers)) {
            std::fill(groupIncoherent.begin(), groupIncoherent.end(), 0.0);
            std::fill(groupSums.begin(), groupSums.end(), std::complex<double>(0.0, 0.0));
        }
        std::shared_ptr<const SpectrumCurveParts::GroupSums> parts;
        // Speakers are compared at the same index, so one that changed its place in the list is
        // compared with the one that stood there before.
        if (comparable && form.evaluatesAs(s, *before->form, s)) {
            parts = before->groups[s];
            std::copy(parts->re.begin(), parts->re.end(), part.begin());
            // The kept im list holds the complex sums as pairs, real part first: entry 7 lies at
            // 14 and 15. The re list holds the incoherent parts instead.
            for (std::size_t e = 0; e < count * c; ++e)
                coherent[e] = {parts->im[2 * e], parts->im[2 * e + 1]};
            ++reused;
        } else {
            form.speakerParts(points.data(), count, s, part.data(), coherent.data());
            if (after) {
                auto evaluated = std::make_shared<SpectrumCurveParts::GroupSums>();
                // Copied, not moved: the buffer is still added to the group below and filled again
                // for the next speaker.
                evaluated->re = part;
                evaluated->im.resize(2 * count * c);
                for (std::size_t e = 0; e < count * c; ++e) {
                    evaluated->im[2 * e] = coherent[e].real();
                    evaluated->im[2 * e + 1] = coherent[e].imag();
                }
                parts = evaluated;
            }
        }
        // Reused parts are pushed too, sharing their memory with the earlier curve, so that the
        // list keeps one entry per speaker in speaker order.
        if (after)
            after->groups.push_back(parts);
        Form::addParts(count, c, part.data(), coherent.data(), groupIncoherent.data(), groupSums.data());
        // When the next speaker would start another group, this group's sums are complete and go
        // into the totals once. Adding speakers straight into the totals would round differently
        // and break the match with Pxa::splMap.
        if (s + 1 == Form::firstSpeakerOfGroup(group + 1, speakers))
            Form::addParts(count, c, groupIncoherent.data(), groupSums.data(), incoherent.data(), sums.data());
    }
    kept.countGroups(reused, speakers - reused);
    // Handed over only now that each speaker has its entry, so that another curve doesn't find a
    // half-filled list.
    if (after)
        kept.keep(points, omegas, after, bytes);
    std::vector<double> levels(count);
    for (std::size_t i = 0; i < count; ++i)
        levels[i] = form.levelOfParts(incoherent[i], sums.data() + i * c);
    return levels;
}

// Runs on a pool thread for band n. Whichever task ends last, not the one of the last band,
// reports the curve.
void runCurveBand(const std::shared_ptr<BandCurveRun> &run, int n)
{
    if (!run->result.isCanceled()) {
        // Read through const access: the tasks share the list, and a non-const
        // index would detach it on several threads at once.
        const std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> form = run->forms->form(run->bands.at(n).band);
        const std::vector<double> levels =
            run->kept ? keptBandLevels(*form, form, run->forms->model(), run->points, *run->kept)
                      : Pxa::splMap(*form, run->points);
        // Summed in point order, as the points' curves add up one by one.
        double sum = 0.0;
        for (std::size_t i = 0; i < levels.size(); ++i)
            sum = sum + run->weights[i] * levels[i];
        run->levels[std::size_t(n)] = sum;
    }
    // Progress goes before the countdown: after it, another task may already have finished the
    // future.
    run->result.setProgressValue(++run->done);
    // Exactly one task gets past this line: with three tasks the count goes 2, 1, 0.
    if (--run->remaining > 0)
        return;
    // Cancelled tasks left their slots at 0, so a curve must not be reported then. A task that saw
    // the cancellation is sure to be followed by this test seeing it too.
    if (!run->result.isCanceled()) {
        QVector<QPointF> curve;
        curve.reserve(run->bands.size());
        for (int b = 0; b < run->bands.size(); ++b)
            curve.append(QPointF(run->bands.at(b).centre, run->levels[std::size_t(b)]));
        run->result.reportResult(curve);
    }
    // The forms go with the last curve that holds them.
    run->forms.reset();
    // Also reached after a cancellation, so that whoever waits for the future is released.
    run->result.reportFinished();
}

} // namespace

// Returns before the levels exist. The forms must not be null unless the bands or the points are
// empty; kept may be null.
QFuture<QVector<QPointF>> averagedBandLevels(std::shared_ptr<CurveBandForms> forms, const QVector<CurveBand> &bands,
                                             const std::vector<Pxa::Point> &points, const std::vector<double> &weights,
                                             std::shared_ptr<KeptSpectrumParts> kept)
{
    auto run = std::make_shared<BandCurveRun>();
    run->result.reportStarted();
    const QFuture<QVector<QPointF>> future = run->result.future();
    // Without bands no task would be started to finish the future, so the empty curve is reported
    // here.
    if (bands.isEmpty() || points.empty()) {
        run->result.reportResult(QVector<QPointF>());
        run->result.reportFinished();
        return future;
    }
    run->forms = std::move(forms);
    run->kept = std::move(kept);
    run->bands = bands;
    run->points = points;
    run->weights = weights;
    // Points without a weight get 0 and add nothing; surplus weights are cut off.
    run->weights.resize(points.size(), 0.0);
    run->levels.assign(std::size_t(bands.size()), 0.0);
    // Set before the first task starts, as a task may end while the loop below is still queuing
    // others.
    run->remaining = bands.size();
    run->result.setProgressRange(0, bands.size());
    for (int n = 0; n < bands.size(); ++n)
        QThreadPool::globalInstance()->start([run, n]() { runCurveBand(run, n); }, kBandCurvePriority);
    return future;
}

namespace {

// Points evaluated together: a few lanes' worth, so that one speaker's
// pressures at every frequency stay in the nearer caches.
constexpr std::size_t kSpectrumBlockPoints = 16;

// What the block tasks of one level curve share.
struct SpectrumCurveRun
{
    QFutureInterface<QVector<QPointF>> result;
    std::shared_ptr<CurveBandForms> forms;
    std::shared_ptr<KeptSpectrumParts> kept;
    // Looked up before the tasks start and held here, so that the blocks read the same parts
    // throughout, whatever the store drops meanwhile.
    std::shared_ptr<const SpectrumCurveParts> before;
    QVector<double> frequencies;
    std::vector<double> omegas;
    std::vector<Pxa::Point> points;
    std::vector<double> weights;
    std::atomic<int> remaining{0};
    std::atomic<int> done{0};
    // Made by the first block: the form, its coherent frequencies, which
    // groups of speakers take their sums from the kept parts, and the parts
    // this curve keeps (null: none), with the sums it evaluates.
    std::once_flag planned;
    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> form;
    // Indices into omegas, ascending.
    std::vector<std::size_t> coherent;
    std::vector<bool> reused;
    std::shared_ptr<SpectrumCurveParts> after;
    std::size_t afterBytes = 0;
    // One entry per group, null where the group is reused; empty when the curve keeps nothing. The
    // blocks write into these at the same time, each in the rows of its own points.
    std::vector<std::shared_ptr<SpectrumCurveParts::GroupSums>> evaluated;
    // The blocks' levels are folded into the sums in point order: the next
    // block to fold, and the levels of the blocks that ended before it.
    QMutex mutex;
    std::vector<double> sums;
    std::size_t nextBlock = 0;
    std::vector<std::vector<double>> ended;
    std::vector<bool> hasEnded;
    // Set under the mutex. The last task reads it after the countdown, when no block writes it any
    // more.
    bool failed = false;
};

// Called once per run, by the first block to get there, while the others wait in call_once. The
// blocks then only read the plan and fill the sums allocated here.
void planSpectrumCurve(SpectrumCurveRun &run)
{
    run.form = run.forms->spectrumForm(run.omegas);
    const Pxa::PrecomputedBandAudioSystem &form = *run.form;
    const double threshold = form.system().coherentThreshold();
    for (std::size_t k = 0; k < run.omegas.size(); ++k) {
        // A frequency equal to the threshold counts as coherent.
        if (!(run.omegas[k] > threshold))
            run.coherent.push_back(k);
    }
    const std::size_t speakers = form.system().speakers().size();
    const std::size_t groups = KeptSpectrumParts::groupsOf(speakers);
    run.reused.assign(groups, false);
    const SpectrumCurveParts *before = run.before.get();
    // Parts of a band curve are laid out per speaker and can't serve here; the counts must match
    // for the group indices to mean the same speakers.
    if (before && !before->band && before->form && before->groups.size() == groups
        && before->form->system().speakers().size() == speakers) {
        for (std::size_t g = 0; g < groups; ++g) {
            // A group is kept as one sum, so a single speaker that evaluates differently makes the
            // whole group be evaluated again.
            bool same = true;
            for (std::size_t s = KeptSpectrumParts::firstSpeakerOf(g, speakers);
                 same && s < KeptSpectrumParts::firstSpeakerOf(g + 1, speakers); ++s)
                same = form.evaluatesAs(s, *before->form, s);
            run.reused[g] = same;
        }
    }
    const std::size_t reused = std::size_t(std::count(run.reused.begin(), run.reused.end(), true));
    if (run.kept)
        run.kept->countGroups(reused, groups - reused);
    // Real parts or powers at all frequencies, imaginary parts at the coherent ones only. With 4
    // groups, 100 points, 200 frequencies and 50 of them coherent: 4 * 100 * 250 * 8 = 800000
    // bytes.
    const std::size_t bytes =
        groups * run.points.size() * (run.omegas.size() + run.coherent.size()) * sizeof(double);
    // Only the keeping is given up here: the reused flags stand, and the blocks still take those
    // groups from the earlier curve.
    if (!run.kept || bytes > run.kept->maxCurveBytes())
        return;
    run.after = std::make_shared<SpectrumCurveParts>();
    run.after->form = run.form;
    run.after->model = run.forms->model();
    run.afterBytes = bytes;
    run.evaluated.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        if (run.reused[g]) {
            run.after->groups.push_back(before->groups[g]);
            continue;
        }
        auto sums = std::make_shared<SpectrumCurveParts::GroupSums>();
        // Full size from the start, as the blocks write their rows concurrently and a later resize
        // would move the memory under them.
        sums->re.resize(run.points.size() * run.omegas.size());
        sums->im.resize(run.points.size() * run.coherent.size());
        // The same object is in both lists: the blocks fill it through this one, and the kept
        // parts pass it on.
        run.evaluated[g] = sums;
        run.after->groups.push_back(sums);
    }
}

// The levels (dB) of the block's points at the form's frequencies, point
// after point (levels[i n + k]): per group of speakers its sums, evaluated
// (speaker after speaker) or kept, added group after group.
void spectrumLevelsOfBlock(SpectrumCurveRun &run, std::size_t first, std::size_t count, double *levels)
{
    const Pxa::PrecomputedBandAudioSystem &form = *run.form;
    const std::vector<double> &omegas = run.omegas;
    const std::size_t n = omegas.size();
    const std::size_t c = run.coherent.size();
    const Pxa::Point *points = run.points.data() + first;
    const std::size_t speakers = form.system().speakers().size();
    // Per frequency and point (k count + i): the powers (incoherent
    // frequencies) or the pressures (coherent ones) of a speaker, of a group
    // and of all speakers.
    thread_local std::vector<double> re, im, groupRe, groupIm, sumRe, sumIm;
    thread_local std::vector<char> coherent;
    // These buffers stay with the thread from one block to the next, so the totals and flags are
    // reset here and the group sums for each group below.
    re.resize(n * count);
    im.resize(n * count);
    groupRe.resize(n * count);
    groupIm.resize(n * count);
    sumRe.assign(n * count, 0.0);
    sumIm.assign(n * count, 0.0);
    coherent.assign(n, 0);
    for (std::size_t k : run.coherent)
        coherent[k] = 1;
    for (std::size_t g = 0; g < run.reused.size(); ++g) {
        if (run.reused[g]) {
            const SpectrumCurveParts::GroupSums &kept = *run.before->groups[g];
            for (std::size_t i = 0; i < count; ++i) {
                // Kept sums are stored point after point for the whole curve, the working buffers
                // frequency after frequency. With n = 200 and first = 16, the block's point 2
                // starts at 18 * 200 = 3600.
                const double *x = kept.re.data() + (first + i) * n;
                const double *y = kept.im.data() + (first + i) * c;
                // The imaginary parts have no entries for incoherent frequencies, so j moves on
                // only at coherent ones.
                for (std::size_t k = 0, j = 0; k < n; ++k) {
                    groupRe[k * count + i] = x[k];
                    groupIm[k * count + i] = coherent[k] ? y[j++] : 0.0;
                }
            }
        } else {
            std::fill(groupRe.begin(), groupRe.end(), 0.0);
            std::fill(groupIm.begin(), groupIm.end(), 0.0);
            const std::size_t last = KeptSpectrumParts::firstSpeakerOf(g + 1, speakers);
            for (std::size_t s = KeptSpectrumParts::firstSpeakerOf(g, speakers); s < last; ++s) {
                form.speakerPressuresAtPoints(points, count, s, re.data(), im.data());
                for (std::size_t k = 0; k < n; ++k) {
                    const double *x = re.data() + k * count;
                    const double *y = im.data() + k * count;
                    double *p = groupRe.data() + k * count;
                    double *q = groupIm.data() + k * count;
                    // Incoherent speakers add their powers, coherent ones their pressures with
                    // phase. Two speakers of pressure 1 and -1 give a power of 2 in the first case
                    // and 0 in the second.
                    if (!coherent[k]) {
                        for (std::size_t i = 0; i < count; ++i)
                            p[i] += std::norm(std::complex<double>(x[i], y[i]));
                    } else {
                        for (std::size_t i = 0; i < count; ++i) {
                            p[i] += x[i];
                            q[i] += y[i];
                        }
                    }
                }
            }
            if (SpectrumCurveParts::GroupSums *keep = run.evaluated.empty() ? nullptr : run.evaluated[g].get()) {
                // Stored in the layout that the reading above expects. The rows start at the
                // block's first point, so no two blocks write the same element.
                for (std::size_t i = 0; i < count; ++i) {
                    double *x = keep->re.data() + (first + i) * n;
                    double *y = keep->im.data() + (first + i) * c;
                    for (std::size_t k = 0, j = 0; k < n; ++k) {
                        x[k] = groupRe[k * count + i];
                        if (coherent[k])
                            y[j++] = groupIm[k * count + i];
                    }
                }
            }
        }
        // Kept and evaluated groups are added in the same order, so reuse doesn't change the
        // rounding of the totals.
        for (std::size_t e = 0; e < n * count; ++e) {
            sumRe[e] += groupRe[e];
            sumIm[e] += groupIm[e];
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t i = 0; i < count; ++i) {
            const double p = sumRe[k * count + i];
            // A coherent sum is still a pressure and is squared only now; an incoherent one is
            // already a power.
            const double power = coherent[k] ? std::norm(std::complex<double>(p, sumIm[k * count + i])) : p;
            levels[i * n + k] = Pxa::AudioSystem::levelOf(power);
        }
    }
}

// Folds the ended blocks that are next in point order (the run's mutex held).
void foldEndedSpectrumBlocks(SpectrumCurveRun &run)
{
    const std::size_t n = run.omegas.size();
    // Stops at the first block still running. If 0 and 2 have ended, only 0 is folded; when 1
    // ends, 1 and 2 follow. The rounding of the sums thus doesn't depend on which thread was
    // faster.
    while (run.nextBlock < run.hasEnded.size() && run.hasEnded[run.nextBlock]) {
        std::vector<double> &levels = run.ended[run.nextBlock];
        const std::size_t first = run.nextBlock * kSpectrumBlockPoints;
        // A failed or skipped block has no levels, so it adds nothing but is still passed over and
        // doesn't hold up those after it.
        for (std::size_t i = 0; first + i < run.points.size() && (i + 1) * n <= levels.size(); ++i) {
            const double w = run.weights[first + i];
            for (std::size_t k = 0; k < n; ++k)
                run.sums[k] = run.sums[k] + w * levels[i * n + k];
        }
        // Swapping with an empty vector gives the memory back at once, which clear() would not do.
        std::vector<double>().swap(levels);
        ++run.nextBlock;
    }
}

// Exceptions derived from std::exception are caught inside, so that a failed block still records
// its end and counts down; otherwise the future would never finish.
void runSpectrumBlock(const std::shared_ptr<SpectrumCurveRun> &run, std::size_t block)
{
    const std::size_t first = block * kSpectrumBlockPoints;
    // The last block may be shorter: 40 points make blocks of 16, 16 and 8.
    const std::size_t count = std::min(kSpectrumBlockPoints, run->points.size() - first);
    std::vector<double> levels;
    bool computed = false;
    if (!run->result.isCanceled()) {
        try {
            std::call_once(run->planned, [&run]() { planSpectrumCurve(*run); });
            levels.resize(count * run->omegas.size());
            spectrumLevelsOfBlock(*run, first, count, levels.data());
            computed = true;
        } catch (const std::exception &e) {
            qCWarning(lcAcoustics).noquote() << "A level curve could not be computed:" << e.what();
            levels.clear();
        }
    }
    {
        // The mutex covers the failure flag, the ended blocks and the sums. The levels themselves
        // were computed outside it, so blocks wait for each other only while folding.
        QMutexLocker lock(&run->mutex);
        run->failed = run->failed || !computed;
        run->ended[block] = std::move(levels);
        run->hasEnded[block] = true;
        foldEndedSpectrumBlocks(*run);
    }
    run->result.setProgressValue(++run->done);
    if (--run->remaining > 0)
        return;
    // A block that failed or was skipped leaves the curve without a result
    // and keeps nothing.
    if (run->failed)
        run->result.cancel();
    // After the cancel above this is false as well, so neither parts with unfilled rows are kept
    // nor an incomplete sum reported.
    if (!run->result.isCanceled()) {
        if (run->after)
            run->kept->keep(run->points, run->omegas, run->after, run->afterBytes);
        QVector<QPointF> curve;
        curve.reserve(run->frequencies.size());
        for (int k = 0; k < run->frequencies.size(); ++k)
            curve.append(QPointF(run->frequencies.at(k), run->sums[std::size_t(k)]));
        run->result.reportResult(curve);
    }
    run->forms.reset();
    run->result.reportFinished();
}

} // namespace

// The counterpart of averagedBandLevels for single frequencies, split by points instead of bands.
// The same conditions hold for forms, weights and a null kept.
QFuture<QVector<QPointF>> averagedSpectrumLevels(std::shared_ptr<CurveBandForms> forms,
                                                 const QVector<double> &frequencies,
                                                 const std::vector<Pxa::Point> &points,
                                                 const std::vector<double> &weights,
                                                 std::shared_ptr<KeptSpectrumParts> kept)
{
    auto run = std::make_shared<SpectrumCurveRun>();
    run->result.reportStarted();
    const QFuture<QVector<QPointF>> future = run->result.future();
    if (frequencies.isEmpty() || points.empty()) {
        run->result.reportResult(QVector<QPointF>());
        run->result.reportFinished();
        return future;
    }
    run->forms = std::move(forms);
    run->frequencies = frequencies;
    run->omegas = toAngular(std::vector<double>(frequencies.begin(), frequencies.end()));
    run->points = points;
    run->weights = weights;
    run->weights.resize(points.size(), 0.0);
    run->sums.assign(run->omegas.size(), 0.0);
    if (kept) {
        // The lookup needs the pointer, so it comes before the move.
        run->before = kept->find(run->points, run->omegas);
        run->kept = std::move(kept);
    }
    // Rounded up: 40 points give (40 + 15) / 16 = 3 blocks.
    const std::size_t blocks = (points.size() + kSpectrumBlockPoints - 1) / kSpectrumBlockPoints;
    run->ended.resize(blocks);
    run->hasEnded.assign(blocks, false);
    // The block lists and this count must be complete before the first task starts, since a block
    // may end at once.
    run->remaining = int(blocks);
    run->result.setProgressRange(0, int(blocks));
    for (std::size_t b = 0; b < blocks; ++b)
        QThreadPool::globalInstance()->start([run, b]() { runSpectrumBlock(run, b); }, kBandCurvePriority);
    return future;
}

} // namespace Pxl
