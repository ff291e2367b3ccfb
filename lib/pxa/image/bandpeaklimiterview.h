#pragma once

#include <QtGlobal>

#include "pxa/image/bandlimiterview.h"
#include "pxa/image/imageview.h"

namespace Pxa {

// A band peak limiter record: the shared fields (Pxa::BandLimiterView), the
// attack rate u16 at 4, the release rate u16 at 6 and the look-ahead flag,
// bit 1 of byte 10.
template<typename T>
class BandPeakLimiterView : public BandLimiterView<T>
{
public:
    using BandLimiterView<T>::BandLimiterView;
    ~BandPeakLimiterView() override = default;

    quint16 attackRate() const { return this->u16(4); }
    void setAttackRate(qint64 v) { this->setU16(4, v); }
    quint16 releaseRate() const { return this->u16(6); }
    void setReleaseRate(qint64 v) { this->setU16(6, v); }
    bool lookahead() const { return this->bit8(10, 1); }
    void setLookahead(bool on) { this->setBit8(10, 1, on); }
};

} // namespace Pxa
