/*
 * Reaches the amplifier and its mapped device through guarded pointers that turn null when either
 * is destroyed. The sync state noted at construction later decides whether commitPreset() acts.
 */
#include "pxl/scenario/presetprovidera2o.h"

#include "pxl/scenario/abstractmappeddevice.h"
#include "pxl/scenario/amplifier2object.h"

#include <QTimer>

namespace Pxl {

PresetProviderA2o::PresetProviderA2o(Amplifier2Object *amplifier, AbstractMappedDevice *mappedDevice)
    : m_amplifier(amplifier)
    , m_mappedDevice(mappedDevice)
    , m_wasInSync(mappedDevice && mappedDevice->syncState() == Orv::InSync)
{
}

PresetProviderA2o::~PresetProviderA2o() = default;

Pxa::DPreset *PresetProviderA2o::preset()
{
    return m_amplifier ? m_amplifier->activePreset() : nullptr;
}

void PresetProviderA2o::commitPreset()
{
    if (m_wasInSync && m_mappedDevice && m_mappedDevice->syncState() == Orv::ReadyToSync)
        m_mappedDevice->reevaluateState();
}

int PresetProviderA2o::availability()
{
    return m_amplifier ? Available : NotReadable;
}

void PresetProviderA2o::resync(std::function<void()> onSuccess, std::function<void()>)
{
    // The zero timer delivers success from the event loop, after resync() has returned. The
    // failure callback is never used.
    if (onSuccess)
        QTimer::singleShot(0, [onSuccess]() { onSuccess(); });
}

bool PresetProviderA2o::limitsInputSources()
{
    return true;
}

} // namespace Pxl
