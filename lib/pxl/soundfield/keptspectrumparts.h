#pragma once

#include <QMutex>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <vector>

#include "pxa/acoustics/point.h"

namespace Pxa {
class PrecomputedBandAudioSystem;
} // namespace Pxa

namespace Pxl {

// The speakers' sums of a spectrum curve's points, kept for the next curve
// of the same points and frequencies: after a change (a system moved) a
// curve evaluates only the groups of speakers that changed and takes the
// other groups' sums from here.
struct SpectrumCurveParts
{
    // One group's sums at every point. A level curve's group (of several
    // speakers, KeptSpectrumParts::groupsOf): at each frequency the summed
    // powers (at the incoherent frequencies) or the real parts of the summed
    // pressures (at the coherent ones) at re[i n + k], the imaginary parts at
    // the coherent frequencies at im[i c + j] (j the frequency's place among
    // the c coherent ones). A band's group (one speaker): its part of the
    // point's level in the band (PrecomputedBandAudioSystem::speakerParts)
    // at re[i], its pressures at the band's c coherent frequencies at
    // im[2 (i c + j)] (real) and im[2 (i c + j) + 1] (imaginary).
    struct GroupSums
    {
        std::vector<double> re;
        std::vector<double> im;
    };

    // The form the sums were evaluated on, its model's build number, whether
    // they are a band's (else a level curve's), and each group's sums.
    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> form;
    quint64 model = 0;
    bool band = false;
    std::vector<std::shared_ptr<const GroupSums>> groups;
};

// The kept parts of the level curves, newest first, at most a number of
// bytes in all. Thread-safe: curves keep their parts from the pool.
class KeptSpectrumParts
{
public:
    explicit KeptSpectrumParts(std::size_t maxBytes);

    // A level curve's speakers are summed in groups of consecutive speakers
    // (in speaker order), and the groups' sums in group order, whether a
    // group's sums are kept or evaluated: a curve made of kept sums is the
    // same number as one evaluated afresh. The number of groups of s
    // speakers.
    static std::size_t groupsOf(std::size_t speakers);
    // The first speaker of group g of s speakers (g = groupsOf(s): s).
    static std::size_t firstSpeakerOf(std::size_t group, std::size_t speakers);

    // The largest parts of one curve that are kept.
    std::size_t maxCurveBytes() const { return m_maxBytes / 4; }
    // The parts kept of the points' curve at the angular frequencies; null
    // when none are.
    std::shared_ptr<const SpectrumCurveParts> find(const std::vector<Pxa::Point> &points,
                                                   const std::vector<double> &omegas) const;
    // Keeps the parts of the points' curve in place of those kept before;
    // the parts of other models than the newest two go, and the oldest parts
    // while more than the maximum bytes are kept.
    void keep(const std::vector<Pxa::Point> &points, const std::vector<double> &omegas,
              std::shared_ptr<const SpectrumCurveParts> parts, std::size_t bytes);
    void clear();
    std::size_t keptBytes() const;

    // Groups taken from kept parts and groups evaluated, by all curves so far.
    void countGroups(std::size_t reused, std::size_t evaluated);
    std::size_t reusedGroups() const { return m_reusedGroups; }
    std::size_t evaluatedGroups() const { return m_evaluatedGroups; }

private:
    struct Entry
    {
        std::vector<Pxa::Point> points;
        std::vector<double> omegas;
        std::shared_ptr<const SpectrumCurveParts> parts;
        std::size_t bytes = 0;
    };

    const std::size_t m_maxBytes;
    mutable QMutex m_mutex;
    std::list<Entry> m_entries;
    std::size_t m_bytes = 0;
    std::atomic<std::size_t> m_reusedGroups{0};
    std::atomic<std::size_t> m_evaluatedGroups{0};
};

} // namespace Pxl
