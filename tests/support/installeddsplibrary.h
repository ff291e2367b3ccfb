#pragma once

// Installed device definitions for scenario tests: a device-definition
// library that knows what the test installs, definitions of first-generation
// amplifiers written by the program's own export (dspdefinitionfiles.h), and
// the scenario rows and working presets of one such amplifier.

#include <QString>
#include <QStringList>
#include <QtDebug>

#include <map>
#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/userpresets/pup.h"
#include "support/dspdefinitionfiles.h"

namespace HalcyraTest {

// The installed device definitions: one per model-id text.
class InstalledDspLibrary : public Pxl::ScenarioDspLibrary
{
public:
    FileCheck checkDefinitionFile(const QString &) override { return {}; }
    void setDevicesModel(Pxl::DevicesModel *) override {}
    Pxl::DbManager *definition(const QString &modelIdText) const override
    {
        const auto it = definitions.find(modelIdText);
        return it == definitions.end() ? nullptr : it->second.get();
    }

    // The model-id text of a first-generation amplifier of vendor 4, model 7.
    static QString amplifierModelIdText(int deviceType)
    {
        return QStringLiteral("0x04:%1:0007").arg(deviceType, 4, 16, QLatin1Char('0'));
    }

    // Writes a definition of the device type (vendor 4, model 7, named "Model
    // <type>", base presets "First" and "Second") into the folder and installs
    // it, once per type; null with the reason logged.
    Pxl::DbManager *installAmplifier(Pxl::DCRUniversal &registry, const QString &folder, int deviceType)
    {
        const QString key = amplifierModelIdText(deviceType);
        if (Pxl::DbManager *known = definition(key))
            return known;
        DspDefinitionSpec file;
        file.deviceType = deviceType;
        file.modelName = QStringLiteral("Model %1").arg(deviceType);
        const QString path = folder + QStringLiteral("/type%1.ddd").arg(deviceType);
        QString error;
        if (!writeDspDefinition(registry, path, file, &error)) {
            qWarning().noquote() << error;
            return nullptr;
        }
        std::unique_ptr<Pxl::DbManager> installed = Pxl::DbManager::openReadOnly(&registry, path);
        if (!installed || !installed->presetModel() || installed->presetModel()->rowCount() < 2)
            return nullptr;
        Pxl::DbManager *raw = installed.get();
        definitions[key] = std::move(installed);
        return raw;
    }

    std::map<QString, std::unique_ptr<Pxl::DbManager>> definitions;
};

// A working preset laid over row 0 of an installed definition, as the
// scenario stores it for a first-generation amplifier.
inline std::unique_ptr<Pxa::DPreset> amplifierUserPresetOver(Pxl::DCRUniversal &registry, Pxl::DbManager &definition)
{
    std::unique_ptr<Pxa::DPreset> base = definition.presetModel()->presetCopyAt(0, true);
    std::unique_ptr<Pxa::DPreset> user(registry.createPreset(6501));
    Pxl::Pup::adaptUserPresetToBasePreset(*user, *base);
    Pxl::Pup::setBasePreset(*user, base->value(Pxa::TIAddr::fromString(QStringLiteral("/device/name"))).toString(), 0);
    return user;
}

// The statements that leave a scenario with one first-generation amplifier
// (device 4 named "Amp1", dsp 3, vendor 4, model 7) whose stored working
// preset is the given bytes, beside the virtual matrix.
inline QStringList amplifierScenarioRows(int deviceType, const QByteArray &stored)
{
    return {QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
            QStringLiteral("DELETE FROM device_loudspeaker_system;"),
            QStringLiteral("DELETE FROM device_group_devices;"), QStringLiteral("DELETE FROM device WHERE id <> 1;"),
            QStringLiteral("DELETE FROM dsp;"),
            QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset) "
                           "VALUES (3, %1, 4, 7, X'%2');")
                .arg(deviceType)
                .arg(QString::fromLatin1(stored.toHex())),
            QStringLiteral("INSERT INTO device VALUES (4, 0, 'Amp1', 3);")};
}

} // namespace HalcyraTest
