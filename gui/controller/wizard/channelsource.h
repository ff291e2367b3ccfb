#pragma once

#include <QPointer>

#include <variant>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"

namespace TarnixCon {

// What the add-channel wizard edits.
namespace ChannelSources {
// A new channel with default settings.
struct NewChannel
{
};
// An existing channel of the device's preset, which gets another speaker preset.
struct ExistingChannel
{
    Pxa::TIAddr address;
};
// A new channel that copies a channel of another preset (read while the
// wizard is built).
struct CopiedChannel
{
    QPointer<const Pxa::DPreset> preset;
    Pxa::TIAddr address;
};
} // namespace ChannelSources

// By index: 0 new, 1 existing, 2 copied.
using ChannelSource =
    std::variant<ChannelSources::NewChannel, ChannelSources::ExistingChannel, ChannelSources::CopiedChannel>;

} // namespace TarnixCon
