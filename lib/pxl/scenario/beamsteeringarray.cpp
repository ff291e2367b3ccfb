/*
 * Models a loudspeaker array whose channels each drive one radiator through a filter stack, and
 * computes its sound at given points. For the optimiser, prepare() fills a matrix of
 * point-by-channel responses at one frequency and splits it into panels for the steered channels
 * and a fixed sum for the others; steeringPowers() then rates many weight vectors against that
 * split. responseAt() and meanSquarePressures() evaluate the radiators directly and need no
 * preparation. Copies of an array own their matrices and channel stacks but share a locked cache
 * of point geometry, so that pool threads do not repeat the same distance work.
 */
#include "pxl/scenario/beamsteeringarray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/beamsteeringlanes.h"
#include "pxl/scenario/channelwriteout.h"

namespace Pxl {

namespace {

Pxa::Point arrayScaled(const Pxa::Point &p, double f)
{
    return {p.x * f, p.y * f, p.z * f};
}

// Compares exactly, without a tolerance: cached distances may be reused only for the very
// placement they were computed for. A NaN makes the placements differ, which only costs a
// recomputation.
bool arraySamePlacement(const Pxa::Placement &a, const Pxa::Placement &b)
{
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
           a.theta == b.theta && a.mirrored == b.mirrored && a.sinPsi == b.sinPsi && a.cosPsi == b.cosPsi &&
           a.sinTheta == b.sinTheta && a.cosTheta == b.cosTheta && a.sinPhi == b.sinPhi && a.cosPhi == b.cosPhi;
}

bool arraySamePoints(const std::vector<Pxa::Point> &a, const std::vector<Pxa::Point> &b)
{
    // Compares bytes, so 0.0 and -0.0 count as different and merely cause a recomputation. The
    // empty case is split off because data() may then be null, which memcmp does not allow.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Pxa::Point)) == 0);
}

} // namespace

BeamsteeringArray::BeamsteeringArray(Pxa::AudioSystem::Speaker speaker, std::vector<Channel> channels)
    : m_speaker(std::move(speaker)), m_channels(std::move(channels))
{
    for (const Channel &channel : m_channels) {
        // The DSP holds the same stack object as the channel, so a FIR replaced in the channel's
        // stack is heard through the output filters at once. The built stack is a separate object
        // that keeps the chain as it was given.
        m_dsp.internal().outputFilters.push_back(channel.stack);
        m_builtStacks.push_back(channel.stack ? std::make_shared<ChannelFilterStack>(*channel.stack)
                                              : std::make_shared<ChannelFilterStack>());
    }
    qCDebug(lcScenario) << "Building BSA" << channelCount() << "filters (" << activeChannelCount()
                        << "for beamsteering)";
}

// The geometry cache, the point set and the built stacks are shared with the original, while
// matrices and channel stacks are duplicated. Sharing the built stacks works because they are
// replaced as whole objects and not edited in place.
BeamsteeringArray::BeamsteeringArray(const BeamsteeringArray &other)
    : m_speaker(other.m_speaker), m_builtStacks(other.m_builtStacks), m_omega(other.m_omega),
      m_prepared(other.m_prepared), m_steerPoints(other.m_steerPoints), m_steerRows(other.m_steerRows),
      m_steerCols(other.m_steerCols), m_fixedRe(other.m_fixedRe), m_fixedIm(other.m_fixedIm),
      m_geometryCache(other.m_geometryCache), m_pointSet(other.m_pointSet), m_geometry(other.m_geometry)
{
    // The matrix is a view of memory held by its own array, so the copy first gets a view of its
    // own memory and then the values.
    shapeTransfer(other.m_transfer.n_rows, other.m_transfer.n_cols);
    if (other.m_transfer.n_elem > 0)
        std::memcpy(m_transfer.memptr(), other.m_transfer.memptr(),
                    other.m_transfer.n_elem * sizeof(std::complex<double>));
    const std::size_t panelValues = std::size_t(m_steerRows * m_steerCols * 2);
    // The source has no panel memory until its transfer has been split once.
    if (other.m_steerMemory.data() && panelValues > 0) {
        m_steerMemory.reserve(panelValues * sizeof(double));
        std::memcpy(steerPanels(), other.steerPanels(), panelValues * sizeof(double));
    }
    m_dsp.internal() = other.m_dsp.internal();
    // The copied DSP still points at the original's stacks. They are replaced by the new copies,
    // so that channel i and output filter i are again one object and setting a filter here leaves
    // the original alone.
    m_dsp.internal().outputFilters.clear();
    for (const Channel &channel : other.m_channels) {
        Channel copy = channel;
        if (channel.stack)
            copy.stack = std::make_shared<ChannelFilterStack>(*channel.stack);
        m_dsp.internal().outputFilters.push_back(copy.stack);
        m_channels.push_back(copy);
    }
}

std::shared_ptr<BeamsteeringArray> BeamsteeringArray::clone() const
{
    return std::make_shared<BeamsteeringArray>(*this);
}

int BeamsteeringArray::activeChannelCount() const
{
    int n = 0;
    for (const Channel &channel : m_channels)
        n += channel.isActive() ? 1 : 0;
    return n;
}

// Null for an index out of range, a missing radiator, or a composite that does not have exactly
// one member. A non-null answer therefore also proves that the composite at this index exists.
const Pxa::Radiator *BeamsteeringArray::singleRadiator(int channel) const
{
    const std::vector<Pxa::CompositeRadiatorPtr> &radiators = m_speaker.radiators();
    if (channel < 0 || channel >= int(radiators.size()) || !radiators[size_t(channel)])
        return nullptr;
    const Pxa::CompositeRadiator &composite = *radiators[size_t(channel)];
    return composite.radiators().size() == 1 ? composite.radiators().front().get() : nullptr;
}

// k counts steered channels, i counts entries. The point is carried from the composite's frame to
// the speaker's and then to the venue's.
std::optional<Pxa::Point> BeamsteeringArray::channelPosition(int k) const
{
    int seen = -1;
    for (int i = 0; i < channelCount(); ++i) {
        // An unsteered entry ends the test before seen is raised. With entries steered, unsteered,
        // steered and k = 1, seen becomes 0 at entry 0, stays 0 at entry 1 and reaches 1 at entry
        // 2.
        if (!m_channels[size_t(i)].isActive() || ++seen != k)
            continue;
        if (i >= int(m_speaker.radiators().size()) || !m_speaker.radiators()[size_t(i)]) {
            qCCritical(lcScenario) << "Unexpected AudioSystem structure, channel" << i << "(" << k << ")";
            return std::nullopt;
        }
        const Pxa::Radiator *radiator = singleRadiator(i);
        if (!radiator)
            return std::nullopt;
        const Pxa::CompositeRadiator &composite = *m_speaker.radiators()[size_t(i)];
        return m_speaker.placement().toParent(composite.placement().toParent(radiator->placement().position));
    }
    return std::nullopt;
}

// Steered channels without a position are left out, so f may be called fewer times than there are
// steered channels; callers that average must count the calls themselves.
void BeamsteeringArray::forEachActiveChannelPosition(const std::function<void(const Pxa::Point &)> &f) const
{
    const int n = activeChannelCount();
    for (int k = 0; k < n; ++k) {
        if (const std::optional<Pxa::Point> p = channelPosition(k))
            f(*p);
    }
}

// In venue coordinates. Without a position to average it is the origin.
Pxa::Point BeamsteeringArray::centroid() const
{
    Pxa::Point sum;
    int n = 0;
    forEachActiveChannelPosition([&](const Pxa::Point &p) {
        sum = sum + p;
        ++n;
    });
    return n > 0 ? arrayScaled(sum, 1.0 / n) : sum;
}

// The distance between the lowest and the highest steered channel, sideways shift included; among
// equal heights the first one counts. One channel or none gives 0.
double BeamsteeringArray::length() const
{
    std::optional<Pxa::Point> low;
    std::optional<Pxa::Point> high;
    forEachActiveChannelPosition([&](const Pxa::Point &p) {
        if (!low || p.z < low->z)
            low = p;
        if (!high || p.z > high->z)
            high = p;
    });
    if (!low)
        return 0.0;
    const Pxa::Point d = *high - *low;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The diagonal of the box around the steered channels, which can exceed length(). For (0,0,0),
// (3,0,2) and (0,0,4), length() is 4 while the box of 3 by 0 by 4 gives 5.
double BeamsteeringArray::extent() const
{
    std::optional<Pxa::Point> low;
    std::optional<Pxa::Point> high;
    forEachActiveChannelPosition([&](const Pxa::Point &p) {
        if (!low) {
            low = p;
            high = p;
            return;
        }
        low = Pxa::Point{std::min(low->x, p.x), std::min(low->y, p.y), std::min(low->z, p.z)};
        high = Pxa::Point{std::max(high->x, p.x), std::max(high->y, p.y), std::max(high->z, p.z)};
    });
    if (!low)
        return 0.0;
    const Pxa::Point d = *high - *low;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

Pxa::Point BeamsteeringArray::frameToVenue(const Pxa::Point &local, const Pxa::Point &offset) const
{
    // The offset turns as the first radiator is turned (mirrored in z with
    // it); the sum then goes into the venue with the speaker's placement.
    Pxa::Point turned = offset;
    const std::vector<Pxa::CompositeRadiatorPtr> &radiators = m_speaker.radiators();
    if (!radiators.empty() && radiators.front()) {
        const Pxa::Placement &first = radiators.front()->placement();
        Pxa::Placement rotation = first;
        // With its position cleared the placement only turns and mirrors; otherwise the first
        // radiator's position would be added to the offset.
        rotation.position = Pxa::Point{};
        turned = rotation.toParent(offset);
    }
    return m_speaker.placement().toParent(local + turned);
}

Pxa::Point BeamsteeringArray::acousticCentre(const Pxa::Point &offset) const
{
    // The centroid is in the venue already: back into the frame first.
    return frameToVenue(m_speaker.placement().toLocal(centroid()), offset);
}

// Averages the positions of all radiators present, steered or not, unlike centroid(), and takes
// the composites' own positions rather than those of their members.
Pxa::Point BeamsteeringArray::radiatorMean(const Pxa::Point &offset) const
{
    Pxa::Point sum;
    int n = 0;
    for (const Pxa::CompositeRadiatorPtr &radiator : m_speaker.radiators()) {
        if (!radiator)
            continue;
        sum = sum + radiator->placement().position;
        ++n;
    }
    return frameToVenue(n > 0 ? arrayScaled(sum, 1.0 / n) : sum, offset);
}

// The height is compared in the speaker's frame, before its placement tilts or moves it. Among
// equal heights the first radiator wins; without radiators the frame's origin is used.
Pxa::Point BeamsteeringArray::topRadiator(const Pxa::Point &offset) const
{
    std::optional<Pxa::Point> top;
    for (const Pxa::CompositeRadiatorPtr &radiator : m_speaker.radiators()) {
        if (radiator && (!top || radiator->placement().position.z > top->z))
            top = radiator->placement().position;
    }
    return frameToVenue(top.value_or(Pxa::Point{}), offset);
}

// Treats the point as an offset from the speaker's origin, so it turns with the first radiator as
// well. mapToScenario() applies the speaker's placement alone.
Pxa::Point BeamsteeringArray::toVenue(const Pxa::Point &local) const
{
    return frameToVenue(Pxa::Point{}, local);
}

// The mean that centroid() forms, but left in the speaker's frame, so it does not change when the
// speaker is moved or turned.
Pxa::Point BeamsteeringArray::defaultCentre() const
{
    Pxa::Point sum;
    int n = 0;
    for (int i = 0; i < channelCount(); ++i) {
        const Pxa::Radiator *radiator = m_channels[size_t(i)].isActive() ? singleRadiator(i) : nullptr;
        if (!radiator)
            continue;
        const Pxa::CompositeRadiator &composite = *m_speaker.radiators()[size_t(i)];
        sum = sum + composite.placement().toParent(radiator->placement().position);
        ++n;
    }
    return n > 0 ? arrayScaled(sum, 1.0 / n) : sum;
}

Pxa::Point BeamsteeringArray::mapToScenario(const Pxa::Point &local) const
{
    return m_speaker.placement().toParent(local);
}

Pxa::Point BeamsteeringArray::horizontalAim() const
{
    // Subtracting the image of the origin removes the speaker's position and leaves only the
    // direction of its x axis.
    const Pxa::Point d = mapToScenario(Pxa::Point{1.0, 0.0, 0.0}) - mapToScenario(Pxa::Point{});
    const double h = std::hypot(d.x, d.y);
    // An axis that points straight up or down has no horizontal direction, so x is taken instead.
    // Written as a negation, the test also catches NaN. Otherwise a d of (0.3, 0.4, -0.87) has h =
    // 0.5 and gives (0.6, 0.8, 0).
    if (!(h > 1e-12))
        return Pxa::Point{1.0, 0.0, 0.0};
    return Pxa::Point{d.x / h, d.y / h, 0.0};
}

// Judged by the first channel alone, steered or not.
bool BeamsteeringArray::hasFir() const
{
    return !m_channels.empty() && m_channels.front().stack && m_channels.front().stack->hasFir();
}

Pxa::FilterPtr BeamsteeringArray::channelFilter(int channel) const
{
    const std::vector<Pxa::FilterPtr> &filters = m_dsp.internal().outputFilters;
    return channel >= 0 && channel < int(filters.size()) ? filters[size_t(channel)] : nullptr;
}

// Keeps at most one input filter; null removes it. The pressure and power methods of this class
// read only the output filters, so this filter does not change their values.
void BeamsteeringArray::setInputFilter(Pxa::FilterPtr filter)
{
    std::vector<Pxa::FilterPtr> &inputs = m_dsp.internal().inputFilters;
    inputs.clear();
    if (filter)
        inputs.push_back(std::move(filter));
}

Pxa::FilterPtr BeamsteeringArray::inputFilter() const
{
    const std::vector<Pxa::FilterPtr> &inputs = m_dsp.internal().inputFilters;
    return inputs.empty() ? nullptr : inputs.front();
}

std::vector<ChannelFilterStackPtr> BeamsteeringArray::channelStacks() const
{
    std::vector<ChannelFilterStackPtr> stacks;
    for (const Channel &channel : m_channels)
        stacks.push_back(channel.stack);
    return stacks;
}

// Rows are points and columns are channel entries. The channel's DSP filter is not included, so
// the matrix stays valid when stacks change and needs computing again only for another frequency,
// other points or moved radiators.
void BeamsteeringArray::computeTransfer(double frequency, const std::vector<Pxa::Point> &points)
{
    m_omega = 2.0 * M_PI * frequency;
    // The steering panels still belong to the previous frequency until splitTransfer() runs again;
    // the flag keeps setChannelStacks() from splitting a matrix that nobody asked to split.
    m_prepared = false;
    const arma::uword n = points.size();
    shapeTransfer(n, m_channels.size());
    // The optimiser typically asks for the same points at another frequency. Then the geometry,
    // which does not depend on frequency, is kept; for new points the per-channel pointers are
    // dropped because they describe the old ones.
    if (!m_pointSet || !arraySamePoints(m_pointSet->points, points)) {
        m_pointSet = pointSetGeometry(*m_geometryCache, points, m_channels.size());
        m_geometry.assign(m_channels.size(), nullptr);
    }
    const std::vector<double> omegas{m_omega};
    std::vector<Pxa::Point> local;
    for (int i = 0; i < channelCount(); ++i) {
        std::complex<double> *column = m_transfer.colptr(arma::uword(i));
        const Pxa::Radiator *member = singleRadiator(i);
        // A zero column keeps the column number equal to the channel number, and the channel adds
        // nothing to any sum.
        if (!member) {
            std::fill(column, column + n, std::complex<double>(0.0, 0.0));
            continue;
        }
        const Pxa::CompositeRadiator &composite = *m_speaker.radiators()[size_t(i)];
        const std::complex<double> filter =
            composite.filter() ? composite.filter()->response(m_omega) : std::complex<double>(1.0, 0.0);
        if (const auto *piston = dynamic_cast<const Pxa::PistonRadiator *>(member)) {
            // The composite's sum of its one member, as CompositeRadiator
            // forms it, at all points at once.
            // A block of points at a time, each block's values finished while
            // they are still in the nearest cache rather than in a second
            // pass over the whole column (each point's value is its own: the
            // same values for any blocks).
            const PistonGeometry &g = pistonGeometry(i, *piston, points);
            const bool memberFiltered = bool(member->filter());
            const std::complex<double> memberFilter =
                memberFiltered ? member->filter()->response(m_omega) : std::complex<double>(1.0, 0.0);
            const double factor = composite.gain() * composite.scale();
            // Without filters or gain only the sum's + 0 is left, which runs
            // in vector lanes over the values as doubles.
            const bool plain = !memberFiltered && factor == 1.0 && !composite.filter();
            constexpr arma::uword block = 512;
            // With 1300 points the blocks cover 0 to 511, 512 to 1023 and 1024 to 1299; the last
            // holds 276.
            for (arma::uword first = 0; first < n; first += block) {
                const arma::uword last = std::min(n, first + block);
                piston->responsesAtDistances(m_omega, g.r.data() + first, g.invR.data() + first, g.s.data() + first,
                                             last - first, column + first);
                if (plain) {
                    double *values = reinterpret_cast<double *>(column + first);
                    // Adding 0.0 turns -0.0 into 0.0, just as the sum in the loop below does, so
                    // both branches leave the same bits. Each complex value is two doubles, hence
                    // twice the count.
                    for (arma::uword k = 0; k < 2 * (last - first); ++k)
                        values[k] = 0.0 + values[k];
                    continue;
                }
                // The order of the multiplications follows the composite's evaluation; another
                // order could round differently in the last bits.
                for (arma::uword j = first; j < last; ++j) {
                    std::complex<double> h = column[j];
                    if (memberFiltered)
                        h = h * memberFilter;
                    h = std::complex<double>(0.0, 0.0) + h;
                    if (factor != 1.0)
                        h *= factor;
                    if (composite.filter())
                        h = h * filter;
                    column[j] = h;
                }
            }
            continue;
        }
        // Filled for the first channel that needs it and reused by later ones, so an array of
        // pistons alone never pays for it.
        if (local.size() != n) {
            local.resize(n);
            for (arma::uword j = 0; j < n; ++j)
                local[j] = m_speaker.placement().toLocal(points[j]);
        }
        for (arma::uword j = 0; j < n; ++j)
            column[j] = composite.responsesAt(omegas, local[j]).front() * filter;
    }
}

// Gives the matrix its shape but not its contents: old values may remain, so a caller must write
// every column.
void BeamsteeringArray::shapeTransfer(arma::uword rows, arma::uword cols)
{
    // An equal shape is not enough; the matrix must also still be a view of this array's memory.
    if (m_transfer.n_rows == rows && m_transfer.n_cols == cols && m_transfer.memptr() == m_transferMemory.data())
        return;
    if (rows * cols == 0) {
        m_transfer.set_size(rows, cols);
        return;
    }
    m_transferMemory.reserve(std::size_t(rows * cols) * sizeof(std::complex<double>));
    // A matrix over the memory (moved in, it takes the memory as its own
    // view rather than copying it).
    m_transfer = arma::cx_mat(static_cast<std::complex<double> *>(m_transferMemory.data()), rows, cols, false, false);
}

// The list runs from the most to the least recently used set. Asking for B in [A, B] gives [B, A];
// a set found nowhere is created empty at the front, and its geometry is filled in later, channel
// by channel.
std::shared_ptr<BeamsteeringArray::PointSetGeometry>
BeamsteeringArray::pointSetGeometry(GeometryCache &cache, const std::vector<Pxa::Point> &points, std::size_t channels)
{
    auto matches = [&](const std::shared_ptr<PointSetGeometry> &set) {
        return set->channelSlots.size() == channels && arraySamePoints(set->points, points);
    };
    {
        // Copies starting at once on a pool's threads all ask for the most
        // recent set: they compare its points together.
        const std::shared_lock<std::shared_mutex> lock(cache.mutex);
        if (!cache.recent.empty() && matches(cache.recent.front()))
            return cache.recent.front();
    }
    const std::lock_guard<std::shared_mutex> lock(cache.mutex);
    std::vector<std::shared_ptr<PointSetGeometry>> &recent = cache.recent;
    // The search starts over under the exclusive lock, because another thread may have added this
    // very set after the shared lock was released.
    auto at = std::find_if(recent.begin(), recent.end(), matches);
    std::shared_ptr<PointSetGeometry> set;
    if (at != recent.end()) {
        set = *at;
        recent.erase(at);
    } else {
        set = std::make_shared<PointSetGeometry>(points, channels);
        // The oldest set only leaves the list; arrays that still hold its shared pointer go on
        // using it.
        if (recent.size() >= kGeometryPointSets)
            recent.pop_back();
    }
    recent.insert(recent.begin(), set);
    return set;
}

// Looks in three places, cheapest first: this array's own pointer without a lock, the slot shared
// by all copies under a shared lock, and finally a computation under the exclusive lock. All three
// placements are compared, so moving the speaker, the composite or the piston makes the stored
// geometry stale. The reference lasts as long as m_geometry keeps its pointer.
const BeamsteeringArray::PistonGeometry &BeamsteeringArray::pistonGeometry(int channel, const Pxa::Radiator &piston,
                                                                          const std::vector<Pxa::Point> &points)
{
    const Pxa::Placement &speaker = m_speaker.placement();
    const Pxa::Placement &composite = m_speaker.radiators()[size_t(channel)]->placement();
    auto current = [&](const PistonGeometryPtr &g) {
        return g && arraySamePlacement(g->speaker, speaker) && arraySamePlacement(g->composite, composite) &&
               arraySamePlacement(g->piston, piston.placement());
    };
    PistonGeometryPtr &own = m_geometry[size_t(channel)];
    if (current(own))
        return *own;
    GeometrySlot &slot = m_pointSet->channelSlots[size_t(channel)];
    {
        const std::shared_lock<std::shared_mutex> lock(slot.mutex);
        if (current(slot.geometry)) {
            own = slot.geometry;
            return *own;
        }
    }
    const std::lock_guard<std::shared_mutex> lock(slot.mutex);
    // Checked again, since another copy may have filled the slot while this one waited; the copies
    // that queue here then take its result instead of computing their own.
    if (!current(slot.geometry)) {
        // The point in the speaker's, the composite's and the piston's frame
        // in turn, as the radiators' own evaluation places it.
        auto g = std::make_shared<PistonGeometry>();
        g->r.resize(points.size());
        g->invR.resize(points.size());
        g->s.resize(points.size());
        for (size_t j = 0; j < points.size(); ++j) {
            const Pxa::Point p = piston.placement().toLocal(composite.toLocal(speaker.toLocal(points[j])));
            Pxa::PistonRadiator::distanceAndSine(p, &g->r[j], &g->s[j]);
            g->invR[j] = 1.0 / g->r[j];
        }
        g->speaker = speaker;
        g->composite = composite;
        g->piston = piston.placement();
        // Published only when complete, and a stale geometry is replaced rather than changed, so
        // arrays still reading the old one are not disturbed.
        slot.geometry = std::move(g);
    }
    own = slot.geometry;
    return *own;
}

// Needs computeTransfer() first, whose frequency it reuses. The filters are read at the time of
// the call, so changed filters show without a new transfer. Each power is the squared magnitude of
// the complex sum: 3 + 4i gives 25.
std::vector<double> BeamsteeringArray::pointPowers() const
{
    const std::vector<Pxa::FilterPtr> &filters = m_dsp.internal().outputFilters;
    arma::cx_vec f(m_transfer.n_cols, arma::fill::zeros);
    // A channel without an output filter counts as silent here.
    for (arma::uword i = 0; i < m_transfer.n_cols; ++i)
        f(i) = i < filters.size() && filters[i] ? filters[i]->response(m_omega) : std::complex<double>();
    const arma::cx_vec sums = m_transfer * f;
    std::vector<double> powers(sums.n_elem);
    for (arma::uword j = 0; j < sums.n_elem; ++j)
        powers[j] = std::norm(sums(j));
    return powers;
}

void BeamsteeringArray::prepare(double frequency, const std::vector<Pxa::Point> &points)
{
    computeTransfer(frequency, points);
    splitTransfer();
}

// Separates what changes between candidate weights from what does not. Each steered channel gets a
// panel column of its transfer times its chain without the FIR; all unsteered channels collapse
// into one fixed complex sum per point. It reads m_transfer and m_omega, so computeTransfer() must
// have run.
void BeamsteeringArray::splitTransfer()
{
    const arma::uword n = m_transfer.n_rows;
    const int steered = activeChannelCount();
    // Zero rows up to a whole block: they give powers of 0 that are dropped.
    const arma::uword rows = Mom::beamSteeringRows(n);
    m_steerPoints = n;
    m_steerRows = rows;
    m_steerCols = arma::uword(steered);
    const std::size_t panelValues = std::size_t(rows * m_steerCols * 2);
    m_steerMemory.reserve(panelValues * sizeof(double));
    double *const panels = steerPanels();
    std::fill(panels, panels + panelValues, 0.0);
    m_fixedRe.zeros(rows);
    m_fixedIm.zeros(rows);
    const std::vector<Pxa::FilterPtr> &filters = m_dsp.internal().outputFilters;
    // The panel column, which counts steered channels only, while the matrix column follows the
    // channel entry. The weights must come in this same order.
    arma::uword k = 0;
    for (int i = 0; i < channelCount(); ++i) {
        const Channel &channel = m_channels[size_t(i)];
        const arma::uword col = arma::uword(i);
        if (!channel.isActive()) {
            const Pxa::FilterPtr &filter = size_t(i) < filters.size() ? filters[size_t(i)] : nullptr;
            if (!filter)
                continue;
            const std::complex<double> f = filter->response(m_omega);
            for (arma::uword j = 0; j < n; ++j) {
                const std::complex<double> h = m_transfer(j, col) * f;
                m_fixedRe(j) += h.real();
                m_fixedIm(j) += h.imag();
            }
            continue;
        }
        // The chain around the FIR slot, whose filter the weights stand for.
        std::complex<double> rest(1.0, 0.0);
        if (channel.stack) {
            const std::vector<Pxa::FilterPtr> &members = channel.stack->filters();
            for (size_t m = 0; m < members.size(); ++m) {
                // Including the FIR would apply it on top of the weight that replaces it.
                if (channel.stack->hasFir() && int(m) == channel.stack->firIndex())
                    continue;
                if (members[m])
                    rest *= members[m]->response(m_omega);
            }
        } else {
            // A steered channel without a stack keeps its column, filled with zeros, so that later
            // weights do not shift to the wrong channel.
            rest = 0.0;
        }
        for (arma::uword j = 0; j < n; ++j) {
            const std::complex<double> h = m_transfer(j, col) * rest;
            const std::size_t at = Mom::beamSteeringOffset(j, k, m_steerCols);
            // The real and imaginary parts of one value lie a whole block apart, so that each
            // block of rows can be read as a run of reals followed by a run of imaginaries.
            panels[at] = h.real();
            panels[at + Mom::beamSteeringBlock] = h.imag();
        }
        ++k;
    }
    m_prepared = true;
}

std::vector<double> BeamsteeringArray::steeringPowers(const arma::cx_vec &weights) const
{
    std::vector<double> powers;
    std::vector<double> scratch;
    steeringPowers(weights, powers, scratch);
    return powers;
}

// Requires prepare() for the wanted frequency and points. The buffers belong to the caller and
// keep their capacity between calls, which spares an optimiser loop repeated allocations.
void BeamsteeringArray::steeringPowers(const arma::cx_vec &weights, std::vector<double> &powers,
                                       std::vector<double> &scratch, bool backwards) const
{
    const arma::uword rows = m_steerRows;
    // Channels beyond the weights count as silent.
    const arma::uword given = std::min<arma::uword>(m_steerCols, weights.n_elem);
    const arma::uword steered = m_steerCols;
    // Sized for the padded rows, which the kernel writes as well; the last line cuts the result
    // back to the real points.
    powers.resize(rows);
    scratch.resize(steered * 2);
    // Stores the weights as real and imaginary pairs: 1 + 2i and 3i become 1, 2, 0, 3. Weights
    // beyond the steered channels are ignored.
    for (arma::uword k = 0; k < steered; ++k) {
        const std::complex<double> w = k < given ? weights(k) : std::complex<double>();
        scratch[2 * k] = w.real();
        scratch[2 * k + 1] = w.imag();
    }
    const Mom::BeamSteeringSums sums{steerPanels(), m_fixedRe.memptr(), m_fixedIm.memptr(), scratch.data(),
                                     rows,                 steered,           powers.data(),
                                     backwards};
    Mom::beamSteeringPowers(sums);
    powers.resize(m_steerPoints);
}

// The filters are matched to the steered channels in order, and surplus ones are ignored. The
// stacks are changed in place, so the output filters follow. No new split is needed, because the
// panels leave the FIR slot out.
void BeamsteeringArray::setChannelFilters(const std::vector<Pxa::FilterPtr> &filters)
{
    size_t next = 0;
    for (Channel &channel : m_channels) {
        if (!channel.isActive())
            continue;
        if (next >= filters.size())
            break;
        // A steered channel without a stack still uses up its filter, which keeps the following
        // ones aligned.
        if (channel.stack)
            channel.stack->replaceFir(filters[next]);
        ++next;
    }
}

// Indexed by channel entry, not by steered channel, and the given objects are taken over without
// copying. Entries beyond the shorter list keep what they have.
void BeamsteeringArray::setChannelStacks(const std::vector<ChannelFilterStackPtr> &stacks)
{
    std::vector<Pxa::FilterPtr> &outputs = m_dsp.internal().outputFilters;
    for (size_t i = 0; i < m_channels.size() && i < stacks.size(); ++i) {
        m_channels[i].stack = stacks[i];
        // Channel and DSP must go on naming the same object, or a later setChannelFilters() would
        // change a stack that the DSP does not use.
        if (i < outputs.size())
            outputs[i] = stacks[i];
    }
    // New stacks may change the chain around the FIR slot and the unsteered channels' filters,
    // both of which are baked into the split. The transfer itself is unaffected.
    if (m_prepared)
        splitTransfer();
}

// Installs the built stacks after folding them into FIRs; useUnsteeredStacks() installs them
// unfolded.
void BeamsteeringArray::resetBeamFilters()
{
    setChannelStacks(firizeChannelStacks(m_builtStacks));
}

void BeamsteeringArray::setUnsteeredStacks(const std::vector<ChannelFilterStackPtr> &stacks)
{
    for (size_t i = 0; i < m_builtStacks.size() && i < stacks.size(); ++i) {
        // A new object replaces the old one because copies of this array may share it. A null
        // entry leaves the stack there as it was.
        if (stacks[i])
            m_builtStacks[i] = std::make_shared<ChannelFilterStack>(*stacks[i]);
    }
}

void BeamsteeringArray::useUnsteeredStacks()
{
    std::vector<ChannelFilterStackPtr> copies;
    // Copies go into the channels, so a FIR set there later does not end up in the built stacks.
    for (const ChannelFilterStackPtr &stack : m_builtStacks)
        copies.push_back(stack ? std::make_shared<ChannelFilterStack>(*stack) : nullptr);
    setChannelStacks(copies);
}

// The complex pressure at one venue point, summed over all radiators so that their phases add or
// cancel. A composite with several members counts here too, and a channel without a DSP filter
// passes unchanged.
std::complex<double> BeamsteeringArray::responseAt(double frequency, const Pxa::Point &point) const
{
    // The speaker's evaluation without an audio system around it: each
    // radiator behind its own filter and its channel's DSP filter.
    const double omega = 2.0 * M_PI * frequency;
    const std::vector<double> omegas{omega};
    const Pxa::Point local = m_speaker.placement().toLocal(point);
    const std::vector<Pxa::FilterPtr> &filters = m_dsp.internal().outputFilters;
    std::complex<double> sum;
    const std::vector<Pxa::CompositeRadiatorPtr> &radiators = m_speaker.radiators();
    for (size_t i = 0; i < radiators.size(); ++i) {
        if (!radiators[i])
            continue;
        std::complex<double> r = radiators[i]->responsesAt(omegas, local).front();
        if (radiators[i]->filter())
            r *= radiators[i]->filter()->response(omega);
        if (i < filters.size() && filters[i])
            r *= filters[i]->response(omega);
        sum += r;
    }
    return sum * m_speaker.gain();
}

double BeamsteeringArray::meanSquarePressure(double omega, const Pxa::Point &point) const
{
    const std::vector<double> omegas{omega};
    double power = 0.0;
    meanSquarePressures(omegas, radiatorFactors(omegas), point, &power);
    return power;
}

// The part of each radiator's contribution that does not depend on the point, so a caller can
// compute it once for many points. Radiator i at frequency k is at i * n + k: with 3 frequencies,
// radiator 2 at frequency 1 is element 7. The factors go stale when a filter or the gain changes.
std::vector<std::complex<double>> BeamsteeringArray::radiatorFactors(const std::vector<double> &omegas) const
{
    const std::vector<Pxa::CompositeRadiatorPtr> &radiators = m_speaker.radiators();
    const std::vector<Pxa::FilterPtr> &filters = m_dsp.internal().outputFilters;
    const size_t n = omegas.size();
    std::vector<std::complex<double>> factors(radiators.size() * n, std::complex<double>());
    for (size_t i = 0; i < radiators.size(); ++i) {
        if (!radiators[i])
            continue;
        const Pxa::Filter *own = radiators[i]->filter().get();
        const Pxa::Filter *channel = i < filters.size() ? filters[i].get() : nullptr;
        for (size_t k = 0; k < n; ++k) {
            std::complex<double> f(m_speaker.gain(), 0.0);
            if (own)
                f *= own->response(omegas[k]);
            if (channel)
                f *= channel->response(omegas[k]);
            factors[i * n + k] = f;
        }
    }
    return factors;
}

// The factors must come from radiatorFactors() with the same frequencies in the same order, and
// out must have room for one value per frequency.
void BeamsteeringArray::meanSquarePressures(const std::vector<double> &omegas,
                                            const std::vector<std::complex<double>> &factors,
                                            const Pxa::Point &point, double *out) const
{
    const size_t n = omegas.size();
    const Pxa::Point local = m_speaker.placement().toLocal(point);
    const std::vector<Pxa::CompositeRadiatorPtr> &radiators = m_speaker.radiators();
    std::vector<std::complex<double>> sums(n, std::complex<double>());
    // Radiators whose factors are not all there are left out: with 3 frequencies and 7 factors,
    // only radiators 0 and 1 are read.
    for (size_t i = 0; i < radiators.size() && (i + 1) * n <= factors.size(); ++i) {
        if (!radiators[i])
            continue;
        const Pxa::Responses r = radiators[i]->responsesAt(omegas, local);
        const std::complex<double> *f = factors.data() + i * n;
        for (size_t k = 0; k < n && k < r.size(); ++k)
            sums[k] += r[k] * f[k];
    }
    // The magnitude is taken only after all radiators are summed; adding their powers instead
    // would lose the interference between them.
    for (size_t k = 0; k < n; ++k)
        out[k] = std::norm(sums[k]);
}

} // namespace Pxl
