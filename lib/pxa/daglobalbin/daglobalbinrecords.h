#pragma once

#include <QtGlobal>

namespace DAGlobalBin {

// Record tags of the global preset image of the DSP amplifier.
struct tDevice
{
    static constexpr qint64 size = 40;
    static const char *name() { return "DAGlobalBin::tDevice"; }
};

struct tInput
{
    static constexpr qint64 size = 36;
    static const char *name() { return "DAGlobalBin::tInput"; }
};

struct tOutput
{
    static constexpr qint64 size = 20;
    static const char *name() { return "DAGlobalBin::tOutput"; }
};

struct tName
{
    static constexpr qint64 size = 24;
    static const char *name() { return "DAGlobalBin::tName"; }
};

} // namespace DAGlobalBin

namespace Pxa {

// An amplifier module: "amp-id" text in bytes 0-31, "op-mode" at 32.
struct tAmp
{
    static constexpr qint64 size = 36;
    static constexpr qint64 idWidth = 32;
    static const char *name() { return "Pxa::tAmp"; }
};

// The speaker preset an input is served by: three 16-byte texts
// ("product-line-id", "speaker-component-id", "preset-id") and 4 reserved bytes.
struct tSpeakerPresetRef
{
    static constexpr qint64 size = 52;
    static constexpr qint64 fieldWidth = 16;
    static const char *name() { return "Pxa::tSpeakerPresetRef"; }
};

} // namespace Pxa
