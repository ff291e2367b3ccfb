#pragma once

#include <QMap>
#include <QVector>

#include "pxa/limits/ampchannelparams.h"

namespace Pxa {

// Analog constants of one device model: the ADC input level and, per
// amplifier number, the constants of its channels in channel order.
struct HardwareParams
{
    double adcInDbu = 0;
    QMap<int, QVector<AmpChannelParams>> amps;
};

} // namespace Pxa
