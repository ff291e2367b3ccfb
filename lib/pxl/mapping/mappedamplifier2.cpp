/*
 * Keeps an amplifier's name, running preset and preset library in step with a scenario. The sync
 * dialog's result starts the library upload, settles the name and then moves the preset one way or
 * the other, while a plain sync sends just the scenario's preset. Edits made while syncing or in
 * step travel value by value, and the manager's link state decides the resulting state. Three
 * things keep these paths apart: a guard that mutes the handlers during a bulk exchange, an echo
 * flag for values that came from the device, and a running library upload, which holds back link
 * state changes.
 */
#include "pxl/mapping/mappedamplifier2.h"

#include <QMetaEnum>
#include <memory>
#include <vector>

#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/definitions/librarypresetsource.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/mapping/mappingservices.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/syncpresetcompare.h"
#include "pxl/sync/livesyncer.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/upload/presetlibuploadrequest.h"

namespace Pxl {

MappedAmplifier2::MappedAmplifier2(Amplifier2Object *object, ScenarioConfiguration *configuration,
                                   MappedDeviceHost *host, QObject *parent)
    : MappedPresetDevice(object, host, parent)
    , m_amplifier(object)
    , m_configuration(configuration)
{
}

MappedAmplifier2::~MappedAmplifier2() = default;

SyncManagerAmp2 *MappedAmplifier2::amp2Manager() const
{
    return m_amp2Manager.data();
}

Pxa::AbstractRequest *MappedAmplifier2::libraryUpload() const
{
    return m_libraryUpload.data();
}

bool MappedAmplifier2::isLibraryUploadRunning() const
{
    // The pointer turns null when the request object is destroyed, so a deleted request counts as
    // not running.
    return m_libraryUpload && !m_libraryUpload->isFinished();
}

bool MappedAmplifier2::hasPendingRequest() const
{
    if (isLibraryUploadRunning())
        return true;
    const LiveSyncer *live = m_amp2Manager ? m_amp2Manager->liveSyncer() : nullptr;
    // Edits waiting to be sent and edits sent but unanswered both count: with 0 pending and 1 in
    // flight the answer is still true.
    return live && (live->pendingCount() > 0 || live->inFlightCount() > 0);
}

bool MappedAmplifier2::presetLibraryOk() const
{
    const DsdPresetLibFacade *facade = m_configuration ? m_configuration->presetLibFacade().data() : nullptr;
    // A missing configuration gives a null facade, which is handed on; any result other than an
    // exact match counts as not ok.
    return devicePresetLibraryState(device(), facade) == PresetLibraryMatches;
}

bool MappedAmplifier2::otherAspectAgrees(int aspect) const
{
    // The base class settles name and preset itself and asks here for the rest, so an aspect
    // number it does not know is reported as not agreeing.
    return aspect == PresetLibraryAspect && m_amplifier && presetLibraryOk();
}

bool MappedAmplifier2::attachSyncManager(AbstractSyncManager *manager)
{
    // The last argument makes edits of the live preset flow back into the scenario. A manager of
    // another class is refused and leaves the current attachment as it was.
    return attachManager(manager, m_amp2Manager, true);
}

void MappedAmplifier2::disableSync()
{
    releaseManager(m_amp2Manager);
}

void MappedAmplifier2::sync()
{
    {
        // The inner block ends the guard before settleIfNothingSent runs, so the settling is not
        // done with the handlers still muted.
        Suppress guard(this);
        uploadScenarioPreset();
    }
    settleIfNothingSent();
}

void MappedAmplifier2::onObjectValueChanged(const QString &key)
{
    // Name changes made inside a guarded exchange are skipped here, otherwise a name just taken
    // from the device would be sent out again.
    if (!m_suppress && key == QLatin1String("name") && isSyncingOrInSync())
        sendName(false);
}

void MappedAmplifier2::applySyncDialogResult(bool nameFromDevice, bool presetFromDevice)
{
    if (!m_amp2Manager || !m_amplifier)
        return;
    {
        Suppress guard(this);
        // Set before anything is sent: followLinkState leaves Syncing alone when the link reports
        // syncing, but would turn another state into FetchingState.
        setState(Orv::Syncing);
        uploadPresetLibraryIfNeeded();
        sendName(nameFromDevice);
        if (presetFromDevice) {
            const Pxa::DPreset *live = m_amp2Manager->livePreset();
            Pxa::DPreset *scenario = scenarioPreset();
            // Runs under the guard, so the scenario's change signals do not send the same values
            // back to the device.
            if (live && scenario)
                scenario->copyFrom(*live, true);
        } else {
            uploadScenarioPreset();
        }
        // Covers the case where the link is already in step, for instance after taking the
        // device's preset. The pointer is tested rather than the running state, so even a finished
        // request blocks this shortcut while its object exists.
        if (m_amp2Manager && m_amp2Manager->combinedSyncState() == AbstractSyncManager::InSync && !m_libraryUpload)
            setState(Orv::InSync);
    }
    settleIfNothingSent();
}

void MappedAmplifier2::uploadPresetLibraryIfNeeded()
{
    Pxa::Device *dev = device();
    const DsdPresetLibFacade *facade = m_configuration ? m_configuration->presetLibFacade().data() : nullptr;
    if (!dev || !m_amp2Manager || !facade || devicePresetLibraryState(dev, facade) == PresetLibraryMatches)
        return;
    DsdPresetLibFacade::UploadContent content;
    try {
        const Pxa::PresetListSyncerAmp2 *syncer = m_amp2Manager->syncer();
        // The device's current crossover list goes into the build; without a syncer an empty list
        // stands in for it.
        content = facade->buildPresetLibForUpload(syncer ? syncer->xoverPresetInfoList() : Pxa::XoverPresetInfoList(),
                                                  Pxa::deviceIdentityOf(dev));
    } catch (const Pxa::Exception &e) {
        // A library that cannot be built is logged and skipped, and the caller goes on with name
        // and preset.
        qCWarning(lcScenario).noquote() << "No preset library for" << name() << ":" << e.message();
        return;
    } catch (const std::exception &e) {
        qCWarning(lcScenario).noquote() << "No preset library for" << name() << ":" << e.what();
        return;
    }
    auto *request = new PresetLibUploadRequest(content.presets, content.replacedIndexes, content.libraryImage(),
                                               content.libraryWordValue(), dev);
    m_libraryUpload = request;
    m_amp2Manager->trackRequestProgress(request, LibraryUploadWeight);
    // Link state changes are ignored while the upload runs, so both endings call the handler again
    // to catch up with the state reached meanwhile.
    connect(request, &Pxa::AbstractRequest::finished, this, &MappedAmplifier2::onSyncerStateChanged);
    connect(request, &Pxa::AbstractRequest::failed, this, &MappedAmplifier2::onSyncerStateChanged);
}

void MappedAmplifier2::uploadScenarioPreset()
{
    Pxa::DPreset *scenario = scenarioPreset();
    Pxa::DPreset *live = m_amp2Manager ? m_amp2Manager->livePreset() : nullptr;
    if (!scenario || !live)
        return;
    Pxa::PresetListSyncerAmp2 *syncer = m_amp2Manager->syncer();
    QVector<Pxa::XoverPresetInfoList::Key> missing;
    for (const Pxa::XoverPresetInfoList::Key &key : amplifier2InputSpeakerPresetKeys(*scenario)) {
        // A key counts as known when the device's list gives it a preset id. Duplicates are
        // dropped: if the inputs name A, A and B and the device holds B, the list of missing keys
        // is just A.
        const bool known = syncer && !syncer->xoverPresetInfoList().findInfo(key).presetId.isEmpty();
        if (!known && !missing.contains(key))
            missing.append(key);
    }
    const SpeakerLibrary *library = m_configuration ? m_configuration->speakerLibrary() : nullptr;
    int uploaded = 0;
    if (!missing.isEmpty() && library && syncer) {
        std::vector<std::unique_ptr<Pxa::DPreset>> presets;
        try {
            presets = LibraryPresetSource(*library).presetsFor(missing);
        } catch (const std::exception &e) {
            // After a failed load the vector stays empty, so no crossover preset is uploaded but
            // the live preset is still submitted below.
            qCWarning(lcScenario).noquote() << "Cannot load the crossover presets of" << name() << ":" << e.what();
        }
        for (const std::unique_ptr<Pxa::DPreset> &preset : presets) {
            qCDebug(lcScenario).noquote() << "Uploading necessary xover preset:"
                                          << preset->value(Pxa::TIAddr{"device", "name"}).toString();
            if (syncer->uploadPreset(preset.get(), Pxa::PresetInfoList::Index(), true))
                ++uploaded;
        }
    }
    // The list is read again after at least one accepted upload, so a later pass can find the new
    // presets. A count above zero also implies that syncer is not null.
    if (uploaded > 0)
        syncer->retrieveXoverList();
    // Comes after the crossover uploads because the scenario preset refers to them. The copy has
    // to precede the submit, which takes the live preset's content.
    live->copyFrom(*scenario, true);
    m_amp2Manager->submitLivePreset();
}

void MappedAmplifier2::onScenarioValueChanged(const Pxa::TIAddr &address)
{
    // The echo flag marks a value that has just come from the live preset; without this test it
    // would be written straight back.
    if (m_suppress || m_echo || !isSyncingOrInSync() || !m_amp2Manager)
        return;
    setState(Orv::Syncing);
    copyScenarioValue(address);
    // If the live preset lacks the address nothing is copied, and the Syncing state set above has
    // to be resolved here.
    settleIfNothingSent();
}

void MappedAmplifier2::onSyncerStateChanged()
{
    if (m_suppress || !m_amplifier || !m_amp2Manager)
        return;
    // Keeps the state unchanged during a library upload; the request's finished and failed signals
    // lead back here.
    if (isLibraryUploadRunning())
        return;
    const AbstractSyncManager::LinkState link = m_amp2Manager->combinedSyncState();
    qCDebug(lcScenario).noquote() << "Amp2Syncer state changed to"
                                  << QMetaEnum::fromType<AbstractSyncManager::LinkState>().valueToKey(link)
                                  << "while we're" << QMetaEnum::fromType<Orv::SyncState>().valueToKey(state());
    // An amplifier whose preset cannot be read does not fit the scenario.
    followLinkState(link, Orv::Inconsistent);
}

int MappedAmplifier2::speakerPresetState() const
{
    const Pxa::DPreset *live = m_amp2Manager ? m_amp2Manager->livePreset() : nullptr;
    if (!live || m_amp2Manager->categorySyncState(AbstractSyncManager::Preset) != AbstractSyncManager::InSync)
        return 1;
    const SpeakerLibrary *library = m_configuration ? m_configuration->speakerLibrary() : nullptr;
    const QVector<Pxa::XoverPresetInfoList::Key> keys = amplifier2InputSpeakerPresetKeys(*live);
    // A preset whose inputs name no speaker preset needs nothing from the library, so the result
    // is 0 even without one. With two keys of which one is absent it is 2.
    if (keys.isEmpty())
        return 0;
    return library && LibraryPresetSource(*library).containsAll(keys) ? 0 : 2;
}

QString MappedAmplifier2::scenarioLibraryVersionText() const
{
    const DsdPresetLibFacade *facade = m_configuration ? m_configuration->presetLibFacade().data() : nullptr;
    const std::optional<int> version = facade ? facade->presetLibVersion() : std::nullopt;
    // The low byte alone is shown: 259 (0x103) becomes 3. The second argument tells a real version
    // 0 from no version at all.
    return presetLibVersionText(version ? quint8(*version & 0xFF) : 0, version.has_value());
}

QString MappedAmplifier2::deviceLibraryVersionText() const
{
    const Pxa::PresetListSyncer *syncer = presetListSyncer();
    const std::optional<quint8> version = syncer ? syncer->listVersion() : std::nullopt;
    return presetLibVersionText(version.value_or(0), version.has_value());
}

} // namespace Pxl
