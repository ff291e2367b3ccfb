/*
 * Serves a preset editor by passing its calls on to an amplifier's sync manager and translating
 * that manager's sync state into the provider's availability. The manager is held in a QPointer,
 * so each call checks that it still exists.
 */
#include "pxl/sync/presetprovidersma2.h"

#include "pxa/deviceinterface/device.h"
#include "pxl/sync/syncmanageramp2.h"

namespace Pxl {

bool limitsInputSources(const Pxa::Device *device)
{
    if (!device)
        return false;
    const Pxa::DeviceData data = device->deviceData();
    return data.firmwareVersion() < Pxa::FirmwareVersionNumber(0, 104, 1, 0) || (data.hardwareOptions() & 1u);
}

bool limitsInputSources(const SyncManagerBase *manager)
{
    return manager && limitsInputSources(manager->device());
}

PresetProviderSma2::PresetProviderSma2(SyncManagerAmp2 *manager)
    : m_manager(manager)
{
}

Pxa::DPreset *PresetProviderSma2::preset()
{
    return m_manager ? m_manager->livePreset() : nullptr;
}

void PresetProviderSma2::commitPreset()
{
    if (m_manager)
        m_manager->submitLivePreset();
}

int PresetProviderSma2::availability()
{
    if (!m_manager)
        return NotReadable;
    switch (m_manager->categorySyncState(AbstractSyncManager::Preset)) {
    case AbstractSyncManager::InSync:
        return Available;
    case AbstractSyncManager::Unreadable:
        return NotReadable;
    default:
        return Busy;
    }
}

void PresetProviderSma2::resync(std::function<void()> onSuccess, std::function<void()> onFailure)
{
    if (m_manager)
        m_manager->resync(std::move(onSuccess), std::move(onFailure));
    else
        runSyncCallback(onFailure);
}

bool PresetProviderSma2::limitsInputSources()
{
    // The member hides the free functions of the same name, so the call needs the Pxl:: qualifier.
    return m_manager && Pxl::limitsInputSources(m_manager->device());
}

} // namespace Pxl
