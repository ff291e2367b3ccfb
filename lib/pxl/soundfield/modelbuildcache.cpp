#include "pxl/soundfield/modelbuildcache.h"

#include <QMutexLocker>

#include "pxa/preset/dpreset.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/soundfield/dspmodels.h"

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

Pxa::AudioSystem::DSP ModelBuildCache::beamSystemDsp(BeamLoudspeakerSystemObject &system, bool applyInputSignal)
{
    Pxa::DPreset *preset = system.beamPreset();
    const quint64 revision = presetRevision(preset);
    const auto kept = m_beamDsps.constFind(system.id());
    if (kept != m_beamDsps.cend() && kept->preset == preset && kept->revision == revision
        && kept->applyInputSignal == applyInputSignal) {
        bool same = true;
        for (const QPair<int, double> &offset : kept->offsets)
            same = same && system.channelDelayOffset(offset.first) == offset.second;
        if (same)
            return kept->dsp;
    }
    BeamDsp entry;
    entry.preset = preset;
    entry.revision = revision;
    entry.applyInputSignal = applyInputSignal;
    QVector<QPair<int, double>> &offsets = entry.offsets;
    const auto offset = [&system, &offsets](int channel) {
        const double value = system.channelDelayOffset(channel);
        offsets.append({channel, value});
        return value;
    };
    entry.dsp = buildBeamSystemDsp(*preset, offset, applyInputSignal);
    ++m_dspBuilds;
    const Pxa::AudioSystem::DSP dsp = entry.dsp;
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
