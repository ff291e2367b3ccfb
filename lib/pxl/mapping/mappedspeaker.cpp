/*
 * Matches a speaker's name and preset with a scenario object, exchanging the preset as a whole on
 * a sync or a dialog decision rather than edit by edit. Sending means copying the scenario into
 * the manager's live preset and then submitting it. The manager's link state later decides the
 * mapped state, provided the device still fits the object.
 */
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
    : MappedPresetDevice(system, host, parent)
    , m_system(system)
{
}

MappedSpeaker::~MappedSpeaker() = default;

SyncManagerSpeaker *MappedSpeaker::speakerManager() const
{
    return m_speakerManager.data();
}

bool MappedSpeaker::presetComparable() const
{
    // A speaker's preset is compared only once it has been read.
    return m_speakerManager
        && m_speakerManager->categorySyncState(AbstractSyncManager::Preset) == AbstractSyncManager::InSync;
}

bool MappedSpeaker::attachSyncManager(AbstractSyncManager *manager)
{
    // Scenario edits wait for the next sync: the live preset is not followed.
    return attachManager(manager, m_speakerManager, false);
}

void MappedSpeaker::disableSync()
{
    qCDebug(lcScenario) << "disableSync...";
    releaseManager(m_speakerManager);
}

void MappedSpeaker::sync()
{
    Pxa::DPreset *live = m_speakerManager ? m_speakerManager->livePreset() : nullptr;
    const Pxa::DPreset *scenario = scenarioPreset();
    // Without both presets nothing is sent and the state is left alone.
    if (!live || !scenario)
        return;
    // Mutes onSyncerStateChanged while the live preset is overwritten and submitted, so link
    // changes in between do not move the state.
    Suppress guard(this);
    live->copyFrom(*scenario, true);
    m_speakerManager->submitLivePreset();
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
    // Checked before the link state, so a device that does not fit the object ends as Inconsistent
    // even when its link is in step.
    if (!deviceMatchesObject(device(), m_system)) {
        setState(Orv::Inconsistent);
        return;
    }
    // A speaker whose preset cannot be read is made to fit by the next sync.
    followLinkState(link, Orv::ReadyToSync);
}

void MappedSpeaker::applySyncDialogResult(bool nameFromDevice, bool presetFromDevice)
{
    if (!m_speakerManager || !m_system)
        return;
    {
        Suppress guard(this);
        // A working copy of which aspects agree. Aspects already set are skipped below, whatever
        // the dialog chose for them.
        QBitArray bits = aspectBits();
        setState(Orv::Syncing);
        if (!bits.testBit(NameAspect)) {
            sendName(nameFromDevice);
            // A name taken from the device is settled at once. One sent to the device leaves the
            // bit clear, as the exchange is not yet confirmed.
            if (nameFromDevice)
                bits.setBit(NameAspect);
        }
        if (!bits.testBit(PresetAspect)) {
            Pxa::DPreset *live = m_speakerManager->livePreset();
            Pxa::DPreset *scenario = scenarioPreset();
            if (live && scenario) {
                if (presetFromDevice) {
                    scenario->copyFrom(*live, true);
                    // Called after the copy, so the object sees the new preset content, and just
                    // on this branch because the other one leaves the scenario unchanged.
                    m_system->onPresetApplied();
                    bits.setBit(PresetAspect);
                } else {
                    live->copyFrom(*scenario, true);
                    m_speakerManager->submitLivePreset();
                }
            }
        }
        // If the name came from the device but the preset was sent to it, the preset bit is still
        // clear and the state remains Syncing.
        if (bits.count(true) == bits.size())
            setState(Orv::InSync);
    }
    settleIfNothingSent();
}

// Judges the live preset, not the scenario's: the object verifies it, and an empty result means no
// objection. An unreadable preset is refused beforehand, since its content says nothing about the
// fit.
bool MappedSpeaker::canTakeScenarioPreset()
{
    if (!m_speakerManager || !m_system
        || m_speakerManager->categorySyncState(AbstractSyncManager::Preset) == AbstractSyncManager::Unreadable)
        return false;
    return m_system->verifyPreset(m_speakerManager->livePreset()).isEmpty();
}

} // namespace Pxl
