#include "pxl/mapping/mappedamplifier.h"

#include <QtMath>
#include <memory>

#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/demodevicesingletontable.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/syncpresetcompare.h"
#include "pxl/sync/syncmanageramp.h"
#include "pxl/userpresets/pup.h"

namespace Pxl {

namespace {

bool mappedAmpGainsDiffer(double a, double b)
{
    return qAbs(a - b) >= 0.001;
}

const Pxa::TIAddr &mappedAmpBaseIndexAddress()
{
    static const Pxa::TIAddr address{"device", "base", "preset-idx"};
    return address;
}

} // namespace

MappedAmplifier::MappedAmplifier(AmplifierObject *object, MappedDeviceHost *host, QObject *parent)
    : MappedPresetDevice(object, host, parent)
    , m_amplifier(object)
{
}

MappedAmplifier::~MappedAmplifier() = default;

SyncManagerAmp *MappedAmplifier::ampManager() const
{
    return m_ampManager.data();
}

QVector<quint8> MappedAmplifier::availableInputs() const
{
    QVector<quint8> kinds;
    if (Pxa::Device *bound = device()) {
        for (int kind : inputSources(bound->deviceData()))
            kinds << quint8(kind);
        return kinds;
    }
    auto *amplifier = qobject_cast<AmplifierObject *>(dbDevice());
    DbManager *definition = amplifier ? amplifier->dspDefinition() : nullptr;
    if (definition && definition->demoDevices())
        kinds = definition->demoDevices()->inputTypes();
    return kinds;
}

bool MappedAmplifier::managerInStep() const
{
    return m_ampManager && m_ampManager->combinedSyncState() == AbstractSyncManager::InSync;
}

bool MappedAmplifier::hasPendingRequest() const
{
    return m_pendingPresetCheck || (m_ampManager && m_ampManager->isMasterGainWritePending());
}

bool MappedAmplifier::otherAspectAgrees(int aspect) const
{
    if (!m_amplifier || !m_ampManager)
        return false;
    if (aspect == UserInputAspect)
        return int(m_ampManager->userInput()) == m_amplifier->userInput();
    return aspect == MasterGainAspect && !mappedAmpGainsDiffer(m_ampManager->masterGain(), m_amplifier->masterGain());
}

bool MappedAmplifier::attachSyncManager(AbstractSyncManager *manager)
{
    return attachManager(manager, m_ampManager, true);
}

void MappedAmplifier::disableSync()
{
    if (releaseManager(m_ampManager))
        m_pendingPresetCheck = false;
}

void MappedAmplifier::checkStructure()
{
    const Pxa::DPreset *live = m_ampManager ? m_ampManager->livePreset() : nullptr;
    QString error;
    if (!live || !m_amplifier) {
        error = QStringLiteral("no live preset");
    } else {
        const std::unique_ptr<Pxa::DPreset> base =
            m_amplifier->makeBaseForIndex(Pup::basePresetAddr(*live).index);
        error = base ? Pup::verifyStructure(*live, *base) : QStringLiteral("no base preset in the DSP definition");
    }
    if (!error.isEmpty()) {
        qCWarning(lcScenario).noquote() << "Structure check of" << name() << "failed:" << error;
        setState(Orv::Inconsistent);
        return;
    }
    setState(allAspectsInSync() ? Orv::InSync : Orv::ReadyToSync);
}

void MappedAmplifier::evaluateSyncedState()
{
    checkStructure();
}

bool MappedAmplifier::switchToScenarioBasePreset()
{
    Pxa::PresetListSyncer *syncer = presetListSyncer();
    const Pxa::DPreset *scenario = scenarioPreset();
    if (!syncer || !scenario || !m_ampManager)
        return false;
    const Pxa::PresetInfoList::Index base = Pup::basePresetAddr(*scenario);
    const int position = syncer->presetList().positionOf(base);
    if (position < 0) {
        // Recalling a position outside the list would select some other preset.
        qCWarning(lcScenario).noquote() << "The base preset" << base.index << "of" << name()
                                        << "is not on the device; nothing is recalled";
        setState(Orv::Inconsistent);
        return false;
    }
    if (position != syncer->activePresetPosition())
        m_ampManager->recallPresetByPosition(position);
    return true;
}

void MappedAmplifier::finishPresetCheck()
{
    Pxa::DPreset *live = m_ampManager ? m_ampManager->livePreset() : nullptr;
    const Pxa::DPreset *scenario = scenarioPreset();
    m_pendingPresetCheck = false;
    if (live && scenario && Orv::applyScenarioPreset(*scenario, *live))
        m_ampManager->uploadLivePreset();
    if (managerInStep() && !m_suppress)
        setState(Orv::InSync);
}

void MappedAmplifier::sync()
{
    if (!m_ampManager || !m_amplifier)
        return;
    {
        Suppress guard(this);
        setState(Orv::Syncing);
        if (!switchToScenarioBasePreset())
            return;
        if (!managerInStep())
            m_pendingPresetCheck = true;
        else
            finishPresetCheck();
        if (managerInStep() && !m_pendingPresetCheck)
            setState(Orv::InSync);
    }
    settleIfNothingSent();
}

void MappedAmplifier::onActivePresetChanged()
{
    if (!isSyncingOrInSync() || !m_amplifier)
        return;
    Pxa::PresetListSyncer *syncer = presetListSyncer();
    if (syncer && syncer->activeBaseIdx()) {
        m_amplifier->changeActiveBasePreset(*syncer->activeBaseIdx());
        return;
    }
    qCCritical(lcScenario).noquote() << (device() ? device()->displayName() : QString()) << "has no active BPI";
}

void MappedAmplifier::onDeviceDataChanged()
{
    MappedPresetDevice::onDeviceDataChanged();
    if (m_suppress || !isSyncingOrInSync() || !m_amplifier || !device())
        return;
    if (m_ampManager && int(m_ampManager->userInput()) != m_amplifier->userInput())
        m_amplifier->setValue(QStringLiteral("dsp.user_input"), int(m_ampManager->userInput()));
    if (m_ampManager && mappedAmpGainsDiffer(m_ampManager->masterGain(), m_amplifier->masterGain()))
        m_amplifier->setValue(QStringLiteral("dsp.master_gain"), m_ampManager->masterGain());
}

Pxa::DPreset *MappedAmplifier::livePreset() const
{
    return m_ampManager ? m_ampManager->livePreset() : nullptr;
}

void MappedAmplifier::submitDeviceName(const QString &name)
{
    if (m_ampManager)
        m_ampManager->setDeviceName(name);
}

void MappedAmplifier::sendUserInput(bool fromDevice)
{
    if (!m_ampManager || !m_amplifier || int(m_ampManager->userInput()) == m_amplifier->userInput())
        return;
    if (fromDevice)
        m_amplifier->setValue(QStringLiteral("dsp.user_input"), int(m_ampManager->userInput()));
    else
        m_ampManager->setUserInput(m_amplifier->userInput());
}

void MappedAmplifier::sendMasterGain(bool fromDevice)
{
    if (!m_ampManager || !m_amplifier || !mappedAmpGainsDiffer(m_ampManager->masterGain(), m_amplifier->masterGain()))
        return;
    if (fromDevice)
        m_amplifier->setValue(QStringLiteral("dsp.master_gain"), m_ampManager->masterGain());
    else
        m_ampManager->setMasterGain(m_amplifier->masterGain(), m_ampManager->masterGainFlag());
}

void MappedAmplifier::onObjectValueChanged(const QString &key)
{
    if (m_suppress || !isSyncingOrInSync())
        return;
    if (key == QLatin1String("name"))
        sendName(false);
    else if (key == QLatin1String("dsp.user_input"))
        sendUserInput(false);
    else if (key == QLatin1String("dsp.master_gain"))
        sendMasterGain(false);
}

void MappedAmplifier::onScenarioValueChanged(const Pxa::TIAddr &address)
{
    if (m_suppress || m_echo || !isSyncingOrInSync() || !m_ampManager)
        return;
    if (address == mappedAmpBaseIndexAddress()) {
        switchToScenarioBasePreset();
        return;
    }
    copyScenarioValue(address);
}

void MappedAmplifier::onSyncerStateChanged()
{
    if (m_suppress || !m_amplifier || !m_ampManager)
        return;
    const AbstractSyncManager::LinkState link = m_ampManager->combinedSyncState();
    qCDebug(lcScenario).noquote() << "Syncer state changed to" << int(link) << "while we're" << int(state());
    if (isSyncingOrInSync()) {
        switch (link) {
        case AbstractSyncManager::InSync:
            if (m_pendingPresetCheck)
                finishPresetCheck();
            else
                setState(Orv::InSync);
            break;
        case AbstractSyncManager::Syncing:
            setState(Orv::Syncing);
            break;
        case AbstractSyncManager::OutOfSync:
        case AbstractSyncManager::Unreadable:
            setState(Orv::SyncLost);
            break;
        }
        return;
    }
    followLinkState(link, Orv::SyncLost);
}

void MappedAmplifier::applySyncDialogResult(bool nameFromDevice, bool presetFromDevice, bool inputFromDevice,
                                            bool gainFromDevice)
{
    if (!m_ampManager || !m_amplifier)
        return;
    {
        Suppress guard(this);
        setState(Orv::Syncing);
        sendName(nameFromDevice);
        if (presetFromDevice) {
            const Pxa::DPreset *live = m_ampManager->livePreset();
            Pxa::DPreset *scenario = scenarioPreset();
            if (live && scenario && !Orv::presetsEqualForSync(*scenario, *live))
                scenario->copyFrom(*live, true);
        } else if (switchToScenarioBasePreset()) {
            if (!managerInStep())
                m_pendingPresetCheck = true;
            else
                finishPresetCheck();
        } else {
            return;
        }
        sendUserInput(inputFromDevice);
        sendMasterGain(gainFromDevice);
        if (managerInStep() && !m_pendingPresetCheck)
            setState(Orv::InSync);
    }
    settleIfNothingSent();
}

} // namespace Pxl
