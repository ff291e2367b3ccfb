#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#include "pxl/cuscon/devicesyncer.h"
#include "support/cusconstore.h"

// Demo second-generation amplifiers known to a device manager, and the
// device syncers a test starts over them. The syncers go first, then the
// manager (told that the program quits), then the devices; a test may
// destroy a device earlier (destroyDevice), while syncers and manager hold it.
struct CusConSyncerRig
{
    CusConSyncerRig(Pxl::DCRUniversal *registry, int count)
        : manager(std::make_unique<Pxl::DeviceManager>(registry, QHostAddress::LocalHost, nullptr, 9))
        , devices(demoAmplifiers(registry, manager.get(), count))
    {
    }

    ~CusConSyncerRig()
    {
        for (const QPointer<Pxl::Cus::DeviceSyncer> &syncer : qAsConst(syncers))
            delete syncer.data();
        syncers.clear();
        manager->onAboutToQuit();
        manager.reset();
        devices.clear();
    }

    // Destroys device i now, before the syncers and the manager that hold it;
    // its place in `devices` stays empty.
    void destroyDevice(size_t i) { devices.at(i).reset(); }

    CusConSyncerRig(const CusConSyncerRig &) = delete;
    CusConSyncerRig &operator=(const CusConSyncerRig &) = delete;

    // Stores the definition on every device and returns the first device's
    // announcement of it (64 bytes); empty when a step failed.
    QByteArray install(const QSharedPointer<Pxa::CusConDefinition> &definition)
    {
        for (const auto &device : devices) {
            if (!storeCusConDefinition(device.get(), definition))
                return QByteArray();
        }
        const QByteArray announcement = firstCusConListEntry(devices.front().get());
        return announcement.size() == 64 ? announcement : QByteArray();
    }

    // A syncer of the announced controller, told of the first `known` devices
    // (all when negative) and listening to values when asked. Waits at most
    // 10 s until every device told of was added and, when listening, until
    // the values are in step; null when that did not happen.
    Pxl::Cus::DeviceSyncer *startSyncer(const QByteArray &announcement, bool listening = true, int known = -1)
    {
        if (known < 0)
            known = int(devices.size());
        auto *syncer = new Pxl::Cus::DeviceSyncer(announcement, manager.get());
        syncers.append(syncer);
        QSignalSpy added(syncer, &Pxl::Cus::AbstractCusCon::deviceAddedToDefinition);
        if (listening)
            syncer->addValueListener();
        for (int i = 0; i < known; ++i)
            syncer->addDevice(devices.at(size_t(i)).get());
        if (!QTest::qWaitFor([&]() { return added.count() == known; }, 10000))
            return nullptr;
        if (listening && !QTest::qWaitFor([&]() { return syncer->valueState() == Pxl::Cus::InSync; }, 10000))
            return nullptr;
        return syncer;
    }

    std::unique_ptr<Pxl::DeviceManager> manager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> devices;
    QList<QPointer<Pxl::Cus::DeviceSyncer>> syncers;
};
