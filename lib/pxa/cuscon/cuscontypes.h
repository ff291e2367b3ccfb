#pragma once

#include <QMetaType>
#include <QPair>

namespace Pxa {

// Kinds of control of a custom controller.
enum CusConCtlType { Gain = 0, Delay = 1, Mute = 2, LevelMeter = 3, EqParametric = 4, NOTSET = 255 };

// Mute state of a mute control over its connected parameters.
// Fixed to a byte: a device may report any byte as its mute state.
enum CusConMuteValue : quint8 { NotMuted = 0, Muted = 1, PartiallyMuted = 2, NoState = 3 };

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::CusConCtlType)
Q_DECLARE_METATYPE(Pxa::CusConMuteValue)

// Value of a gain control: its mute switch and the gain in the units of the
// devices' "gain" parameter.
using CusConGainValue = QPair<bool, double>;
