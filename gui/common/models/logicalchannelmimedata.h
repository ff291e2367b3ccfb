#pragma once

#include <QMimeData>

#include <memory>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

// The clipboard record of a copied logical channel: a clone of the preset the
// channel belongs to (owned) and the channel's address in it. It registers no
// formats; only this program reads it back.
class LogicalChannelMimeData : public QMimeData
{
    Q_OBJECT
public:
    // Clones the preset.
    LogicalChannelMimeData(const Pxa::DPreset &preset, const Pxa::TIAddr &channelAddress);
    ~LogicalChannelMimeData() override;

    const Pxa::DPreset *preset() const { return m_preset.get(); }
    const Pxa::TIAddr &channelAddress() const { return m_channelAddress; }

private:
    std::unique_ptr<Pxa::DPreset> m_preset;
    Pxa::TIAddr m_channelAddress;
};

} // namespace Pxl
