#pragma once

namespace Pxa {

// Analog constants of one amplifier channel of a model.
struct AmpChannelParams
{
    double extgainDb = 0;  // external gain in dB
    double dacOutDbu = 0;  // DAC output level in dBu

    friend bool operator==(const AmpChannelParams &a, const AmpChannelParams &b)
    {
        return a.extgainDb == b.extgainDb && a.dacOutDbu == b.dacOutDbu;
    }
};

} // namespace Pxa
