#include "pxl/mapping/mappedspeaker.h"

#include <QMetaEnum>

#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/devicematch.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/syncpresetcompare.h"
#include "pxl/sync/syncmanagerspeaker.h"

namespace Pxl {

MappedSpeaker::MappedSpeaker(DeviceObject *system, MappedDeviceHost *host, QObject *parent)
    : AbstractMappedDevice(system, host, parent)
    , m_system(system)
{
    if (Pxa::DPreset *preset = scenarioPreset()) {
        connect(preset, &Pxa::DPreset::presetChanged, this, &MappedSpeaker::onScenarioPresetChanged);
        connect(preset, &Pxa::DPreset::valueChanged, this, &MappedSpeaker::onScenarioPresetChanged);
    }
}

MappedSpeaker::~MappedSpeaker() = default;

SyncManagerSpeaker *MappedSpeaker::speakerManager() const
{
    return m_speakerManager.data();
}

bool MappedSpeaker::checkDirty(int aspect)
{
    Pxa::Device *dev = device();
    if (!m_system || !dev)
        return false;
    if (aspect == NameAspect)
        return dev->displayName() == m_system->name();
    if (aspect != PresetAspect || !m_speakerManager
        || m_speakerManager->categorySyncState(AbstractSyncManager::Preset) != AbstractSyncManager::InSync)
        return false;
    const Pxa::DPreset *live = m_speakerManager->livePreset();
    const Pxa::DPreset *scenario = scenarioPreset();
    return live && scenario && Orv::presetsEqualForSync(*scenario, *live);
}

bool MappedSpeaker::attachSyncManager(AbstractSyncManager *manager)
{
    auto *speaker = qobject_cast<SyncManagerSpeaker *>(manager);
    if (!speaker)
        return false;
    m_speakerManager = speaker;
    m_demand = SyncCategoryDemand(speaker, {AbstractSyncManager::Preset});
    return true;
}

void MappedSpeaker::disableSync()
{
    qCDebug(lcScenario) << "disableSync...";
    if (!m_speakerManager)
        return;
    m_speakerManager = nullptr;
    m_demand = SyncCategoryDemand();
}

void MappedSpeaker::evaluateSyncedState()
{
    setState(allAspectsInSync() ? Orv::InSync : Orv::ReadyToSync);
}

void MappedSpeaker::onActivePresetChanged()
{
    if (m_suppress)
        return;
    qCDebug(lcScenario).noquote() << "phDevActivePresetChanged:" + name();
    if (state() == Orv::InSync)
        evaluateSyncedState();
}

void MappedSpeaker::sync()
{
    Pxa::DPreset *live = m_speakerManager ? m_speakerManager->livePreset() : nullptr;
    const Pxa::DPreset *scenario = scenarioPreset();
    if (!live || !scenario)
        return;
    Suppress guard(this);
    live->copyFrom(*scenario, true);
    m_speakerManager->submitLivePreset();
}

void MappedSpeaker::onDeviceDataChanged()
{
    if (m_suppress || !isSyncingOrInSync() || !m_system || !device())
        return;
    if (device()->displayName() != m_system->name())
        m_system->setValue(QStringLiteral("name"), device()->displayName());
}

void MappedSpeaker::sendName(bool fromDevice)
{
    exchangeName(m_system, fromDevice, [this](const QString &text) {
        if (m_speakerManager)
            m_speakerManager->submitDeviceName(text);
    });
}

void MappedSpeaker::onObjectValueChanged(const QString &key)
{
    if (key == QLatin1String("name") && isSyncingOrInSync())
        sendName(false);
}

void MappedSpeaker::onSyncerStateChanged()
{
    if (m_suppress || !m_system || !m_speakerManager)
        return;
    const AbstractSyncManager::LinkState link = m_speakerManager->combinedSyncState();
    qCDebug(lcScenario).noquote() << "Speakersyncer state changed to"
                                  << QMetaEnum::fromType<AbstractSyncManager::LinkState>().valueToKey(link)
                                  << "while we're in state"
                                  << QMetaEnum::fromType<Orv::SyncState>().valueToKey(state());
    if (!deviceMatchesObject(device(), m_system)) {
        setState(Orv::Inconsistent);
        return;
    }
    if (state() == Orv::Offline || state() == Orv::Unmapped)
        return;
    switch (link) {
    case AbstractSyncManager::InSync:
        evaluateSyncedState();
        break;
    case AbstractSyncManager::Syncing:
        if (state() != Orv::Syncing)
            setState(Orv::FetchingState);
        break;
    case AbstractSyncManager::OutOfSync:
        setState(Orv::SyncLost);
        break;
    case AbstractSyncManager::Unreadable:
        setState(Orv::ReadyToSync);
        break;
    }
}

void MappedSpeaker::applySyncDialogResult(bool nameFromDevice, bool presetFromDevice)
{
    if (!m_speakerManager || !m_system)
        return;
    {
        Suppress guard(this);
        QBitArray bits = aspectBits();
        setState(Orv::Syncing);
        if (!bits.testBit(NameAspect)) {
            sendName(nameFromDevice);
            if (nameFromDevice)
                bits.setBit(NameAspect);
        }
        if (!bits.testBit(PresetAspect)) {
            Pxa::DPreset *live = m_speakerManager->livePreset();
            Pxa::DPreset *scenario = scenarioPreset();
            if (live && scenario) {
                if (presetFromDevice) {
                    scenario->copyFrom(*live, true);
                    m_system->onPresetApplied();
                    bits.setBit(PresetAspect);
                } else {
                    live->copyFrom(*scenario, true);
                    m_speakerManager->submitLivePreset();
                }
            }
        }
        if (bits.count(true) == bits.size())
            setState(Orv::InSync);
    }
    settleIfNothingSent();
}

bool MappedSpeaker::canTakeScenarioPreset()
{
    if (!m_speakerManager || !m_system
        || m_speakerManager->categorySyncState(AbstractSyncManager::Preset) == AbstractSyncManager::Unreadable)
        return false;
    return m_system->verifyPreset(m_speakerManager->livePreset()).isEmpty();
}

} // namespace Pxl
