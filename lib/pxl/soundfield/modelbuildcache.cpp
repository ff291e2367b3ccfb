#include "pxl/soundfield/modelbuildcache.h"

#include <QMutexLocker>
#include <QString>
#include <QThreadPool>

#include <utility>
#include <vector>

#include "pxa/future/deferredfuture.h"
#include "pxa/future/futureobserver.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"

namespace Pxl {

std::optional<AudioSystemRoutingBuilder::ComputedLevels> BuildLevelsStore::find(const QByteArray &key) const
{
    QMutexLocker lock(&m_mutex);
    if (key.isEmpty() || key != m_key)
        return std::nullopt;
    return m_levels;
}

void BuildLevelsStore::store(const QByteArray &key, const AudioSystemRoutingBuilder::ComputedLevels &levels,
                             std::shared_ptr<const void> named)
{
    QMutexLocker lock(&m_mutex);
    ++m_computations;
    if (key.isEmpty())
        return;
    m_key = key;
    m_levels = levels;
    m_named = std::move(named);
}

void BuildLevelsStore::clear()
{
    QMutexLocker lock(&m_mutex);
    m_key.clear();
    m_levels = AudioSystemRoutingBuilder::ComputedLevels();
    m_named.reset();
}

int BuildLevelsStore::computations() const
{
    QMutexLocker lock(&m_mutex);
    return m_computations;
}

void ModelBuildCache::DesignQueue::add(std::function<void()> design)
{
    {
        QMutexLocker lock(&m_mutex);
        m_designs.push_back(std::move(design));
        if (m_launching)
            return;
        m_launching = true;
    }
    // One task hands the designs asked meanwhile to the pool, each as its
    // own task: starting the tasks of a build's 50 designs cost the GUI
    // thread milliseconds.
    QThreadPool::globalInstance()->start([queue = shared_from_this()]() {
        for (;;) {
            std::vector<std::function<void()>> designs;
            {
                QMutexLocker lock(&queue->m_mutex);
                designs.swap(queue->m_designs);
                if (designs.empty()) {
                    queue->m_launching = false;
                    return;
                }
            }
            for (std::function<void()> &design : designs)
                QThreadPool::globalInstance()->start(std::move(design));
        }
    });
}

ModelBuildCache::ModelBuildCache(QObject *parent) : QObject(parent) {}

void ModelBuildCache::watch(Pxa::DPreset *preset)
{
    m_revisions.insert(preset, ++m_nextRevision);
    const auto changed = [this, preset]() { m_revisions[preset] = ++m_nextRevision; };
    connect(preset, &Pxa::DPreset::presetAboutToChange, this, changed);
    connect(preset, &Pxa::DPreset::presetChanged, this, changed);
    connect(preset, &Pxa::DPreset::structureChanged, this, changed);
    connect(preset, &Pxa::DPreset::valueChanged, this, changed);
    connect(preset, &QObject::destroyed, this, [this, preset]() {
        m_revisions.remove(preset);
        for (auto it = m_beamDsps.begin(); it != m_beamDsps.end();) {
            if (it->preset == preset)
                it = m_beamDsps.erase(it);
            else
                ++it;
        }
    });
}

quint64 ModelBuildCache::presetRevision(Pxa::DPreset *preset)
{
    if (!preset)
        return 0;
    if (!m_revisions.contains(preset))
        watch(preset);
    return m_revisions.value(preset);
}

PendingDsp ModelBuildCache::beamSystemDsp(BeamLoudspeakerSystemObject &system, bool applyInputSignal)
{
    Pxa::DPreset *preset = system.beamPreset();
    if (!preset)
        return {};
    const quint64 revision = presetRevision(preset);
    QVector<double> offsets;
    const int outputs = preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
    offsets.reserve(outputs);
    for (int channel = 0; channel < outputs; ++channel)
        offsets.append(system.channelDelayOffset(channel));
    const auto kept = m_beamDsps.constFind(system.id());
    // A design that failed is made again (as the build that asks again
    // expects), one that runs or succeeded is shared.
    if (kept != m_beamDsps.cend() && kept->preset == preset && kept->revision == revision
        && kept->applyInputSignal == applyInputSignal && kept->offsets == offsets
        && !Pxa::FutureDetail::hasException(kept->dsp.model))
        return kept->dsp;
    // The design reads only its own copy of the preset: the scenario's may
    // change meanwhile.
    std::shared_ptr<Pxa::DPreset> copy(preset->clone());
    copy->moveToThread(nullptr);
    Pxa::DeferredFuture<Pxa::AudioSystem::DSP> designed;
    m_designQueue->add([designed, copy, offsets, applyInputSignal]() mutable {
        try {
            const auto offset = [&offsets](int channel) { return offsets.value(channel); };
            designed.complete(buildBeamSystemDsp(*copy, offset, applyInputSignal));
        } catch (...) {
            designed.failWithCurrentException();
        }
    });
    BeamDsp entry;
    entry.preset = preset;
    entry.revision = revision;
    entry.applyInputSignal = applyInputSignal;
    entry.offsets = std::move(offsets);
    entry.dsp = {designed.future(), ++m_designs};
    ++m_dspBuilds;
    const PendingDsp dsp = entry.dsp;
    m_beamDsps.insert(system.id(), std::move(entry));
    return dsp;
}

void ModelBuildCache::clear()
{
    m_beamDsps.clear();
    m_levels->clear();
    ++m_generation;
}

} // namespace Pxl
