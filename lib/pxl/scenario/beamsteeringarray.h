#pragma once

#include <armadillo>

#include <complex>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/point.h"
#include "pxl/acoustics/channelfilterstack.h"
#include "pxl/scenario/recycledbuffer.h"

namespace Pxl {

// A beam-steering loudspeaker system as point sources with filters: the
// simulation's speaker of the system (its radiators, one per channel, placed
// in the venue) and the channels' filter stacks. Built, copied and evaluated
// on worker threads; one array serves one thread at a time, and each
// optimisation works on its own copy.
class BeamsteeringArray
{
public:
    struct Channel
    {
        ChannelFilterStackPtr stack;
        bool isSub = false;
        // A silent stand-in for a channel without filters.
        bool isPlaceholder = false;
        // Steered: neither a sub nor a stand-in.
        bool isActive() const { return !isSub && !isPlaceholder; }
    };

    BeamsteeringArray(Pxa::AudioSystem::Speaker speaker, std::vector<Channel> channels);
    // Deep: the filter stacks, the DSP part and the transfer matrix are copied.
    BeamsteeringArray(const BeamsteeringArray &other);
    BeamsteeringArray &operator=(const BeamsteeringArray &) = delete;
    std::shared_ptr<BeamsteeringArray> clone() const;

    int channelCount() const { return int(m_channels.size()); }
    int activeChannelCount() const;
    // The venue position of the k-th active channel's radiator; none when the
    // channel does not drive exactly one radiator.
    std::optional<Pxa::Point> channelPosition(int k) const;
    void forEachActiveChannelPosition(const std::function<void(const Pxa::Point &)> &f) const;
    // The mean of the active channel positions.
    Pxa::Point centroid() const;
    // From the lowest to the highest active channel position.
    double length() const;
    // The diagonal of the box around the active channel positions.
    double extent() const;
    // The centroid, the mean of all radiators or the highest radiator, plus
    // the offset turned as the first radiator is, in the venue.
    Pxa::Point acousticCentre(const Pxa::Point &offset) const;
    Pxa::Point radiatorMean(const Pxa::Point &offset) const;
    Pxa::Point topRadiator(const Pxa::Point &offset) const;
    // A point of the array's frame in the venue.
    Pxa::Point toVenue(const Pxa::Point &local) const;
    // The mean of the active channel positions in the speaker's own frame
    // (the frame the directivity views turn about).
    Pxa::Point defaultCentre() const;
    // A point of the speaker's own frame in the venue: turned by the speaker's
    // orientation and moved by its position.
    Pxa::Point mapToScenario(const Pxa::Point &local) const;
    // The speaker's own +x turned into the venue and laid flat: the unit
    // horizontal aiming direction; +x when the axis points straight up or down.
    Pxa::Point horizontalAim() const;

    bool hasFir() const;
    Pxa::FilterPtr channelFilter(int channel) const;
    // The processing before every channel's own (the DSP's input section);
    // null unless set. Shared by copies.
    void setInputFilter(Pxa::FilterPtr filter);
    Pxa::FilterPtr inputFilter() const;
    // Shared, not copied.
    std::vector<ChannelFilterStackPtr> channelStacks() const;
    const std::vector<Channel> &channels() const { return m_channels; }
    const Pxa::AudioSystem::DSP &dsp() const { return m_dsp; }
    const Pxa::AudioSystem::Speaker &speaker() const { return m_speaker; }

    // One row per point and one column per channel: each radiator's complex
    // response at the point and frequency (Hz); channels without exactly one
    // radiator stay 0.
    void computeTransfer(double frequency, const std::vector<Pxa::Point> &points);
    const arma::cx_mat &transfer() const { return m_transfer; }
    double omega() const { return m_omega; }
    // Per point |sum_i H(j, i) F_i(omega)|^2 with the channels' DSP filters.
    std::vector<double> pointPowers() const;

    // computeTransfer, then the split of each point's sum into the steered
    // channels (their chains without the FIR slot folded into the transfer)
    // and the fixed part of the other channels, for steeringPowers.
    void prepare(double frequency, const std::vector<Pxa::Point> &points);
    // The powers of prepare's points when the k-th steered channel's FIR slot
    // responds with weights(k) at the prepared frequency: what pointPowers
    // gives with those filters installed, without building them.
    std::vector<double> steeringPowers(const arma::cx_vec &weights) const;
    // The same into powers, with scratch as working space (no allocation
    // once both have grown).
    // backwards: the points' panels from the last to the first (the same
    // powers; a backward pass after a forward one starts in the cache).
    void steeringPowers(const arma::cx_vec &weights, std::vector<double> &powers, std::vector<double> &scratch,
                        bool backwards = false) const;
    // One filter per steered channel, in order, into the channels' FIR slots.
    void setChannelFilters(const std::vector<Pxa::FilterPtr> &filters);
    // One stack per channel entry, in order, as the channels' whole processing.
    void setChannelStacks(const std::vector<ChannelFilterStackPtr> &stacks);
    // The speaker's pressure at the point for one frequency (Hz).
    std::complex<double> responseAt(double frequency, const Pxa::Point &point) const;
    // The whole array's squared pressure (Pa^2) with its filters at one
    // angular frequency (rad/s) and venue point.
    double meanSquarePressure(double omega, const Pxa::Point &point) const;
    // Each radiator's factor in front of its own response at each angular
    // frequency: its own filter, its channel's DSP filter and the speaker's
    // gain, radiator by radiator (one row of omegas.size() values each).
    // Evaluating these once per frequency is what keeps maps fast.
    std::vector<std::complex<double>> radiatorFactors(const std::vector<double> &omegas) const;
    // The squared pressures at the point, one per angular frequency, from
    // radiatorFactors of the same frequencies.
    void meanSquarePressures(const std::vector<double> &omegas, const std::vector<std::complex<double>> &factors,
                             const Pxa::Point &point, double *out) const;

    // Beam filters: the channels' whole processing folded into FIRs. The
    // first channel tells whether the array carries them.
    bool hasBeamFilters() const { return hasFir(); }
    // One stack per channel entry, installed (shared) as with setChannelStacks.
    void setBeamFilters(const std::vector<ChannelFilterStackPtr> &stacks) { setChannelStacks(stacks); }
    // The unsteered beam filters: the unsteered stacks, each folded into a
    // FIR, in place of the current ones.
    void resetBeamFilters();
    // The stacks resetBeamFilters folds, one per channel entry: by default
    // the stacks the array was built with. An array built from what a preset
    // runs takes the definition's stacks here, so that a reset never
    // reinstates a steered design.
    void setUnsteeredStacks(const std::vector<ChannelFilterStackPtr> &stacks);
    // Copies of the unsteered stacks as the channels' stacks: the chains a
    // steering filter takes the FIR's place in. Folded beam filters hold
    // their channel's whole chain in the FIR, so steering them would drop
    // the definition's filters; an optimiser works on such an array.
    void useUnsteeredStacks();

private:
    // The radiator of a channel that drives exactly one; null otherwise.
    const Pxa::Radiator *singleRadiator(int channel) const;
    Pxa::Point frameToVenue(const Pxa::Point &local, const Pxa::Point &offset) const;

    Pxa::AudioSystem::Speaker m_speaker;
    Pxa::AudioSystem::DSP m_dsp;
    std::vector<Channel> m_channels;
    // The stacks of construction; only read (folding works on copies).
    std::vector<ChannelFilterStackPtr> m_builtStacks;
    void splitTransfer();

    // Shapes the transfer matrix (contents undefined) in m_transferMemory.
    void shapeTransfer(arma::uword rows, arma::uword cols);
    double *steerPanels() const { return static_cast<double *>(m_steerMemory.data()); }

    // The transfer's and the prepared panels' values live in memory that a
    // released array leaves to the next array on the same thread (copies on
    // a pool's threads then write over the pages of the copies before them
    // rather than each mapping and first touching its own).
    RecycledBuffer m_transferMemory;
    arma::cx_mat m_transfer;
    double m_omega = 0.0;
    // From prepare: per steered channel (column) and point (row) the transfer
    // times the channel's chain without its FIR slot, split into real and
    // imaginary parts; the other channels' sum per point.
    // The steered part is kept in panels of a block of points for the SIMD
    // sums, real parts then imaginary parts per channel, with zero rows after
    // the m_steerPoints points up to m_steerRows, a whole number of blocks.
    bool m_prepared = false;
    arma::uword m_steerPoints = 0;
    arma::uword m_steerRows = 0;
    arma::uword m_steerCols = 0;
    RecycledBuffer m_steerMemory;
    arma::vec m_fixedRe;
    arma::vec m_fixedIm;

    // Per channel whose radiator is a piston: its distance, inverse distance
    // and sine to each point of a point set (they do not depend on the
    // frequency), with the placements they were computed under. Only read
    // once built, so an array and its copies share them: copies working on
    // the same points at once (one per thread) build them once and read the
    // same memory instead of each building and holding its own.
    struct PistonGeometry
    {
        Pxa::Placement speaker;
        Pxa::Placement composite;
        Pxa::Placement piston;
        std::vector<double> r;
        std::vector<double> invR;
        std::vector<double> s;
    };
    using PistonGeometryPtr = std::shared_ptr<const PistonGeometry>;
    // One channel's geometry for one point set; the first copy that needs it
    // builds it while the others wait for it. Once built it is read under a
    // shared lock, which copies on a pool's threads hold together: none of
    // them waits for another (a thread that waits sleeps, and on a virtual
    // machine it can take milliseconds to run again).
    struct GeometrySlot
    {
        std::shared_mutex mutex;
        PistonGeometryPtr geometry;
    };
    // A point set and one slot per channel.
    struct PointSetGeometry
    {
        PointSetGeometry(std::vector<Pxa::Point> p, std::size_t channels) : points(std::move(p)), channelSlots(channels) {}
        const std::vector<Pxa::Point> points;
        std::deque<GeometrySlot> channelSlots;
    };
    // The point sets an array and its copies used last (at most
    // kGeometryPointSets, the most recent first). The most recent one is
    // found under a shared lock, as a slot's geometry is.
    struct GeometryCache
    {
        std::shared_mutex mutex;
        std::vector<std::shared_ptr<PointSetGeometry>> recent;
    };
    // The optimiser's rating of a frequency uses up to four point sets (two
    // reference points, the sound and the silence samples), the same at every
    // frequency.
    static constexpr std::size_t kGeometryPointSets = 4;
    // The cache's entry for the points, made (and the oldest dropped) when
    // it has none.
    static std::shared_ptr<PointSetGeometry> pointSetGeometry(GeometryCache &cache,
                                                              const std::vector<Pxa::Point> &points,
                                                              std::size_t channels);
    const PistonGeometry &pistonGeometry(int channel, const Pxa::Radiator &piston,
                                         const std::vector<Pxa::Point> &points);
    std::shared_ptr<GeometryCache> m_geometryCache = std::make_shared<GeometryCache>();
    // The point set computeTransfer saw last and this array's own view of its
    // slots (read without locking once taken).
    std::shared_ptr<PointSetGeometry> m_pointSet;
    std::vector<PistonGeometryPtr> m_geometry;
};

using BeamsteeringArrayPtr = std::shared_ptr<BeamsteeringArray>;

} // namespace Pxl
