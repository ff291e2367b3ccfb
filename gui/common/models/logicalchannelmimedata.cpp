/*
 * Fills the record once, at construction; nothing here changes it later.
 */
#include "common/models/logicalchannelmimedata.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

LogicalChannelMimeData::LogicalChannelMimeData(const Pxa::DPreset &preset, const Pxa::TIAddr &channelAddress)
    : m_preset(preset.clone())
    , m_channelAddress(channelAddress)
{
}

// Defined here because deleting the preset needs the complete DPreset, which the header only
// declares.
LogicalChannelMimeData::~LogicalChannelMimeData() = default;

} // namespace Pxl
