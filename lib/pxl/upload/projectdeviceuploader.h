#pragma once

#include <QPointer>

namespace Pxa {
class Device;
class PresetListSyncer;
} // namespace Pxa

namespace Pxl {

class PresetListSqlModel;

// Stores the presets of a designer project on a device. It keeps the
// project's preset table and the device's preset-list syncer as they were
// when it was made; neither is owned.
class ProjectDeviceUploader
{
public:
    ProjectDeviceUploader(PresetListSqlModel *presetTable, Pxa::Device *device);

    PresetListSqlModel *presetTable() const { return m_presetTable.data(); }
    // Null when the device had none or is gone.
    Pxa::PresetListSyncer *presetListSyncer() const { return m_syncer.data(); }

private:
    QPointer<PresetListSqlModel> m_presetTable;
    QPointer<Pxa::PresetListSyncer> m_syncer;
};

} // namespace Pxl
