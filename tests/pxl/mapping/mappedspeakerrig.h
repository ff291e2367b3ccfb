#pragma once

// A mapped loudspeaker system without a mapper: a scenario system object whose
// preset the test sets, bound to a demo beam-steering system of the
// mapping rig through the rig's real speaker sync manager.

#include <QtTest>
#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxl/mapping/mappedspeaker.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/sync/syncmanagerspeaker.h"

#include "mappingrig.h"

// The found devices of the rig's device manager, for mapped devices made
// without a mapper.
class MappedTestHost : public Pxl::MappedDeviceHost
{
public:
    explicit MappedTestHost(Pxl::DeviceManager *manager) : m_manager(manager) {}
    Pxa::Device *availableDeviceFor(Pxl::DeviceObject *) const override { return nullptr; }
    Pxl::AbstractSyncManager *syncManagerForDevice(Pxa::Device *device) const override
    {
        return m_manager->syncManager(device);
    }
    Pxl::UserPresetListModel *userPresetListModelFor(Pxa::Device *) const override { return nullptr; }

private:
    Pxl::DeviceManager *m_manager;
};

// A loudspeaker system with its own DSP, of the device's identity, whose
// preset the test sets.
class MappedTestSystem : public Pxl::DeviceObject
{
public:
    QString name() override { return systemName; }
    QString modelIdString() override { return identity; }
    QVector<quint16> requiredModelIds() override { return {}; }
    Pxa::DPreset *activePreset() override { return preset.get(); }
    QString verifyPreset(Pxa::DPreset *) override { return problem; }
    void onPresetApplied() override { ++applied; }

    QString systemName = QStringLiteral("System");
    QString identity;
    QString problem;
    int applied = 0;
    std::unique_ptr<Pxa::DPreset> preset;
};

// A demo beam-steering system named "System", found by the rig's
// manager, and the system object mapped onto it once the device's preset is
// read and taken into the object: in step.
struct MappedSpeakerRig
{
    MappedSpeakerRig()
        : host(rig.manager.get())
    {
        Pxl::MockDeviceBuilder builder(rig.registry.get());
        builder.setDeviceTypeId(273);
        builder.setVendorId(4);
        builder.setName(QStringLiteral("System"));
        rig.devices.push_back(builder.build());
        beam = rig.devices.back().get();
        beam->setResponseDelay(1);
        rig.find(beam);
        manager = qobject_cast<Pxl::SyncManagerSpeaker *>(rig.manager->syncManager(beam));
        if (!manager)
            return;
        system.identity = Pxa::deviceIdentityOf(beam).toString();
        system.preset.reset(manager->livePreset()->clone());
        speaker = std::make_unique<Pxl::MappedSpeaker>(&system, &host);
        speaker->setState(Pxl::Orv::Offline);
        speaker->bindDevice(beam);
        if (!QTest::qWaitFor([this] { return manager->combinedSyncState() == Pxl::AbstractSyncManager::InSync; },
                             10000))
            return;
        // Now that the device's preset is read, the scenario holds the same.
        system.preset->copyFrom(*manager->livePreset(), true);
        speaker->fetchState({});
        ready = QTest::qWaitFor([this] { return speaker->state() == Pxl::Orv::InSync; }, 10000);
    }
    ~MappedSpeakerRig() { speaker.reset(); }

    MappingRig rig;
    MappedTestHost host;
    MappedTestSystem system;
    Pxa::MockDevice *beam = nullptr;
    Pxl::SyncManagerSpeaker *manager = nullptr;
    std::unique_ptr<Pxl::MappedSpeaker> speaker;
    bool ready = false;
};
