/*
 * Packs routing cells into 16-bit words and scrambles word arrays with a seeded key stream. The
 * vector overloads of scrambleWords end in the pointer one, and the overload without a seed takes
 * it from the settings. Words scrambled that way come back only under the seed they were written
 * with.
 */
#include "pxa/image/binarymapperbase.h"

#include <QSettings>

namespace Pxa {

BinaryMapperBase::~BinaryMapperBase() = default;

quint16 BinaryMapperBase::routingCellWord(bool active, bool exclude, double gain, double delay, quint16 word)
{
    const quint32 delayField = exclude ? 511u : (quint32(qint64(delay * 1000.0)) & 0x1FFu);
    const quint32 gainField = quint32(qint64(gain + 63.0)) & 0x3Fu;
    // Gain -3 and delay 0.25 give 60 and 250, so a zero word becomes 0x3EBC, or 0xBEBC when
    // active.
    quint32 w = word | (delayField << 6) | gainField;
    if (active)
        w |= 0x8000u;
    else
        w &= ~0x8000u;
    return quint16(w);
}

void BinaryMapperBase::scrambleWords(quint32 *words, qint64 count, quint32 seed)
{
    quint32 state = seed;
    for (qint64 k = 0; k < count; ++k) {
        words[k] ^= state;
        state = state * 1664525u + 1013904223u;
    }
}

void BinaryMapperBase::scrambleWords(QVector<quint32> &words, quint32 seed)
{
    scrambleWords(words.data(), words.size(), seed);
}

void BinaryMapperBase::scrambleWords(QVector<quint32> &words)
{
    scrambleWords(words, scramblerSeed());
}

quint32 BinaryMapperBase::scramblerSeed()
{
    QSettings settings;
    bool ok = false;
    const quint32 seed = settings.value(QStringLiteral("crypto/firScramblerSeed"), DefaultScramblerSeed).toUInt(&ok);
    // A setting that does not parse as an unsigned number falls back to the default.
    return ok ? seed : DefaultScramblerSeed;
}

} // namespace Pxa
