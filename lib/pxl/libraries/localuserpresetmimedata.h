#pragma once

#include <QList>
#include <QPointer>

#include "pxl/userpresets/userpresetmimedata.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class PresetObject;

// Presets of the scenario's library being dragged: for this program only,
// recognised by its type; it carries no data formats.
class LocalUserPresetMimeData : public UserPresetMimeData
{
    Q_OBJECT
public:
    explicit LocalUserPresetMimeData(const QList<PresetObject *> &presets);

    bool isLocal() const override;
    // The identity of the first preset's profile; no device without one.
    Pxa::DeviceIdentity sourceDevice() const override;
    // "Local(<names joined by ,>)".
    QString sourceText() const override;
    QList<int> localPresetIds() const override;
    Pxa::PresetListSyncer *presetListSyncer() const override;
    QList<Pxa::PresetInfoList::Index> devicePresetIndexes() const override;

    // The presets still alive, in drag order.
    QList<PresetObject *> presetObjects() const;
    // Their preset trees, in order.
    QList<Pxa::DPreset *> presets() const;

private:
    QList<QPointer<PresetObject>> m_presets;
};

} // namespace Pxl
