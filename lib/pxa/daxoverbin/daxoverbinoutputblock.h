#pragma once

#include <QVector>

#include "pxa/image/biquadblock.h"
#include "pxa/image/filterblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/daxoverbin/daxoverbinbandpeaklimiterblock.h"
#include "pxa/daxoverbin/daxoverbinbandrmslimiterblock.h"
#include "pxa/daxoverbin/daxoverbinrecords.h"

namespace DAXoverBin {

class AddressSchemer;

// One output record of a crossover preset image (52 bytes at 100 + 52 i).
class OutputBlock : public Pxa::StructWrapperBase<tOutput>
{
public:
    enum StatusBit {
        Mute = 0,
        PhaseInversion = 1,
    };

    OutputBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    ~OutputBlock() override;

    // Addresses of output i's channel metadata, EQ slots, filter and limiter
    // records (with each limiter's biquad address), FIR start and tap count.
    void writeLayout(const AddressSchemer &schemer, quint8 i);

    quint32 firAddress() const { return u32(0); }
    quint32 channelMetaAddress() const { return u32(4); }
    quint32 eqAddress() const { return u32(8); }
    quint32 filtersAddress() const { return u32(12); }
    quint32 peakLimitersAddress() const { return u32(16); }
    quint32 rmsLimitersAddress() const { return u32(20); }
    quint32 delay() const { return u32(24); }
    void setDelay(qint64 v) { setU32(24, v); }
    quint16 firLatency() const { return u16(38); }
    void setFirLatency(qint64 v) { setU16(38, v); }
    quint16 firCheck() const { return u16(40); }
    void setFirCheck(qint64 v) { setU16(40, v); }
    quint16 gain() const { return u16(42); }
    void setGain(qint64 v) { setU16(42, v); }
    quint16 impedance() const { return u16(44); }
    void setImpedance(qint64 v) { setU16(44, v); }
    quint16 tapCount() const { return u16(46); }
    bool status(StatusBit bit) const { return bit16(48, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(48, bit, on); }

    // EQ slot i, tested against the image (not against the 32 slots).
    Pxa::BiquadBlock biquad(int i) const { return biquadAt(eqAddress(), i); }
    Pxa::FilterBlock filter(int k) const { return Pxa::FilterBlock(bounds(), filtersAddress() + 8u * quint32(k)); }
    BandPeaklimiterBlock peakLimiter(int j) const
    {
        return BandPeaklimiterBlock(bounds(), peakLimitersAddress() + 12u * quint32(j));
    }
    BandRmslimiterBlock rmsLimiter(int j) const
    {
        return BandRmslimiterBlock(bounds(), rmsLimitersAddress() + 12u * quint32(j));
    }
    // Byte 0 of the channel metadata, bound-tested.
    quint8 channelCategory() const;
    void setChannelCategory(qint64 v);

    // The tapCount() stored words at the FIR address, as stored (scrambled).
    QVector<quint32> firTaps() const;
    // Copies the words to the FIR address; the whole range is bound-tested
    // before anything is written.
    void setFirTaps(const QVector<quint32> &words);
};

} // namespace DAXoverBin
