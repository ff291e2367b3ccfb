#pragma once

#include <QtGlobal>

// Record types of ZorBin images, with the sizes and names the bound tests use.

namespace ZorBin {

struct tDevice
{
    static constexpr qint64 size = 52;
    static const char *name() { return "ZorBin::tDevice"; }
};
struct tInput
{
    static constexpr qint64 size = 28;
    static const char *name() { return "ZorBin::tInput"; }
};
struct tOutput
{
    static constexpr qint64 size = 60;
    static const char *name() { return "ZorBin::tOutput"; }
};
struct tBandPeaklimiter
{
    static constexpr qint64 size = 12;
    static const char *name() { return "ZorBin::tBandPeaklimiter"; }
};
struct tBandRmslimiter
{
    static constexpr qint64 size = 12;
    static const char *name() { return "ZorBin::tBandRmslimiter"; }
};

} // namespace ZorBin

namespace Pxa {

struct tHardwareoutput
{
    static constexpr qint64 size = 4;
    static const char *name() { return "Pxa::tHardwareoutput"; }
};
struct tCrossoverFir
{
    static constexpr qint64 size = 16;
    static const char *name() { return "Pxa::tCrossoverFir"; }
};

} // namespace Pxa
