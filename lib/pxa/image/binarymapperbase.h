#pragma once

#include <QVector>

namespace Pxa {

class PresetDescription;

// What all family mappers share: the preset description of the family's
// preset type and the codecs of the records that several families store in
// the same form.
class BinaryMapperBase
{
public:
    explicit BinaryMapperBase(const PresetDescription *description = nullptr) : m_description(description) {}
    virtual ~BinaryMapperBase();

    const PresetDescription *description() const { return m_description; }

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
