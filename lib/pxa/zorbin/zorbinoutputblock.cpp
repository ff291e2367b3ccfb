/*
 * Finds the records and taps that an output record points to: a stored address is resolved to an
 * offset, and an index then steps over records lying back to back.
 */
#include "pxa/zorbin/zorbinoutputblock.h"

namespace ZorBin {

OutputBlock::~OutputBlock() = default;

Pxa::FilterBlock OutputBlock::filter(int i) const
{
    // The index is widened before it is multiplied, so the sum is done in 64 bits.
    const qint64 p = resolve(filterAddress()) + Pxa::tFilter::size * qint64(i);
    return Pxa::FilterBlock(bounds(), p);
}

Pxa::CrossoverFirBlock OutputBlock::crossoverFir() const
{
    return Pxa::CrossoverFirBlock(bounds(), crossoverFirAddress());
}

BandPeaklimiterBlock OutputBlock::peakLimiter(int j) const
{
    return BandPeaklimiterBlock(bounds(), resolve(peakLimiterAddress()) + tBandPeaklimiter::size * qint64(j));
}

BandRmslimiterBlock OutputBlock::rmsLimiter(int j) const
{
    return BandRmslimiterBlock(bounds(), resolve(rmsLimiterAddress()) + tBandRmslimiter::size * qint64(j));
}

QVector<quint32> OutputBlock::firTaps() const
{
    const int n = tapCount();
    const qint64 p = arrayPointer<float>(firAddress(), n);
    QVector<quint32> words(n);
    const char *src = bounds().data + p;
    for (int k = 0; k < n; ++k) {
        quint32 w;
        // Copied bytewise, since the offset need not be aligned for a 32-bit read.
        std::memcpy(&w, src + 4 * k, 4);
        words[k] = qFromLittleEndian(w);
    }
    return words;
}

void OutputBlock::setFirTaps(const QVector<quint32> &words)
{
    // The range is sized by the words passed in, not by the record's tap count.
    const qint64 p = arrayPointer<float>(firAddress(), words.size());
    char *dst = bounds().data + p;
    for (int k = 0; k < words.size(); ++k) {
        const quint32 w = qToLittleEndian(words.at(k));
        std::memcpy(dst + 4 * k, &w, 4);
    }
}

} // namespace ZorBin
