#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QSqlDatabase>

#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxl/rules/vendornames.h"

namespace Pxl {

class MeasurementListModel;
class PresetContextDbMan;
class ProjectSettings;

// The preset designer's project database as the preset context sees it: the
// settings row, the measurement list, the designed device type and the
// amplifier characteristic taken from the project's device configuration.
class DbManager : public QObject
{
    Q_OBJECT
public:
    DbManager(const QSqlDatabase &database, const VendorNameMap *vendorNames, QObject *parent = nullptr);
    ~DbManager() override;

    ProjectSettings *projectSettings() const { return m_settings; }
    MeasurementListModel *measurementListModel() const { return m_measurements; }
    QSharedPointer<PresetContextDbMan> presetContext() const { return m_context; }

    // The device type of the project; 0 without settings.
    int deviceTypeId() const;
    const Pxa::AmplifierCharacteristic &amplifierCharacteristic() const { return m_characteristic; }

    // Takes the amplifier characteristic from the device type and the
    // "bridging_mode" of the project's device configuration and lets the
    // preset context announce the change.
    void applyDeviceConfiguration();

private:
    QSqlDatabase m_database;
    ProjectSettings *m_settings = nullptr;
    MeasurementListModel *m_measurements = nullptr;
    QSharedPointer<PresetContextDbMan> m_context;
    Pxa::AmplifierCharacteristic m_characteristic;
};

} // namespace Pxl
