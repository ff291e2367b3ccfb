#pragma once

#include <QList>
#include <QVector>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/sequentialrequest.h"

namespace Pxa {
class PresetListSyncer;
}

// Removes presets from the components of a device that hold them and reads
// the preset list once afterwards. Every command goes out while the request
// is built; start() only ends a request that has nothing left to wait for.
class RepairPresetLibRequest : public Pxa::SequentialRequest
{
    Q_OBJECT
public:
    struct Target
    {
        Pxa::PresetInfoList::Index index;
        // Empty: every component.
        QVector<int> components;
    };

    RepairPresetLibRequest(Pxa::PresetListSyncer *syncer, const QList<Target> &targets);

    QList<Target> targets() const { return m_targets; }
    void start();

protected:
    void onSubRequestFinished(Pxa::AbstractRequest *request) override;

private:
    QList<Target> m_targets;
};
