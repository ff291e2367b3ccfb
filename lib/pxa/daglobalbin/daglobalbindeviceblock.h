#pragma once

#include <QString>

#include "pxa/image/structwrapperbase.h"
#include "pxa/daglobalbin/daglobalbinrecords.h"

namespace DAGlobalBin {

class AddressSchemer;
class InputBlock;
class OutputBlock;

// The device record of a global preset image (40 bytes at offset 60).
class DeviceBlock : public Pxa::StructWrapperBase<tDevice>
{
public:
    enum StatusBit {
        FallbackToAnalog = 0,
        FallbackToAes = 1,
    };

    DeviceBlock(const Pxa::ImageBounds &bounds, quint32 address);
    DeviceBlock(const Pxa::ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~DeviceBlock() override;

    // Writes the addresses of the device record and of every input record.
    void writeLayout(const AddressSchemer &schemer);

    InputBlock input(int i) const;
    OutputBlock output(int j) const;
    // The 36-byte amplifier module record k, bound-tested.
    char *amp(int k) const;
    // The "amp-id" text of module k (at most 31 characters kept on writing).
    QString ampId(int k) const;
    void setAmpId(int k, const QString &id);
    quint8 ampOpMode(int k) const;
    void setAmpOpMode(int k, qint64 mode);

    QString name() const;
    void setName(const QString &name);
    // Image offset of the bound-tested name field; the CRC covers the whole image.
    qint64 nameOffset() const;
    qint64 crcLength() const { return bounds().size; }

    quint32 nameAddress() const { return u32(0); }
    quint32 inputsAddress() const { return u32(4); }
    quint32 outputsAddress() const { return u32(8); }
    quint32 ampsAddress() const { return u32(12); }
    quint16 analogGain() const { return u16(28); }
    void setAnalogGain(qint64 v) { setU16(28, v); }
    quint16 aesGain() const { return u16(30); }
    void setAesGain(qint64 v) { setU16(30, v); }
    quint16 ultimoGain() const { return u16(32); }
    void setUltimoGain(qint64 v) { setU16(32, v); }
    bool status(StatusBit bit) const { return bit16(34, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(34, bit, on); }
    quint8 sampleRate() const { return u8(36); }
    void setSampleRate(qint64 v) { setU8(36, v); }
    quint8 ampCount() const { return u8(37); }
    void setAmpCount(qint64 v) { setU8(37, v); }
};

} // namespace DAGlobalBin
