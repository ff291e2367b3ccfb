#include "manager/doctor/repairpresetlibrequest.h"

#include "pxa/devices/presetlistsyncer.h"
#include "pxa/request/simplecommandrequest.h"

namespace {
constexpr quint8 repairPresetLibRequestAllComponents = 255;
}

RepairPresetLibRequest::RepairPresetLibRequest(Pxa::PresetListSyncer *syncer, const QList<Target> &targets)
    : m_targets(targets)
{
    QList<Pxa::AbstractRequest *> requests;
    if (syncer) {
        for (const Target &target : m_targets) {
            if (target.components.isEmpty()) {
                requests.append(syncer->erasePreset(target.index, true, repairPresetLibRequestAllComponents));
            } else {
                for (int c : target.components)
                    requests.append(syncer->erasePreset(target.index, true, quint8(c)));
            }
        }
        requests.append(syncer->retrievePresetList());
    }
    requests.removeAll(nullptr);
    for (Pxa::AbstractRequest *request : requests)
        addRequest(request, 1.0 / requests.size());
}

void RepairPresetLibRequest::start()
{
    if (isFinished())
        finish();
}

void RepairPresetLibRequest::onSubRequestFinished(Pxa::AbstractRequest *request)
{
    Q_UNUSED(request);
    // The step that just ended still counts as running until it is gone.
    for (const SubRequest &s : subRequests()) {
        if (s.request && s.request != request && !s.request->isFinished())
            return;
    }
    finish();
}
