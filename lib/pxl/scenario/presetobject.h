#pragma once

#include <QTimer>

#include "pxl/scenario/abstractpersistentobject.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class DeviceSpecObject;
class PresetsSystemModel;

// One preset of a scenario (a row of "preset"): the stored XML parsed into a
// preset that editors, devices and the simulation work on, with the context
// its device profile gives. Every edit of the preset is written back into the
// row's "xml" (enciphered) 100 ms after the last one.
class PresetObject : public AbstractPersistentObject
{
    Q_OBJECT
public:
    // Throws ScenarioDataInconsistency ("Preset <name> invalid") when the
    // stored XML is no preset.
    PresetObject(PresetsSystemModel *model, const QSqlRecord &row);
    ~PresetObject() override;

    Pxa::DPreset *preset() const { return m_preset; }
    // The stored device profile; null for a preset without one.
    DeviceSpecObject *deviceSpec();
    // The name of the base preset in the profile's DSP definition; empty when
    // there is none.
    QString basePresetName();
    bool isValid();
    // Writes the preset's XML into the value "xml" at once.
    void writeXml();
    // CRC-32 (as zlib computes it) of the stored XML, deciphered.
    quint32 xmlChecksum();
    bool isWritePending() const { return m_writeTimer.isActive(); }

protected:
    void commitPendingEdits() override;
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;
    void beforeValueSet(const QString &key, const QVariant &value) override;
    void afterRemoved() override;

private:
    PresetsSystemModel *m_presets;
    Pxa::DPreset *m_preset = nullptr;
    QTimer m_writeTimer;
};

} // namespace Pxl
