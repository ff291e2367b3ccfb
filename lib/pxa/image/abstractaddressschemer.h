#pragma once

#include <QtGlobal>

namespace Pxa {

// Layout of one image: its size and the counts and section offsets that a
// family computes from a preset. A value, kept for the length of one write.
// Counts are 8-bit, offsets and lengths 32-bit image offsets.
class AbstractAddressSchemer
{
public:
    virtual ~AbstractAddressSchemer();

    quint32 imageSize() const { return m_imageSize; }

    virtual quint8 inputCount() const = 0;
    virtual quint8 outputCount() const = 0;
    virtual quint16 reservedCount() const = 0;
    virtual quint8 hardwareOutputCount() const;
    virtual quint8 inputEqCount() const = 0;
    virtual quint8 outputEqCount() const = 0;
    virtual quint8 outputFilterCount() const = 0;
    virtual quint8 limiterCount() const = 0;
    virtual quint32 deviceBlockOffset() const = 0;
    virtual quint32 namesOffset() const = 0;
    virtual quint32 reservedOffset() const = 0;
    virtual quint32 inputEqOffset(quint8 i) const = 0;
    virtual quint32 outputExtraOffset(quint8 i) const = 0;
    virtual quint32 channelNameOffset(quint8 i) const = 0;
    virtual quint32 inputFirOffset(quint8 i) const;
    virtual quint32 crcLength() const;

protected:
    AbstractAddressSchemer() = default;
    AbstractAddressSchemer(const AbstractAddressSchemer &) = default;
    AbstractAddressSchemer &operator=(const AbstractAddressSchemer &) = default;

    quint32 m_imageSize = 60;
};

} // namespace Pxa
