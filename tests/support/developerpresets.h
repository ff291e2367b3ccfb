#pragma once

#include <QDir>
#include <QMap>
#include <QSharedPointer>
#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/preset/presetcontext.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/registry/dcruniversal.h"

// A preset context for developer presets in tests: the amplifier characteristic
// (null when none is set), the device type id, the available inputs (those of the
// characteristic unless set), the measurement delays in ms and any further
// context value by its last tag.
class TestPresetContext : public Pxa::PresetContext
{
public:
    TestPresetContext() = default;

    void setCharacteristic(int hardwareId, int variant = 0)
    {
        m_characteristic.reset(new Pxa::AmplifierCharacteristic(hardwareId, variant));
    }
    void clearCharacteristic() { m_characteristic.reset(); }
    const Pxa::AmplifierCharacteristic *characteristic() const { return m_characteristic.get(); }
    void setDeviceTypeId(int id) { m_deviceTypeId = id; }
    void setAvailableInputs(const QList<int> &inputs) { m_availableInputs = inputs; m_inputsSet = true; }
    void setMeasurementDelay(int measurementId, double ms) { m_measurementDelays[measurementId] = ms; }
    void removeMeasurementDelay(int measurementId) { m_measurementDelays.remove(measurementId); }
    void setValue(const QString &tag, const QVariant &value) { m_values[tag] = value; }

    QVariant value(const Pxa::TIAddr &address) const override
    {
        if (address.size() != 2 || address.at(0).tag != QLatin1String("context"))
            return QVariant();
        const QString tag = address.at(1).tag;
        if (tag == QLatin1String("amplifier-characteristic"))
            return QVariant::fromValue(static_cast<const Pxa::AmplifierCharacteristic *>(m_characteristic.get()));
        if (tag == QLatin1String("device-type-id"))
            return m_deviceTypeId;
        if (tag == QLatin1String("available-inputs")) {
            if (m_inputsSet)
                return QVariant::fromValue(m_availableInputs);
            return m_characteristic ? QVariant::fromValue(m_characteristic->inputSources()) : QVariant();
        }
        if (tag == QLatin1String("measurement-delay"))
            return m_measurementDelays.contains(address.at(1).index)
                       ? QVariant(m_measurementDelays.value(address.at(1).index))
                       : QVariant();
        return m_values.value(tag);
    }

    bool accepts(const Pxa::TIAddr &address) const override
    {
        if (address.size() != 2 || address.at(0).tag != QLatin1String("context"))
            return false;
        const QString tag = address.at(1).tag;
        if (tag == QLatin1String("measurement-delay"))
            return m_measurementDelays.contains(address.at(1).index);
        if (tag == QLatin1String("amplifier-characteristic") || tag == QLatin1String("available-inputs"))
            return m_characteristic != nullptr || m_inputsSet;
        return tag == QLatin1String("device-type-id") || m_values.contains(tag);
    }

private:
    std::unique_ptr<Pxa::AmplifierCharacteristic> m_characteristic;
    int m_deviceTypeId = 0;
    QList<int> m_availableInputs;
    bool m_inputsSet = false;
    QMap<int, double> m_measurementDelays;
    QMap<QString, QVariant> m_values;
};

// The device-type registry read from the embedded configuration files, and the
// default developer presets it creates.
class DeveloperPresets
{
public:
    DeveloperPresets()
        : m_registry(std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax")))
    {
    }

    Pxl::DCRUniversal &registry() { return *m_registry; }

    // A default preset of the preset type, owned by the caller.
    std::unique_ptr<Pxa::DPreset> make(int presetTypeId) const
    {
        return std::unique_ptr<Pxa::DPreset>(m_registry->createPreset(presetTypeId));
    }

    // A default preset with a test context, owned by the caller.
    std::unique_ptr<Pxa::DPreset> make(int presetTypeId, const QSharedPointer<TestPresetContext> &context) const
    {
        std::unique_ptr<Pxa::DPreset> preset = make(presetTypeId);
        preset->setContext(context);
        return preset;
    }

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};
