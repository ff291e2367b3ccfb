/*
 * Describes the inputs and outputs of an amplifier by its hardware id and variant: power, voltage,
 * gain, levels, input sources and output order. Channel data sits in a static table keyed by id
 * and variant, in which each channel is a kind number expanded by kind(). The constructor settles
 * on a variant, and channels() then feeds the per-channel methods. Other methods choose by id
 * directly, so an id that is not in the table can still have input sources and levels.
 */
#include "pxa/rqbin/amplifiercharacteristic.h"

#include <QDebug>
#include <cmath>
#include <limits>

#include "pxa/core/logcategories.h"

namespace Pxa {

namespace {

using Key = std::pair<int, int>;
using ChannelTable = std::map<Key, QList<AmplifierCharacteristic::Channel>>;

// A kind combines a map from load impedance to power with a minimum impedance, a gain in dB and a
// DAC level in dBu. A number without a case, such as the 14 used by id 134, gets an empty map and
// zeros, but still a level of 18.02.
AmplifierCharacteristic::Channel kind(int k)
{
    using Map = std::map<double, double>;
    // std::map keeps the impedances in ascending order, which maxPowerAtImpedance() depends on.
    static const Map A{{2.7, 725}, {4, 490}, {8, 245}};
    static const Map B{{2, 900}, {2.7, 1200}, {4, 810}, {8, 410}};
    static const Map C{{4, 800}, {8, 400}};
    static const Map D{{4, 2000}, {8, 1550}};
    static const Map E{{4, 1050}, {8, 900}};
    static const Map F{{8, 1400}};
    static const Map G{{4, 1500}, {6.67, 1500}};
    static const Map H{{8, 1550}};
    static const Map I{{4, 500}, {8, 245}};
    static const Map J{{8, 220}, {16, 120}};
    static const Map K{{8, 5000}};
    static const Map L{{1, 10000}};
    switch (k) {
    case 1: return {A, 2, 26, 10.85};
    case 2: return {A, 2, 26, -0.92};
    case 3: return {B, 2, 27.6, 10.85};
    case 4: return {C, 4, 26, 12.06};
    case 5: return {D, 4, 32, 12.06};
    case 6: return {E, 4, 32, 10.85};
    case 7: return {F, 8, 32, 12.06};
    case 8: return {G, 4, 33.6, 10.85};
    case 9: return {H, 8, 32, 12.06};
    case 10: return {I, 4, 26, 11.34};
    case 11: return {J, 8, 26, 11.34};
    case 12: return {K, 8, 29.5, 12.06};
    case 13: return {L, 1, 26, 12.0};
    default: return {Map(), 0, 0, 18.02};
    }
}

const ChannelTable &channelTable()
{
    // Built on the first call and constant afterwards, so channels() can return references into
    // it.
    static const ChannelTable table = [] {
        // hardware id, then the channel kinds of variants 0 to 3.
        struct Row
        {
            int id;
            std::initializer_list<std::initializer_list<int>> variants;
        };
        // Id 155, for example, has two variants: variant 0 with four channels of kinds 1, 1, 1 and
        // 2, and variant 1 with three of kinds 6, 1 and 2.
        const Row rows[] = {
            {128, {{1, 1}, {6}}},
            {129, {{4, 4}, {7}}},
            {130, {{5}}},
            {131, {{5, 4}}},
            {132, {{5, 4, 4}, {5, 9}}},
            {133, {{1, 1}, {6}}},
            {134, {{14, 14, 14, 14}}},
            {136, {{1, 1, 1, 1}, {6, 1, 1}, {1, 1, 6}, {6, 6}}},
            {137, {{5, 4, 4}, {5, 9}, {9, 12, 12}}},
            {138, {{10, 11}}},
            {139, {{1, 1}, {6}}},
            {140, {{10}}},
            {141, {{10, 11}}},
            {142, {{10, 11, 1}}},
            {143, {{10, 11, 1, 1}, {10, 11, 6}}},
            {144, {{1, 1, 1}, {6, 1}}},
            {145, {{1, 1, 1, 1}, {6, 1, 1}, {1, 1, 6}, {6, 6}}},
            {146, {{10}}},
            {147, {{10, 11}}},
            {148, {{10, 11, 1}}},
            {149, {{10, 11, 1, 1}, {10, 11, 6}}},
            {150, {{1, 1}, {6}}},
            {151, {{1, 1, 1}, {6, 1}}},
            {152, {{1, 1, 1, 1}, {6, 1, 1}, {1, 1, 6}, {6, 6}}},
            {153, {{1, 1, 1, 1}, {6, 1, 1}, {1, 1, 6}, {6, 6}}},
            {155, {{1, 1, 1, 2}, {6, 1, 2}}},
            {156, {{3, 3}, {8}}},
            {157, {{3, 3, 3, 3}, {8, 3, 3}, {3, 3, 8}, {8, 8}}},
            {176, {{13, 13, 13, 13, 13, 13}}},
        };
        ChannelTable t;
        for (const Row &r : rows) {
            int variant = 0;
            for (const auto &kinds : r.variants) {
                QList<AmplifierCharacteristic::Channel> list;
                for (int k : kinds)
                    list.append(kind(k));
                // The position of a list in its row becomes the variant number, so reordering the
                // lists changes their meaning.
                t[{r.id, variant++}] = list;
            }
        }
        return t;
    }();
    return table;
}

bool oneOf(int id, std::initializer_list<int> ids)
{
    for (int i : ids)
        if (i == id)
            return true;
    return false;
}

} // namespace

// A variant that the table lacks becomes 0: id 130 has one variant, so a request for variant 2
// ends up as 0. The same holds for any variant of an id that is not in the table.
AmplifierCharacteristic::AmplifierCharacteristic(int hardwareId, int variant)
    : m_hardwareId(hardwareId), m_variant(channelTable().count({hardwareId, variant}) ? variant : 0)
{
}

const QList<AmplifierCharacteristic::Channel> &AmplifierCharacteristic::channels() const
{
    // Static because the method returns a reference, which must stay valid for ids without
    // channels too.
    static const QList<Channel> none;
    const auto it = channelTable().find({m_hardwareId, m_variant});
    return it == channelTable().end() ? none : it->second;
}

QList<int> AmplifierCharacteristic::inputSources() const
{
    // The order is part of the result and not always numeric: several lists have 14 before 12 and
    // 13.
    switch (m_hardwareId) {
    case 64: return {3, 4, 5, 10, 11, 14, 12, 13, 15, 16};
    case 65: return {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 14, 12, 13, 15, 16};
    case 134: return {0};
    case 145:
    case 152:
    case 155: return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 12, 13, 15};
    case 154: return {0, 1, 2, 17, 18, 19, 3, 4, 5, 20, 21, 22, 7, 8, 9, 23, 24, 25, 10, 11, 14, 12, 13, 15};
    case 176: return {3, 4, 5, 20, 21, 22, 7, 8, 9, 23, 24, 25, 10, 11, 14, 12, 13, 15};
    default: return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14};
    }
}

// Filters inputSources() and keeps its order. For id 64 the sources 5, 14, 15 and 16 drop out,
// leaving 3, 4, 10, 11, 12, 13.
QList<int> AmplifierCharacteristic::restrictedInputSources() const
{
    static const QList<int> removed{0, 1, 2, 5, 9, 14, 15, 16, 17, 18, 19, 22, 25};
    QList<int> r;
    for (int s : inputSources())
        if (!removed.contains(s))
            r.append(s);
    return r;
}

// Each pair holds a channel number and a flag that tells apart entries with the same number; -1
// fills a position without a channel. Id 136 in variant 1 has channels of kinds 6, 1, 1 and maps
// to 0, 0 flagged, 1, 2, so its first channel takes two positions.
QList<QPair<int, bool>> AmplifierCharacteristic::hardwareOutputMap() const
{
    using M = QList<QPair<int, bool>>;
    const int id = m_hardwareId;
    const int v = m_variant;
    const QPair<int, bool> c0{0, false}, c0b{0, true}, c1{1, false}, c1b{1, true}, c2{2, false}, c2b{2, true},
        c3{3, false}, none{-1, false};
    if (id < 128 || id > 157)
        return M();
    if (oneOf(id, {130, 140, 146}))
        return M{c0};
    if (oneOf(id, {128, 129, 131, 133, 138, 139, 141, 147, 150, 156}))
        return v == 0 ? M{c0, c1} : M{c0, c0b};
    if (id == 132)
        return v == 0 ? M{c0, c1, c2} : M{c0, c1, c1b};
    if (oneOf(id, {136, 145, 152, 153, 155, 157})) {
        switch (v) {
        case 0: return M{c0, c1, c2, c3};
        case 1: return M{c0, c0b, c1, c2};
        case 2: return M{c0, c1, c2, c2b};
        case 3: return M{c0, c0b, c1, c1b};
        default: return M();
        }
    }
    if (id == 137) {
        if (v == 0)
            return M{c0, c1, c2};
        if (v == 1)
            return M{c0, c1, c1b};
        // Variant 2 has six positions for three channels: channel 0 takes three of them, one stays
        // empty, and channel 2 comes before channel 1.
        return M{c0, c0, c0b, none, c2, c1};
    }
    if (oneOf(id, {142, 144, 148, 151}))
        return v == 0 ? M{c0, c1, none, c2} : M{c0, c0b, none, c1};
    if (oneOf(id, {143, 149}))
        return v == 0 ? M{c0, c1, c2, c3} : M{c0, c1, c2, c2b};
    return M(); // 134, 135, 154
}

int AmplifierCharacteristic::dacOutputCount() const
{
    return channels().size();
}

bool AmplifierCharacteristic::hasNoPowerMap() const
{
    // Looking at the first channel is enough, because no row of the table mixes kinds with and
    // without a power map.
    return channels().isEmpty() || channels().first().powerMap.empty();
}

double AmplifierCharacteristic::dacOutputLevelDbu(int i) const
{
    if (i < 0 || i >= channels().size()) {
        qCWarning(lcImage) << "Trying to access DAC out" << i;
        return 0.0;
    }
    return channels().at(i).dacLevelDbu;
}

double AmplifierCharacteristic::maxOutputVoltage(int i) const
{
    // 0 dBu is 0.7746 V. A channel of kind 4 has 12.06 dBu, which is about 3.11 V, and on id 129
    // the division by 1.1817 leaves about 2.63 V.
    return 0.7746 * std::pow(10.0, dacOutputLevelDbu(i) / 20.0) / gainFactor();
}

double AmplifierCharacteristic::minimumImpedance(int i) const
{
    if (hasNoPowerMap() || i < 0 || i >= channels().size())
        return 0.0;
    return channels().at(i).minimumImpedance;
}

double AmplifierCharacteristic::amplifierGainDb(int i) const
{
    if (i < 0 || i >= channels().size())
        return 0.0;
    return channels().at(i).gainDb;
}

double AmplifierCharacteristic::maxPowerAtImpedance(int i, double impedance) const
{
    if (i < 0 || i >= channels().size())
        return 0.0;
    const auto &map = channels().at(i).powerMap;
    // Written as a negated comparison so that NaN is rejected along with zero and negative loads.
    if (map.empty() || !(impedance > 0.0))
        return 0.0;
    const std::vector<std::pair<double, double>> pts(map.begin(), map.end());
    const std::size_t n = pts.size();
    const double zn = pts.back().first;
    const double pn = pts.back().second;
    // Beyond the last point the voltage is taken as constant, so power falls as 1 / impedance:
    // kind 1 has 245 at 8, which gives 122.5 at 16. A map with a single point uses this rule for
    // every load.
    if (impedance >= zn || n < 2)
        return pn * zn / impedance;
    // The first point at or above the load, but at the latest the one before
    // the last; the segment starting there (extended below the first point).
    std::size_t k = 0;
    // At least two points are left here, so the unsigned n - 2 cannot wrap around, and k + 1 stays
    // a valid index.
    while (k < n - 2 && impedance > pts[k].first)
        ++k;
    const double zk = pts[k].first, pk = pts[k].second;
    const double zk1 = pts[k + 1].first, pk1 = pts[k + 1].second;
    // Linear in 1 / impedance between the two points. For kind 1 and a load of 6 the segment runs
    // from 4 to 8: 245 * (1/6 - 1/8) / (1/4 - 1/8) + 245 gives about 326.7.
    return (pk - pk1) * (1.0 / impedance - 1.0 / zk1) / (1.0 / zk - 1.0 / zk1) + pk1;
}

double AmplifierCharacteristic::adcFullScaleDbu() const
{
    switch (m_hardwareId) {
    case 64: return 0.0;
    case 134: return 28.47;
    case 154: return 29.8;
    case 176: return 23.0;
    case 257:
    case 1025: return 24.2;
    case 273: return 28.15;
    default: return 22.88;
    }
}

double AmplifierCharacteristic::gainFactor() const
{
    const int id = m_hardwareId;
    // Within 128 to 157 only ids 134 and 154 fall outside these ranges and get 1.0.
    if (id == 65 || (id >= 128 && id <= 133) || (id >= 135 && id <= 153) || (id >= 155 && id <= 157))
        return 1.1817;
    return 1.0;
}

bool AmplifierCharacteristic::isFlaggedId() const
{
    return oneOf(m_hardwareId, {65, 134, 135, 154, 176});
}

int AmplifierCharacteristic::outputCountLimit() const
{
    // The largest int stands for "no limit", so a caller can compare against the result without a
    // special case.
    return m_hardwareId == 154 ? 4 : std::numeric_limits<int>::max();
}

} // namespace Pxa
