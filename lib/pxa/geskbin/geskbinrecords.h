#pragma once

#include <QtGlobal>

namespace GeskBin {

// Record tags of the GESK image.
struct tDevice
{
    static constexpr qint64 size = 56;
    static const char *name() { return "GeskBin::tDevice"; }
};

struct tInput
{
    static constexpr qint64 size = 36;
    static const char *name() { return "GeskBin::tInput"; }
};

struct tOutput
{
    static constexpr qint64 size = 52;
    static const char *name() { return "GeskBin::tOutput"; }
};

struct tBandPeaklimiter
{
    static constexpr qint64 size = 12;
    static const char *name() { return "GeskBin::tBandPeaklimiter"; }
};

struct tBandRmslimiter
{
    static constexpr qint64 size = 12;
    static const char *name() { return "GeskBin::tBandRmslimiter"; }
};

struct tName
{
    static constexpr qint64 size = 24;
    static const char *name() { return "GeskBin::tName"; }
};

struct tFilterSetId
{
    static constexpr qint64 size = 32;
    static const char *name() { return "GeskBin::tFilterSetId"; }
};

constexpr int BiquadsPerOutput = 16;

} // namespace GeskBin

namespace Pxa {

// The identity of the component an image is made for (72 bytes): up to 32
// model ids, device type id, vendor id, model-id count, component index.
struct tComponentSpecMini
{
    static constexpr qint64 size = 72;
    static constexpr int maxModelIds = 32;
    static const char *name() { return "Pxa::tComponentSpecMini"; }
};

} // namespace Pxa
