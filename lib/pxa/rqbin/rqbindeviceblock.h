#pragma once

#include <QString>

#include "pxa/image/structwrapperbase.h"
#include "pxa/rqbin/rqbinrecords.h"

namespace RqBin {

class AddressSchemer;
class InputBlock;
class OutputBlock;

// The device record of an RQ image (36 bytes at offset 60): the addresses of
// the mount angles, names, inputs, outputs, beam blob, power limiter and
// hardware inputs, then sample rate, algorithm id, counts and version.
class DeviceBlock : public Pxa::StructWrapperBase<tDeviceSetup>
{
public:
    DeviceBlock(const Pxa::ImageBounds &bounds, quint32 address);
    DeviceBlock(const Pxa::ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~DeviceBlock() override;

    // Writes every address and count that the layout fixes into a zero-filled
    // image: the device record's, each input's and each output's addresses and
    // the first word of each band limiter (its biquad's address).
    void writeLayout(const AddressSchemer &schemer);

    InputBlock input(int i) const;
    OutputBlock output(int o) const;
    // Offsets of the hardware-input record h and of the power limiter, bound-tested.
    qint64 hardwareInputOffset(int h) const;
    qint64 powerLimiterOffset() const;

    QString name() const;
    void setName(const QString &name);
    // Image offset of the bound-tested preset name; the image has no CRC range.
    qint64 nameOffset() const { return pointer<tName>(namesAddress()); }
    qint64 crcLength() const { return 0; }
    QString beamBlob() const;
    void setBeamBlob(const QString &text);

    quint32 mountAnglesAddress() const { return u32(0); }
    quint32 namesAddress() const { return u32(4); }
    quint32 inputsAddress() const { return u32(8); }
    quint32 outputsAddress() const { return u32(12); }
    quint32 beamBlobAddress() const { return u32(16); }
    quint32 powerLimiterAddress() const { return u32(20); }
    quint32 hardwareInputsAddress() const { return u32(24); }

    quint8 sampleRate() const { return u8(29); }
    void setSampleRate(qint64 v) { setU8(29, v); }
    quint8 algorithmId() const { return u8(30); }
    void setAlgorithmId(qint64 v) { setU8(30, v); }
    quint8 beamParameterCount() const { return u8(31); }
    quint8 hardwareInputCount() const { return u8(33); }
    quint8 biquadsPerBandLimiter() const { return u8(34); }
    quint8 algorithmVersion() const { return u8(35); }
    void setAlgorithmVersion(qint64 v) { setU8(35, v); }
};

} // namespace RqBin
