#pragma once

#include "pxa/preset/presetcontext.h"
#include "pxl/rules/vendornames.h"

namespace Pxl {

class DbManager;
class ProjectSettings;

// Context of the presets of a designer project: the designed device type, its
// amplifier characteristic, the project's vendor and hardware features, and
// the delays and voltages of the project's measurements.
class PresetContextDbMan : public Pxa::PresetContext
{
    Q_OBJECT
public:
    PresetContextDbMan(const VendorNameMap *vendorNames, DbManager *database);
    ~PresetContextDbMan() override;

    QVariant value(const Pxa::TIAddr &address) const override;
    bool accepts(const Pxa::TIAddr &address) const override;

    // Announces changes of the settings' vendor and hardware features.
    void connectSettings(ProjectSettings *settings);
    // Announces a changed amplifier characteristic of the project.
    void notifyHardwareChanged();

private:
    const VendorNameMap *m_vendorNames;
    DbManager *m_database;
};

// The project's vendor id: the "vendor_id" column as a byte; 255 without
// settings, without the model columns, or outside 0 to 255.
quint8 vendorIdFromSettings(const ProjectSettings *settings);

} // namespace Pxl
