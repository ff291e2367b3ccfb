#pragma once

#include <QVector>

#include <QString>
#include <functional>

namespace Pxa {

class BandLimiterBlock;
class BiquadBlock;
class FilterBlock;
class ImageView;
class LimiterBlock;
class PresetDescription;
class TreeItem;
struct RoutingItem;

// What all family mappers share: the preset description of the family's
// preset type and the codecs of the records that several families store in
// the same form.
class BinaryMapperBase
{
public:
    explicit BinaryMapperBase(const PresetDescription *description = nullptr) : m_description(description) {}
    virtual ~BinaryMapperBase();

    const PresetDescription *description() const { return m_description; }

    // EQ biquads. readEq fails with "EQ is not marked valid" or "EQ is not
    // marked as an EQ"; readEqList replaces the parent's "eq" children by the
    // valid EQ biquads among the block's first count.
    static void readEq(TreeItem *eq, const BiquadBlock &record);
    static void readEqList(int count, const ImageView &block, TreeItem *parent);
    // The same for the array of 12-byte biquads at a stored address (an
    // output's EQ slots, whose crossover sections carry no EQ mark).
    static void readEqList(int count, const ImageView &view, quint32 address, TreeItem *parent);
    static void writeEq(const TreeItem *eq, BiquadBlock record);
    // Crossover filters (8-byte records).
    static void readFilter(TreeItem *filter, const FilterBlock &record);
    static void writeFilter(const TreeItem *filter, FilterBlock record);
    // Replaces the parent's "filter" children by the records in use among
    // filter(0) .. filter(count - 1).
    static void readFilterList(int count, const std::function<FilterBlock(int)> &filter, TreeItem *parent);
    // Limiters and band limiters (with count biquads).
    static void readLimiter(TreeItem *limiter, const LimiterBlock &record);
    static void writeLimiter(const TreeItem *limiter, LimiterBlock record);
    static void readBandLimiter(int count, const BandLimiterBlock &block, TreeItem *limiter);
    static void writeBandLimiter(const TreeItem *limiter, BandLimiterBlock block);
    // Sum of ceil(order / 2) over the item's "filter" children.
    static int filterBiquadCount(const TreeItem *item);

    // The stored form of an item's value (its description's binary value),
    // of a child's value, and a child's value as a flag.
    // It keeps its sign, so that a field refuses a negative value.
    static qint64 binaryOf(const TreeItem *item);
    static qint64 childBinary(const TreeItem *item, const QString &tag);
    static bool childFlag(const TreeItem *item, const QString &tag);

    static quint16 routingCellWord(const RoutingItem &cell, quint16 word);
    // ORs one routing-matrix cell into a 16-bit word: bit 15 active, bits
    // 14-6 the delay (511 when excluded, else delay * 1000), bits 5-0 the
    // gain + 63; bit 15 is cleared for an inactive cell.
    static quint16 routingCellWord(bool active, bool exclude, double gain, double delay, quint16 word);

    // XORs word k with the k-th output of the Numerical Recipes LCG whose
    // first output is the seed. Applying it twice restores the words.
    static void scrambleWords(QVector<quint32> &words);
    static void scrambleWords(QVector<quint32> &words, quint32 seed);
    static void scrambleWords(quint32 *words, qint64 count, quint32 seed);

    // The scrambler seed: setting "crypto/firScramblerSeed", with the
    // program's fixed value as default. Never logged.
    static quint32 scramblerSeed();
    static constexpr quint32 DefaultScramblerSeed = 0x4B2D7C19u;

private:
    const PresetDescription *m_description = nullptr;
};

} // namespace Pxa
