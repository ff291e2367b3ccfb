#pragma once

#include <QtGlobal>

#include "pxa/image/bandlimiterview.h"
#include "pxa/image/imageview.h"

namespace Pxa {

// A band RMS limiter record: the shared fields (Pxa::BandLimiterView), the
// time constant u16 at 4 and the release rate u16 at 6.
template<typename T>
class BandRmsLimiterView : public BandLimiterView<T>
{
public:
    using BandLimiterView<T>::BandLimiterView;
    ~BandRmsLimiterView() override = default;

    quint16 timeConstant() const { return this->u16(4); }
    void setTimeConstant(qint64 v) { this->setU16(4, v); }
    quint16 releaseRate() const { return this->u16(6); }
    void setReleaseRate(qint64 v) { this->setU16(6, v); }
};

} // namespace Pxa
