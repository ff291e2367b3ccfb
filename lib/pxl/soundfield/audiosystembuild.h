#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/placement.h"
#include "pxl/soundfield/audiosystemroutingbuilder.h"
#include "pxl/soundfield/dspmodels.h"

class QObject;

namespace Pxa {
class ExcitationSpectrum;
}

// Building the scenario's acoustic model. Everything that reads scenario
// objects runs in the thread that owns them and copies what it reads into
// plain records; the radiator builds, the speaker assembly and the wiring run
// on the global thread pool over those records alone.
namespace Pxl {

class BeamsteeringArray;
class BuildLevelsStore;
class ComponentRadiatorCache;
class ModelBuildCache;
class LoudspeakerSystemObject;
class ScenarioDbManager;
class ScenarioSpeakerLibrary;

// One component of a loudspeaker system as its speaker is built from it.
struct SpeakerComponentRecord
{
    // 0 a speaker component, 1 a frame, 2 a type without description.
    int category = 2;
    QString componentType;
    int filterSetting = 0;
    // The number of filter settings of the component's description.
    int filterSettingCount = 0;
    double gainDb = 0.0;
    // The radiator elements each input of the component drives.
    QVector<QVector<int>> inputRoutes;
    // Where the component sits in its system.
    Pxa::Placement placement;
};

// A loudspeaker system as its speaker is built from it.
struct SpeakerBuildRecord
{
    int systemId = -1;
    QString name;
    // Beam-steering systems drive every element on its own.
    bool beam = false;
    QVector<SpeakerComponentRecord> components;
    Pxa::Point position;
    double azimuthDegrees = 0.0;
    double gainDb = 0.0;
};

// Reads the system in the thread that owns it.
SpeakerBuildRecord speakerBuildRecord(LoudspeakerSystemObject *system, const ScenarioSpeakerLibrary *library);

// The speaker of a system from its built component radiators (one per
// component, in component order; components that build nothing have none):
// beam systems get one radiator per element, components with input routes
// one per route, any other component one for all its elements. Each carries
// the component's placement and gain. A pure function of its inputs.
Pxa::AudioSystem::Speaker assembleSpeaker(const SpeakerBuildRecord &record,
                                          const QVector<Pxa::CompositeRadiator> &componentRadiators);

// Builds the speaker of a system on the global thread pool: the radiators of
// its speaker components, then the speaker. A component type without
// description or a filter setting out of range gives an empty speaker (with
// a warning). Callbacks run in the thread of context. With a cache the
// component radiators come from it (built by the library when it has none);
// when all of them are built already the speaker is assembled at once and
// the future has finished.
QFuture<Pxa::AudioSystem::Speaker> buildSpeaker(QObject *context, const SpeakerBuildRecord &record,
                                                const ScenarioSpeakerLibrary *library,
                                                ComponentRadiatorCache *cache = nullptr);
QFuture<Pxa::AudioSystem::Speaker> buildSpeaker(QObject *context, const QPointer<LoudspeakerSystemObject> &system,
                                                const ScenarioSpeakerLibrary *library);

// The wiring of the scenario copied from its routing rows, scenario row and
// devices (in the thread that owns them).
RoutingSnapshot routingSnapshot(ScenarioDbManager *database);

// What one build of the acoustic model takes: plain values and models that
// never point back at scenario objects.
struct AudioSystemBuildInput
{
    RoutingSnapshot routing;
    QVector<SpeakerBuildRecord> speakers;
    DeviceDspMap dspMap;
    // Models still being designed (with a cache, the beam systems'), by
    // device id: the wiring waits for them and takes them beside dspMap's.
    QHash<int, PendingDsp> pendingDsps;
    std::shared_ptr<SourceDsp> source;
    std::shared_ptr<const Pxa::ExcitationSpectrum> excitation;
    AudioSystemRoutingBuilder::DefaultLevels defaultLevels;
    // The objects the build was taken from; a result whose objects are gone
    // by the time it arrives is dropped.
    QVector<QPointer<QObject>> guards;
    // Where the levels of builds are kept, and this build's key there
    // (empty: its levels are computed and not kept).
    std::shared_ptr<BuildLevelsStore> levelStore;
    QByteArray levelKey;
};

// Copies the scenario in the calling thread: the wiring, the systems (the
// effectively muted ones are left out, and so are beam systems whose preset
// could not take their definition's filters: their warnings name the cause),
// the DSP models of the amplifiers of both generations and, with the input
// signal, the virtual matrix's source model. May throw what the DSP builders
// throw. With a cache, the beam
// systems' DSP models come from it (designed on the global thread pool:
// pendingDsps), and the build gets a level key
// (everything its levels depend on, the amplifiers' presets by their
// revisions, nothing of where its systems stand), so that a build of equal
// levels reuses those kept there.
AudioSystemBuildInput takeBuildInput(ScenarioDbManager *database, const QList<LoudspeakerSystemObject *> &systems,
                                     bool applyInputSignal,
                                     std::shared_ptr<const Pxa::ExcitationSpectrum> excitation,
                                     const AudioSystemRoutingBuilder::DefaultLevels &defaultLevels,
                                     ModelBuildCache *cache = nullptr);

// The acoustic model of a build input: the systems' speakers are built on
// the global thread pool, then wired there. The future carries the errors
// of the build; it holds an empty model when an object of the build was
// destroyed before the result arrived (checked in the thread of context).
// With a cache the component radiators come from it (buildSpeaker).
QFuture<AudioSystemRoutingBuilder::ExtendedSystem> buildAudioSystem(QObject *context, AudioSystemBuildInput input,
                                                                    const ScenarioSpeakerLibrary *library,
                                                                    ComponentRadiatorCache *cache = nullptr);
QFuture<AudioSystemRoutingBuilder::ExtendedSystem>
buildAudioSystem(QObject *context, ScenarioDbManager *database, const QList<LoudspeakerSystemObject *> &systems,
                 bool applyInputSignal, std::shared_ptr<const Pxa::ExcitationSpectrum> excitation,
                 const AudioSystemRoutingBuilder::DefaultLevels &defaultLevels,
                 ComponentRadiatorCache *cache = nullptr, ModelBuildCache *buildCache = nullptr);

// The beam-steering array of a beam loudspeaker system: its speaker, built on
// the global thread pool, driven channel by channel through the outputs of
// its beam preset (the preset's input section as the array's input filter).
// The channels and the preset are read in the calling thread. A system
// without a DSP description, or a preset the DSP model cannot be built from,
// gives a future that carries the failure; anything but a beam-steering
// system gives a finished future without an array, and a system destroyed
// before its speaker is built an empty array.
QFuture<std::shared_ptr<BeamsteeringArray>> beamArrayFuture(QObject *context, LoudspeakerSystemObject *beamSystem,
                                                            QObject *scenarioRow, bool applyInputSignal);

} // namespace Pxl
