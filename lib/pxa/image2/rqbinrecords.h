#pragma once

#include <QString>

#include "image/imageview.h"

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

struct tLimiter
{
    static constexpr qint64 size = 8;
    static const char *name() { return "Pxa::tLimiter"; }
};

struct tHardwareInputRecord
{
    static constexpr qint64 size = 8;
    static const char *name() { return "Pxa::tHardwareInput"; }
};

constexpr int InputFirTaps = 1024;
constexpr int OutputFirTaps = 512;
constexpr int LimitersPerOutput = 4;

// A Latin-1 text field at a stored address: read up to its zero byte
// ("Name misses 0 termination" without one); written with at most width - 1
// bytes so that the terminator stays, the rest zero.
QString readText(const Pxa::ImageView &view, quint32 address, qint64 width, const char *typeName);
void writeText(Pxa::ImageView &view, quint32 address, qint64 width, const char *typeName, const QString &text);

// Single-precision taps at a stored address: exactly count values are read;
// writing refuses more than count values with Pxa::TreeExportFailure.
QVector<float> readTaps(const Pxa::ImageView &view, quint32 address, int count);
void writeTaps(Pxa::ImageView &view, quint32 address, int count, const QVector<float> &taps);

} // namespace RqBin
