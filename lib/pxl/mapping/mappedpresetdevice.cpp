/*
 * Compares a scenario object's name and preset with those of its device and carries changes
 * between them. A kind attaches its manager, which places a demand for the preset category and, if
 * wanted, follows the live preset's edits into the scenario. The manager's link state is then
 * translated into the mapped state, and a link in step leads to a fresh comparison of the aspects.
 * Detaching drops the connection and the demand together.
 */
#include "pxl/mapping/mappedpresetdevice.h"

#include "pxa/deviceinterface/device.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/syncpresetcompare.h"

namespace Pxl {

MappedPresetDevice::MappedPresetDevice(DeviceObject *object, MappedDeviceHost *host, QObject *parent)
    : AbstractMappedDevice(object, host, parent)
    , m_object(object)
{
    if (Pxa::DPreset *preset = scenarioPreset()) {
        // The handler is virtual, so a kind that overrides it receives the edits directly. Both
        // connections belong to the preset found at construction; with none there, neither is
        // made.
        connect(preset, &Pxa::DPreset::valueChanged, this, &MappedPresetDevice::onScenarioValueChanged);
        connect(preset, &Pxa::DPreset::presetChanged, this, &MappedPresetDevice::onScenarioPresetChanged);
    }
}

void MappedPresetDevice::onScenarioValueChanged(const Pxa::TIAddr &)
{
    onScenarioPresetChanged();
}

MappedPresetDevice::~MappedPresetDevice()
{
    // The manager answers the withdrawn demand at once (its link state); the
    // kind that connected to its signals is gone by now, so nothing of the
    // manager reaches this object any more.
    if (AbstractSyncManager *manager = m_demand.manager())
        disconnect(manager, nullptr, this, nullptr);
    releasePresetDemand();
}

// Returns true when the aspect agrees, despite the name. Without an object or a device nothing can
// agree, so the result is false.
bool MappedPresetDevice::checkDirty(int aspect)
{
    Pxa::Device *dev = device();
    if (!m_object || !dev)
        return false;
    switch (aspect) {
    case NameAspect:
        return dev->displayName() == m_object->name();
    case PresetAspect: {
        const Pxa::DPreset *live = livePreset();
        const Pxa::DPreset *scenario = scenarioPreset();
        // The comparability test comes first, so a preset that has not been read yet counts as
        // differing instead of being compared.
        return presetComparable() && live && scenario && Orv::presetsEqualForSync(*scenario, *live);
    }
    default:
        return otherAspectAgrees(aspect);
    }
}

Pxa::DPreset *MappedPresetDevice::livePreset() const
{
    return m_presetManager ? m_presetManager->livePreset() : nullptr;
}

void MappedPresetDevice::submitDeviceName(const QString &name)
{
    if (m_presetManager)
        m_presetManager->submitDeviceName(name);
}

bool MappedPresetDevice::otherAspectAgrees(int) const
{
    return false;
}

void MappedPresetDevice::demandPreset(AbstractSyncManager *manager, bool followLive)
{
    if (followLive) {
        // livePreset depends on the attached manager, so attachManager has to fill its pointers
        // before calling this. The connection is made before the demand, so edits that the demand
        // sets off are already followed.
        if (Pxa::DPreset *live = livePreset())
            m_liveConnection =
                connect(live, &Pxa::DPreset::valueChanged, this, &MappedPresetDevice::onLiveValueChanged);
    }
    m_demand = SyncCategoryDemand(manager, {AbstractSyncManager::Preset});
}

void MappedPresetDevice::releasePresetDemand()
{
    // Disconnecting a connection that was never made does nothing, so this also works for a kind
    // that does not follow the live preset.
    disconnect(m_liveConnection);
    m_demand = SyncCategoryDemand();
}

void MappedPresetDevice::onDeviceDataChanged()
{
    if (m_suppress || !isSyncingOrInSync() || !m_object || !device())
        return;
    const QString deviceName = device()->displayName();
    if (deviceName != m_object->name())
        m_object->setValue(QStringLiteral("name"), deviceName);
}

void MappedPresetDevice::onActivePresetChanged()
{
    if (m_suppress)
        return;
    qCDebug(lcScenario).noquote() << "phDevActivePresetChanged:" + name();
    // While syncing, the outcome is left to the link state; a preset change matters here once the
    // two were in step.
    if (state() == Orv::InSync)
        evaluateSyncedState();
}

void MappedPresetDevice::evaluateSyncedState()
{
    setState(allAspectsInSync() ? Orv::InSync : Orv::ReadyToSync);
}

void MappedPresetDevice::sendName(bool fromDevice)
{
    // The callback goes through the virtual submitDeviceName, so a kind with its own way of
    // sending names is respected.
    exchangeName(m_object, fromDevice, [this](const QString &text) { submitDeviceName(text); });
}

void MappedPresetDevice::copyScenarioValue(const Pxa::TIAddr &address)
{
    Pxa::DPreset *live = livePreset();
    const Pxa::DPreset *scenario = scenarioPreset();
    // A value the live preset does not have is dropped silently; callers cannot tell from here
    // whether anything was copied.
    if (live && scenario && live->exists(address))
        Pxa::copyValuesByPatterns(scenario, live, Pxa::TIBA{address});
}

void MappedPresetDevice::onLiveValueChanged(const Pxa::TIAddr &address)
{
    if (!isSyncingOrInSync() || address.isEmpty() || !livePreset())
        return;
    // The empty test above makes at(0) valid. An address such as device, name passes, while one
    // outside device or ending in preset-idx stays out of the scenario.
    if (address.at(0).tag != QLatin1String("device") || address.lastTag() == QLatin1String("preset-idx"))
        return;
    Pxa::DPreset *scenario = scenarioPreset();
    if (!scenario || !scenario->exists(address))
        return;
    // The copy makes the scenario preset report a change; the flag lets the handler recognise it
    // as the device's own edit.
    m_echo = true;
    Pxa::copyValuesByPatterns(livePreset(), scenario, Pxa::TIBA{address});
    m_echo = false;
}

void MappedPresetDevice::followLinkState(AbstractSyncManager::LinkState link, Orv::SyncState whenUnreadable)
{
    // A link report must not bring an offline or unmapped device back into play.
    if (state() == Orv::Offline || state() == Orv::Unmapped)
        return;
    switch (link) {
    case AbstractSyncManager::InSync:
        evaluateSyncedState();
        break;
    case AbstractSyncManager::Syncing:
        // A sync in progress keeps its state. From InSync, the same link report leads to
        // FetchingState instead.
        if (state() != Orv::Syncing)
            setState(Orv::FetchingState);
        break;
    case AbstractSyncManager::OutOfSync:
        setState(Orv::SyncLost);
        break;
    case AbstractSyncManager::Unreadable:
        setState(whenUnreadable);
        break;
    }
}

} // namespace Pxl
