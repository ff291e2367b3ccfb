#pragma once

#include <QPointer>

#include "pxa/presetlist/xoverpresetinfoprovider.h"

namespace Pxl {

class SyncManagerAmp2;

// The crossover presets stored on a second-generation amplifier, read anew
// from its preset-list syncer at every look-up; nothing once the sync manager
// is gone.
class DeviceXoverPresets : public Pxa::XoverPresetInfoProvider
{
public:
    explicit DeviceXoverPresets(Pxl::SyncManagerAmp2 *manager);

    Pxa::XoverPresetInfoList::Info xoverPresetInfo(const Pxa::XoverPresetInfoList::Key &key) const override;

private:
    QPointer<Pxl::SyncManagerAmp2> m_manager;
};

} // namespace Pxl
