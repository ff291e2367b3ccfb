#pragma once

#include <QObject>

namespace Pc {
Q_NAMESPACE

// Which EQ a channel's plot shows: the channel's own bands, the bands of the
// custom controllers, or both together.
enum EqMode { Local = 0, CusCon = 1, Total = 2 };
Q_ENUM_NS(EqMode)

} // namespace Pc
