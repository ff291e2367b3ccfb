#pragma once

#include <QString>

#include "pxa/zorbin/hardwareoutputblock.h"
#include "pxa/zorbin/zorbininputblock.h"
#include "pxa/zorbin/zorbinoutputblock.h"
#include "pxa/zorbin/zorbinrecords.h"

namespace ZorBin {

class AddressSchemer;

// The device record at offset 60: addresses of the name area (0), inputs (4),
// outputs (8), power-limiter area (12), FIR taps (16) and hardware outputs
// (20); device gain 36, analog gain 38, AES gain 40, network-audio gain 42,
// total tap count 44, flags 46, sample rate u8 at 48, stereo links u8 at 49.
class DeviceBlock : public Pxa::StructWrapperBase<tDevice>
{
public:
    static constexpr int NameWidth = 24;

    enum StatusBit {
        AutoPreDelay = 0,
        FallbackToAnalog = 5,
        FallbackToAes = 6,
    };

    DeviceBlock(const Pxa::ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    DeviceBlock(const Pxa::ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~DeviceBlock() override;

    // Fills every address field of a zero-filled image from the schemer.
    void writeLayout(const AddressSchemer &schemer);

    InputBlock input(int i) const;
    OutputBlock output(int i) const;
    Pxa::HardwareOutputBlock hardwareOutput(int i) const;

    // Name area: Latin-1, zero-terminated within 24 bytes.
    // Reading fails with "Name misses 0 termination" when no zero byte is there.
    QString name() const;
    // Writes at most 23 bytes so that the terminator the reader needs stays.
    void setName(const QString &name);
    // Image offset and width of the name field, once bound-tested.
    qint64 nameOffset() const;
    // Bytes from the image start that the image CRC covers (up to the taps).
    qint64 crcLength() const;

    quint32 nameAddress() const { return u32(0); }
    quint32 inputsAddress() const { return u32(4); }
    quint32 outputsAddress() const { return u32(8); }
    quint32 powerLimiterAddress() const { return u32(12); }
    quint32 firAddress() const { return u32(16); }
    quint32 hardwareOutputsAddress() const { return u32(20); }

    quint16 gain() const { return u16(36); }
    void setGain(qint64 v) { setU16(36, v); }
    quint16 analogGain() const { return u16(38); }
    void setAnalogGain(qint64 v) { setU16(38, v); }
    quint16 aesGain() const { return u16(40); }
    void setAesGain(qint64 v) { setU16(40, v); }
    quint16 ultimoGain() const { return u16(42); }
    void setUltimoGain(qint64 v) { setU16(42, v); }
    quint16 totalTapCount() const { return u16(44); }
    // Bits 0, 5 and 6 of the status word; bits 1 to 4 hold the crossover type.
    bool status(StatusBit bit) const { return bit16(46, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(46, bit, on); }
    int xoverType() const { return (u16(46) >> 1) & 0xF; }
    void orXoverType(quint32 v) { or16(46, (v & 0xFu) << 1); }
    quint8 sampleRate() const { return u8(48); }
    void setSampleRate(qint64 v) { setU8(48, v); }
    bool stereoLink(int i) const { return i >= 0 && i < 8 && bit8(49, i); }
    void setStereoLink(int i, bool on)
    {
        if (i >= 0 && i < 8)
            setBit8(49, i, on);
    }
};

} // namespace ZorBin
