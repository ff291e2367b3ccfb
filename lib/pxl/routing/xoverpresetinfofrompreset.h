#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/presetlist/xoverpresetinfolist.h"

namespace Pxa {
class DPreset;
class TIAddr;
class TreeItem;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace Pxl {

class XoverPresetRowLookup;

// The crossover preset information record of a crossover preset (type 4000),
// at the given location. Throws TreeItemDataOutOfRange for a speaker channel
// category above 11 and ChildNotFoundError when the speaker metadata is missing.
Pxa::XoverPresetInfoList::Info xoverPresetInfoFromPreset(const Pxa::DPreset &preset,
                                                         const Pxa::XoverPresetInfoList::Location &location);

// The packed record a second-generation amplifier reports for the crossover
// preset stored at the index: the 152-byte head and one word per output.
QByteArray xoverPresetInfoRecord(const Pxa::DPreset &preset, const Pxa::PresetInfoList::Index &index);

// Entry, component and product line in the first list, then in the second.
using XoverPresetPositionPair = std::array<int, 6>;

// The positions of every entry of a that b holds too, in the order of a.
QVector<XoverPresetPositionPair> matchXoverPresetInfoLists(const Pxa::XoverPresetInfoList &a,
                                                           const Pxa::XoverPresetInfoList &b);

// The Info of the speaker preset that the channel of a global or channel
// preset names (channelAddress/speaker-preset-ref); the provider's empty Info
// when it has none.
Pxa::XoverPresetInfoList::Info speakerPresetInfo(const Pxa::DPreset &preset, const Pxa::TIAddr &channelAddress,
                                                 const Pxa::XoverPresetInfoProvider &provider);
Pxa::XoverPresetInfoList::Info speakerPresetInfoOfRef(const Pxa::TreeItem *speakerPresetRef,
                                                      const Pxa::XoverPresetInfoProvider &provider);
// The (library name, row) of the channel's speaker preset, the model's own list
// searched first.
std::optional<QPair<QString, int>> speakerPresetListEntry(const Pxa::DPreset &preset,
                                                          const Pxa::TIAddr &channelAddress,
                                                          const XoverPresetRowLookup &model);

} // namespace Pxl
