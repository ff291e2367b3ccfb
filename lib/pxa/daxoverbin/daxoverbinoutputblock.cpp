/*
 * Lays out one output record and moves its channel category and FIR words to and from the image.
 * writeLayout stores the addresses and the tap count that the other methods read back from the
 * record, so it has to run first on a new image. The FIR words are copied bit for bit, without
 * float conversion or unscrambling.
 */
#include "pxa/daxoverbin/daxoverbinoutputblock.h"

#include <QtEndian>

#include "pxa/daxoverbin/daxoverbinaddressschemer.h"

namespace DAXoverBin {

OutputBlock::~OutputBlock() = default;

void OutputBlock::writeLayout(const AddressSchemer &s, quint8 i)
{
    setU32(4, s.channelMetaOffset(i));
    setU32(8, s.outputEqOffset(i));
    setU32(12, s.outputFilterOffset(i));
    setU32(16, s.peakLimiterOffset(i));
    for (int j = 0; j < s.peakLimiterCount(); ++j) {
        // Limiter biquads are numbered across all outputs: with 2 peak limiters per output,
        // limiter 1 of output 3 gets k = 2 * 3 + 1 = 7.
        const quint32 k = quint32(s.peakLimiterCount()) * i + quint32(j);
        BandPeaklimiterBlock(bounds(), s.peakLimiterOffset(i) + 12u * quint32(j))
            .setBiquadAddress(s.peakLimiterBiquadOffset(quint8(k)));
    }
    setU32(20, s.rmsLimiterOffset(i));
    for (int j = 0; j < s.rmsLimiterCount(); ++j) {
        const quint32 k = quint32(s.rmsLimiterCount()) * i + quint32(j);
        BandRmslimiterBlock(bounds(), s.rmsLimiterOffset(i) + 12u * quint32(j))
            .setBiquadAddress(s.rmsLimiterBiquadOffset(quint8(k)));
    }
    setU32(0, s.firTapsOffset(i));
    setU16(46, s.firTapCount(i));
}

quint8 OutputBlock::channelCategory() const
{
    return quint8(bounds().data[pointer<Pxa::tSpeakerChannelMeta>(channelMetaAddress())]);
}

void OutputBlock::setChannelCategory(qint64 v)
{
    Pxa::StructWrapperBase<Pxa::tSpeakerChannelMeta>(bounds(), channelMetaAddress()).setU8(0, v);
}

QVector<quint32> OutputBlock::firTaps() const
{
    const int n = tapCount();
    const qint64 at = arrayPointer<float>(firAddress(), n);
    QVector<quint32> words(n);
    for (int i = 0; i < n; ++i)
        words[i] = qFromLittleEndian<quint32>(bounds().data + at + 4 * i);
    return words;
}

void OutputBlock::setFirTaps(const QVector<quint32> &words)
{
    // The stored tap count is neither consulted nor changed here, so the caller has to keep
    // words.size() within it.
    const qint64 at = arrayPointer<float>(firAddress(), words.size());
    for (int i = 0; i < words.size(); ++i)
        qToLittleEndian<quint32>(words.at(i), bounds().data + at + 4 * i);
}

} // namespace DAXoverBin
