#pragma once

#include <QString>
#include <QVector>

#include "pxa/image/structwrapperbase.h"
#include "pxa/geskbin/geskbinrecords.h"

namespace GeskBin {

class AddressSchemer;
class InputBlock;
class OutputBlock;

// The device record of a GESK image (56 bytes at offset 60).
class DeviceBlock : public Pxa::StructWrapperBase<tDevice>
{
public:
    enum StatusBit {
        FallbackToAnalog = 0,
        FallbackToAes = 1,
    };

    // The component specification as plain values.
    struct ComponentSpec
    {
        QVector<quint16> modelIds;
        quint16 deviceTypeId = 0;
        quint8 vendorId = 0;
        // 0 to 254, or -1 for no component (stored as 0xFF).
        int componentIndex = 0;
    };

    DeviceBlock(const Pxa::ImageBounds &bounds, quint32 address);
    ~DeviceBlock() override;

    // Writes the addresses, counts and tap counts that the layout fixes: the
    // device record's, the input's, every output's and every band limiter's.
    void writeLayout(const AddressSchemer &schemer);

    InputBlock input() const;
    OutputBlock output(int o) const;

    // Throws TreeImportFailure "Max number of components exceeded: %1 > %2"
    // when the record claims more than 32 model ids.
    ComponentSpec componentSpec() const;
    // Writes at most 32 model ids; the component index is written as 0 with
    // fewer than two model ids. Refuses with TreeExportFailure an index that
    // is neither -1 nor 0 to 254.
    void setComponentSpec(const ComponentSpec &spec);

    QString name() const;
    void setName(const QString &name);
    // Image offset of the bound-tested name field, and the bytes the image
    // CRC covers (everything before the FIR taps), for the name patch.
    qint64 nameOffset() const;
    qint64 crcLength() const;
    QString filterSetId() const;
    void setFilterSetId(const QString &id);
    // The beam blob within its stored length (field 40), or within the given
    // field length (images before version 4 have a 512-byte field); a field
    // of length 0 holds no blob and reads as empty.
    QString beamBlob() const;
    QString beamBlob(quint16 fieldLength) const;
    void setBeamBlob(const QString &text);

    quint32 nameAddress() const { return u32(0); }
    quint32 inputAddress() const { return u32(4); }
    quint32 outputsAddress() const { return u32(8); }
    quint32 spareAddress() const { return u32(12); }
    quint32 firAddress() const { return u32(16); }
    quint32 emptyAddress() const { return u32(20); }
    quint32 beamBlobAddress() const { return u32(24); }
    quint32 filterSetIdAddress() const { return u32(28); }
    quint32 componentSpecAddress() const { return u32(32); }
    quint16 beamBlobLength() const { return u16(40); }
    quint16 analogGain() const { return u16(42); }
    void setAnalogGain(qint64 v) { setU16(42, v); }
    quint16 aesGain() const { return u16(44); }
    void setAesGain(qint64 v) { setU16(44, v); }
    quint16 ultimoGain() const { return u16(46); }
    void setUltimoGain(qint64 v) { setU16(46, v); }
    quint16 totalTapCount() const { return u16(48); }
    bool status(StatusBit bit) const { return bit16(50, bit); }
    void setStatus(StatusBit bit, bool on) { setBit16(50, bit, on); }
    quint8 sampleRate() const { return u8(52); }
    void setSampleRate(qint64 v) { setU8(52, v); }
    quint8 algorithmId() const { return u8(53); }
    void setAlgorithmId(qint64 v) { setU8(53, v); }
    quint8 algorithmVersion() const { return u8(54); }
    void setAlgorithmVersion(qint64 v) { setU8(54, v); }
};

} // namespace GeskBin
