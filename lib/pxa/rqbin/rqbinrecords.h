/*
 * Gives each record type of the image a fixed size and a name, next to the tap and limiter counts.
 * The tags have no data members, so sizeof(tDeviceSetup) is not 36; offsets have to be worked out
 * from the size constant.
 */
#pragma once

#include <QString>

#include "pxa/image/imageview.h"
#include "pxa/image/imagefields.h"

namespace RqBin {

// Record tags of the RQ image (size and name for the bound tests).
struct tDeviceSetup
{
    static constexpr qint64 size = 36;
    static const char *name() { return "RqBin::tDeviceSetup"; }
};

struct tInput
{
    static constexpr qint64 size = 28;
    static const char *name() { return "RqBin::tInput"; }
};

struct tOutput
{
    static constexpr qint64 size = 32;
    static const char *name() { return "RqBin::tOutput"; }
};

struct tName
{
    static constexpr qint64 size = 24;
    static const char *name() { return "RqBin::tName"; }
};

struct tBeamBlob
{
    static constexpr qint64 size = 256;
    static const char *name() { return "RqBin::tBeamBlob"; }
};

struct tBandLimiter
{
    static constexpr qint64 size = 12;
    static const char *name() { return "tBandLimiter"; }
};

// name() returns a text that differs from this type's own name, so searching for the reported text
// as a type does not lead here.
struct tHardwareInputRecord
{
    static constexpr qint64 size = 8;
    static const char *name() { return "Pxa::tHardwareInput"; }
};

constexpr int InputFirTaps = 1024;
constexpr int OutputFirTaps = 512;
constexpr int LimitersPerOutput = 4;

} // namespace RqBin
