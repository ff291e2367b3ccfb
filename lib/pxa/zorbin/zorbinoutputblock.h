#pragma once

#include <QVector>

#include "pxa/image/biquadblock.h"
#include "pxa/zorbin/crossoverfirblock.h"
#include "pxa/image/filterblock.h"
#include "pxa/zorbin/zorbinbandpeaklimiterblock.h"
#include "pxa/zorbin/zorbinbandrmslimiterblock.h"
#include "pxa/zorbin/zorbinrecords.h"

namespace ZorBin {

// One output record (60 bytes): addresses of its FIR taps (0), biquads (4),
// filter records (8), crossover-FIR record (12), peak limiters (16) and RMS
// limiters (20); FIR CRC u16 at 36, post-FIR delay 38, measurement id 40,
// gain 42, total delay 44, impedance 46, maximum voltage 48, maximum power
// 50, external gain 52, tap count 54, flags 56, signal source u8 at 58.
class OutputBlock : public Pxa::StructWrapperBase<tOutput>
{
public:
    enum Flag : quint16 {
        Active = 0x0001,
        Mute = 0x0002,
        PhaseInversion = 0x0004,
        IgnoredByPowerLimiter = 0x0008,
        IsSpecial = 0x0100,
        LimiterConfigurable = 0x0200,
    };

    OutputBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    OutputBlock(const Pxa::ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~OutputBlock() override;

    quint32 firAddress() const { return u32(0); }
    quint32 eqAddress() const { return u32(4); }
    quint32 filterAddress() const { return u32(8); }
    quint32 crossoverFirAddress() const { return u32(12); }
    quint32 peakLimiterAddress() const { return u32(16); }
    quint32 rmsLimiterAddress() const { return u32(20); }

    Pxa::BiquadBlock biquad(int i) const { return biquadAt(eqAddress(), i); }
    Pxa::FilterBlock filter(int i) const;
    Pxa::CrossoverFirBlock crossoverFir() const;
    BandPeaklimiterBlock peakLimiter(int j) const;
    BandRmslimiterBlock rmsLimiter(int j) const;

    // The stored FIR words (scrambled as in the image), tap count many.
    QVector<quint32> firTaps() const;
    // Copies the words to the output's FIR address; all must lie inside.
    void setFirTaps(const QVector<quint32> &words);

    quint16 firCrc() const { return u16(36); }
    void setFirCrc(qint64 v) { setU16(36, v); }
    quint16 postFirDelay() const { return u16(38); }
    void setPostFirDelay(qint64 v) { setU16(38, v); }
    quint16 measurementId() const { return u16(40); }
    void setMeasurementId(qint64 v) { setU16(40, v); }
    quint16 gain() const { return u16(42); }
    void setGain(qint64 v) { setU16(42, v); }
    quint16 delay() const { return u16(44); }
    void setDelay(qint64 v) { setU16(44, v); }
    quint16 impedance() const { return u16(46); }
    void setImpedance(qint64 v) { setU16(46, v); }
    quint16 maxVoltage() const { return u16(48); }
    void setMaxVoltage(qint64 v) { setU16(48, v); }
    quint16 maxPower() const { return u16(50); }
    void setMaxPower(qint64 v) { setU16(50, v); }
    quint16 extGain() const { return u16(52); }
    void setExtGain(qint64 v) { setU16(52, v); }
    quint16 tapCount() const { return u16(54); }
    quint16 flags() const { return u16(56); }
    bool flag(quint16 f) const { return flags() & f; }
    void setFlag(quint16 f, bool on) { setU16(56, on ? (flags() | f) : (flags() & ~f)); }
    int limiterType() const { return (flags() >> 4) & 0xF; }
    void orLimiterType(quint32 v) { or16(56, (v & 0xFu) << 4); }
    quint8 inputType() const { return u8(58); }
    void setInputType(qint64 v) { setU8(58, v); }
};

} // namespace ZorBin
