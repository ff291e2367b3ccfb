#pragma once

#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>

#include "pxa/identity/deviceidentity.h"
#include "pxa/presetlist/presetinfolist.h"

namespace Pxa {
class PresetListSyncer;
}

namespace Pxl {

// Drag and clipboard data of user presets, either of a device's preset list
// or of the local preset library.
class UserPresetMimeData : public QMimeData
{
    Q_OBJECT
public:
    using QMimeData::QMimeData;

    // True for presets of the local library, false for presets of a device.
    virtual bool isLocal() const = 0;
    // The identity of the device the presets come from.
    virtual Pxa::DeviceIdentity sourceDevice() const = 0;
    // Names the source in logs.
    virtual QString sourceText() const = 0;
    // The ids of the dragged presets of the local library.
    virtual QList<int> localPresetIds() const = 0;
    // The preset list syncer of the source device; none for local presets.
    virtual Pxa::PresetListSyncer *presetListSyncer() const = 0;
    // The positions of the dragged presets on the source device.
    virtual QList<Pxa::PresetInfoList::Index> devicePresetIndexes() const = 0;
};

// Presets dragged out of a device's preset list. Its plain text lists their
// names, so that a drop into a text field pastes the list.
class DeviceUserPresetMimeData : public UserPresetMimeData
{
    Q_OBJECT
public:
    // The syncer is not owned.
    DeviceUserPresetMimeData(Pxa::PresetListSyncer *syncer, QList<Pxa::PresetInfoList::Index> indexes);

    bool isLocal() const override;
    Pxa::DeviceIdentity sourceDevice() const override;
    QString sourceText() const override;
    QList<int> localPresetIds() const override;
    Pxa::PresetListSyncer *presetListSyncer() const override;
    QList<Pxa::PresetInfoList::Index> devicePresetIndexes() const override;

private:
    QPointer<Pxa::PresetListSyncer> m_syncer;
    QList<Pxa::PresetInfoList::Index> m_indexes;
};

} // namespace Pxl
