/*
 * Computes the frequency lists and complex responses that the curve calculators share. Lists come
 * from logSpace, the grid functions and the bell points; arrays of values are then multiplied in
 * place by filter responses, delay phasors, gain and polarity. applyFilterNodes builds filters
 * from the active items and passes them to applyFilters, which takes biquad and IIR responses from
 * a cache and evaluates other filters directly. The cache consists of thread-local slots, each
 * keyed by a frequency list and a rate, and handed out by pointsSlot. A slot reference holds only
 * until a later lookup reuses that slot for another list.
 */
#include "pxl/curves/curvefunctions.h"

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/filter.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/dsp/biquadparam.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/amplifierlevels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <unordered_map>

namespace Pxl {

namespace {

bool curveFnItemActive(const Pxa::TreeItem *item)
{
    return item->childValue(QStringLiteral("active")).toBool();
}

// Mode 2 takes every EQ and then every filter. Mode 8 keeps the EQs that are not special, and any
// other mode keeps the special ones. Active state is not looked at here; activeFilterNodes drops
// inactive items later.
QList<Pxa::TreeItem *> curveFnIirItems(const Pxa::TreeItem *channel, int mode)
{
    QList<Pxa::TreeItem *> items = channel->children(QStringLiteral("eq"));
    if (mode == 2) {
        items += channel->children(QStringLiteral("filter"));
    } else {
        // The test below keeps an EQ when its mark differs from this flag: in mode 8 the flag is
        // true, so a special EQ compares equal and is left out.
        const bool dropSpecial = (mode == 8);
        QList<Pxa::TreeItem *> kept;
        for (Pxa::TreeItem *eq : qAsConst(items))
            if (Pxa::propertyAsBool(eq, QStringLiteral("is-special"), false) != dropSpecial)
                kept.append(eq);
        items = kept;
    }
    return items;
}

} // namespace

QVector<double> bellPlotPoints(const Pxa::DPreset &preset, double sampleRate)
{
    // Static, so the address patterns are parsed on the first call only.
    static const Pxa::TIBA bands =
        Pxa::parseAddressPatterns(QStringLiteral("/device/input[*]/eq[*],/device/output[*]/eq[*]"));
    QVector<double> points;
    for (const Pxa::TreeItem *band : preset.itemsMatching(bands)) {
        if (!curveFnItemActive(band) || Pxa::eqTypeOf(band) != Pxa::Bell)
            continue;
        const QVector<double> bell = bellPoints(band->childValue(QStringLiteral("frequency")).toDouble(),
                                                band->childValue(QStringLiteral("quality")).toDouble());
        for (double f : bell) {
            // Both limits are exclusive, and each point is tested on its own, so a bell can
            // contribute in part. At 48 kHz a bell at 20000 Hz with quality 1 has edges near 12361
            // and 32361 Hz: the lower edge and the centre stay, the upper edge is dropped.
            if (f > 0.0 && f < sampleRate * 0.5)
                points.append(f);
        }
    }
    // The sort must come first: std::unique removes only adjacent duplicates, and the merge in
    // plotFrequencies needs ascending input.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

QVector<double> bellPoints(double centre, double q)
{
    // The comparisons are negated so that NaN, for which every comparison is false, is rejected
    // along with zero and negative values.
    if (!(centre > 0.0) || !(q > 0.0) || !std::isfinite(centre) || !std::isfinite(q))
        return {};
    // The edges f1 < f0 < f2 with f2 - f1 = f0 / Q and f1 f2 = f0^2.
    const double half = 1.0 / (2.0 * q);
    // Solving the two edge equations gives f0 (root ∓ half). For centre 1000 and q 2, half is 0.25
    // and root about 1.0308, so the edges are about 780.8 and 1280.8 Hz: 500 Hz apart, with a
    // product of 1000 squared.
    const double root = std::sqrt(1.0 + half * half);
    return {centre * (root - half), centre, centre * (root + half)};
}

QVector<double> plotFrequencies(const Pxa::DPreset *preset, double sampleRate)
{
    QVector<double> frequencies = logSpace(1000, 20.0, sampleRate * 0.5);
    // Without a preset, or without an active bell in range, the plain logarithmic list is the
    // result.
    if (!preset)
        return frequencies;
    const QVector<double> bells = bellPlotPoints(*preset, sampleRate);
    if (bells.isEmpty())
        return frequencies;
    QVector<double> merged;
    merged.reserve(frequencies.size() + bells.size());
    // Both inputs are ascending, so one linear merge keeps the order. The result has 1000 points
    // plus those of the bells, so callers must use its size rather than assume 1000.
    std::merge(frequencies.cbegin(), frequencies.cend(), bells.cbegin(), bells.cend(), std::back_inserter(merged));
    // Removes only exact duplicates; a bell point very close to a logarithmic point stays beside
    // it.
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

QVector<double> logSpace(int n, double first, double last)
{
    QVector<double> out;
    if (n <= 0)
        return out;
    out.resize(n);
    // A single point is handled apart because the spacing formula divides by n - 1.
    if (n == 1) {
        out[0] = first;
        return out;
    }
    // Both ends must be positive for the logarithms to be finite. With n = 3 from 10 to 1000, the
    // exponents are 1, 2 and 3, giving 10, 100 and 1000.
    const double a = std::log10(first);
    const double b = std::log10(last);
    for (int i = 0; i < n; ++i)
        out[i] = std::pow(10.0, a + (b - a) * i / (n - 1));
    // Both ends exactly: the last point is often a Nyquist frequency, which a
    // rounding of pow would move beyond.
    out[0] = first;
    out[n - 1] = last;
    return out;
}

Pxa::FrequencyGrid nyquistFrequencyGrid(double sampleRate)
{
    const uint32_t n = sampleRate <= 48000.0 ? 8192u : sampleRate <= 96000.0 ? 16384u : 32768u;
    // The step is in radians per second. At 48 kHz, n is 8192 and the step corresponds to 48000 /
    // 16384, about 2.93 Hz; the extra point puts the last index, 8192, at 24000 Hz.
    return Pxa::FrequencyGrid{sampleRate, n + 1u, sampleRate * M_PI / n, 0.0};
}

QVector<double> gridFrequencies(const Pxa::FrequencyGrid &grid)
{
    QVector<double> out(int(grid.pointCount));
    // Dividing the angular step by 2 pi turns it into Hz. Each point is computed from its index,
    // so rounding errors do not add up along the grid.
    for (int i = 0; i < out.size(); ++i)
        out[i] = grid.angularStep * 0.5 / M_PI * i;
    return out;
}

namespace {

// What identifies a section's response at a frequency list: its kind and
// parameters (the biquad's coefficients, the IIR filter's corner, type,
// characteristic and order) and the sample rate it was built for.
struct SectionKey
{
    // 1 for a biquad, 2 for an IIR filter, as sectionKeyOf sets it. It keeps the two apart even if
    // their numbers agree.
    int kind = 0;
    std::array<double, 6> p{};

    // Parameters are compared exactly, so the slightest change of a coefficient leads to a new
    // entry instead of a stale response.
    bool operator==(const SectionKey &o) const { return kind == o.kind && p == o.p; }
};

struct SectionKeyHash
{
    size_t operator()(const SectionKey &key) const
    {
        // Multiplying before each mix makes the hash depend on the position of a value, not just
        // on the set of values.
        size_t h = std::hash<int>()(key.kind);
        for (double v : key.p)
            h = h * 1000003u ^ std::hash<double>()(v);
        return h;
    }
};

using ResponseVector = std::shared_ptr<const std::vector<std::complex<double>>>;

// The responses and phasor vectors kept per list take at most about this
// many bytes; when they would take more, all of them go.
constexpr size_t keptBytesPerList = size_t(4) << 20;

size_t keptVectorsFor(int points)
{
    // A complex double takes 16 bytes, so 1000 points allow 262 vectors and 8193 points allow 31.
    // At 32769 points the quotient is 7 and the minimum of 8 applies. The inner max avoids a
    // division by zero for an empty list.
    return std::max<size_t>(8, keptBytesPerList / (sizeof(std::complex<double>) * size_t(std::max(points, 1))));
}

// cos and sin of 2 pi f / fs at a list of frequencies, kept per thread for
// the last few lists and rates asked for: the curves of one preset evaluate
// the same few grids (the analysis grid, the plot frequencies) again and
// again. Short lists also keep the responses of the sections and the delay
// phasors evaluated at them.
struct UnitCirclePoints
{
    QVector<double> frequencies;
    double sampleRate = 0.0;
    // The clock value of the latest lookup; 0 marks a slot that was never filled.
    uint64_t lastUse = 0;
    // The sines are filled on demand, since a slot may be taken only for its responses or phasors.
    bool hasSines = false;
    std::vector<double> c;
    std::vector<double> s;
    // The vectors are shared, so a caller still holding one can go on reading after the map is
    // cleared or the slot reused.
    std::unordered_map<SectionKey, ResponseVector, SectionKeyHash> sections;
    std::unordered_map<double, ResponseVector> phasors;
};

// Finds the slot for this list and rate, or empties the least recently used one and assigns it to
// them. The caller fills in whatever it needs.
UnitCirclePoints &pointsSlot(const QVector<double> &frequencies, double sampleRate)
{
    constexpr size_t kept = 6;
    thread_local std::array<UnitCirclePoints, kept> cache;
    thread_local uint64_t clock = 0;
    // Advanced before use, so a filled slot has at least 1 and cannot be mistaken for an unused
    // one.
    ++clock;
    UnitCirclePoints *oldest = &cache[0];
    for (UnitCirclePoints &points : cache) {
        // An unused slot has rate 0 and no frequencies, which would equal a request for an empty
        // list at rate 0; the lastUse test tells them apart.
        if (points.lastUse != 0 && points.sampleRate == sampleRate && points.frequencies == frequencies) {
            points.lastUse = clock;
            return points;
        }
        // Unused slots hold 0 and are therefore taken before any filled slot is given up.
        if (points.lastUse < oldest->lastUse)
            oldest = &points;
    }
    UnitCirclePoints &points = *oldest;
    // Resetting the whole slot also drops the sines, responses and phasors of the former list,
    // which would be wrong for the new one.
    points = UnitCirclePoints();
    points.frequencies = frequencies;
    points.sampleRate = sampleRate;
    points.lastUse = clock;
    return points;
}

const UnitCirclePoints &unitCirclePoints(const QVector<double> &frequencies, double sampleRate)
{
    UnitCirclePoints &points = pointsSlot(frequencies, sampleRate);
    if (!points.hasSines) {
        points.c.resize(size_t(frequencies.size()));
        points.s.resize(size_t(frequencies.size()));
        for (int k = 0; k < frequencies.size(); ++k) {
            const double x = 2.0 * M_PI * frequencies[k] / sampleRate;
            points.c[size_t(k)] = std::cos(x);
            points.s[size_t(k)] = std::sin(x);
        }
        points.hasSines = true;
    }
    return points;
}

// Fills the key for the two filter types whose parameters are known here. False for any other
// type, whose response is then not kept.
bool sectionKeyOf(const Pxa::Filter *filter, SectionKey &key)
{
    if (const auto *biquad = dynamic_cast<const Pxa::BiquadFilter *>(filter)) {
        const Pxa::BiquadFilter::Coefficients &c = biquad->coefficients();
        key.kind = 1;
        // The rate belongs to the key because equal coefficients give different responses in Hz at
        // different rates.
        key.p = {c.a1, c.a2, c.b0, c.b1, c.b2, biquad->grid().sampleRate};
        return true;
    }
    if (const auto *iir = dynamic_cast<const Pxa::IirFilter *>(filter)) {
        key.kind = 2;
        key.p = {iir->frequency(), double(iir->highPass()), double(iir->characteristic()), double(iir->order()),
                 iir->grid().sampleRate, 0.0};
        return true;
    }
    return false;
}

// The filter's response at every frequency, computed as multiplyFilters does.
std::vector<std::complex<double>> sectionResponse(const Pxa::Filter *filter, const QVector<double> &frequencies,
                                                  double sampleRate)
{
    std::vector<std::complex<double>> h(size_t(frequencies.size()));
    const auto *biquad = dynamic_cast<const Pxa::BiquadFilter *>(filter);
    // The shared cosines and sines are for this sample rate. A biquad built for another rate has
    // other angles at the same frequencies, so it is evaluated through its own response function.
    if (biquad && biquad->grid().sampleRate == sampleRate) {
        const UnitCirclePoints &points = unitCirclePoints(frequencies, sampleRate);
        for (size_t k = 0; k < h.size(); ++k)
            h[k] = biquad->responseAtUnit(points.c[k], points.s[k]);
    } else {
        for (size_t k = 0; k < h.size(); ++k)
            h[k] = filter->response(2.0 * M_PI * frequencies[int(k)]);
    }
    return h;
}

// The kept response of a section at a short list; null when it is not kept.
ResponseVector keptSectionResponse(const Pxa::Filter *filter, const QVector<double> &frequencies, double sampleRate)
{
    SectionKey key;
    if (!sectionKeyOf(filter, key))
        return nullptr;
    UnitCirclePoints &slot = pointsSlot(frequencies, sampleRate);
    const auto found = slot.sections.find(key);
    if (found != slot.sections.end())
        return found->second;
    // Evaluated at the whole list even if the caller will touch fewer points, so the entry serves
    // any count.
    auto response = std::make_shared<const std::vector<std::complex<double>>>(
        sectionResponse(filter, frequencies, sampleRate));
    // sectionResponse may have moved the slots: look the list up again.
    UnitCirclePoints &again = pointsSlot(frequencies, sampleRate);
    // At 1000 points the limit is 262, so storing the 263rd section first discards all the others.
    if (again.sections.size() >= keptVectorsFor(frequencies.size()))
        again.sections.clear();
    again.sections.emplace(key, response);
    return response;
}

// Multiplies values[0..n) by the responses of the filters, one after the
// other; biquad sections share the sines of the points.
template <typename Values, typename Multiply>
void multiplyFilters(Values &values, int n, const QVector<double> &frequencies, const FilterList &filters,
                     double sampleRate, Multiply multiply)
{
    // Fetched at the first biquad that needs it and reused for the following ones; a list without
    // such a biquad computes no sines.
    const UnitCirclePoints *points = nullptr;
    for (const std::shared_ptr<const Pxa::Filter> &filter : filters) {
        const auto *biquad = dynamic_cast<const Pxa::BiquadFilter *>(filter.get());
        if (biquad && biquad->grid().sampleRate == sampleRate) {
            if (!points)
                points = &unitCirclePoints(frequencies, sampleRate);
            for (int k = 0; k < n; ++k)
                multiply(values[k], biquad->responseAtUnit(points->c[size_t(k)], points->s[size_t(k)]));
        } else {
            for (int k = 0; k < n; ++k)
                multiply(values[k], filter->response(2.0 * M_PI * frequencies[k]));
        }
    }
}

// The number of points that may be processed without overrunning either array. A negative count
// sets no limit and 0 touches nothing: 8193 values, 1000 frequencies and a count of 500 give 500.
int pointsToTouch(int size, const QVector<double> &frequencies, int count)
{
    int n = std::min(size, frequencies.size());
    if (count >= 0)
        n = std::min(n, count);
    return n;
}

} // namespace

FilterList activeFilterNodes(const QList<Pxa::TreeItem *> &items, double sampleRate)
{
    FilterList filters;
    for (const Pxa::TreeItem *item : items)
        if (curveFnItemActive(item))
            filters.push_back(std::shared_ptr<const Pxa::Filter>(Pxa::filterFromTreeItem(item, sampleRate)));
    return filters;
}

void applyFilters(arma::cx_fvec &values, const QVector<double> &frequencies, const FilterList &filters,
                  double sampleRate, int count)
{
    const int n = pointsToTouch(int(values.n_elem), frequencies, count);
    if (n <= 0)
        return;
    std::complex<float> *v = values.memptr();
    for (const std::shared_ptr<const Pxa::Filter> &filter : filters) {
        // Holding the shared pointer keeps the response alive while it is read, whatever happens
        // to the cache.
        const ResponseVector kept = keptSectionResponse(filter.get(), frequencies, sampleRate);
        if (kept) {
            const std::complex<double> *h = kept->data();
            for (int k = 0; k < n; ++k)
                v[k] *= std::complex<float>(h[k]);
        } else {
            // Reached by filters that are neither biquad nor IIR, for which there is no key.
            // Passing them one at a time keeps the list order.
            multiplyFilters(values, n, frequencies, FilterList{filter}, sampleRate,
                            [](std::complex<float> &x, const std::complex<double> &h) { x *= std::complex<float>(h); });
        }
    }
}

void applyFilters(QVector<std::complex<double>> &values, const QVector<double> &frequencies, const FilterList &filters,
                  double sampleRate, int count)
{
    const int n = pointsToTouch(values.size(), frequencies, count);
    if (n <= 0)
        return;
    // Taking the pointer once detaches a shared QVector before the loops, so other copies of it
    // stay unchanged.
    std::complex<double> *v = values.data();
    for (const std::shared_ptr<const Pxa::Filter> &filter : filters) {
        const ResponseVector kept = keptSectionResponse(filter.get(), frequencies, sampleRate);
        if (kept) {
            const std::complex<double> *h = kept->data();
            for (int k = 0; k < n; ++k)
                v[k] *= h[k];
        } else {
            multiplyFilters(values, n, frequencies, FilterList{filter}, sampleRate,
                            [](std::complex<double> &x, const std::complex<double> &h) { x *= h; });
        }
    }
}

void applyFilterNodes(arma::cx_fvec &values, const QVector<double> &frequencies, const QList<Pxa::TreeItem *> &items,
                      double sampleRate, int count)
{
    applyFilters(values, frequencies, activeFilterNodes(items, sampleRate), sampleRate, count);
}

void applyFilterNodes(QVector<std::complex<double>> &values, const QVector<double> &frequencies,
                      const QList<Pxa::TreeItem *> &items, double sampleRate)
{
    applyFilters(values, frequencies, activeFilterNodes(items, sampleRate), sampleRate);
}

DelayGainPolarity channelDelayGainPolarity(const Pxa::TreeItem *channel, double sampleRate)
{
    DelayGainPolarity dgp;
    // The delay is stored in samples: 48 samples at 48 kHz become 0.001 s. Each missing child
    // leaves its neutral value: no delay, gain 1 or polarity +1.
    dgp.delay = channel->hasChild(QStringLiteral("delay"))
                    ? channel->childValue(QStringLiteral("delay")).toDouble() / sampleRate
                    : 0.0;
    dgp.gain = channel->hasChild(QStringLiteral("gain"))
                   ? Pxa::dbToGain(channel->childValue(QStringLiteral("gain")).toDouble())
                   : 1.0;
    dgp.polarity = channel->hasChild(QStringLiteral("phase-inversion"))
                           && channel->childValue(QStringLiteral("phase-inversion")).toBool()
                       ? -1.0
                       : 1.0;
    return dgp;
}

void applyDelayGainPolarity(arma::cx_fvec &values, const QVector<double> &frequencies, const DelayGainPolarity &dgp,
                            int count)
{
    const int n = pointsToTouch(int(values.n_elem), frequencies, count);
    if (n <= 0)
        return;
    // Gain and polarity are real and the same at every frequency, so they form one factor; only
    // the delay needs a value per point.
    const double k0 = dgp.polarity * dgp.gain;
    std::complex<float> *v = values.memptr();
    const ResponseVector phasors = delayPhasors(frequencies, dgp.delay);
    const std::complex<double> *p = phasors->data();
    for (int k = 0; k < n; ++k)
        v[k] *= std::complex<float>(k0 * p[k]);
}

void applyDelayGainPolarity(QVector<std::complex<double>> &values, const QVector<double> &frequencies,
                            const DelayGainPolarity &dgp, int count)
{
    const int n = pointsToTouch(values.size(), frequencies, count);
    if (n <= 0)
        return;
    const double k0 = dgp.polarity * dgp.gain;
    std::complex<double> *v = values.data();
    // Without a delay every phasor is 1, so the lookup and the complex products are skipped.
    if (dgp.delay == 0.0) {
        for (int k = 0; k < n; ++k)
            v[k] *= k0;
        return;
    }
    const ResponseVector phasors = delayPhasors(frequencies, dgp.delay);
    const std::complex<double> *p = phasors->data();
    for (int k = 0; k < n; ++k)
        v[k] *= k0 * p[k];
}

// Returns the phasors from the cache or computes and stores them. The key is the exact delay in
// seconds, so any change of delay makes a new vector.
std::shared_ptr<const std::vector<std::complex<double>>> delayPhasors(const QVector<double> &frequencies,
                                                                      double seconds)
{
    auto make = [&]() {
        std::vector<std::complex<double>> p(size_t(frequencies.size()));
        for (size_t k = 0; k < p.size(); ++k)
            p[k] = std::exp(std::complex<double>(0.0, -2.0 * M_PI * frequencies[int(k)] * seconds));
        return std::make_shared<const std::vector<std::complex<double>>>(std::move(p));
    };
    // The phasors do not depend on a sample rate; the slot of rate 0 keeps them.
    UnitCirclePoints &slot = pointsSlot(frequencies, 0.0);
    const auto found = slot.phasors.find(seconds);
    if (found != slot.phasors.end())
        return found->second;
    if (slot.phasors.size() >= keptVectorsFor(frequencies.size()))
        slot.phasors.clear();
    // Computing the phasors touches no slot, so the reference taken above is still valid for the
    // insertion.
    ResponseVector p = make();
    slot.phasors.emplace(seconds, p);
    return p;
}

QVector<std::complex<double>> spectrumAtFrequencies(const Pxa::SampledResponse &record,
                                                    const QVector<double> &frequencies)
{
    QVector<std::complex<double>> out(frequencies.size(), std::complex<double>(0.0, 0.0));
    const arma::uword size = record.values.n_elem;
    // An empty record or a step that is not positive gives zeros, and the division by df below
    // stays defined.
    if (size == 0 || !(record.grid.angularStep > 0.0))
        return out;
    const double df = record.grid.angularStep * 0.5 / M_PI;
    for (int i = 0; i < frequencies.size(); ++i) {
        const double x = frequencies[i] / df;
        // Written as a negated range so that a NaN position also leaves the 0 in place instead of
        // being converted to an index.
        if (!(x > 0.0 && x < double(size)))
            continue;
        const arma::uword u = arma::uword(x);
        const double w = x - double(u);
        // With a spacing of 10 Hz, 25 Hz lies at 2.5 and gives the mean of points 2 and 3. With
        // four points, 35 Hz lies at 3.5, has no point 4, and so gets point 3 unchanged.
        const arma::uword next = u + 1 < size ? u + 1 : u;
        out[i] = std::complex<double>(record.values[u]) * (1.0 - w) + std::complex<double>(record.values[next]) * w;
    }
    return out;
}

void applyChannelDelayGainPolarity(arma::cx_fvec &values, const QVector<double> &frequencies,
                                   const Pxa::TreeItem *channel, double sampleRate, int count)
{
    applyDelayGainPolarity(values, frequencies, channelDelayGainPolarity(channel, sampleRate), count);
}

namespace {

// Unlike channelDelayGainPolarity, which substitutes neutral values, this requires both children
// to exist.
double curveFnGainAndPolarity(const Pxa::TreeItem *channel)
{
    // Both children are read without a presence test: a missing one throws.
    const double gain = Pxa::dbToGain(channel->child(QStringLiteral("gain"))->value().toDouble());
    const bool inverted = channel->child(QStringLiteral("phase-inversion"))->value().toBool();
    return inverted ? -gain : gain;
}

} // namespace

void applyGainAndPolarity(arma::cx_fvec &values, const Pxa::TreeItem *channel)
{
    values *= float(curveFnGainAndPolarity(channel));
}

void applyGainAndPolarity(QVector<std::complex<double>> &values, const Pxa::TreeItem *channel)
{
    const double k = curveFnGainAndPolarity(channel);
    for (std::complex<double> &v : values)
        v *= k;
}

arma::cx_fvec iirNodesResponseF(const QVector<double> &frequencies, const Pxa::TreeItem *channel, int mode,
                                double sampleRate)
{
    arma::cx_fvec values(arma::uword(frequencies.size()));
    // Starting from 1 makes the result the bare product of the filters; a channel with no active
    // item gives a flat response of 1.
    values.fill(std::complex<float>(1.0f, 0.0f));
    applyFilterNodes(values, frequencies, curveFnIirItems(channel, mode), sampleRate);
    return values;
}

QVector<std::complex<double>> iirNodesResponse(const QVector<double> &frequencies, const Pxa::TreeItem *channel,
                                               int mode, double sampleRate)
{
    // The same product as iirNodesResponseF, but accumulated in double precision.
    QVector<std::complex<double>> values(frequencies.size(), std::complex<double>(1.0, 0.0));
    applyFilterNodes(values, frequencies, curveFnIirItems(channel, mode), sampleRate);
    return values;
}

double amplifierExternalGain(const Pxa::DPreset &preset, const Pxa::TIAddr &channelAddress)
{
    return appliedAmplifierGainDb(preset, channelAddress);
}

int lastIndexOf(const Pxa::TIAddr &address)
{
    // The empty case is decided first because an empty list has no last element to read.
    return address.isEmpty() ? -1 : address.parts().last().index;
}

int sideOf(const Pxa::TIAddr &address)
{
    return address.lastTag() == QLatin1String("output") ? 1 : 0;
}

double peakMagnitude(const QVector<std::complex<double>> &values)
{
    double peak = 0.0;
    for (const std::complex<double> &v : values)
        peak = std::max(peak, std::abs(v));
    return peak;
}

} // namespace Pxl
