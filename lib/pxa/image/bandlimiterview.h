#pragma once

#include <QtGlobal>

#include "pxa/image/biquadblock.h"
#include "pxa/image/imageview.h"
#include "pxa/image/structwrapperbase.h"

namespace Pxa {

// The fields that the band peak and band RMS limiter records of every family
// share (12 bytes each): the address of the limiter's biquads u32 at 0, the
// power threshold u16 at 8 and the active flag, bit 0 of byte 10. The family
// records add their own fields (Pxa::BandPeakLimiterView,
// Pxa::BandRmsLimiterView, or the family's view itself).
template<typename T>
class BandLimiterView : public StructWrapperBase<T>
{
public:
    // The record at a stored address, or at an image offset that the caller
    // has tested.
    BandLimiterView(const ImageBounds &bounds, quint32 address) : StructWrapperBase<T>(bounds, address) {}
    BandLimiterView(const ImageBounds &bounds, qint64 offset) : StructWrapperBase<T>(bounds, offset, 0) {}
    ~BandLimiterView() override = default;

    quint32 biquadAddress() const { return this->u32(0); }
    void setBiquadAddress(qint64 v) { this->setU32(0, v); }
    // Biquad i of the limiter's biquads.
    BiquadBlock eqBiquad(int i) const { return this->biquad(i); }

    quint16 powerThreshold() const { return this->u16(8); }
    void setPowerThreshold(qint64 v) { this->setU16(8, v); }
    bool active() const { return this->bit8(10, 0); }
    void setActive(bool on) { this->setBit8(10, 0, on); }
};

} // namespace Pxa
