#pragma once

#include <QMetaType>

namespace Pxl {

class LoudspeakerSystemObject;

// What an audio-relevant change of a scenario touched: the input signal, the
// atmosphere, or one loudspeaker system. Both flags false and no system: a
// general change, anything may have changed.
struct AudioChangeInfo
{
    bool inputSignal = false;
    bool atmosphere = false;
    // The loudspeaker system whose value changed; null otherwise.
    LoudspeakerSystemObject *system = nullptr;
};

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::AudioChangeInfo)
