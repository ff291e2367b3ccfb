#pragma once

#include "pxa/image/structwrapperbase.h"
#include "pxa/zorbin/zorbinrecords.h"

namespace Pxa {

// One hardware output (4 bytes): the output it plays at 0 (255 for none),
// bit 0 of byte 1 phase inversion.
class HardwareOutputBlock : public StructWrapperBase<tHardwareoutput>
{
public:
    HardwareOutputBlock(const ImageBounds &bounds, quint32 address) : StructWrapperBase(bounds, address) {}
    HardwareOutputBlock(const ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    ~HardwareOutputBlock() override = default;

    quint8 outputMap() const { return u8(0); }
    // The output this hardware output plays, 0 to 254; a negative value
    // (none) is stored as 255.
    void setOutputMap(qint64 v) { setU8(0, v < 0 ? 255 : v); }
    bool phaseInversion() const { return bit8(1, 0); }
    void setPhaseInversion(bool on) { setBit8(1, 0, on); }
};

} // namespace Pxa
