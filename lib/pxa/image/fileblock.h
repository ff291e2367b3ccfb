#pragma once

#include "pxa/image/structwrapperbase.h"

namespace Pxa {

class AbstractAddressSchemer;

// The 60-byte header with which every image begins.
struct tFile
{
    static constexpr qint64 size = 60;
    static const char *name() { return "Pxa::tFile"; }
};

class FileBlock : public StructWrapperBase<tFile>
{
public:
    enum : quint16 { StatusComplete = 0x8000 };

    // Header of the image bytes [data, data + size); the origin of all stored
    // addresses is the image start minus the base address at offset 0.
    // Throws TreeImportFailure "Filesize too small (size, expected >60)".
    FileBlock(char *data, qint64 size);
    ~FileBlock() override;

    quint32 baseAddress() const { return u32(0); }
    quint32 payloadSize() const { return u32(4); }
    quint32 formatVersion() const { return u32(8); }
    void setFormatVersion(qint64 v) { setU32(8, v); }
    quint32 namesAddress() const { return u32(16); }
    quint32 reservedAddress() const { return u32(20); }
    quint32 deviceBlockAddressValue() const { return u32(24); }
    quint32 presetTypeId() const { return u32(28); }
    void setPresetTypeId(qint64 v) { setU32(28, v); }
    quint16 crc() const { return u16(44); }
    void setCrc(quint16 v) { setU16(44, v); }
    quint8 userPresetByte() const { return u8(47); }
    void setUserPresetByte(quint8 v) { setU8(47, v); }
    quint16 reservedCount() const { return u16(48); }
    quint16 statusWord() const { return u16(50); }
    void orStatusWord(quint16 bits) { or16(50, bits); }
    quint8 inputEqCount() const { return u8(52); }
    quint8 outputEqCount() const { return u8(53); }
    quint8 outputFilterCount() const { return u8(54); }
    quint8 limiterCount() const { return u8(55); }
    quint8 inputCount() const { return u8(56); }
    quint8 outputCount() const { return u8(57); }
    quint8 hardwareOutputCount() const { return u8(59); }

    // Fills the header of a zero-filled image from the schemer's answers.
    void writeLayout(const AbstractAddressSchemer &schemer);

    // Image offset of the device block of blockSize bytes at the stored
    // device-block address; "pointer<char> out of bounds" unless the whole
    // block lies inside the image.
    qint64 deviceBlockAddress(qint64 blockSize) const;

    static constexpr qint64 HeaderSize = 60;

private:
    static ImageBounds boundsOf(char *data, qint64 size);
};

} // namespace Pxa
