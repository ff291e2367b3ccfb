#pragma once

#include <QString>

#include <memory>

#include "pxa/identity/deviceidentity.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/presetdevicespec.h"

namespace RqBin {
class PresetContext;
}

namespace Pxl {

class DbManager;
class ScenarioSpeakerLibrary;
class DeviceSpecModel;
class UserPresetContext;

// The identity a device must report to stand for the profile: an amplifier's
// vendor, type and model; a loudspeaker system's vendor and DSP type with the
// model ids of its DSPs as the speaker library lists them (none without a
// library); no device for other categories.
Pxa::DeviceIdentity deviceSpecIdentity(const PresetDeviceSpec &spec, const ScenarioSpeakerLibrary *speakers);

// One stored device profile (a row of preset_device_spec with its component
// rows): the hardware a scenario preset was made for. Read once at
// construction and never changed.
class DeviceSpecObject : public AbstractPersistentObject
{
    Q_OBJECT
public:
    DeviceSpecObject(DeviceSpecModel *model, const QSqlRecord &row);

    const PresetDeviceSpec &spec() const { return m_spec; }
    // "0x%1:%2:%3" of the vendor, device type and model ids.
    QString identityText() const;
    Pxa::DeviceIdentity identity();
    // The installed DSP definition of the identity text; null when none.
    DbManager *dspDefinition();
    bool isUsedInScenario();
    // The output channels the profile's components need (their DSP channels).
    int outputChannelCount();
    QString name() override;
    QString label();
    // A user-preset context whose base preset is the definition's preset at
    // the row; without a definition or such a row the context has no base.
    std::unique_ptr<UserPresetContext> createUserPresetContext(int baseRow);
    std::unique_ptr<RqBin::PresetContext> createPresetContext();

protected:
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;

private:
    DeviceSpecModel *m_specModel;
    PresetDeviceSpec m_spec;
};

} // namespace Pxl
