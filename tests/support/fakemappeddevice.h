#pragma once

#include "pxl/core/orv.h"
#include "pxl/scenario/abstractmappeddevice.h"

// A mapped device of no mapping (of a scenario object or none), whose sync
// state the test sets; counts the syncs asked of it.
class FakeMappedDevice : public Pxl::AbstractMappedDevice
{
public:
    explicit FakeMappedDevice(QObject *parent = nullptr) : AbstractMappedDevice(nullptr, nullptr, parent) {}
    explicit FakeMappedDevice(Pxl::DeviceObject *object, QObject *parent = nullptr)
        : AbstractMappedDevice(object, nullptr, parent)
    {
    }
    int syncState() const override { return state; }
    void sync() override { ++updates; }
    int aspectCount() const override { return 0; }
    bool checkDirty(int) override { return true; }
    int state = Pxl::Orv::Unmapped;
    int updates = 0;

protected:
    void onDeviceDataChanged() override {}
    void onActivePresetChanged() override {}
    void onSyncerStateChanged() override {}
    void onObjectValueChanged(const QString &) override {}
    void disableSync() override {}
    bool attachSyncManager(Pxl::AbstractSyncManager *) override { return false; }
    void evaluateSyncedState() override {}
};
