#pragma once

#include <QtGlobal>

namespace DAXoverBin {

// Record tags of the crossover preset image of the DSP amplifier.
struct tDevice
{
    static constexpr qint64 size = 40;
    static const char *name() { return "DAXoverBin::tDevice"; }
};

struct tOutput
{
    static constexpr qint64 size = 52;
    static const char *name() { return "DAXoverBin::tOutput"; }
};

struct tBandPeaklimiter
{
    static constexpr qint64 size = 12;
    static const char *name() { return "DAXoverBin::tBandPeaklimiter"; }
};

struct tBandRmslimiter
{
    static constexpr qint64 size = 12;
    static const char *name() { return "DAXoverBin::tBandRmslimiter"; }
};

struct tName
{
    static constexpr qint64 size = 24;
    static const char *name() { return "DAXoverBin::tName"; }
};

constexpr int EqSlotsPerOutput = 32;
constexpr int BiquadsPerLimiter = 4;

} // namespace DAXoverBin

namespace Pxa {

// The speaker metadata of a crossover preset (408 bytes): two nominal-band
// words, then Latin-1 texts, each zero-terminated within its width.
struct tSpeakerMeta
{
    static constexpr qint64 size = 408;
    static const char *name() { return "Pxa::tSpeakerMeta"; }

    struct Field
    {
        const char *tag;
        int offset;
        int width;
    };
    // In the order of the record.
    static constexpr Field textFields[] = {
        {"product-line-id", 4, 16},       {"product-line-name", 20, 24}, {"speaker-component-id", 44, 16},
        {"speaker-component-name", 60, 24}, {"preset-id", 84, 16},        {"preset-display-name", 100, 24},
        {"description", 124, 281},
    };
};

// The metadata of one speaker channel (4 bytes): byte 0 the channel category.
struct tSpeakerChannelMeta
{
    static constexpr qint64 size = 4;
    static const char *name() { return "Pxa::tSpeakerChannelMeta"; }
};

} // namespace Pxa
