// The scenario's amplifiers bound to found devices by their unique id, and
// the states the mapped devices go through with the real sync managers of
// demo second-generation amplifiers.

#include <QSignalSpy>
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/mappedamplifier2.h"
#include "pxl/mapping/mapperpresetlibrarylink.h"
#include "pxl/libraries/localpresetlibrarymodel.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/sync/syncmanageramp2.h"

#include "mappingrig.h"
#include "support/presetinspection.h"
#include "support/presetlibfiles.h"
#include "support/testmain.h"

using Pxl::Orv::SyncState;

namespace {

// Waits until the mapper reports the state for the object, with the event loop running so that
// timers and device answers are handled. It returns at once if the state already holds and gives
// false after ms milliseconds. The mapper is asked anew at each poll, so the wait does not hold on
// to a mapped device that may be replaced meanwhile.
bool mapperWaitState(Pxl::DeviceMapper &mapper, Pxl::DeviceObject *object, SyncState state, int ms = 10000)
{
    return QTest::qWaitFor([&] { return mapper.syncStateFor(object) == state; }, ms);
}

} // namespace

// Tests of the binding between scenario objects and found devices. The usual pattern is to build a
// rig, open rows with or without the amplifier's unique id, create the mapper and then look at it
// from both sides; states that depend on device answers are waited for, while bindings are mostly
// checked directly after the call that makes them.
class TestDeviceMapper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deviceFoundAfterTheScenarioIsBound();
    void deviceFoundBeforeTheScenarioIsBound();
    void objectWithoutUniqueIdStaysUnmapped();
    void identifyAndDetach();
    void sameUniqueIdBindsTheFirstOnly();
    void resetRecreatesTheMappedDevices();
    void secondGenerationIsNotFoundByDevice();
    void newDeviceDataIsAnnounced();
    void offlineAndBackOnline();
    void presetLibraryLinkFollowsTheMapper();
    void syncBringsLibraryCrossoverPresetsAndLivePreset();
    void loadAndSyncReachesTheDevice();
};

void TestDeviceMapper::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestDeviceMapper::deviceFoundAfterTheScenarioIsBound()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Left"));
    // The row carries the amplifier's unique id although the manager has not yet heard of the
    // amplifier, so the mapper starts with an object whose device is missing.
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Left"), amp->uniqueId())));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(object);
    auto *mapped = qobject_cast<Pxl::MappedAmplifier2 *>(mapper.mappedDeviceFor(object));
    QVERIFY(mapped);
    // An object with a unique id but no found device is Offline. Unmapped is kept for objects that
    // name no device, as objectWithoutUniqueIdStaysUnmapped() shows.
    QCOMPARE(mapper.syncStateFor(object), Pxl::Orv::Offline);
    QVERIFY(!mapper.onlineDeviceFor(object));

    // Both spies have to exist before the device is found, since finding it binds it in the same
    // call and the first state change would otherwise be lost.
    QSignalSpy changed(&mapper, &Pxl::DeviceMapper::availableDevicesChanged);
    QSignalSpy states(mapped, &Pxl::AbstractMappedDevice::stateChanged);
    rig.find(amp);
    QCOMPARE(mapper.onlineDeviceFor(object), amp);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(mapper.availableDevices(), (QList<Pxa::Device *>{amp}));
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync));
    // The order matters here: the mapped device reads the amplifier's state before it can say
    // whether the two sides agree, so InSync is not the first state announced.
    QCOMPARE(states.first().first().value<SyncState>(), Pxl::Orv::FetchingState);
    // The mapper hands out the manager's own sync manager for the device and does not create a
    // second one.
    QCOMPARE(mapper.syncManagerFor(object), rig.manager->syncManager(amp));
    QVERIFY(mapped->allAspectsInSync());
}

void TestDeviceMapper::deviceFoundBeforeTheScenarioIsBound()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Right"));
    // Here the device is known before the mapper exists, so no signal will announce it: the mapper
    // has to go through the manager's devices when it is built. The binding is therefore checked
    // without any wait.
    rig.find(amp);
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Right"), amp->uniqueId())));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    QCOMPARE(mapper.onlineDeviceFor(object), amp);
    QCOMPARE(mapper.availableDeviceFor(object), amp);
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync));
}

void TestDeviceMapper::objectWithoutUniqueIdStaysUnmapped()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    rig.find(amp);
    // A unique id of 0 is stored as NULL, so the amplifier found above has nothing to match even
    // though the names are equal.
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), 0)));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    // The object still gets a mapped device. It is the fixed place where assignDevice() can later
    // attach a device, as identifyAndDetach() does.
    QVERIFY(mapper.mappedDeviceFor(object));
    QCOMPARE(mapper.syncStateFor(object), Pxl::Orv::Unmapped);
    QVERIFY(!mapper.availableDeviceFor(object));
    QVERIFY(!mapper.onlineDeviceFor(object));
    QVERIFY(!mapper.syncManagerFor(object));
    // Objects the mapper does not map: the virtual matrix.
    Pxl::DeviceObject *matrix = rig.scenario->devicesModel()->deviceObjects().value(0);
    QVERIFY(matrix && matrix != object);
    QVERIFY(!mapper.mappedDeviceFor(matrix));
    // For an object without a mapped device the mapper answers Unmapped, so callers can ask for
    // the state of any device object without testing for null first.
    QCOMPARE(mapper.syncStateFor(matrix), Pxl::Orv::Unmapped);
}

void TestDeviceMapper::identifyAndDetach()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    rig.find(amp);
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), 0)));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    Pxl::AbstractMappedDevice *mapped = mapper.mappedDeviceFor(object);
    // The mapped device stays the same object through attaching and detaching, so one spy can
    // count both changes.
    QSignalSpy mapping(mapped, &Pxl::AbstractMappedDevice::deviceMappingChanged);

    // Assigning writes the amplifier's unique id to the scenario object and binds the device
    // within the call; the three checks below need no event loop.
    mapper.assignDevice(amp, object);
    QCOMPARE(object->uniqueId(), std::optional<quint32>(amp->uniqueId()));
    QCOMPARE(mapped->device(), amp);
    QCOMPARE(mapping.count(), 1);
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync));
    Pxl::AbstractSyncManager *manager = rig.manager->syncManager(amp);
    // The mapped device holds a demand on the preset while it is bound. The count is compared with
    // its earlier value because other holders may add to it; detaching has to give back exactly
    // one.
    const int demanded = manager->demandCount(Pxl::AbstractSyncManager::Preset);

    // A null device detaches the object. The sync manager itself lives on in the device manager,
    // so the pointer fetched above can still be asked for its count.
    mapper.assignDevice(nullptr, object);
    QCOMPARE(mapped->state(), Pxl::Orv::Unmapped);
    QCOMPARE(mapping.count(), 2);
    QVERIFY(!mapped->device());
    QVERIFY(!mapped->syncManager());
    QCOMPARE(manager->demandCount(Pxl::AbstractSyncManager::Preset), demanded - 1);
}

void TestDeviceMapper::sameUniqueIdBindsTheFirstOnly()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    // The database refuses two rows of one unique id: the second gets it later.
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())
                     + rig.amp2Rows(5, QStringLiteral("Amp"), 0)));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    const QList<Pxl::Amplifier2Object *> objects = rig.scenario->devicesModel()->amplifier2Objects();
    QCOMPARE(objects.size(), 2);
    rig.find(amp);
    // Adds up how many of the two objects report the amplifier: 1 means that one is bound and the
    // other is not, whichever comes first in the list.
    const int bound = int(mapper.onlineDeviceFor(objects.at(0)) == amp) + int(mapper.onlineDeviceFor(objects.at(1)) == amp);
    QCOMPARE(bound, 1);
    QCOMPARE(mapper.availableDevices().size(), 1);
}

void TestDeviceMapper::resetRecreatesTheMappedDevices()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    rig.find(amp);
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    // The QPointer turns null when the mapped device is deleted, which makes the release visible
    // without touching freed memory.
    QPointer<Pxl::AbstractMappedDevice> before = mapper.mappedDeviceFor(object);
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync));
    QSignalSpy mapping(before.data(), &Pxl::AbstractMappedDevice::deviceMappingChanged);

    // The reload replaces the scenario's objects, so the earlier object pointer must not be used
    // from here on; the amplifier object is fetched again.
    rig.scenario->reloadModels();
    Pxl::Amplifier2Object *again = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(again);
    Pxl::AbstractMappedDevice *after = mapper.mappedDeviceFor(again);
    QVERIFY(after);
    QVERIFY(after != before);
    // The new mapped device has the amplifier at once, though nothing was found again: the rebuild
    // matches against the devices already known.
    QCOMPARE(after->device(), amp);
    // Released without announcing a mapping change, deleted in a later turn.
    QCOMPARE(mapping.count(), 0);
    // The retry runs the event loop, which the deferred deletion needs.
    QTRY_VERIFY(before.isNull());
    QVERIFY(mapperWaitState(mapper, again, Pxl::Orv::InSync));
}

void TestDeviceMapper::secondGenerationIsNotFoundByDevice()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    rig.find(amp);
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    // Looking up the object by device gives nothing for a second-generation amplifier even while
    // it is bound. To learn whether it is in use, ask isDeviceBound(), or start from the scenario
    // object as the last check does.
    QVERIFY(!mapper.deviceObjectFor(amp));
    QVERIFY(mapper.isDeviceBound(amp));
    QVERIFY(mapper.hasAvailableDeviceFor(rig.scenario->devicesModel()->amplifier2Objects().value(0)));
}

void TestDeviceMapper::newDeviceDataIsAnnounced()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    rig.find(amp);
    QVERIFY(rig.open({}));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    QSignalSpy changed(&mapper, &Pxl::DeviceMapper::availableDevicesChanged);
    // The scenario has no amplifier rows, so the device is unbound; new data about it still has to
    // be announced. The spy starts after the mapper was built, so the count of 1 belongs to this
    // signal alone.
    emit amp->deviceDataChanged(amp);
    QCOMPARE(changed.count(), 1);
}

void TestDeviceMapper::offlineAndBackOnline()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    rig.find(amp);
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    // The first wait makes sure that the amplifier was really in step, so the Offline seen next is
    // a change and not the starting state.
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync));
    amp->setOnline(false);
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::Offline));
    // The device stayed with the manager while it was offline, so coming back needs no new find:
    // the mapped device goes through its states again by itself.
    amp->setOnline(true);
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync));
}

// The preset library sees the mapper through its link: found devices of
// either generation lead to their scenario object, and rebuilds, bindings and
// state changes are announced.
void TestDeviceMapper::presetLibraryLinkFollowsTheMapper()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    Pxa::MockDevice *stranger = rig.makeAmp2(QStringLiteral("Stranger"));
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::MapperPresetLibraryLink link(&mapper);
    QSignalSpy changed(&link, &Pxl::PresetLibraryDeviceLink::mappingChanged);
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(object);
    QCOMPARE(link.mappedDevice(object), mapper.mappedDeviceFor(object));
    // The object names this amplifier by unique id, but before the amplifier is found there is no
    // binding to follow, so the link has no answer.
    QVERIFY(!link.scenarioDeviceFor(amp));

    rig.find(amp);
    rig.find(stranger);
    // The link gives the object here although deviceObjectFor() of the mapper gives none for this
    // generation, so the preset library should ask the link.
    QCOMPARE(link.scenarioDeviceFor(amp), object);
    // A found device whose unique id appears in no row leads nowhere, and neither does null.
    QVERIFY(!link.scenarioDeviceFor(stranger));
    QVERIFY(!link.scenarioDeviceFor(nullptr));
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync));
    // At least two announcements are due, one for the binding and one for a state change; the
    // exact number depends on how many states the sync passes through.
    QVERIFY(changed.count() >= 2);

    // Cleared so that the check after the reload counts the rebuild and not the announcements
    // before it.
    changed.clear();
    rig.scenario->reloadModels();
    QVERIFY(changed.count() >= 1);
    Pxl::Amplifier2Object *again = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    // The link has to lead to the object made by the reload, not to the one it gave before.
    QCOMPARE(link.scenarioDeviceFor(amp), again);
    QVERIFY(!link.mappedDevice(nullptr));
}

// An amplifier with another preset library than the program carries waits
// for the user; the sync dialog's answer then brings the library, the
// crossover preset the scenario's input names and the scenario's settings,
// and ends in step.
void TestDeviceMapper::syncBringsLibraryCrossoverPresetsAndLivePreset()
{
    MappingRig rig;
    QTemporaryDir folder;
    HalcyraTest::PresetLibSpec spec;
    spec.id = QStringLiteral("kv.default");
    // The library is made for model id 1, the model that amp2Rows() stores for the amplifier, so
    // it applies to this device. It holds two presets, of which the scenario will use one.
    spec.modelIds = {1};
    std::unique_ptr<Pxl::SpeakerLibrary> installed =
        HalcyraTest::installedPresetLibraries(*rig.registry, folder.path(), {"p1", "p2"}, spec);
    QVERIFY(installed);
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibrary = installed.get();
    // The facade is created over the same installed library and selects the preset library by the
    // id given in the spec.
    libraries.presetLibFacade = QSharedPointer<Pxl::DsdPresetLibFacade>::create(installed.get(), spec.id);
    rig.configuration->setLibraries(libraries);

    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    auto *demoDevice = static_cast<Pxl::Amp2MockDevice *>(amp);
    // The selection differs from the 5 that is expected after the upload. It is set before the
    // device is found, so the first fetch already sees the difference.
    demoDevice->setBrandSelection(3);
    rig.find(amp);
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(object);
    auto *mapped = qobject_cast<Pxl::MappedAmplifier2 *>(mapper.mappedDeviceFor(object));
    QVERIFY(mapped);
    // The settings on both sides start out equal, so it is the library that keeps the pair out of
    // step, as the next check confirms.
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::ReadyToSync));
    QVERIFY(!mapped->presetLibraryOk());

    // The scenario's first input plays the crossover preset "p1".
    Pxa::DPreset *scenario = object->activePreset();
    const Pxa::TIAddr ref{"device", "input", 0, "speaker-preset-ref"};
    QVERIFY(scenario->exists(ref));
    // The three values together name one crossover preset. The same three are used below to look
    // it up in the amplifier's list.
    scenario->setValue(ref.child(QStringLiteral("preset-id")), QStringLiteral("p1"));
    scenario->setValue(ref.child(QStringLiteral("speaker-component-id")), QStringLiteral("top"));
    scenario->setValue(ref.child(QStringLiteral("product-line-id")), QStringLiteral("kv.line.a"));
    // A gain that the default preset is not relied on to have, so that finding it on the amplifier
    // at the end shows that the scenario's settings got there.
    scenario->setValue(Pxa::TIAddr{"device", "input", 0, "gain"}, -4.5);
    auto *syncer = qobject_cast<Pxa::PresetListSyncerAmp2 *>(amp->presetListSyncer);
    QVERIFY(syncer);
    // The amplifier starts with no crossover presets, so one that turns up later was brought by
    // the sync.
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 0);

    // A plain sync writes the settings but leaves the library: not in step.
    mapped->sync();
    // The count goes to 1 and not to 2: the sync carries over the preset that the input names, not
    // the whole library.
    QTRY_COMPARE(syncer->xoverPresetInfoList().presetCount(), 1);
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::ReadyToSync));
    // The selection is still 3, which shows why the pair is not in step although settings and
    // crossover preset have been written.
    QCOMPARE(int(demoDevice->brandSelection()), 3);

    // The sync dialog's answer (the scenario wins) brings the library first.
    mapped->applySyncDialogResult(false, false);
    // The upload object exists as soon as the call returns, so the library transfer starts at once
    // and not in a later turn.
    QVERIFY(mapped->libraryUpload());
    // This wait has twice the usual limit, because the library, the crossover preset and the
    // settings are brought in one run.
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync, 20000));
    QCOMPARE(int(demoDevice->brandSelection()), 5);
    QVERIFY(mapped->presetLibraryOk());
    // After the upload the list again holds one entry, so the second run neither dropped the
    // preset nor stored it twice.
    QTRY_COMPARE(syncer->xoverPresetInfoList().presetCount(), 1);
    QCOMPARE(syncer->xoverPresetInfoList()
                 .findInfo({QStringLiteral("p1"), QStringLiteral("top"), QStringLiteral("kv.line.a")})
                 .presetId,
             QStringLiteral("p1"));
    // Read from the demo amplifier's own live preset and not from the mapper, so the value really
    // arrived on the device.
    QCOMPARE(demoDevice->livePreset()->value(Pxa::TIAddr{"device", "input", 0, "gain"}).toDouble(), -4.5);
}

// Load and Sync of the scenario's preset library through the real mapper
// link: the preset's settings reach the demo amplifier. Once the device
// is no longer mapped, the preset is loaded only and the library says that
// nothing was synced.
void TestDeviceMapper::loadAndSyncReachesTheDevice()
{
    MappingRig rig;
    Pxa::MockDevice *amp = rig.makeAmp2(QStringLiteral("Amp"));
    rig.find(amp);
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId())));
    Pxl::DeviceMapper mapper(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::MapperPresetLibraryLink link(&mapper);
    Pxl::Amplifier2Object *object = rig.scenario->devicesModel()->amplifier2Objects().value(0);
    QVERIFY(object);
    // The pair must be in step before the first load, since the library syncs a loaded preset just
    // to a device that is connected and in sync.
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync));
    auto *presets = qobject_cast<Pxl::PresetsSystemModel *>(rig.scenario->presetsModel());
    QVERIFY(presets);
    const Pxa::TIAddr gain{"device", "input", 0, "gain"};
    // Stores a preset that differs from the active one in name and gain. The active preset is
    // cloned so that the scenario stays as it is until a load. A negative id means that the preset
    // was not stored and gives null, which the check on hall and club catches; otherwise the id
    // leads through its row to the stored object.
    const auto store = [&](const QString &name, double dB) -> Pxl::PresetObject * {
        std::unique_ptr<Pxa::DPreset> preset(object->activePreset()->clone());
        preset->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/name")), name);
        preset->setValue(gain, dB);
        const int id = presets->addPreset(*preset, object->presetDeviceSpec());
        return id < 0 ? nullptr : presets->presetObjectAt(presets->rowOfId(id));
    };
    Pxl::PresetObject *hall = store(QStringLiteral("Hall"), -7.5);
    Pxl::PresetObject *club = store(QStringLiteral("Club"), -2.0);
    QVERIFY(hall && club);
    Pxl::LocalPresetLibraryModel library(presets, &link);
    library.setDevice(object);
    QSignalSpy notDone(&library, &Pxl::LocalPresetLibraryModel::syncNotDone);
    auto *demoDevice = static_cast<Pxl::Amp2MockDevice *>(amp);

    library.loadAndSyncPreset(hall);
    // The scenario takes the preset within the call, while the amplifier gets it through the event
    // loop: its gain is therefore waited for, and the object's preset is not.
    QCOMPARE(object->localPreset(), hall);
    QTRY_COMPARE(demoDevice->livePreset()->value(gain).toDouble(), -7.5);
    QVERIFY(mapperWaitState(mapper, object, Pxl::Orv::InSync));
    QCOMPARE(notDone.count(), 0);

    // The found device goes away; the menu's Load and Sync still runs.
    Pxl::AbstractMappedDevice *mapped = link.mappedDevice(object);
    QVERIFY(mapped && mapped->device() == amp);
    // The first and sole entry of the vector is the amplifier, and resetting it destroys the
    // device. From here on amp and demoDevice point to nothing and must not be used; the empty
    // entry stays in the vector.
    rig.devices.front().reset();
    // Two outcomes are accepted: the link has no mapped device any more, or it has one without a
    // device. In both cases there is nothing to sync to.
    QTRY_VERIFY(!link.mappedDevice(object) || !link.mappedDevice(object)->device());
    library.loadAndSyncPreset(club);
    // The load has to succeed without a device. The missing sync is reported apart from it, by one
    // signal that carries the preset's name and the reason.
    QCOMPARE(object->localPreset(), club);
    QCOMPARE(notDone.count(), 1);
    QCOMPARE(notDone.at(0).at(0).toString(), QStringLiteral("Club"));
    QCOMPARE(notDone.at(0).at(1).toString(),
             QStringLiteral("The device is not connected and in sync. The preset was loaded to the scenario only; "
                            "nothing was sent to the device."));
}

HALCYRA_TEST_MAIN(TestDeviceMapper)
#include "tst_devicemapper.moc"
