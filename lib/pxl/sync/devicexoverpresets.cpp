/*
 * Looks a crossover preset up in the syncer's current list without keeping a copy; if the manager
 * or its syncer is missing, the answer is a default-constructed Info.
 */
#include "pxl/sync/devicexoverpresets.h"

#include "pxa/devices/presetlistsynceramp2.h"
#include "pxl/sync/syncmanageramp2.h"

namespace Pxl {

DeviceXoverPresets::DeviceXoverPresets(SyncManagerAmp2 *manager)
    : m_manager(manager)
{
}

Pxa::XoverPresetInfoList::Info DeviceXoverPresets::xoverPresetInfo(const Pxa::XoverPresetInfoList::Key &key) const
{
    if (!m_manager || !m_manager->syncer())
        return Pxa::XoverPresetInfoList::Info();
    return m_manager->syncer()->xoverPresetInfoList().findInfo(key);
}

} // namespace Pxl
