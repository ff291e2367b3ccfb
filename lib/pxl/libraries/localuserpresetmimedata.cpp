/*
 * Carries presets dragged from the scenario's library as guarded pointers, so a preset deleted
 * during the drag is not left dangling. Names, ids and preset trees are collected through
 * presetObjects, which leaves out deleted presets and keeps the order. The questions about a
 * device's preset list are answered with null or an empty list.
 */
#include "pxl/libraries/localuserpresetmimedata.h"

#include <QStringList>

#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/presetobject.h"

namespace Pxl {

LocalUserPresetMimeData::LocalUserPresetMimeData(const QList<PresetObject *> &presets)
{
    for (PresetObject *preset : presets)
        m_presets.append(preset);
}

bool LocalUserPresetMimeData::isLocal() const
{
    return true;
}

// Asks the first preset as dragged, not the first still alive. When it is gone or has no profile,
// the result is a default identity.
Pxa::DeviceIdentity LocalUserPresetMimeData::sourceDevice() const
{
    PresetObject *first = m_presets.isEmpty() ? nullptr : m_presets.first().data();
    DeviceSpecObject *spec = first ? first->deviceSpec() : nullptr;
    return spec ? spec->identity() : Pxa::DeviceIdentity();
}

QString LocalUserPresetMimeData::sourceText() const
{
    QStringList names;
    for (PresetObject *preset : presetObjects())
        names << preset->name();
    return QStringLiteral("Local(%1)").arg(names.join(QLatin1Char(',')));
}

QList<int> LocalUserPresetMimeData::localPresetIds() const
{
    QList<int> ids;
    for (PresetObject *preset : presetObjects())
        ids << preset->id();
    return ids;
}

Pxa::PresetListSyncer *LocalUserPresetMimeData::presetListSyncer() const
{
    return nullptr;
}

QList<Pxa::PresetInfoList::Index> LocalUserPresetMimeData::devicePresetIndexes() const
{
    return {};
}

QList<PresetObject *> LocalUserPresetMimeData::presetObjects() const
{
    QList<PresetObject *> alive;
    for (const auto &preset : m_presets) {
        if (preset)
            alive << preset.data();
    }
    return alive;
}

QList<Pxa::DPreset *> LocalUserPresetMimeData::presets() const
{
    QList<Pxa::DPreset *> trees;
    for (PresetObject *preset : presetObjects())
        trees << preset->preset();
    return trees;
}

} // namespace Pxl
