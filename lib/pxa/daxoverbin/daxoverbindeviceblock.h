#pragma once

#include <QString>

#include "pxa/image/structwrapperbase.h"
#include "pxa/daxoverbin/daxoverbinrecords.h"

namespace DAXoverBin {

class AddressSchemer;
class OutputBlock;

// The device record of a crossover preset image (40 bytes at offset 60).
class DeviceBlock : public Pxa::StructWrapperBase<tDevice>
{
public:
    DeviceBlock(const Pxa::ImageBounds &bounds, quint32 address);
    ~DeviceBlock() override;

    // Writes the device record's addresses and tap total and the layout of every output.
    void writeLayout(const AddressSchemer &schemer);

    OutputBlock output(int i) const;
    // The 408-byte speaker metadata, bound-tested.
    char *speakerMeta() const;
    // A text field of the speaker metadata by tag ("Name misses 0 termination"
    // without a zero byte); written with at most width - 1 bytes.
    QString speakerMetaText(const char *tag) const;
    void setSpeakerMetaText(const char *tag, const QString &text);
    quint16 nominalBand(int k) const;
    void setNominalBand(int k, qint64 v);

    QString name() const;
    void setName(const QString &name);
    // Image offset of the bound-tested name field, and the bytes the image
    // CRC covers (everything before the FIR taps), for the name patch.
    qint64 nameOffset() const;
    qint64 crcLength() const;

    quint32 nameAddress() const { return u32(0); }
    quint32 speakerMetaAddress() const { return u32(4); }
    quint32 outputsAddress() const { return u32(8); }
    quint32 firAddress() const { return u32(12); }
    quint16 totalTapCount() const { return u16(32); }
    bool autoPreDelay() const { return bit16(34, 0); }
    void setAutoPreDelay(bool on) { setBit16(34, 0, on); }
    int xoverType() const { return (u16(34) >> 1) & 0xF; }
    void orXoverType(quint32 v) { or16(34, (v & 0xFu) << 1); }
    quint8 sampleRate() const { return u8(36); }
    void setSampleRate(qint64 v) { setU8(36, v); }
};

} // namespace DAXoverBin
