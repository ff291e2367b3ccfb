#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace Pxa {
class DeviceConfigRepo;
class DPreset;
class TIAddr;
} // namespace Pxa

namespace TarnixCon {

// Channel preset files: one logical channel of a second-generation amplifier
// (name, colour, gain, delay, input type, switches, EQ bands, speaker preset
// reference) as an XML preset of type 4003 whose device holds the channel as
// its only input.
constexpr int ChannelPresetTypeId = 4003;
QString channelPresetSuffix();
// "Channel Presets (*.hych)"
QString channelPresetFilter();
// The settings key of the file last saved or loaded.
QString channelPresetPathKey();

// Asks for a file and writes the channel at the address of the live preset
// into it. True when the file was written; false when the user cancelled or
// writing failed (a box says so, and the remembered path stays as it was).
bool saveChannelPreset(QWidget *parent, const Pxa::DPreset &livePreset, const Pxa::TIAddr &channel,
                       const Pxa::DeviceConfigRepo &registry);

struct LoadedChannelPreset
{
    std::unique_ptr<Pxa::DPreset> preset; // null when nothing was loaded
    QString fileName;
};

// Asks for a channel preset file and reads it. Nothing (without a message)
// when the user cancels; nothing, after a box, when the file cannot be read
// or holds no channel preset.
LoadedChannelPreset loadChannelPresetFile(QWidget *parent, const Pxa::DeviceConfigRepo &registry);

} // namespace TarnixCon
