#pragma once

#include <QList>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>

#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/sync/syncmanagerbase.h"

// A sync manager over any device (a fake, an emulated or a demo one) that
// records the synchronisation steps it is asked for. Each step marks its
// category Syncing and then runs the test's action for it, if any; an action
// may finish the step, fail it or raise.
class RecordingSyncManager : public Pxl::SyncManagerBase
{
public:
    using Step = std::function<void(RecordingSyncManager *, int category)>;

    explicit RecordingSyncManager(Pxa::Device *device, QVector<int> categories = {0, 1, 2, 4, 5})
        : Pxl::SyncManagerBase(device)
        , categories(std::move(categories))
    {
    }

    QVector<int> categories;
    QList<int> steps;     // categories asked for, in order
    QHash<int, Step> actions;
    int monitoringDemandChanges = 0;

    void resync(std::function<void()> onSuccess, std::function<void()> onFailure) override
    {
        if (run(Preset))
            onSuccess();
        else
            onFailure();
    }
    const Pxa::PresetDescription *presetDescription() const override { return nullptr; }
    Pxa::DPreset *livePreset() const override { return nullptr; }
    QVector<int> syncCategories() const override { return categories; }
    QString newUserPresetName() const override { return QString(); }
    Pxa::AbstractRequest *saveAsUserPreset(const QString &) override { return nullptr; }
    Pxa::AbstractRequest *submitUserPreset(Pxa::DPreset *, bool) override { return nullptr; }
    Pxa::AbstractRequest *submitPreset(const QVector<QByteArray> &, const Pxa::PresetInfoList::Index &) override
    {
        return nullptr;
    }
    Pxa::AbstractRequest *setUserInput(int) override { return nullptr; }
    Pxa::AbstractRequest *recallPreset(const Pxa::PresetInfoList::Index &) override { return nullptr; }
    void monitoringDemandChanged() override { ++monitoringDemandChanges; }
    void reloadPresetList() override { run(PresetList); }
    void reloadDeviceData() override { run(DeviceData); }

private:
    bool run(int category)
    {
        steps.append(category);
        setCategorySyncState(category, Syncing);
        if (actions.contains(category))
            actions.value(category)(this, category);
        return categorySyncState(category) == InSync;
    }
};

// What a step action does: finish the step, or raise like a failing answer handler.
inline RecordingSyncManager::Step finishStep()
{
    return [](RecordingSyncManager *m, int c) { m->setCategorySyncState(c, Pxl::AbstractSyncManager::InSync); };
}
inline RecordingSyncManager::Step raiseInStep(const QString &text)
{
    return [text](RecordingSyncManager *, int) { throw Pxa::Exception(text); };
}
